#pragma once

// A window with a navigator and the flock management screens' services over a farm data holder the test sets,
// a signed-in farm owner with the flock and settings features, and a farm operations controller whose farm API
// the test scripts (and may hold, to look at a screen while its request runs).

#include "access/accesscontroller.h"
#include "engine/widgets/dialoghost.h"
#include "engine/widgets/look.h"
#include "engine/widgets/navigator.h"
#include "farm/farmoperationscontroller.h"
#include "flocks/screens/flockmanagementservices.h"
#include "locale/translations.h"
#include "net/authcontroller.h"
#include "support/core/accesstestkit.h"
#include "support/core/coro.h"
#include "support/core/nettestkit.h"
#include "support/core/scriptedfarmapi.h"
#include "support/core/selectorfarm.h"
#include "support/gui/widgetfixture.h"
#include "ui/appdialogs.h"

#include <QtCore/QTemporaryDir>
#include <QtWidgets/QLabel>

#include <qcoro/qcorotimer.h>

#include <nlohmann/json.hpp>

#include <memory>
#include <vector>

namespace tolvane::test {

/// A loaded farm 7 with these flocks, animals, types and farm row, its per-flock and per-path indexes built
/// as the farm data store builds them.
inline farm::FarmDataLoadedState flockFarm(std::vector<farm::FlockSummary> flocks,
                                           std::vector<farm::AnimalSummary> animals,
                                           std::vector<db::TypeRow> types = {},
                                           std::optional<db::Farm> farmRow = std::nullopt)
{
    farm::FarmDataLoadedState state;
    state.selectedFarmId = 7;
    state.farm = farmRow;
    state.generation = 1;
    farm::PositionsIndex byFlock;
    farm::PositionsIndex byPath;
    for (std::size_t i = 0; i < animals.size(); ++i) {
        if (animals[i].flockId)
            byFlock[*animals[i].flockId].push_back(qsizetype(i));
        if (animals[i].pathId)
            byPath[*animals[i].pathId].push_back(qsizetype(i));
    }
    state.flocks = farm::Immutable(std::move(flocks));
    state.animals = farm::Immutable(std::move(animals));
    state.types = farm::Immutable(std::move(types));
    state.animalsByFlock = farm::Immutable(std::move(byFlock));
    state.animalsByPath = farm::Immutable(std::move(byPath));
    return state;
}

/// Living animals of `flockId` with ids from `firstId`.
inline std::vector<farm::AnimalSummary> animalsOf(std::optional<qint64> flockId, int count, qint64 firstId)
{
    std::vector<farm::AnimalSummary> animals;
    for (int i = 0; i < count; ++i)
        animals.push_back({firstId + i, 1, flockId, 30});
    return animals;
}

class FlockManagementFixture : public WidgetFixture {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        access = signInWithAccess(stack, auth, QStringLiteral("FarmOwner"), nlohmann::json{{"farmowner", ownerCodes}});
        ASSERT_TRUE(access);
        stack.http.handler = [this](const net::HttpRequest &request) -> QCoro::Task<net::Reply> {
            const SentRequest sent = sentRequestOf(request);
            requests.push_back(sent);
            while (hold && sent.path.startsWith(holdPrefix))
                co_await QCoro::sleepFor(std::chrono::milliseconds(5));
            if (offline)
                throw failureFor(request, net::TransportFailure::Kind::Connection);
            co_return jsonReply(status, answer);
        };
        farm::FarmOperationsServices services{auth,
                                              *access,
                                              stack.session.secureStorage(),
                                              stack.transport,
                                              db::FarmDatabaseOptions{dir.path()},
                                              [this](farm::FarmRefresh) { ++refreshes; },
                                              {},
                                              {},
                                              fastApiTimings()};
        controller = std::make_unique<farm::FarmOperationsController>(std::move(services));
        navigator = new engine::Navigator(nullptr, engine::NavigatorTimings{std::chrono::milliseconds(0),
                                                                            std::chrono::seconds(4)});
        navigator->setRoot(new QLabel(QStringLiteral("home")), QStringLiteral("/home"));
        show(navigator);
    }
    void TearDown() override
    {
        hold = false;
        WidgetFixture::TearDown();
        spin(std::chrono::milliseconds(5));
        controller.reset();
    }

    /// The services the screens share; built once, after the test set its links and timings.
    flocks::FlockManagementServicesPtr services()
    {
        if (!m_services)
            m_services = std::make_shared<const flocks::FlockManagementServices>(flocks::FlockManagementServices{
                farmData, *access, *controller, t, ui::SelectorServices{farmData, t}, links, timings});
        return m_services;
    }
    template<typename Page>
    Page *push(Page *page)
    {
        navigator->pushPage(page);
        QCoreApplication::processEvents();
        return page;
    }
    QString tr(const QString &key, const locale::TranslationParams &values = {}) const
    {
        return t->translate(key, values);
    }
    /// The snack bar's text once one shows.
    QString snack() const
    {
        waitUntil([this] { return !navigator->snackBarText().isEmpty(); }, std::chrono::milliseconds(2000));
        return navigator->snackBarText();
    }
    /// The shown widget of that type and name (closed dialogs linger hidden until they are deleted).
    template<typename T>
    T *shown(const QString &name) const
    {
        for (T *widget : navigator->findChildren<T *>(name)) {
            if (widget->isVisible())
                return widget;
        }
        return nullptr;
    }
    /// The requests sent to paths starting with `prefix`.
    int sentTo(const QString &prefix) const
    {
        int n = 0;
        for (const SentRequest &request : requests)
            n += request.path.startsWith(prefix) ? 1 : 0;
        return n;
    }

    std::vector<qint64> ownerCodes{110, 111, 112, 1302, 1312, 1314, 1330, 1331};
    QTemporaryDir dir;
    NetStack stack;
    net::AuthController auth{stack.transport, stack.session};
    std::unique_ptr<access::AccessController> access;
    std::unique_ptr<farm::FarmOperationsController> controller;
    FixedFarmData farmData;
    std::shared_ptr<const locale::Translations> t = locale::Translations::load(QStringLiteral("en"));
    flocks::FlockManagementLinks links;
    /// Sheets open and close at once, so a closed one is gone when the next opens.
    flocks::FlockManagementTimings timings{std::chrono::seconds(4), std::chrono::seconds(2),
                                           ui::AppDialogTimings{std::chrono::milliseconds(0), std::chrono::milliseconds(0)}};
    engine::Navigator *navigator = nullptr;
    std::vector<SentRequest> requests;
    nlohmann::json answer = nlohmann::json{{"success", true}, {"message", "done"}};
    int status = 200;
    bool hold = false;
    /// Only requests to paths with this start are held.
    QString holdPrefix;
    bool offline = false;
    int refreshes = 0;

private:
    flocks::FlockManagementServicesPtr m_services;
};

} // namespace tolvane::test
