#pragma once

// A window with a navigator and the finance screens' services over a farm data holder the test sets, a
// signed-in farm owner with every finance feature, and a finance controller whose farm API the test scripts.

#include "access/accesscontroller.h"
#include "engine/widgets/navigator.h"
#include "finance/financeoperationscontroller.h"
#include "finance/screens/financescreenservices.h"
#include "locale/translations.h"
#include "net/authcontroller.h"
#include "support/core/accesstestkit.h"
#include "support/core/coro.h"
#include "support/core/nettestkit.h"
#include "support/core/scriptedfarmapi.h"
#include "support/core/selectorfarm.h"
#include "support/gui/widgetfixture.h"

#include <QtCore/QTemporaryDir>

#include <qcoro/qcorotimer.h>
#include <QtWidgets/QLabel>

#include <nlohmann/json.hpp>

#include <memory>
#include <vector>

namespace tolvane::test {

/// Keeps what a screen closed with.
inline QCoro::Task<> keepResult(QCoro::Task<std::optional<bool>> task, std::optional<std::optional<bool>> *out)
{
    *out = co_await std::move(task);
}

class FinanceScreenFixture : public WidgetFixture {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        access = signInWithAccess(stack, auth, QStringLiteral("FarmOwner"), nlohmann::json{{"farmowner", ownerCodes}});
        ASSERT_TRUE(access);
        stack.http.handler = [this](const net::HttpRequest &request) -> QCoro::Task<net::Reply> {
            requests.push_back(sentRequestOf(request));
            if (hold)
                co_await holdUntilReleased();
            co_return jsonReply(status, answer);
        };
        finance::FinanceOperationsServices services{auth,
                                                    *access,
                                                    stack.transport,
                                                    db::FarmDatabaseOptions{dir.path()},
                                                    [this](farm::FarmRefresh) { ++refreshes; },
                                                    [] { return std::optional<qint64>(SelectorFarm::kFarm); },
                                                    fastApiTimings()};
        controller = std::make_unique<finance::FinanceOperationsController>(std::move(services));
        navigator = new engine::Navigator(nullptr, engine::NavigatorTimings{std::chrono::milliseconds(0), std::chrono::seconds(4)});
        navigator->setRoot(new QLabel(QStringLiteral("home")), QStringLiteral("/home"));
        show(navigator);
    }
    void TearDown() override
    {
        WidgetFixture::TearDown();
        // Waits that the closed window ended resume now, while what they write to is still there.
        spin(std::chrono::milliseconds(5));
        controller.reset();
    }

    /// The services the screens share; built once, after the test set its timings.
    finance::FinanceServicesPtr services()
    {
        if (!m_services)
            m_services = std::make_shared<const finance::FinanceScreenServices>(finance::FinanceScreenServices{
                farmData, *access, *controller, t, ui::SelectorServices{farmData, t}, labels, openContacts, timings,
                db::FarmDatabaseOptions{dir.path()}, {}, dashboardData, &stack.clock, assistantOpener, menuRefresh});
        return m_services;
    }
    /// Pushes `page` and lets it lay out.
    template<typename Page>
    Page *push(Page *page)
    {
        navigator->pushPage(page);
        QCoreApplication::processEvents();
        return page;
    }
    QString tr(const QString &key) const { return t->translate(key); }
    /// The snack bar's text once one shows.
    QString snack() const
    {
        waitUntil([this] { return !navigator->snackBarText().isEmpty(); }, std::chrono::milliseconds(2000));
        return navigator->snackBarText();
    }

    QCoro::Task<> holdUntilReleased()
    {
        while (hold)
            co_await QCoro::sleepFor(std::chrono::milliseconds(5));
    }

    std::vector<qint64> ownerCodes{501, 502, 506, 1200, 1201, 1202, 1203, 1204, 1205, 1206, 1207};
    QTemporaryDir dir;
    NetStack stack;
    net::AuthController auth{stack.transport, stack.session};
    std::unique_ptr<access::AccessController> access;
    std::unique_ptr<finance::FinanceOperationsController> controller;
    FixedFarmData farmData;
    std::shared_ptr<const locale::Translations> t = locale::Translations::load(QStringLiteral("en"));
    std::shared_ptr<finance::LabelStore> labels;
    std::function<QCoro::Task<>(QWidget *)> openContacts;
    std::function<void(QWidget *)> assistantOpener;
    std::function<QCoro::Task<>()> menuRefresh;
    finance::FinanceScreenTimings timings{};
    /// The dashboard figures the transactions list reads; null leaves it out.
    dashboard::DashboardDataStore *dashboardData = nullptr;
    engine::Navigator *navigator = nullptr;
    std::vector<SentRequest> requests;
    nlohmann::json answer = nlohmann::json{{"success", true}, {"message", "done"}};
    int status = 200;
    bool hold = false;
    int refreshes = 0;

private:
    finance::FinanceServicesPtr m_services;
};

} // namespace tolvane::test
