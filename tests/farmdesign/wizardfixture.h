/*
 * Drives the wizard through its real widgets and catches what it posts at the HTTP layer. open()
 * has to run first, as it creates the access controller, the operations controller, the navigator
 * and the wizard; walkToReview() and create() then click through to the request. The handler
 * records farm bodies in `creates` and the paths of other requests in `otherPaths`, and replies
 * from `status` and `answer`. Tests steer it by setting these fields, `hold` and `offline`, which
 * it reads when a request arrives.
 */
#pragma once

// The farm creation wizard over a navigator, with a real farm operations controller whose farm API the test
// scripts, and a signed-in farm owner whose feature codes each test chooses.

#include "qtprint.h"

#include "farmdesign/screens/createfarmscreen.h"
#include "farmdesign/screens/designstepframe.h"
#include "farmdesign/screens/detailsstep.h"
#include "farmdesign/screens/introsteps.h"
#include "farmdesign/screens/locationstep.h"
#include "farmdesign/screens/reviewstep.h"

#include "access/accesscontroller.h"
#include "access/screens/noaccesspanel.h"
#include "devserver/proto/farm.pb.h"
#include "engine/widgets/navigator.h"
#include "farm/farmoperationscontroller.h"
#include "locale/translations.h"
#include "net/authcontroller.h"
#include "support/core/accesstestkit.h"
#include "support/core/coro.h"
#include "support/core/nettestkit.h"
#include "support/gui/widgetfixture.h"

#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>


namespace tolvane::test {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using nlohmann::json;
using namespace tolvane::farmdesign;

inline const std::vector<qint64> OwnerCodes{100, 101, 102, 104, 105, 1300};

// A successful reply as the farm API sends it: the farm list travels as a base64 string of
// serialized protobuf inside the JSON. The owner "user-1" is the user whose session SetUp stores.
inline json createdFarmReply(qint64 farmId)
{
    devserver::FarmList list;
    auto *farm = list.add_items();
    farm->set_farm_id(farmId);
    farm->set_farm_owner("user-1");
    farm->set_farm_name("Sunrise Farm");
    farm->set_farm_type("PoultryFarm");
    const std::string bytes = list.SerializeAsString();
    return json{{"success", true},
                {"message", "Farm created successfully"},
                {"count", 1},
                {"farms", QByteArray(bytes.data(), qsizetype(bytes.size())).toBase64().toStdString()}};
}

class CreateFarmScreenTest : public WidgetFixture {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        stack.storeSession(u"user-1"_s);
    }
    // The base teardown runs while the operations controller still exists, because the wizard was
    // given a reference to it. The short spin lets work that is still queued run before the
    // controller goes.
    void TearDown() override
    {
        WidgetFixture::TearDown();
        spin(5ms);
        operations.reset();
    }

