// Recording, editing and deleting a transaction: the form's checks and map, an edited transaction's prefill,
// the record-transaction screen with its pickers, and the finance page that opens it.
#include "access/screens/noaccesspanel.h"
#include "database/daynumbers.h"
#include "database/upsertbatch.h"
#include "finance/screens/financewidgets.h"
#include "finance/screens/recordtransactionscreen.h"
#include "finance/screens/transactionform.h"
#include "finance/screens/transactionpickers.h"
#include "locale/typenames.h"
#include "support/core/localzone.h"
#include "support/gui/languagescope.h"

#include "financescreenfixture.h"
#include "financetestrows.h"
#include "ui/pickers/timepicker.h"

#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace tolvane;
using namespace tolvane::finance;
using nlohmann::json;
using test::financeAccount;
using test::financeFarm;
using test::typeRow;

namespace {

// Builds a category row. The group is the name of the main category: Layer Feed carries the group
// "Feed" and so belongs under Feed, while Feed carries its own name there and heads the group.
db::TypeRow category(qint64 id, QString name, QString group, double recordType)
{
    return {id, std::move(name), u"transaction_category"_s, std::move(group), recordType, true};
}

const db::TypeRow FeedCategory = category(22, u"Feed"_s, u"Feed"_s, 0);
const db::TypeRow LayerFeed = category(44, u"Layer Feed"_s, u"Feed"_s, 0);
const db::TypeRow Sales = category(25, u"Sales"_s, u"Sales"_s, 1);
const db::TypeRow CashPaymentType = typeRow(20, u"Cash"_s, u"payment_method_type"_s, true);
const db::TypeRow Diesel = typeRow(69, u"Diesel"_s, u"record_label"_s, true);
// Copies the rows above, so it has to stay below them: namespace-scope objects of one file are
// initialised in the order of their definition. The ids 44, 69 and 20 that turn up in the expected
// maps are Layer Feed, Diesel and Cash.
const std::vector<db::TypeRow> FarmTypes{FeedCategory, LayerFeed, Sales, CashPaymentType, Diesel};

// Neither account is marked as default, so a new form falls back to the first one, account 1. The
// currencies differ so that a test can tell from the currency chip which account is chosen. Each
// call returns a fresh list that a test may change freely.
std::vector<db::Account> twoAccounts()
{
    return {financeAccount(1, u"Main account"_s, u"USD"_s), financeAccount(2, u"Cash box"_s, u"KES"_s)};
}

/// A form that passes every check: an expense of 12.50 from account 1 under Layer Feed.
TransactionForm validForm()
{
    // Leaves the type, status, destination, order, label and payment method at their defaults. The
    // tests below rely on that: the type is then an expense and the status is the cleared one.
    TransactionForm form;
    form.amountText = u"12.50"_s;
    form.fromAccountId = 1;
    form.fromAccountName = u"Main account"_s;
    form.categoryId = LayerFeed.typeId;
    // A fixed moment instead of the current time, so the map test can expect an exact date text.
    form.dateTime = QDateTime(QDate(2026, 3, 14), QTime(9, 30));
    return form;
}

TEST(TransactionForm, ChecksComeInTheirOrderAndStopAtTheFirst)
{
    const auto t = locale::Translations::load(u"en"_s);
    const QString amount = t->translate(u"recordTransaction.validation.enterValidAmount"_s);
    const QString category = t->translate(u"recordTransaction.validation.selectCategory"_s);
    const QString same = t->translate(u"recordTransaction.validation.sameAccount"_s);
    const QString noAccount = u"Please select an account or create one first"_s;
    const QString noDestination = u"Please select a destination account or create one"_s;
    // Each case starts from a fresh valid form and changes just what it names, so the message can
    // come from that change alone.
    const auto with = [](auto change) {
        TransactionForm form = validForm();
        change(form);
        return form;
    };
    // An empty message means the form passes. The amount cases cover text that parses to something
    // unusable: 0.004 is positive but becomes 0.00 in cents, 1e400 is beyond the range of a
    // double, and 1000000000000.01 is one cent over a trillion.
    const struct {
        const char *name;
        TransactionForm form;
        QString message;
    } cases[] = {
        {"valid", validForm(), u""_s},
        {"empty amount", with([](TransactionForm &f) { f.amountText.clear(); }), amount},
        {"no number", with([](TransactionForm &f) { f.amountText = u"abc"_s; }), amount},
        {"zero", with([](TransactionForm &f) { f.amountText = u"0"_s; }), amount},
        {"negative", with([](TransactionForm &f) { f.amountText = u"-5"_s; }), amount},
        {"rounds to zero cents", with([](TransactionForm &f) { f.amountText = u"0.004"_s; }), amount},
        {"not finite", with([](TransactionForm &f) { f.amountText = u"1e400"_s; }), amount},
        {"above the limit", with([](TransactionForm &f) { f.amountText = u"1000000000000.01"_s; }), amount},
        {"no account before no category", with([](TransactionForm &f) {
             // Both account and category are missing and the account message is expected, which
             // pins the account check before the category check.
             f.fromAccountId.reset();
             f.categoryId.reset();
         }),
         noAccount},
        {"transfer without category", with([](TransactionForm &f) {
             // The valid form has no destination either, so this transfer breaks two rules.
             // Expecting the category message pins that check before the destination check.
             f.recordType = RecordType::Transfer;
             f.categoryId.reset();
         }),
         category},
        {"transfer without destination", with([](TransactionForm &f) { f.recordType = RecordType::Transfer; }),
         noDestination},
        {"transfer to itself", with([](TransactionForm &f) {
             // The valid form already pays from account 1, so source and destination are now the
             // same. The last case sets the same destination on an expense, where it is ignored.
             f.recordType = RecordType::Transfer;
             f.toAccountId = 1;
         }),
         same},
        {"a destination left from a transfer does not stop an expense", with([](TransactionForm &f) { f.toAccountId = 1; }),
         u""_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(transactionCheckFailure(c.form, *t), c.message);
    }
}

TEST(TransactionForm, TheMapCarriesSignedCentsAndOnlyWhatIsSet)
{
    const auto with = [](auto change) {
        TransactionForm form = validForm();
        change(form);
        return form;
    };
    // What an otherwise untouched expense sends: the amount 12.50 turned negative, and a date with
    // milliseconds but no time zone. The maps are compared whole, so an unset value sent as null
    // or a default status sent along would fail the case.
    const json minimal{{"farmId", 7},      {"accountId", 1},    {"recordType", "E"},
                       {"amount", -12.5},  {"subcategory", 44}, {"date", "2026-03-14T09:30:00.000"}};
    // Overwrites the keys that are already in the minimal map and adds the others, so a case lists
    // just its differences from the plain expense.
    const auto plus = [&minimal](json more) {
        json map = minimal;
        map.update(more);
        return map;
    };
    const struct {
        const char *name;
        TransactionForm form;
        json map;
    } cases[] = {
        {"expense, nothing optional (cleared status, order 0)", validForm(), minimal},
        {"income is positive", with([](TransactionForm &f) { f.recordType = RecordType::Income; }),
         plus({{"recordType", "I"}, {"amount", 12.5}})},
        {"transfer keeps its destination", with([](TransactionForm &f) {
             // A transfer goes out with a positive amount like an income; the minus sign belongs
             // to the expense. The destination appears in the map for this type, while the next
             // case sets one on an expense and expects it dropped.
             f.recordType = RecordType::Transfer;
             f.toAccountId = 2;
         }),
         plus({{"recordType", "T"}, {"amount", 12.5}, {"toAccountId", 2}})},
        {"an expense drops a destination left from a transfer", with([](TransactionForm &f) { f.toAccountId = 2; }),
         minimal},
        {"amounts are rounded to cents", with([](TransactionForm &f) { f.amountText = u"12.346"_s; }),
         plus({{"amount", -12.35}})},
        {"every optional value", with([](TransactionForm &f) {
             // With a transaction id in the form the map names the transaction it changes.
             // "Reconciled" is sent because it differs from the default status, which is left out.
             // The case before this one rounds 12.346 to 12.35 and then negates it.
             f.orderId = 3;
             f.labelId = 69;
             f.paymentMethodId = 20;
             f.status = u"Reconciled"_s;
             f.transactionId = 90;
         }),
         plus({{"orderId", 3}, {"labelId", 69}, {"paymentMethodId", 20}, {"status", "Reconciled"}, {"transactionId", 90}})},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(transactionMap(c.form, 7), c.map);
    }
    // Without a selected farm the key is left out altogether, not sent as null.
    EXPECT_FALSE(transactionMap(validForm(), std::nullopt).contains("farmId"));
    // Option values are the same whatever the display language; only "Cleared" stays home.
    std::vector<QString> values;
    for (const StatusOption &option : statusOptions())
        values.push_back(option.value);
    EXPECT_EQ(values, (std::vector<QString>{u"Reconciled"_s, u"Cleared"_s, u"Uncleared"_s}));
}

TEST(TransactionForm, ALabelChosenByNameTakesTheFarmsLabelOfThatName)
{
    TransactionForm form;
    // Typed in lower case with a trailing space: the space is trimmed, the case stays as typed,
    // and the match with the farm's "Diesel" ignores case, giving id 69.
    form.chooseLabel(u"diesel "_s, FarmTypes);
    EXPECT_EQ(form.labelName, u"diesel"_s);
    EXPECT_EQ(form.labelId, std::optional<qint64>(69));
    // "Feed" is a category of the farm, not a label: a label of this device only goes without an id.
    form.chooseLabel(u"Feed"_s, FarmTypes);
    EXPECT_EQ(form.labelId, std::nullopt);
    // Sets an id by hand first, so the test shows that an empty name clears the id as well as the
    // name.
    form.labelId = 5;
    form.chooseLabel(QString(), FarmTypes);
    EXPECT_TRUE(form.labelName.isEmpty());
    EXPECT_EQ(form.labelId, std::nullopt);
}

TEST(TransactionForm, AnEditedTransactionFillsTheForm)
{
    const auto t = locale::Translations::load(u"en"_s);
    db::Transaction stored;
    stored.transactionId = 90;
    stored.accountId = 2;
    stored.toAccountId = 1;
    stored.recordType = u"E"_s;
    // The stored expense is negative, but the form shows 250.0 without a sign. The direction lives
    // in the record type, and the map puts the sign back when the form is sent.
    stored.amount = -250;
    stored.subcategory = LayerFeed.typeId;
    stored.date = 2200;
    stored.labelId = 69;
    stored.paymentMethodId = 20;
    const TransactionForm form = formOfTransaction(stored, financeFarm(twoAccounts(), FarmTypes), *t);
    EXPECT_EQ(form.transactionId, std::optional<qint64>(90));
    EXPECT_EQ(form.recordType, RecordType::Expense);
    EXPECT_EQ(form.amountText, u"250.0"_s);
    EXPECT_EQ(form.fromAccountName, u"Cash box"_s);
    EXPECT_EQ(form.toAccountName, u"Main account"_s);
    // The main category's system name is shown translated.
    const QString feed = locale::localizedTypeName(FeedCategory.typeName, FeedCategory.typeType, true, *t);
    // Layer Feed's group leads to the main category row, whose name goes in front. The
    // subcategory's own name is the farm's and stays as it is.
    EXPECT_EQ(form.categoryLabel, feed + u" > Layer Feed"_s);
    EXPECT_EQ(form.labelName, u"Diesel"_s);
    ASSERT_TRUE(form.paymentMethod.has_value());
    EXPECT_EQ(form.paymentMethod->typeId, 20);
    // The stored row leaves its status unset, and the form reads that as cleared.
    EXPECT_EQ(form.status, ClearedStatus);
    // A day number holds no time of day, so an edited transaction starts at midnight of its day.
    EXPECT_EQ(form.dateTime, db::dateFromDayNumber(2200));
    EXPECT_EQ(form.dateTime.time(), QTime(0, 0));

    stored.subcategory = FeedCategory.typeId; // a main category heads its own group
    EXPECT_EQ(formOfTransaction(stored, financeFarm(twoAccounts(), FarmTypes), *t).categoryLabel, feed);
    stored.subcategory = LayerFeed.typeId;

    // Before the farm data is there, only the row's own values fill it.
    const TransactionForm early = formOfTransaction(stored, farm::FarmDataLoadingState{}, *t);
    EXPECT_TRUE(early.fromAccountName.isEmpty());
    EXPECT_TRUE(early.categoryLabel.isEmpty());
    EXPECT_EQ(early.labelId, std::optional<qint64>(69));

    // The field text is the absolute value with at least one decimal: 150 gives "150.0" and -12.5
    // gives "12.5". The last amount has more digits than Qt's default number formatting keeps, so
    // it would catch a switch to a rounded or exponent form.
    const struct {
        double amount;
        QString text;
    } amounts[] = {{150, u"150.0"_s}, {-12.5, u"12.5"_s}, {0, u"0.0"_s}, {-0.1, u"0.1"_s}, {1234567.89, u"1234567.89"_s}};
    for (const auto &a : amounts)
        EXPECT_EQ(amountTextOf(a.amount), a.text) << a.amount;
}

TEST(TransactionForm, TheDefaultAccountAndTheOfferedAccounts)
{
    std::vector<db::Account> accounts = twoAccounts();
    TransactionForm form;
    // No account is marked, so the first in the list is taken.
    form.selectDefaultAccount(accounts);
    EXPECT_EQ(form.fromAccountId, std::optional<qint64>(1));
    // A marked account wins over the order of the list, and it replaces the account chosen a
    // moment ago.
    accounts[1].isDefault = true;
    form.selectDefaultAccount(accounts);
    EXPECT_EQ(form.fromAccountId, std::optional<qint64>(2));
    EXPECT_EQ(form.fromAccountName, u"Cash box"_s);
    // With no accounts the earlier choice is cleared, id and name together, so the form cannot
    // keep an account that is gone.
    form.selectDefaultAccount({});
    EXPECT_EQ(form.fromAccountId, std::nullopt);
    EXPECT_TRUE(form.fromAccountName.isEmpty());

    // Only the selected farm's active accounts are offered.
    accounts[0].isActive = false;
    db::Account foreign = financeAccount(3, u"Neighbour"_s, u"KES"_s);
    foreign.farmId = 8;
    accounts.push_back(foreign);
    std::vector<qint64> offered;
    for (const db::Account &account : bookableAccounts(financeFarm(accounts)))
        offered.push_back(account.accountId);
    // Of the three accounts, 1 is inactive and 3 belongs to farm 8 while farm 7 is selected, so 2
    // is left.
    EXPECT_EQ(offered, std::vector<qint64>{2});
    EXPECT_TRUE(bookableAccounts(farm::FarmDataLoadingState{}).empty());
}

// Runs the real screen on the fixture's navigator against the scripted farm API. A test sets the
// farm data, access and answer, opens the screen, drives it through its widgets or choose methods,
// and then reads the sent requests and the result it closed with.
class RecordTransactionTest : public test::FinanceScreenFixture {
protected:
    void SetUp() override
    {
        FinanceScreenFixture::SetUp();
        farmData.set(financeFarm(twoAccounts(), FarmTypes));
    }
    // Starts the screen's coroutine without waiting for it to end: the task is kept in a member
    // while the test works on the page, and its outcome lands in the result member. Returns null
    // if the current page is not the record-transaction screen. A test that opens a second screen
    // has to reset the result first, or its next wait ends at once on the old value.
    RecordTransactionScreen *open(std::optional<db::Transaction> transaction = std::nullopt)
    {
        opening = test::keepResult(showRecordTransactionScreen(navigator, services(), std::move(transaction)), &result);
        QCoreApplication::processEvents();
        return qobject_cast<RecordTransactionScreen *>(navigator->currentPage());
    }
    // Books on account 2 while a new form would choose account 1, so a prefilled form can be told
    // from one that took the default.
    static db::Transaction storedExpense()
    {
        db::Transaction stored;
        stored.transactionId = 90;
        stored.accountId = 2;
        stored.recordType = u"E"_s;
        stored.amount = -12.5;
        stored.subcategory = LayerFeed.typeId;
        stored.date = 2200;
        stored.farmId = test::SelectorFarm::kFarm;
        return stored;
    }
    // Replaces the owner's codes with exactly this list, stores the new map and loads it. Codes
    // that should stay granted must be passed again on each call. The assertion inside ends this
    // helper, not the test that called it.
    void denyAllBut(std::vector<qint64> codes)
    {
        ownerCodes = std::move(codes);
        test::storeAccessMap(stack.services, json{{"farmowner", ownerCodes}}, u"v2"_s);
        ASSERT_TRUE(test::runTask(access->loadMaps()));
    }

    std::optional<QCoro::Task<>> opening;
    // The outer optional is empty while the screen is open. Once it closes, the inner one holds
    // true after a save or a confirmed delete, and is empty after a cancel.
    std::optional<std::optional<bool>> result;
};

TEST_F(RecordTransactionTest, AnExpenseIsRecordedAndTheScreenClosesWithTrue)
{
    RecordTransactionScreen *screen = open();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->fromAccountTile()->subtitle(), u"Main account"_s);
    EXPECT_EQ(screen->currencyChip()->text(), u"USD"_s);
    QTest::keyClicks(screen->amountField(), u"12.50"_s);
    screen->chooseFromAccount(twoAccounts()[1]);
    EXPECT_EQ(screen->currencyChip()->text(), u"KES"_s); // the amount is in the account's own currency
    screen->chooseCategory(LayerFeed.typeId, FeedCategory.typeId);
    EXPECT_EQ(screen->categoryTile()->subtitle(),
              locale::localizedTypeName(FeedCategory.typeName, FeedCategory.typeType, true, *t) + u" > Layer Feed"_s);
    screen->choosePaymentMethod(CashPaymentType);
    screen->chooseLabel(u"Diesel"_s);
    screen->chooseStatus(u"Uncleared"_s);
    EXPECT_EQ(screen->statusTile()->subtitle(), tr(u"recordTransaction.status.uncleared"_s));

    // The reply carries the changed rows as base64 protobuf lists, here the new transaction and
    // the account with its new balance.
    answer = json{{"success", true}, {"transactions", test::transactionListOf(31, 2, -12.5)},
                  {"accounts", test::accountListOf(2, "Cash box", -12.5)}};
    // Has to be set before the click: the handler records the request and then keeps the reply
    // back until the flag falls, which gives the test time to look at the screen in the middle of
    // saving.
    hold = true;
    QTest::mouseClick(screen->submitButton(), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([this] { return !requests.empty(); }));
    EXPECT_FALSE(screen->submitButton()->isEnabled());
    EXPECT_EQ(screen->submitButton()->text(), tr(u"recordTransaction.creatingRecord"_s));
    QTest::mouseClick(screen->submitButton(), Qt::LeftButton); // a second tap while saving sends nothing
    hold = false;
    ASSERT_TRUE(test::waitUntil([this] { return result.has_value(); }));
    EXPECT_EQ(*result, std::optional<bool>(true));
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, u"POST"_s);
    EXPECT_EQ(requests[0].path, u"/farm/create/transaction"_s);
    // The date is the moment the form was opened with and the request id differs from run to run.
    // Both are checked for presence and removed, so the rest of the body can be compared as a
    // whole.
    json body = requests[0].body;
    ASSERT_TRUE(body.contains("date"));
    body.erase("date");
    // A new transaction names itself, so one sent again after a lost reply is recorded once.
    EXPECT_TRUE(body.value("clientRequestId", json()).is_string());
    body.erase("clientRequestId");
    EXPECT_EQ(body, (json{{"farmId", 7}, {"accountId", 2}, {"recordType", "E"}, {"amount", -12.5},
                          {"subcategory", 44}, {"labelId", 69}, {"paymentMethodId", 20}, {"status", "Uncleared"}}));
    EXPECT_EQ(navigator->snackBarText(), u"Transaction recorded successfully!"_s);
}

