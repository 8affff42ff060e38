/*
 * Runs the report wizard against a real controller while a scripted handler plays the server.
 * SetUp signs a user in, waits for the access maps, then builds the controller and the farm data;
 * after that a test opens a wizard through one of the helpers or from services(). A request's body
 * is added to `sent`, and the reply carries what `answer` holds when it is let go, so a test sets
 * `answer` before it submits. While `holdReplies` is true the request stays pending, which lets a
 * test look at the screen in between.
 */
#pragma once

// The reporting screens' fixture: the real data-report controller over a scripted farm API, the owner's access
// map, a small loaded farm with a cleaning type, and the screen fixture's navigator.

#include "reports/screens/reportsteps.h"

#include "access/accesscontroller.h"
#include "devserver/proto/dailysanitationstatus.pb.h"
#include "net/authcontroller.h"
#include "reports/datareportoperationscontroller.h"
#include "support/core/accesstestkit.h"
#include "support/core/coro.h"
#include "support/core/nettestkit.h"
#include "support/core/selectorfarm.h"
#include "support/gui/uifixture.h"
#include "replyrows.h"
#include "reports/screens/reportwizard.h"
#include "ui/pickers/typepicker.h"

#include <QtCore/QTemporaryDir>
#include <QtWidgets/QPushButton>

#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

namespace tolvane::test {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using nlohmann::json;


/// The owner may use every report kind but weight and health (403), and may not record transactions (310).
inline const json roleMap{{"farmowner", {301, 302, 304, 305, 307, 308, 309, 401, 402, 405, 406, 407, 408, 1105, 1100}}};

class ReportScreenFixture : public test::UiFixture {
public:
    void SetUp() override
    {
        UiFixture::SetUp();
        ASSERT_TRUE(dir.isValid());
        // The session and the access map are stored before the access controller is created, so
        // that it finds them when it loads.
        stack.storeSession(u"user-1"_s);
        test::storeAccessMap(stack.services, roleMap);
        test::publishSignedIn(stack.session, u"FarmOwner"_s);
        access = std::make_unique<access::AccessController>(auth, stack.session.secureStorage(), stack.clock);
        // The maps load asynchronously. Going on earlier would open screens whose permissions are
        // not known yet.
        ASSERT_TRUE(test::waitUntil([this] { return std::holds_alternative<access::AccessMapsLoaded>(access->state()); }));
        stack.http.handler = [this](const net::HttpRequest &request) -> QCoro::Task<net::Reply> {
            // Recorded before the wait below, so a test can check a request whose reply is still
            // held. A missing or malformed body is stored as a discarded JSON value instead of
            // throwing.
            sent.append(json::parse(request.body.value_or(QByteArray()).toStdString(), nullptr, false));
            // A held reply waits until the test lets it go.
            while (holdReplies)
                co_await QCoro::sleepFor(5ms);
            // Read after the wait, so a test may still change the answer while the reply is held.
            co_return test::jsonReply(200, answer);
        };
        controller = std::make_unique<reports::DataReportOperationsController>(
            reports::DataReportServices{auth, *access, stack.transport, db::FarmDatabaseOptions{dir.path()}, {}, {},
                               [] { return std::optional<qint64>(7); }, {}, test::fastApiTimings()});

        farm::FarmDataLoadedState loaded = test::SelectorFarm::loaded();
        // This staff entry carries the user id of the stored session, which ties the signed-in
        // user to staff 4.
        std::vector<farm::StaffSummary> staff{{.staffId = 4, .userId = u"user-1"_s, .name = u"Grace"_s, .role = u"FarmOwner"_s}};
        loaded.staff = farm::Immutable<std::vector<farm::StaffSummary>>(staff);
        // The loaded list is immutable, so the row is added to a copy that then replaces it.
        std::vector<db::TypeRow> types = *loaded.types;
        types.push_back({41, u"Pressure Wash"_s, u"cleaning_type"_s, std::nullopt, std::nullopt, false});
        loaded.types = farm::Immutable<std::vector<db::TypeRow>>(types);
        farmData.set(loaded);
    }
    void TearDown() override
    {
        // Ends the handler's waiting loop, so that a reply still held can finish. The controller
        // goes before the base fixture is torn down.
        holdReplies = false;
        controller.reset();
        UiFixture::TearDown();
    }

