// Updating an open transfer in the wizard: the farm's open transfers listed, an action chosen, the delivery
// code checked as it is typed (the server checks it again) and the update sent with the movement it is for.
#include "reportscreenfixture.h"

#include "engine/widgets/tapframe.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>

using namespace Qt::StringLiterals;
using namespace tolvane;
using nlohmann::json;

namespace {

// Drives the wizard through its real pages to update a transfer that is already open. The fixture
// fills the farm's database with status, item and scope types, each test adds one movement that
// refers to them by id, and a helper then clicks from the action list over the transfer card to
// the wanted action. Page changes and sending are not immediate, so the tests wait for a widget, a
// step or a sent report before they go on. The types and the movement have to be stored before the
// wizard opens its transfer list. Sent reports are collected by the base fixture and read from the
// end of its list.
class TransferStatusStepsTest : public test::ReportScreenFixture {
public:
    void SetUp() override
    {
        // The base goes first, and the database is closed before the base's own teardown, so that
        // setup and teardown mirror each other.
        ReportScreenFixture::SetUp();
        const auto type = [&](qint64 id, const QString &name, const QString &category) {
            database.into(database.types()).insert({.typeId = id, .typeName = name, .typeType = category, .farmId = 7});
        };
        type(61, u"pending"_s, u"movement_status"_s);
        type(62, u"in_transit"_s, u"movement_status"_s);
        type(63, u"delivered"_s, u"movement_status"_s);
        type(64, u"Layer Mash"_s, u"feed_type"_s);
        type(65, u"Coop"_s, u"scope_type"_s);
    }
    void TearDown() override
    {
        database.close();
        ReportScreenFixture::TearDown();
    }
    // The movement is in transit from coop 102 to an outside address, with 12000 g of the feed
    // type 64. A test varies only what its page depends on: the code, where none and 0 are
    // different stored values, and the last known place.
    void movement(qint64 id, std::optional<qint64> code, std::optional<QString> place = std::nullopt)
    {
        database.into(database.itemMovements())
            .insert({.movementId = id, .movementDate = 2500 + id, .itemTypeId = 64, .quantity = 12000.0,
                     .fromScopeTypeId = 65, .fromScopeId = 102, .externalDestinationName = u"Market Road 4"_s, .currentLocation = place,
                     .deliveryVerificationCode = code, .statusId = 62, .farmId = 7});
    }
    /// Opens an inventory report and goes to the action `action` of the farm's one open transfer.
    reports::DataReportWizard *openAction(const QString &action)
    {
        // On a missing widget the helper records a failure and returns the wizard where it stands,
        // so callers still assert on the first widget they need from the action's page.
        reports::DataReportWizard *wizard = openAtCoop(u"Inventory"_s);
        auto *update = waitFor<QPushButton>(wizard, u"action_update_transfer_status"_s);
        EXPECT_NE(update, nullptr);
        if (!update)
            return wizard;
        update->click();
        auto *card = waitFor<engine::TapFrame>(wizard, u"transferCard"_s);
        EXPECT_NE(card, nullptr);
        if (!card)
            return wizard;
        Q_EMIT card->tapped();
        auto *choice = waitFor<engine::TapFrame>(wizard, u"transferAction_"_s + action);
        EXPECT_NE(choice, nullptr);
        if (choice)
            Q_EMIT choice->tapped();
        // Lets pending events run, so that the page change started by the tap can take place
        // before the caller looks for widgets.
        QApplication::processEvents();
        return wizard;
    }
    // The folder path belongs to the base class, which is constructed before this member.
    db::FarmDatabase database{db::FarmDatabaseOptions{dir.path()}};
};

} // namespace

TEST_F(TransferStatusStepsTest, ADeliveryIsConfirmedOnlyWithTheTransfersCode)
{
    movement(1, 4821);
    reports::DataReportWizard *wizard = openAction(u"mark_delivered"_s);
    auto *field = waitFor<QLineEdit>(wizard, u"deliveryCodeField"_s);
    ASSERT_NE(field, nullptr);
    auto *confirm = wizard->currentPage()->findChild<QPushButton *>(u"confirmDeliveryButton"_s);
    auto *feedback = wizard->currentPage()->findChild<QLabel *>(u"codeFeedback"_s);
    ASSERT_NE(confirm, nullptr);
    ASSERT_NE(feedback, nullptr);

    const struct {
        const char *typed;
        bool feedbackShown;
        bool enabled;
    } cases[] = {
        {"482", false, false},  // three digits: nothing said yet
        {"4822", true, false},  // a wrong code
        {"48a1", false, false}, // four characters that are no number
        {"4821", true, true},
    };
    // The cases run on one field in this order. "48a1" follows a wrong code, so it also proves
    // that the feedback goes away again once the entry is no longer a number.
    for (const auto &c : cases) {
        field->setText(QString::fromLatin1(c.typed));
        // isVisibleTo asks whether the label would show if its page did, so the check does not
        // depend on a window being on screen.
        EXPECT_EQ(feedback->isVisibleTo(wizard->currentPage()), c.feedbackShown) << c.typed;
        EXPECT_EQ(confirm->isEnabled(), c.enabled) << c.typed;
    }
    confirm->click();
    ASSERT_TRUE(test::waitUntil([&] { return wizard->currentStepId() == QString::fromUtf16(reports::steps::Review); }));
    QPushButton *submit = submitButton(wizard);
    ASSERT_NE(submit, nullptr);
    submit->click();
    ASSERT_TRUE(test::waitUntil([&] { return !sent.isEmpty(); }));
    // value() with a default gives null for a missing key, so a key that was left out fails the
    // comparison instead of throwing.
    EXPECT_EQ(sent.back().value("action", json()), "update_transfer_status");
    EXPECT_EQ(sent.back().value("movementId", json()), 1);
    EXPECT_EQ(sent.back().value("transferAction", json()), "mark_delivered");
    EXPECT_EQ(sent.back().value("deliveryCode", json()), 4821);
}