TEST_F(RecordTransactionTest, ATimePickedInTheHourSummerTimeSkipsIsTheMomentAfterIt)
{
    // On 29 March 2026 Berlin's clocks go from 02:00 straight to 03:00. The pickers' 02:30 of that day is no moment
    // at all: the date tile read ", " and the transaction went out with an empty date.
    const test::LocalZone berlin("Europe/Berlin");
    RecordTransactionScreen *screen = open();
    QTest::keyClicks(screen->amountField(), u"8"_s);
    screen->chooseCategory(LayerFeed.typeId, FeedCategory.typeId);
    // The clock skips the hour from 02:00 to 03:00, so 02:30 moves forward by that hour to 03:30.
    // The tile and the sent date must both show the moved time.
    screen->chooseDateTime(QDateTime(QDate(2026, 3, 29), QTime(2, 30)));
    EXPECT_EQ(screen->dateTile()->subtitle(), u"Mar 29, 2026, "_s + ui::timeOfDayText(QTime(3, 30)));
    answer = json{{"success", true}, {"transactions", test::transactionListOf(31, 1, -8)}};
    QTest::mouseClick(screen->submitButton(), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([this] { return result.has_value(); }));
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].body["date"], "2026-03-29T03:30:00.000");
}

TEST_F(RecordTransactionTest, AccountsThatArriveAfterTheScreenOpenedBringTheDefaultAccount)
{
    // Opened while the farm data still loaded, the form never took the default account once it came: the tile asked
    // for an account the screen would have chosen itself a moment later.
    farmData.set(farm::FarmDataLoadingState{});
    RecordTransactionScreen *screen = open();
    ASSERT_NE(screen, nullptr);
    // While the farm data loads there are no bookable accounts, so the screen shows the same
    // notice as for a farm without accounts.
    EXPECT_TRUE(screen->noAccountsNotice()->isVisibleTo(screen));
    std::vector<db::Account> accounts = twoAccounts();
    accounts[1].isDefault = true;
    farmData.set(financeFarm(accounts, FarmTypes));
    QCoreApplication::processEvents();
    EXPECT_EQ(screen->form().fromAccountId, std::optional<qint64>(2));
    EXPECT_EQ(screen->fromAccountTile()->subtitle(), u"Cash box"_s);
    // A choice of the user's own stays through the next reload.
    screen->chooseFromAccount(accounts[0]);
    // The reloaded list still marks account 2 as default. Taking the default again would bring
    // back 2, so finding account 1 afterwards shows that the user's choice was kept.
    farm::FarmDataLoadedState reloaded = financeFarm(accounts, FarmTypes);
    reloaded.generation = 2;
    farmData.set(reloaded);
    QCoreApplication::processEvents();
    EXPECT_EQ(screen->form().fromAccountId, std::optional<qint64>(1));
}