    /// Signs the owner in with `codes` and opens the wizard over a home page.
    void open(const std::vector<qint64> &codes = OwnerCodes)
    {
        // The map has to be in storage and the session signed in before the access controller is
        // built, and the wizard opens only once the maps are loaded, so it never starts with the
        // owner's rights undecided.
        storeAccessMap(stack.services, json{{"farmowner", codes}});
        publishSignedIn(stack.session, u"FarmOwner"_s);
        access = std::make_unique<access::AccessController>(auth, stack.session.secureStorage(), stack.clock);
        ASSERT_TRUE(waitUntil([this] { return std::holds_alternative<access::AccessMapsLoaded>(access->state()); }));
        stack.http.handler = [this](const net::HttpRequest &request) -> QCoro::Task<net::Reply> {
            const QString path = request.url.path();
            if (path == u"/farm/create"_s) {
                // An offline request never reaches the server: only the others count as posted farms.
                if (offline)
                    throw failureFor(request, net::TransportFailure::Kind::Connection);
                // Parsed without exceptions: a missing or malformed body is recorded as a
                // discarded value, so the test sees the request instead of an error thrown inside
                // the handler.
                creates.push_back(json::parse(request.body.value_or(QByteArray()).toStdString(), nullptr, false));
                // Keeps the request in flight until the test clears `hold`. The body is recorded
                // already, and `status` and `answer` are read only afterwards, so a test can still
                // choose the reply while the wizard waits.
                while (hold)
                    co_await QCoro::sleepFor(2ms);
            } else {
                otherPaths.append(path);
            }
            co_return jsonReply(status, answer);
        };
        farm::FarmOperationsServices services{auth, *access, stack.session.secureStorage(), stack.transport,
                                              db::FarmDatabaseOptions{dir.path()}, {}, {},
                                              farm::FarmOperationsTimings{}, fastApiTimings()};
        operations = std::make_unique<farm::FarmOperationsController>(std::move(services));
        navigator = new engine::Navigator(nullptr, engine::NavigatorTimings{0ms, 4s});
        // The home page lies under the wizard, so leaving the wizard has somewhere to go back to.
        navigator->setRoot(new QLabel(u"home"_s), u"/"_s);
        show(navigator);
        // The timings are shortened before the screen is shown, since they are handed over in its
        // services at that point.
        timings.pageSlide = 0ms;
        timings.submission.notice = 80ms;
        timings.selectWait = 1ms;
        showCreateFarmScreen(navigator, CreateFarmServices{*access, *operations, auth, stack.session.secureStorage(), t, timings});
        QCoreApplication::processEvents();
        wizard = qobject_cast<CreateFarmScreen *>(navigator->currentPage());
        ASSERT_NE(wizard, nullptr);
    }

    // Null when the wizard is on a step of another type, so it also serves to check which step is
    // showing.
    template<typename Step>
    Step *page() const
    {
        return qobject_cast<Step *>(wizard->currentPage());
    }
    /// Fills the details and location steps and stops on the review.
    void walkToReview()
    {
        wizard->nextStep();
        auto *details = page<FarmDetailsStep>();
        ASSERT_NE(details, nullptr);
        // Typed with spaces around it, so the recorded request shows whether the name was trimmed.
        details->nameField()->setText(u"  Sunrise Farm "_s);
        details->selectFarmType(u"PoultryFarm"_s);
        details->systemBoxes().front()->setChecked(true);
        QTest::mouseClick(details->continueButton(), Qt::LeftButton);
        auto *location = page<FarmLocationStep>();
        ASSERT_NE(location, nullptr);
        QTest::mouseClick(location->continueButton(), Qt::LeftButton);
        // Step 3 is the design step. It is passed without adding anything, so the farm that
        // reaches the review has no structures drawn here.
        ASSERT_EQ(wizard->step(), 3);
        QTest::mouseClick(page<FarmDesignStepFrame>()->continueButton(), Qt::LeftButton);
        ASSERT_NE(page<FarmCreationReviewStep>(), nullptr);
    }
    // Needs the review step to be showing, as walkToReview() leaves it; on another step page()
    // gives null.
    void create() { QTest::mouseClick(page<FarmCreationReviewStep>()->createButton(), Qt::LeftButton); }

    QTemporaryDir dir;
    NetStack stack;
    net::AuthController auth{stack.transport, stack.session};
    // Declared before `operations`, which holds a reference to it and is therefore destroyed
    // first.
    std::unique_ptr<access::AccessController> access;
    std::unique_ptr<farm::FarmOperationsController> operations;
    std::shared_ptr<const locale::Translations> t = locale::Translations::load(u"en"_s);
    CreateFarmTimings timings;
    engine::Navigator *navigator = nullptr;
    CreateFarmScreen *wizard = nullptr;
    std::vector<json> creates;
    QStringList otherPaths;
    json answer = createdFarmReply(10001);
    int status = 200;
    bool hold = false;
    bool offline = false;
};


} // namespace tolvane::test
