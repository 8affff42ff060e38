/*
 * Runs the real scheduling widgets against a network whose answers come from a coroutine handler
 * in the test itself. A derived SetUp calls setUp, which signs in, installs the handler, builds
 * the controller, publishes the farm data and shows the navigator; open then puts a wizard on the
 * current page with services made from those same members. The handler and the test share
 * `bodies`, `answer` and `hold`, so a test can look at a request while its reply is still pending.
 * TearDown lets a held reply go before it drops the controller.
 */
#pragma once

// A window with a navigator and the scheduling screens' services over a farm data holder the test sets, a
// signed-in user with the access map the test gives, and an activity controller whose farm API answers with
// `answer` and records every body it was sent.

#include "activities/activityoperationscontroller.h"
#include "activities/screens/activityschedulingwizard.h"

#include "access/accesscontroller.h"
#include "devserver/proto/activitymaster.pb.h"
#include "engine/widgets/navigator.h"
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

namespace tolvane::test {

/// A create reply holding one activity master.
inline nlohmann::json createdMasterReply(qint64 activityId)
{
    // The list travels as serialized protobuf, in base64 because raw bytes cannot stand in a JSON
    // string.
    devserver::ActivityMasterList list;
    auto *master = list.add_items();
    master->set_activity_id(activityId);
    master->set_scope_id(101);
    master->set_farm_id(SelectorFarm::kFarm);
    const std::string bytes = list.SerializeAsString();
    return {{"success", true},
            {"activityMasters", QByteArray(bytes.data(), qsizetype(bytes.size())).toBase64().toStdString()}};
}

class SchedulingFixture : public WidgetFixture {
protected:
    /// Signs in with `role` and `roleMap`, the farm data set to `state`.
    void setUp(const QString &role, const nlohmann::json &roleMap, farm::FarmDataState state)
    {
        // A failed ASSERT leaves only setUp, so derived classes call it as the last step of their
        // SetUp; googletest then skips the test body.
        ASSERT_TRUE(dir.isValid());
        access = signInWithAccess(stack, auth, role, roleMap);
        ASSERT_TRUE(access);
        stack.http.handler = [this](const net::HttpRequest &request) -> QCoro::Task<net::Reply> {
            // Recorded before the wait on `hold`, so a test can count requests that have no answer
            // yet. A missing body counts as {}, and malformed JSON becomes a discarded value
            // instead of an exception.
            bodies.push_back(nlohmann::json::parse(request.body.value_or(QByteArray("{}")).toStdString(), nullptr, false));
            while (hold)
                co_await QCoro::sleepFor(std::chrono::milliseconds(5));
            // `answer` is read only now, after the wait. The status stays 200 even for a refusal,
            // which is told by "success" in the body.
            co_return jsonReply(200, answer);
        };
        // Needs `access` to be set, since it is dereferenced here.
        controller = std::make_unique<activities::ActivityOperationsController>(activities::ActivityOperationsServices{
            auth, *access, stack.transport, db::FarmDatabaseOptions{dir.path()}, {}, fastApiTimings()});
        farmData.set(std::move(state));
        navigator = new engine::Navigator(nullptr, engine::NavigatorTimings{std::chrono::milliseconds(0), std::chrono::seconds(4)});
        navigator->setRoot(new QLabel(QStringLiteral("home")), QStringLiteral("/home"));
        show(navigator);
    }
    void TearDown() override
    {
        // The handler loops for as long as `hold` is true, so a test that ended while holding
        // would leave its coroutine waiting.
        hold = false;
        WidgetFixture::TearDown();
        spin(std::chrono::milliseconds(5));
        controller.reset();
    }

    activities::SchedulingServicesPtr services()
    {
        // Built anew on each call, so a test that wants other `timings` sets them before it calls
        // open.
        return std::make_shared<const activities::SchedulingServices>(activities::SchedulingServices{
            farmData, *access, *controller, t, ui::SelectorServices{farmData, t}, stack.session.secureStorage(), clock,
            db::FarmDatabaseOptions{dir.path()}, timings});
    }
    /// Opens the wizard of `type` on coop 101 "Coop One" (or on `scopeType` and `scopeId`).
    activities::ActivitySchedulingWizard *open(const QString &type, const QString &scopeType = QStringLiteral("Coop"),
                                               qint64 scopeId = 101, const QString &scopeName = QStringLiteral("Coop One"))
    {
        activities::SchedulingRequest request;
        request.activityType = type;
        request.scopeType = scopeType;
        request.scopeId = scopeId;
        request.scopeName = scopeName;
        activities::openActivitySchedulingWizard(navigator->currentPage(), services(), request);
        QCoreApplication::processEvents();
        return window()->findChild<activities::ActivitySchedulingWizard *>();
    }
    QString tr(const QString &key) const { return t->translate(key); }
    /// The snack bar's text once one shows.
    QString snack() const
    {
        // Any text ends the wait, even an older message still showing, so a test clears the bar
        // first where that matters. After two seconds without one the result is empty.
        waitUntil([this] { return !navigator->snackBarText().isEmpty(); }, std::chrono::milliseconds(2000));
        return navigator->snackBarText();
    }

    QTemporaryDir dir;
    // Declared before `auth`, which is constructed from it.
    NetStack stack;
    net::AuthController auth{stack.transport, stack.session};
    std::unique_ptr<access::AccessController> access;
    std::unique_ptr<activities::ActivityOperationsController> controller;
    FixedFarmData farmData;
    FakeClock clock;
    std::shared_ptr<const locale::Translations> t = locale::Translations::load(QStringLiteral("en"));
    activities::SchedulingTimings timings{std::chrono::seconds(30), std::chrono::milliseconds(0)};
    engine::Navigator *navigator = nullptr;
    std::vector<nlohmann::json> bodies;
    nlohmann::json answer = createdMasterReply(40);
    bool hold = false;
};

} // namespace tolvane::test