TEST_F(RecordTransactionTest, ChecksAndRefusalsKeepTheScreenOpenWithItsValues)
{
    RecordTransactionScreen *screen = open();
    QTest::keyClicks(screen->amountField(), u"12.50"_s);
    // The amount is typed and account 1 was preselected, so the missing category is the first
    // check that fails.
    QTest::mouseClick(screen->submitButton(), Qt::LeftButton);
    EXPECT_EQ(snack(), tr(u"recordTransaction.validation.selectCategory"_s));
    // Leaves time for a request that should not have been sent to arrive before the list is
    // checked.
    test::spin(20ms);
    EXPECT_TRUE(requests.empty());

    screen->chooseCategory(LayerFeed.typeId, FeedCategory.typeId);
    status = 400;
    answer = json{{"success", false}, {"message", "\"accountId\" names an account that was deleted"}};
    QTest::mouseClick(screen->submitButton(), Qt::LeftButton);
    // The request is recorded before its reply goes out, so the test also waits for the saving
    // state to end; the message and the enabled button come after that.
    ASSERT_TRUE(test::waitUntil([screen, this] { return !requests.empty() && !screen->submitting(); }));
    EXPECT_EQ(snack(), u"Error: Failed to create transaction: \"accountId\" names an account that was deleted"_s);
    EXPECT_TRUE(screen->submitButton()->isEnabled());
    EXPECT_EQ(screen->amountField()->text(), u"12.50"_s);
    EXPECT_EQ(screen->form().categoryId, std::optional<qint64>(LayerFeed.typeId));
    EXPECT_FALSE(result.has_value());
}