TEST_F(TransferStatusStepsTest, AnOpenTransferShowsItsQuantityInTheUnitOfItsItem)
{
    // The quantity is stored in grams. The card divides by 1000 for a feed, so 12000 has to read
    // 12.0 kg.
    movement(1, 4821);
    reports::DataReportWizard *wizard = openAtCoop(u"Inventory"_s);
    waitFor<QPushButton>(wizard, u"action_update_transfer_status"_s)->click();
    auto *card = waitFor<engine::TapFrame>(wizard, u"transferCard"_s);
    ASSERT_NE(card, nullptr);
    // 12000 g of a feed.
    EXPECT_TRUE(shows(card, u"Qty: 12.0 kg"_s));
    // Its status by its text, not the stored code "in_transit".
    EXPECT_TRUE(shows(card, t->translate(u"transferStatuses.in_transit"_s)));
    EXPECT_FALSE(shows(card, u"in_transit"_s));
    // The route names the place it leaves, not only its kind ("From: Coop").
    EXPECT_TRUE(shows(card, t->translate(u"labels.from"_s) + u": Coop Two → "_s + t->translate(u"labels.to"_s)
                                + u": Market Road 4"_s));
}

TEST_F(TransferStatusStepsTest, ATransferWithoutACodeIsConfirmedAtOnce)
{
    // The stored code is 0, not empty. It has to count as no code: the page shows a note instead
    // of the entry field, and the button works from the start.
    movement(1, 0);
    reports::DataReportWizard *wizard = openAction(u"mark_delivered"_s);
    ASSERT_NE(waitFor(wizard, u"noCodeRequired"_s), nullptr);
    EXPECT_EQ(wizard->currentPage()->findChild<QLineEdit *>(u"deliveryCodeField"_s), nullptr);
    EXPECT_TRUE(wizard->currentPage()->findChild<QPushButton *>(u"confirmDeliveryButton"_s)->isEnabled());
}

TEST_F(TransferStatusStepsTest, ANewPlaceNeedsMoreThanBlanksAndIsSentTrimmed)
{
    // A last known place is stored so that the page has something to put in its box for the
    // current location.
    movement(1, std::nullopt, u"Nakuru"_s);
    reports::DataReportWizard *wizard = openAction(u"update_location"_s);
    auto *field = waitFor<QPlainTextEdit>(wizard, u"newLocationField"_s);
    ASSERT_NE(field, nullptr);
    EXPECT_NE(wizard->currentPage()->findChild<QWidget *>(u"currentLocationBox"_s), nullptr);
    auto *next = wizard->currentPage()->findChild<QPushButton *>(u"continueButton"_s);
    ASSERT_NE(next, nullptr);
    field->setPlainText(u"   "_s);
    EXPECT_FALSE(next->isEnabled());
    // Blanks around real text do not block the button. They are cut off later, so the report
    // carries the bare place name.
    field->setPlainText(u"  Gilgil weighbridge "_s);
    ASSERT_TRUE(next->isEnabled());
    next->click();
    ASSERT_TRUE(test::waitUntil([&] { return wizard->currentStepId() == QString::fromUtf16(reports::steps::Review); }));
    submitButton(wizard)->click();
    ASSERT_TRUE(test::waitUntil([&] { return !sent.isEmpty(); }));
    EXPECT_EQ(sent.back().value("newLocation", json()), "Gilgil weighbridge");
    EXPECT_EQ(sent.back().value("movementId", json()), 1);
}

TEST_F(TransferStatusStepsTest, ANewPlaceTypedBeforeGoingBackIsStillThereOnTheWayForward)
{
    movement(1, std::nullopt, u"Nakuru"_s);
    reports::DataReportWizard *wizard = openAction(u"update_location"_s);
    auto *field = waitFor<QPlainTextEdit>(wizard, u"newLocationField"_s);
    ASSERT_NE(field, nullptr);
    field->setPlainText(u"Gilgil weighbridge"_s);
    // Leaving through the button puts the typed text into the wizard's state, which the page has
    // to read when it is opened again.
    wizard->currentPage()->findChild<QPushButton *>(u"continueButton"_s)->click();
    ASSERT_TRUE(test::waitUntil([&] { return wizard->currentStepId() == QString::fromUtf16(reports::steps::Review); }));

    wizard->goBack();
    ASSERT_TRUE(test::waitUntil([&] { return wizard->currentStepId() == QString::fromUtf16(reports::steps::NewLocation); }));
    // The field is looked up on the current page again, because the pointer from before the step
    // changes may belong to a page that is gone.
    field = wizard->currentPage()->findChild<QPlainTextEdit *>(u"newLocationField"_s);
    ASSERT_NE(field, nullptr);
    // The button has to be enabled from the restored text alone, since nothing is typed after the
    // return.
    EXPECT_EQ(field->toPlainText(), u"Gilgil weighbridge"_s);
    EXPECT_TRUE(wizard->currentPage()->findChild<QPushButton *>(u"continueButton"_s)->isEnabled());
}
