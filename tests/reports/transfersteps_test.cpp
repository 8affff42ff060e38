// A new transfer in the wizard, page by page: a stock item, its quantity, who carries it (through the staff and
// outside-person dialogs), the delivery code and a place of the farm or an outside address; the report sent at
// the end carries every answer.
#include "reportscreenfixture.h"

#include "devserver/proto/inventory.pb.h"
#include "engine/widgets/tapframe.h"
#include "ui/numerickeypad.h"
#include "reports/transferanswers.h"
#include "ui/selectors/entityselector.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>

using namespace Qt::StringLiterals;
using namespace tolvane;
using nlohmann::json;

namespace {

// Walks the wizard from the transfer action to the sent report, using the same taps, key presses
// and dialogs as a user. The fixture seeds a stock of feed and a second staff member, and a helper
// brings the wizard as far as the handler page, where the tests part ways. Answers collect in the
// wizard's state and are turned into the report on submit, so the tests compare either that state
// or the JSON that was sent. Dialogs open as sheets above the wizard and are found through the
// navigator, not through the wizard's pages. Steps change after events have run, which is why
// nearly every action is followed by a wait.
class TransferStepsTest : public test::ReportScreenFixture {
public:
    void SetUp() override
    {
        ReportScreenFixture::SetUp();
        // 20000 g, which is 20 kg on the pages: enough for the 2.5 kg transfer and less than the
        // 30 kg of the custom item.
        seedLayerMash(database, 20000);
        // A second staff member to hand the transfer to.
        farm::FarmDataLoadedState loaded = *farm::loadedFarmData(farmData.state());
        // The loaded staff list is immutable, so it is copied, extended and put back as a new list
        // in a new state. The added member comes last, and the tests rely on that when they tap
        // the second row.
        std::vector<farm::StaffSummary> staff = *loaded.staff;
        staff.push_back({.staffId = 9, .userId = u"user-9"_s, .name = u"Peter Otieno"_s, .role = u"Worker"_s});
        loaded.staff = farm::Immutable<std::vector<farm::StaffSummary>>(staff);
        farmData.set(loaded);
    }
    void TearDown() override
    {
        database.close();
        ReportScreenFixture::TearDown();
    }
    bool onStep(reports::DataReportWizard *wizard, const char16_t *step)
    {
        // Step ids are UTF-16 constants and the wizard reports a QString, hence the conversion.
        // The result is false when the step is not reached in time.
        return test::waitUntil([&] { return wizard->currentStepId() == QString::fromUtf16(step); });
    }
    QWidget *dialogNamed(const QString &name)
    {
        QWidget *found = nullptr;
        // Another sheet may be on top until the dialog opens, so the name is part of the wait.
        test::waitUntil([&] {
            found = navigator->topSheetContent();
            return found && found->objectName() == name;
        });
        // After a timeout the pointer may still hold some other sheet, so the name is checked once
        // more and null is returned for a mismatch.
        return found && found->objectName() == name ? found : nullptr;
    }
    /// Opens an inventory report at Coop One and goes to the handler page with 2.5 kg of the stock's feed.
    reports::DataReportWizard *openAtHandler()
    {
        reports::DataReportWizard *wizard = openAtCoop(u"Inventory"_s);
        auto *transfer = waitFor<QPushButton>(wizard, u"action_transfer"_s);
        EXPECT_NE(transfer, nullptr) << "the transfer action is offered once its pages are there";
        if (!transfer)
            return wizard;
        transfer->click();
        auto *tile = waitFor<engine::TapFrame>(wizard, u"stockItem"_s);
        EXPECT_NE(tile, nullptr);
        if (!tile)
            return wizard;
        Q_EMIT tile->tapped();
        auto *keypad = waitFor<ui::NumericKeypad>(wizard, u"quantityKeypad"_s);
        EXPECT_NE(keypad, nullptr);
        if (!keypad)
            return wizard;
        // Keys go in one at a time, including the decimal point. The 2.5 kg entered here are the
        // 2500 expected in the report.
        for (const QChar key : u"2.5"_s)
            keypad->pressKey(key);
        keypad->pressConfirm();
        EXPECT_TRUE(onStep(wizard, reports::steps::TransferHandler));
        return wizard;
    }

    db::FarmDatabase database{db::FarmDatabaseOptions{dir.path()}};
};

} // namespace