TEST_F(RecordTransactionTest, AnEditIsPrefilledAndSentAsAnUpdate)
{
    // The stored amount of -12.5 is split on screen: the digits go into the field and the minus
    // into a label of its own.
    RecordTransactionScreen *screen = open(storedExpense());
    EXPECT_EQ(screen->amountField()->text(), u"12.5"_s);
    EXPECT_EQ(screen->amountSign()->text(), u"- "_s);
    EXPECT_EQ(screen->typeColour(), QColor(0xf4, 0x43, 0x36));
    EXPECT_EQ(screen->fromAccountTile()->subtitle(), u"Cash box"_s); // its own account, not the default one
    EXPECT_EQ(screen->submitButton()->text(), tr(u"recordTransaction.updateRecord"_s));
    // The field is prefilled, and typed keys would be added to the text that is already there.
    screen->amountField()->clear();
    QTest::keyClicks(screen->amountField(), u"15"_s);
    answer = json{{"success", true}, {"transactions", test::transactionListOf(90, 2, -15)}};
    QTest::mouseClick(screen->submitButton(), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([this] { return result.has_value(); }));
    EXPECT_EQ(requests.at(0).method, u"PUT"_s);
    // An update names the farm and the transaction in its path, here farm 7 and transaction 90.
    // The typed 15 goes out as -15, because the type is still an expense.
    EXPECT_EQ(requests.at(0).path, u"/farm/update/transaction/7/90"_s);
    EXPECT_EQ(requests.at(0).body["amount"], -15.0);
    EXPECT_EQ(requests.at(0).body["transactionId"], 90);
    EXPECT_EQ(navigator->snackBarText(), u"Transaction updated successfully!"_s);
}

