/*
 * Runs flock screens in a real navigator against a farm API whose replies are scripted through
 * plain fields. `SetUp` signs the owner in, installs the HTTP handler, then builds the controller
 * and the navigator; tests push screens built from `services()` and read what was sent from
 * `requests`. The handler records a request first, waits while `hold` is set, and then answers
 * from `answerFor` or from `status` and `answer`. Access codes therefore have to be changed before
 * `SetUp`, while replies can be changed up to the moment they are released.
 */
#pragma once

// A window with a navigator and the flock screens' services over a farm data holder the test sets, a signed-in
// farm owner with every flock feature, and a farm operations controller whose farm API the test scripts.

#include "access/accesscontroller.h"
#include "engine/widgets/look.h"
#include "engine/widgets/navigator.h"
#include "farm/farmoperationscontroller.h"
#include "flocks/screens/flockscreenservices.h"
#include "locale/translations.h"
#include "net/authcontroller.h"
#include "support/core/accesstestkit.h"
#include "support/core/coro.h"
#include "support/core/fakeclock.h"
#include "support/core/nettestkit.h"
#include "support/core/scriptedfarmapi.h"
#include "support/core/selectorfarm.h"
#include "support/gui/widgetfixture.h"

#include <QtCore/QTemporaryDir>
#include <QtWidgets/QLabel>

#include <qcoro/qcorotimer.h>

#include <nlohmann/json.hpp>

#include <memory>
#include <vector>

namespace tolvane::test {

class FlockFixture : public WidgetFixture {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // A failed sign-in has to stop here, since the controller below is built from `*access`.
        // The handler is installed afterwards, so nothing sent while signing in ends up in
        // `requests`.
        access = signInWithAccess(stack, auth, QStringLiteral("FarmOwner"), nlohmann::json{{"farmowner", ownerCodes}});
        ASSERT_TRUE(access);
        stack.http.handler = [this](const net::HttpRequest &request) -> QCoro::Task<net::Reply> {
            // Copied before the first suspension, because the coroutine holds `request` merely as
            // a reference. Recording it ahead of the wait lets a test see a request whose reply is
            // still held.
            const SentRequest sent = sentRequestOf(request);
            requests.push_back(sent);
            // Looks at the flag again every 5 ms, so clearing `hold` releases the waiting replies
            // shortly afterwards. The script is read after that and may still be changed during
            // the wait.
            while (hold)
                co_await QCoro::sleepFor(std::chrono::milliseconds(5));
            if (answerFor) {
                const std::pair<int, nlohmann::json> reply = answerFor(sent);
                co_return jsonReply(reply.first, reply.second);
            }
            co_return jsonReply(status, answer);
        };
        farm::FarmOperationsServices services{auth,
                                              *access,
                                              stack.session.secureStorage(),
                                              stack.transport,
                                              db::FarmDatabaseOptions{dir.path()},
                                              [this](farm::FarmRefresh) { ++refreshes; },
                                              {},
                                              farm::FarmOperationsTimings{},
                                              fastApiTimings()};
        controller = std::make_unique<farm::FarmOperationsController>(std::move(services));
        navigator = new engine::Navigator(nullptr, engine::NavigatorTimings{std::chrono::milliseconds(0),
                                                                            std::chrono::seconds(4)});
        navigator->setRoot(new QLabel(QStringLiteral("home")), QStringLiteral("/home"));
        farmData.set(SelectorFarm::loaded());
        show(navigator);
    }
    void TearDown() override
    {
        // The order matters: the screens' services are built from `*controller`, so the base
        // teardown goes first and queued work gets a few milliseconds to finish while the
        // controller still exists.
        WidgetFixture::TearDown();
        spin(std::chrono::milliseconds(5));
        controller.reset();
    }

    // Built on the first call and shared from then on; a later call does not look at the fields
    // again, so a test sets things such as `openCreateFarm` beforehand. It needs a completed
    // `SetUp`, as it dereferences both `access` and `controller`.
    flocks::FlockServicesPtr services()
    {
        if (!m_services)
            m_services = std::make_shared<const flocks::FlockScreenServices>(flocks::FlockScreenServices{
                farmData, *access, *controller, t, ui::SelectorServices{farmData, t}, clock, timings, openCreateFarm});
        return m_services;
    }
    template<typename Page>
    Page *push(Page *page)
    {
        navigator->pushPage(page);
        QCoreApplication::processEvents();
        return page;
    }
    /// Whether a visible label shows `text`, once the widgets added meanwhile are shown.
    bool seen(const QString &text) const
    {
        QCoreApplication::processEvents();
        return showsText(text);
    }
    QString tr(const QString &key, const locale::TranslationParams &params = {}) const
    {
        return t->translate(key, params);
    }
    /// The content of the top sheet, once one is open.
    template<typename W>
    W *sheetContent() const
    {
        W *found = nullptr;
        waitUntil(
            [&] {
                QWidget *top = navigator->topSheetContent();
                // The wanted widget may be the sheet's content itself or sit deeper inside a
                // frame. After two seconds without a match the result is null, which callers have
                // to check.
                found = top ? (qobject_cast<W *>(top) ? qobject_cast<W *>(top) : top->findChild<W *>()) : nullptr;
                return found != nullptr;
            },
            std::chrono::milliseconds(2000));
        return found;
    }

    // `SetUp` reads these when it signs in; a derived fixture that wants other rights replaces
    // them before calling it.
    std::vector<qint64> ownerCodes{112, 200, 201, 202, 203, 204, 205, 1302, 1312, 1314, 1330, 1331};
    QTemporaryDir dir;
    // Stands before `auth`, whose initializer uses it: members are built in this order and
    // destroyed in reverse.
    NetStack stack;
    net::AuthController auth{stack.transport, stack.session};
    std::unique_ptr<access::AccessController> access;
    std::unique_ptr<farm::FarmOperationsController> controller;
    FixedFarmData farmData;
    FakeClock clock;
    std::shared_ptr<const locale::Translations> t = locale::Translations::load(QStringLiteral("en"));
    flocks::FlockTimings timings{std::chrono::milliseconds(0), std::chrono::milliseconds(50),
                                 std::chrono::milliseconds(0)};
    std::function<void(QWidget *)> openCreateFarm;
    engine::Navigator *navigator = nullptr;
    std::vector<SentRequest> requests;
    nlohmann::json answer = nlohmann::json{{"success", true}, {"message", "done"}};
    int status = 200;
    /// When set, the status and body of each reply by its request (in place of `status` and `answer`).
    std::function<std::pair<int, nlohmann::json>(const SentRequest &)> answerFor;
    bool hold = false;
    int refreshes = 0;

private:
    flocks::FlockServicesPtr m_services;
};

} // namespace tolvane::test