TEST_F(TransferStepsTest, TheReportCarriesEveryAnswerOfTheTransferPages)
{
    enum class Handler { Self, Staff, External };
    // Each row crosses a way of choosing the handler with the code switch and a kind of
    // destination. The last four members are the JSON expected in the report, where nullptr stands
    // for a null value.
    const struct Case {
        const char *name;
        Handler handler;
        bool code;
        bool external;
        json handlerKind, handlerName, handlerContact, toLocation;
    } cases[] = {
        {"self to a coop with a code", Handler::Self, true, false, "self", "Grace", nullptr, "Coop:102"},
        {"staff to an address", Handler::Staff, false, true, "staff", "Peter Otieno", nullptr,
         "external|Market Road 4, Nakuru|Jane Wanjiru|+254 700 111 222"},
        {"outside carrier to a coop", Handler::External, false, false, "external", "Sam Kiprono", "+254 711 000 333",
         "Coop:102"},
        {"outside carrier to an address with a code", Handler::External, true, true, "external", "Sam Kiprono",
         "+254 711 000 333", "external|Market Road 4, Nakuru|Jane Wanjiru|+254 700 111 222"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Reports of the previous case are dropped; otherwise the wait after the submit would end
        // at once and the old report would be compared.
        sent.clear();
        reports::DataReportWizard *wizard = openAtHandler();
        ASSERT_EQ(wizard->currentStepId(), QString::fromUtf16(reports::steps::TransferHandler));

        switch (c.handler) {
        case Handler::Self:
            Q_EMIT waitFor<engine::TapFrame>(wizard, u"handler_self"_s)->tapped();
            break;
        case Handler::Staff: {
            Q_EMIT waitFor<engine::TapFrame>(wizard, u"handler_staff"_s)->tapped();
            QWidget *dialog = dialogNamed(u"StaffHandlerDialog"_s);
            ASSERT_NE(dialog, nullptr);
            const QList<engine::TapFrame *> rows = dialog->findChildren<engine::TapFrame *>(u"staffRow"_s);
            // One member from the base fixture and the one added in SetUp. A wrong count stops the
            // test before the second row is used.
            ASSERT_EQ(rows.size(), 2);
            Q_EMIT rows.at(1)->tapped();
            break;
        }
        case Handler::External: {
            Q_EMIT waitFor<engine::TapFrame>(wizard, u"handler_external"_s)->tapped();
            QWidget *dialog = dialogNamed(u"ExternalHandlerDialog"_s);
            ASSERT_NE(dialog, nullptr);
            // Typed with blanks around it, while the report is expected to have the name without
            // them.
            dialog->findChild<QLineEdit *>(u"handlerNameField"_s)->setText(u" Sam Kiprono "_s);
            auto *save = dialog->findChild<QPushButton *>(u"saveButton"_s);
            save->click(); // no phone yet: nothing happens
            // Gives a wrongly accepted dialog the chance to close, so that the next check means
            // something.
            QApplication::processEvents();
            EXPECT_EQ(navigator->topSheetContent(), dialog);
            dialog->findChild<QLineEdit *>(u"handlerContactField"_s)->setText(u"+254 711 000 333"_s);
            save->click();
            break;
        }
        }
        ASSERT_TRUE(onStep(wizard, reports::steps::TransferOptions));

        auto *next = waitFor<QPushButton>(wizard, u"continueButton"_s);
        ASSERT_NE(next, nullptr);
        EXPECT_FALSE(next->isEnabled()); // no status chosen yet
        qint64 shownCode = 0;
        if (c.code) {
            wizard->currentPage()->findChild<QCheckBox *>(u"confirmationSwitch"_s)->setChecked(true);
            auto *code = waitFor<QLabel>(wizard, u"deliveryCode"_s);
            ASSERT_NE(code, nullptr);
            // The code is random, so the number on the label is remembered and later compared with
            // the one sent.
            shownCode = code->text().toLongLong();
            EXPECT_GE(shownCode, 1000);
        }
        Q_EMIT waitFor<engine::TapFrame>(wizard, u"status_in_transit"_s)->tapped();
        QApplication::processEvents();
        // Fetched again after the status tap, in case the page rebuilt its widgets.
        next = wizard->currentPage()->findChild<QPushButton *>(u"continueButton"_s);
        ASSERT_TRUE(next->isEnabled());
        next->click();
        ASSERT_TRUE(onStep(wizard, reports::steps::TransferDestination));

        if (c.external) {
            Q_EMIT waitFor<engine::TapFrame>(wizard, u"mode_external"_s)->tapped();
            auto *address = waitFor<QPlainTextEdit>(wizard, u"addressField"_s);
            ASSERT_NE(address, nullptr);
            address->setPlainText(u"Market Road 4, Nakuru"_s);
            // The contact is filled and the receiver is not, so the refusal below is due to the
            // receiver alone.
            wizard->currentPage()->findChild<QLineEdit *>(u"contactField"_s)->setText(u"+254 700 111 222"_s);
            auto *go = wizard->currentPage()->findChild<QPushButton *>(u"continueButton"_s);
            go->click(); // no receiver yet: refused, the page stays
            EXPECT_EQ(wizard->currentStepId(), QString::fromUtf16(reports::steps::TransferDestination));
            wizard->currentPage()->findChild<QLineEdit *>(u"receiverField"_s)->setText(u"Jane Wanjiru"_s);
            go->click();
        } else {
            auto *selector = waitFor<ui::EntitySelector>(wizard, u"destinationSelector"_s);
            ASSERT_NE(selector, nullptr);
            // The selector loads its entries in the background; before that there is nothing to
            // tap.
            ASSERT_TRUE(test::waitUntil([&] { return !selector->isLoading() && !selector->allEntries().isEmpty(); }));
            // Looks an entry up by kind and id, because an id alone can belong to places of
            // different kinds. Without a match it returns an empty entity.
            const auto entry = [&](qint64 id) {
                for (const ui::SelectableEntity &e : selector->allEntries())
                    if (e.type == u"Coop"_s && e.id == id)
                        return e;
                return ui::SelectableEntity{};
            };
            auto *go = wizard->currentPage()->findChild<QPushButton *>(u"continueButton"_s);
            EXPECT_FALSE(go->isEnabled());
            selector->onEntryTapped(entry(101)); // the report's own coop: refused
            QApplication::processEvents();
            EXPECT_FALSE(wizard->state().toLocation);
            // The selector is found and waited for again, since the page may have replaced it
            // after the refused tap.
            selector = waitFor<ui::EntitySelector>(wizard, u"destinationSelector"_s);
            ASSERT_TRUE(test::waitUntil([&] { return !selector->isLoading() && !selector->allEntries().isEmpty(); }));
            selector->onEntryTapped(entry(102));
            QApplication::processEvents();
            // The button is also taken anew after the accepted tap, and now has to be enabled.
            go = wizard->currentPage()->findChild<QPushButton *>(u"continueButton"_s);
            EXPECT_EQ(wizard->currentPage()->findChild<QLabel *>(u"chosenDestinationName"_s)->text(), u"Coop Two"_s);
            ASSERT_TRUE(go->isEnabled());
            go->click();
        }
        ASSERT_TRUE(onStep(wizard, reports::steps::Review));

        // The reply is prepared before the click, so that it is in place when the report goes out.
        // It reports success with one inventory row, and the wizard is expected to close on it.
        answer = {{"success", true}, {"inventories", test::rows<devserver::InventoryList>(1)}};
        QPushButton *submit = submitButton(wizard);
        ASSERT_NE(submit, nullptr);
        submit->click();
        ASSERT_TRUE(test::waitUntil([&] { return !sent.isEmpty(); }));
        const json map = sent.back();
        // A missing key reads as null in these comparisons, so an expected null, such as the
        // contact of a staff handler, also holds when the key is absent.
        EXPECT_EQ(map.value("action", json()), "transfer");
        EXPECT_EQ(map.value("inventoryId", json()), 5);
        EXPECT_EQ(map.value("itemName", json()), "Layer Mash");
        EXPECT_EQ(map.value("quantity", json()), 2500);
        EXPECT_EQ(map.value("fromLocation", json()), "Coop:101");
        EXPECT_EQ(map.value("toLocation", json()), c.toLocation);
        EXPECT_EQ(map.value("handlerKind", json()), c.handlerKind);
        EXPECT_EQ(map.value("handlerName", json()), c.handlerName);
        EXPECT_EQ(map.value("handlerContact", json()), c.handlerContact);
        EXPECT_EQ(map.value("requireDeliveryConfirmation", json()), c.code);
        EXPECT_EQ(map.value("generatedDeliveryCode", json()), c.code ? json(shownCode) : json(nullptr));
        EXPECT_EQ(map.value("initialStatus", json()), "in_transit");
        // The default here is 0 and not null, so the key must really be in the report with a null
        // value: a new transfer has no movement yet.
        EXPECT_TRUE(map.value("movementId", json(0)).is_null());
        // The next case opens its own wizard, so this one has to be gone first.
        ASSERT_TRUE(test::waitUntil([&] { return navigator->topSheetContent() == nullptr; })) << "the wizard closes";
    }
}

TEST_F(TransferStepsTest, ACustomItemNeedsANameAndATypeAndIsNotBoundByStock)
{
    reports::DataReportWizard *wizard = openAtCoop(u"Inventory"_s);
    waitFor<QPushButton>(wizard, u"action_transfer"_s)->click();
    // The page starts on the stock source; its item tile has to be there before the switch to a
    // custom item.
    ASSERT_NE(waitFor<engine::TapFrame>(wizard, u"stockItem"_s), nullptr);
    Q_EMIT wizard->currentPage()->findChild<engine::TapFrame *>(u"source_custom"_s)->tapped();
    auto *name = waitFor<QLineEdit>(wizard, u"customItemName"_s);
    ASSERT_NE(name, nullptr);
    auto *next = wizard->currentPage()->findChild<QPushButton *>(u"continueButton"_s);
    name->setText(u"Maize bran"_s);
    // Name and type are both required, and a type of blanks leaves the button disabled although
    // the name is valid.
    wizard->currentPage()->findChild<QLineEdit *>(u"customItemType"_s)->setText(u"   "_s);
    EXPECT_FALSE(next->isEnabled());
    wizard->currentPage()->findChild<QLineEdit *>(u"customItemType"_s)->setText(u"Feed"_s);
    ASSERT_TRUE(next->isEnabled());
    next->click();
    ASSERT_TRUE(onStep(wizard, reports::steps::InventoryQuantity));

    // No stock to show or to stay within: 30 kg are more than any stock of the farm.
    auto *keypad = waitFor<ui::NumericKeypad>(wizard, u"quantityKeypad"_s);
    ASSERT_NE(keypad, nullptr);
    // The label for the current stock belongs to stock items, so its absence shows that the page
    // treats this item as having none.
    EXPECT_EQ(wizard->currentPage()->findChild<QLabel *>(u"currentStock"_s), nullptr);
    for (const QChar key : u"30"_s)
        keypad->pressKey(key);
    keypad->pressConfirm();
    ASSERT_TRUE(onStep(wizard, reports::steps::TransferHandler));
    // The state keeps the quantity as it was entered, in kg. The change to grams happens when the
    // report is built.
    EXPECT_EQ(wizard->state().inventoryQuantity, 30.0);
}

TEST_F(TransferStepsTest, ACancelledDialogChangesNothingAndAClosedWizardIsLeftAlone)
{
    reports::DataReportWizard *wizard = openAtHandler();
    ASSERT_EQ(wizard->currentStepId(), QString::fromUtf16(reports::steps::TransferHandler));
    // The choice is written straight into the state, which leaves the wizard on the handler page
    // with an earlier answer to protect.
    reports::chooseExternalHandler(wizard->state(), u"Sam Kiprono"_s, u"+254 711 000 333"_s);

    // Cancelled: the earlier choice stays, and so does the page.
    Q_EMIT waitFor<engine::TapFrame>(wizard, u"handler_staff"_s)->tapped();
    QWidget *dialog = dialogNamed(u"StaffHandlerDialog"_s);
    ASSERT_NE(dialog, nullptr);
    dialog->findChild<QPushButton *>(u"cancelButton"_s)->click();
    // Waits until the dialog is no longer on top, so that the state is read after the cancel has
    // been dealt with.
    ASSERT_TRUE(test::waitUntil([&] { return navigator->topSheetContent() != dialog; }));
    EXPECT_EQ(wizard->state().handlerKind, u"external"_s);
    EXPECT_EQ(wizard->state().handlerName, u"Sam Kiprono"_s);
    EXPECT_EQ(wizard->currentStepId(), QString::fromUtf16(reports::steps::TransferHandler));

    // The outside-person dialog opens on the current handler's name and phone.
    Q_EMIT waitFor<engine::TapFrame>(wizard, u"handler_external"_s)->tapped();
    dialog = dialogNamed(u"ExternalHandlerDialog"_s);
    ASSERT_NE(dialog, nullptr);
    // The prefilled fields come from the state set above. They also confirm that the cancelled
    // staff dialog did not touch the name or the phone.
    EXPECT_EQ(dialog->findChild<QLineEdit *>(u"handlerNameField"_s)->text(), u"Sam Kiprono"_s);
    EXPECT_EQ(dialog->findChild<QLineEdit *>(u"handlerContactField"_s)->text(), u"+254 711 000 333"_s);
    dialog->findChild<QPushButton *>(u"cancelButton"_s)->click();
    ASSERT_TRUE(test::waitUntil([&] { return navigator->topSheetContent() != dialog; }));

    // The wizard goes while a member is being picked: the pick reaches no page.
    Q_EMIT waitFor<engine::TapFrame>(wizard, u"handler_staff"_s)->tapped();
    dialog = dialogNamed(u"StaffHandlerDialog"_s);
    ASSERT_NE(dialog, nullptr);
    // The dialog is not part of the wizard and outlives it, so its row can still be tapped below.
    // Whatever handles the pick must notice that the wizard is gone instead of using it.
    delete wizard;
    QApplication::processEvents();
    Q_EMIT dialog->findChildren<engine::TapFrame *>(u"staffRow"_s).at(1)->tapped();
    QApplication::processEvents();
    // Even without a wizard to receive the pick, the dialog has to close.
    EXPECT_TRUE(test::waitUntil([&] { return navigator->topSheetContent() != dialog; }));
}