TEST_F(RecordTransactionTest, AConfirmedDeleteClosesAtOnceAndItsFailureIsStillTold)
{
    RecordTransactionScreen *screen = open(storedExpense());
    ASSERT_NE(screen->deleteButton(), nullptr);
    status = 404;
    answer = json{{"success", false}, {"message", "Transaction not found"}};
    // Keeps the 404 back, so the screen has to close before the server has answered. Without it
    // the test could not tell closing at once from closing after the reply.
    hold = true;
    QTest::mouseClick(screen->deleteButton(), Qt::LeftButton);
    QWidget *dialog = nullptr;
    // The dialog opens some time after the click, so the test looks for it under the window by its
    // object name until it is there.
    ASSERT_TRUE(test::waitUntil([&] { return (dialog = window()->findChild<QWidget *>(u"ConfirmDeleteDialog"_s)) != nullptr; }));
    QTest::mouseClick(dialog->findChild<QPushButton *>(u"ConfirmButton"_s), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([this] { return result.has_value(); }));
    EXPECT_EQ(*result, std::optional<bool>(true));
    ASSERT_TRUE(test::waitUntil([this] { return !requests.empty(); }));
    EXPECT_EQ(requests[0].method, u"DELETE"_s);
    EXPECT_EQ(requests[0].path, u"/farm/delete/transaction/7/90"_s);
    hold = false;
    // The screen is already closed when the refusal arrives. The message therefore shows on the
    // navigator, which outlives the page.
    ASSERT_TRUE(test::waitUntil([this] { return navigator->snackBarText().startsWith(u"Error deleting transaction: "_s); }));
    EXPECT_TRUE(navigator->snackBarText().contains(u"Transaction not found"_s));
}