    // Builds a new set on each call, which a test may alter before opening a wizard. The short
    // waits keep tests quick: 300 ms for a submission and none for a page move.
    reports::ReportScreenServices services()
    {
        reports::ReportScreenServices s{farmData, *access, *controller, auth, t, ui::SelectorServices{farmData, t}, reports::builtInReportSteps()};
        s.database = db::FarmDatabaseOptions{dir.path()};
        s.timings.submitWait = 300ms;
        s.timings.pageMove = 0ms;
        return s;
    }
    reports::DataReportWizard *openCleaning()
    {
        auto *wizard = new reports::DataReportWizard(
            services(), reports::DataReportWizardState::opened(u"Cleaning"_s, u"Coop"_s, 101, u"Coop One"_s,
                                                       QDateTime(QDate(2025, 3, 5), QTime(14, 5, 30))));
        ui::AppDialogs::open(wizard, home, 95);
        QApplication::processEvents();
        return wizard;
    }
    /// Picks the cleaning type on the wizard's first page.
    static void pickCleaning(reports::DataReportWizard *wizard)
    {
        auto *picker = wizard->currentPage()->findChild<ui::TypePicker *>();
        // A failed assertion here leaves this helper but not the calling test, which goes on with
        // no type picked.
        ASSERT_NE(picker, nullptr);
        ASSERT_TRUE(test::waitUntil([picker] { return picker->row(41) != nullptr; }));
        picker->row(41)->click();
        QApplication::processEvents();
    }
    /// The feed type 50 "Layer Mash" and stock 5 of it in the Feed Store, `grams` of it.
    static void seedLayerMash(db::FarmDatabase &database, qint64 grams)
    {
        database.into(database.types())
            .insert({.typeId = 50, .typeName = u"Layer Mash"_s, .typeType = u"feed_type"_s, .farmId = 7});
        // The stock's itemTypeId must match the typeId inserted above, since that number links the
        // two rows.
        database.into(database.inventories())
            .insert({.inventoryId = 5, .itemTypeId = 50, .itemName = u"Layer Mash"_s, .quantity = grams,
                     .location = u"Feed Store"_s, .farmId = 7});
    }
    /// An inventory or other report opened at Coop One on 5 March 2025, 09:00.
    reports::DataReportWizard *openAtCoop(const QString &kind)
    {
        auto *wizard = new reports::DataReportWizard(
            services(), reports::DataReportWizardState::opened(kind, u"Coop"_s, 101, u"Coop One"_s,
                                                               QDateTime(QDate(2025, 3, 5), QTime(9, 0))));
        ui::AppDialogs::open(wizard, home, 95);
        QApplication::processEvents();
        return wizard;
    }
    /// The visible widget `name` of the wizard's current page, once it shows; nullptr when it does not.
    template<typename T = QWidget>
    static T *waitFor(reports::DataReportWizard *wizard, const QString &name)
    {
        T *found = nullptr;
        test::waitUntil([&] {
            found = wizard->currentPage() ? wizard->currentPage()->findChild<T *>(name) : nullptr;
            return found != nullptr && found->isVisible();
        });
        return found;
    }
    // Gives nullptr when there is no current page or the page has no submit button, so callers can
    // test for its absence.
    QPushButton *submitButton(reports::DataReportWizard *wizard) const
    {
        return wizard->currentPage() ? wizard->currentPage()->findChild<QPushButton *>(u"submitReport"_s) : nullptr;
    }
    // Changes the scripted answer, so call it before the report is submitted.
    void succeedWithSanitation()
    {
        answer = {{"success", true}, {"dailySanitationStatuses", test::rows<devserver::DailySanitationStatusList>(1)}};
    }

    QTemporaryDir dir;
    test::NetStack stack;
    // Built from `stack`, so it must be declared after it: members are initialised in the order of
    // their declaration.
    net::AuthController auth{stack.transport, stack.session};
    std::unique_ptr<access::AccessController> access;
    std::unique_ptr<reports::DataReportOperationsController> controller;
    test::FixedFarmData farmData;
    json answer = json{{"success", true}};
    QList<json> sent;
    bool holdReplies = false;
};


} // namespace tolvane::test