TEST_F(RecordTransactionTest, AccessDecidesWhatShows)
{
    // Leaves out 501, the code the screen itself needs. The page still opens, but shows the panel
    // that names this code in place of the form.
    denyAllBut({1203, 1204, 1205});
    RecordTransactionScreen *screen = open();
    EXPECT_TRUE(screen->showsAccessPanel());
    auto *panel = screen->findChild<access::NoAccessPanel *>();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->featureCode(), 501);
    navigator->pop();

    // Now 501 is granted but 506, which deleting needs, is not: the form shows with a notice where
    // the delete button would be.
    denyAllBut({501, 1203, 1204, 1205});
    screen = open(storedExpense());
    EXPECT_FALSE(screen->showsAccessPanel());
    EXPECT_EQ(screen->deleteButton(), nullptr);
    EXPECT_NE(screen->deleteRestrictedNotice(), nullptr);
    // A changed access map shows the delete button without touching what was typed.
    screen->amountField()->setText(u"99"_s);
    denyAllBut({501, 506, 1203, 1204, 1205});
    // The button appears once the screen has taken in the new access map. The typed 99 must
    // survive, so the screen may not fill the form again from the stored transaction.
    ASSERT_TRUE(test::waitUntil([screen] { return screen->deleteButton() != nullptr; }));
    EXPECT_EQ(screen->amountField()->text(), u"99"_s);
}

TEST_F(RecordTransactionTest, TheAccountTilesFollowTheTypeAndTheFarmsAccounts)
{
    farmData.set(financeFarm({financeAccount(1, u"Main account"_s, u"USD"_s)}, FarmTypes));
    RecordTransactionScreen *screen = open();
    screen->setRecordType(RecordType::Transfer);
    EXPECT_FALSE(screen->toAccountTile()->isVisibleTo(screen));
    EXPECT_TRUE(screen->transferNeedsNotice()->isVisibleTo(screen)); // one account: nothing to move money to

    // No events are processed between setting the data and the checks here, so the tiles have to
    // follow the farm data within the call itself.
    farmData.set(financeFarm(twoAccounts(), FarmTypes));
    EXPECT_TRUE(screen->toAccountTile()->isVisibleTo(screen));
    screen->chooseToAccount(twoAccounts()[1]);
    screen->setRecordType(RecordType::Expense);
    EXPECT_FALSE(screen->toAccountTile()->isVisibleTo(screen));
    EXPECT_EQ(screen->form().toAccountId, std::optional<qint64>(2)); // kept for a transfer, never sent otherwise

    farmData.set(financeFarm({}, FarmTypes));
    EXPECT_FALSE(screen->fromAccountTile()->isVisibleTo(screen));
    EXPECT_TRUE(screen->noAccountsNotice()->isVisibleTo(screen));
}

TEST_F(RecordTransactionTest, CancelAsksOnlyOnceSomethingWasTyped)
{
    RecordTransactionScreen *screen = open();
    // A lone "0" counts as nothing typed, so cancel closes without asking.
    QTest::keyClicks(screen->amountField(), u"0"_s);
    QTest::mouseClick(screen->cancelButton(), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([this] { return result.has_value(); }));
    EXPECT_EQ(*result, std::nullopt);

    // Empties the outer optional again; otherwise the waits for the second screen would see the
    // first one's result.
    result.reset();
    screen = open();
    // The same value as before but a different text, and this time cancel asks: what was typed is
    // judged by its text, not by its number.
    QTest::keyClicks(screen->amountField(), u"0.0"_s);
    QTest::mouseClick(screen->cancelButton(), Qt::LeftButton);
    QWidget *dialog = nullptr;
    ASSERT_TRUE(test::waitUntil([&] { return (dialog = window()->findChild<QWidget *>(u"DiscardChangesDialog"_s)) != nullptr; }));
    QTest::mouseClick(dialog->findChild<QPushButton *>(u"CancelButton"_s), Qt::LeftButton); // keep editing
    // Gives a wrong close time to happen before the test checks that the screen is still open.
    test::spin(30ms);
    EXPECT_FALSE(result.has_value());
    QTest::mouseClick(screen->cancelButton(), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return (dialog = window()->findChild<QWidget *>(u"DiscardChangesDialog"_s)) != nullptr; }));
    QTest::mouseClick(dialog->findChild<QPushButton *>(u"ConfirmButton"_s), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([this] { return result.has_value(); }));
    // Discarding ends with the same empty result as a cancel that did not ask, so a caller cannot
    // mistake either for a save.
    EXPECT_EQ(*result, std::nullopt);
}

TEST_F(RecordTransactionTest, TheAmountsSignStandsLeftOfItsDigitsInEitherDirection)
{
    for (const QString code : {u"en"_s, u"ar"_s}) {
        SCOPED_TRACE(code.toStdString());
        // Lives for one pass of the loop and must come before the screen is opened, so the page is
        // built in that language and direction.
        const test::LanguageScope language(code);
        RecordTransactionScreen *screen = open();
        ASSERT_NE(screen, nullptr);
        window()->resize(430, 900);
        test::spin(50ms);
        const auto *sign = screen->findChild<QLabel *>(u"AmountSign"_s);
        ASSERT_NE(sign, nullptr);
        EXPECT_EQ(sign->text().trimmed(), u"-"_s) << "a new record is an expense";
        // Positions are taken in window coordinates, since widgets with different parents cannot
        // be compared by their own x.
        const auto x = [&](const QWidget *widget) { return widget->mapTo(window(), QPoint()).x(); };
        EXPECT_LT(x(sign), x(screen->amountField())) << "\"-0\", never \"0-\"";
        // The gap runs from the sign's right edge to the field's left edge. With a sign at x 100
        // that is 12 wide, the field may start at 116 at the latest.
        EXPECT_LE(x(screen->amountField()) - (x(sign) + sign->width()), 4) << "the sign stands at its digits";
        EXPECT_EQ(screen->amountField()->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
        const QPushButton *cancel = screen->cancelButton();
        EXPECT_GE(cancel->width(), cancel->fontMetrics().horizontalAdvance(cancel->text()) + 16) << "its word fits";
        EXPECT_GE(cancel->height(), cancel->fontMetrics().height() + 8);
        // The rest of the row follows the language: the currency chip at its start.
        if (code == u"ar"_s)
            EXPECT_GT(x(screen->currencyChip()), x(screen->amountField()));
        else
            EXPECT_LT(x(screen->currencyChip()), x(sign));
        // The amount was not touched, so cancel closes without a dialog and the next language
        // starts from a closed screen.
        QTest::mouseClick(screen->cancelButton(), Qt::LeftButton);
        ASSERT_TRUE(test::waitUntil([this] { return result.has_value(); }));
        result.reset();
    }
}

TEST_F(RecordTransactionTest, TheAccountPickerMarksTheChosenAccountAndReportsATap)
{
    // Empties one account's name and the other's currency, so each card has to show its own
    // fallback text.
    std::vector<db::Account> accounts = twoAccounts();
    accounts[0].accountName.clear();
    accounts[1].currency.clear();
    std::optional<qint64> picked;
    AccountPickerSheet sheet(accounts, [&picked](const db::Account &account) { picked = account.accountId; }, 2);
    EXPECT_EQ(sheet.markedId(), std::optional<qint64>(2));
    // Cards are looked up by account id, not by position: card 1 is the first account of the list.
    EXPECT_EQ(sheet.card(1)->findChild<QLabel *>(u"AccountTitle"_s)->text(), u"Unnamed Account"_s);
    EXPECT_EQ(sheet.card(2)->findChild<QLabel *>(u"AccountCurrency"_s)->text(), u"N/A"_s);
    QTest::mouseClick(sheet.card(1), Qt::LeftButton);
    EXPECT_EQ(picked, std::optional<qint64>(1));
    // A sheet may be built without a callback, and with no chosen account it marks none.
    AccountPickerSheet unmarked(accounts, {}, std::nullopt);
    EXPECT_EQ(unmarked.markedId(), std::nullopt);

    // From the screen: the picked account becomes the from-account.
    RecordTransactionScreen *screen = open();
    QTest::mouseClick(screen->fromAccountTile(), Qt::LeftButton);
    AccountPickerSheet *shown = nullptr;
    // The two sheets above were given no parent, so a search under the window finds the one the
    // screen opened.
    ASSERT_TRUE(test::waitUntil([&] { return (shown = window()->findChild<AccountPickerSheet *>()) != nullptr; }));
    // The screen had preselected account 1 for want of a default, and it passes that choice on to
    // the picker as the marked one.
    EXPECT_EQ(shown->markedId(), std::optional<qint64>(1));
    QTest::mouseClick(shown->card(2), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([screen] { return screen->form().fromAccountId == std::optional<qint64>(2); }));
    EXPECT_EQ(screen->fromAccountTile()->subtitle(), u"Cash box"_s);
}

} // namespace
