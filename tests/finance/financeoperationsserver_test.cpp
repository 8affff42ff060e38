// The finance operations controller against the local farm server: the real client over TLS creates, edits and
// deletes accounts and transactions; the balances follow on the server, in this session's database and in a
// second signed-in session that only syncs.
#include "finance/financeoperationscontroller.h"
#include "finance/screens/transactionform.h"

#include "access/accesscontroller.h"
#include "database/farmdatabase.h"
#include "devserver/accountsstore.h"
#include "devserver/farmstore.h"
#include "devserver/operationkit.h"
#include "devserver/proto/account.pb.h"
#include "devserver/proto/farm.pb.h"
#include "devserver/proto/staff.pb.h"
#include "devserver/proto/transaction.pb.h"
#include "devserver/sessionendpoint.h"
#include "devserver/typecatalogue.h"
#include "locale/translations.h"
#include "net/authcontroller.h"
#include "support/core/accesstestkit.h"
#include "support/core/coro.h"
#include "support/core/nettestkit.h"
#include "support/server/lostreplies.h"
#include "support/server/serversignin.h"
#include "support/server/serverstack.h"
#include "support/server/servertokens.h"
#include "support/server/synceddevice.h"

#include <QtCore/QTemporaryDir>

#include <algorithm>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace tolvane;
using namespace tolvane::finance;
using nlohmann::json;

namespace {

// Farm that the signed-in owner, the manager's device and every request in these tests use. The
// controller's farm callback returns it too, so changing it moves all of them together.
constexpr qint64 ServerFarm = 41;
// Exists to hold one account that ServerFarm must not be able to book on; no user in the fixture
// belongs to it.
constexpr qint64 Neighbour = 42;

// Looks the id up in the base catalogue instead of hard-coding it. An unknown category or name
// gives 0, which is no valid id because putFarm numbers the types from 1; the label tests assert a
// result above 0 before they rely on it.
qint64 typeId(const char *category, const char *name)
{
    return devserver::baseTypeId(category, name).value_or(0);
}

/// A farm in the server's store with the base types, and a finance account of its own.
void putFarm(devserver::FarmStore &store, qint64 farmId, const char *owner)
{
    devserver::Farm farm;
    farm.set_farm_id(farmId);
    farm.set_farm_owner(owner);
    farm.set_farm_name("Ledger Farm");
    farm.set_farm_type("Poultry");
    store.putRow(farmId, "farms", farm);
    const auto &catalogue = devserver::baseTypeCatalogue();
    // Sized once up front and not grown afterwards, because rows collects pointers to its
    // elements: a reallocation inside the loop would leave the earlier pointers dangling before
    // putRows reads them.
    std::vector<devserver::Type> types(catalogue.size());
    std::vector<const google::protobuf::Message *> rows;
    for (std::size_t i = 0; i < catalogue.size(); ++i) {
        // The id is the catalogue position plus one, so the first entry gets 1 and 0 stays free as
        // typeId's "not found" value. Both farms receive the same ids and differ only in the farm
        // id set next.
        devserver::fillBaseType(types[i], catalogue[i], qint64(i) + 1);
        types[i].set_farm_id(farmId);
        rows.push_back(&types[i]);
    }
    store.putRows(farmId, "types", rows);
}

// Fixture with one server and two devices. Requests go through controller, which writes to the
// server and to the database under dir; local opens that same directory so that a test can read
// what the controller stored. The other device sends no requests and shows what arrives by sync.
// GoogleTest builds a new fixture for each test, so accounts and bookings do not carry over.
class FinanceServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed ASSERT here ends SetUp and skips the test body, but TearDown still runs, so it
        // has to cope with members that were not created yet.
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(stack.started) << stack.server.error().toStdString();
        new devserver::SessionEndpoint(stack.server.server());
        // The fixture does not own the store. Tests read server rows through this pointer
        // directly, which shows the server's state independently of any client.
        store = devserver::FarmStore::of(stack.server.server());
        ASSERT_NE(store, nullptr);
        putFarm(*store, ServerFarm, "owner");
        putFarm(*store, Neighbour, "someone-else");
        // An account of the neighbouring farm, which this farm's transactions may not name.
        devserver::Account foreign;
        // Ids count per farm: one this farm never reaches in the test.
        foreign.set_account_id(900);
        foreign.set_account_name("Neighbour's till");
        foreign.set_currency("USD");
        foreign.set_balance(0);
        foreign.set_is_active(true);
        foreign.set_farm_id(Neighbour);
        store->putRow(Neighbour, "accounts", foreign);
        // Kept for the refusal test, which books on this id from ServerFarm and expects to be told
        // that it names no account of this farm.
        foreignAccount = foreign.account_id();

        // The user must exist before the sign-in below, which uses the same e-mail address. The
        // farm entry makes the user the owner of ServerFarm.
        owner = stack.createUser(u"ledger@example.com"_s, QString::fromLatin1(test::ServerStack::DemoPassword),
                                 {{ServerFarm, u"Ledger Farm"_s, u"Poultry"_s, u"FarmOwner"_s}});
        access = test::signInOnServer(stack, auth, u"ledger@example.com"_s,
                                      {{"farmowner", {1200, 1201, 1202, 1203, 1204, 1205}}});
        ASSERT_TRUE(access);
        // Built only after the sign-in, because it needs the access controller that the sign-in
        // returns. Its database options name the same directory as local, and that is what makes
        // its writes visible to the tests.
        controller = std::make_unique<FinanceOperationsController>(
            FinanceOperationsServices{auth,
                                      *access,
                                      stack.transport,
                                      db::FarmDatabaseOptions{dir.path()},
                                      {},
                                      [] { return std::optional(ServerFarm); },
                                      test::serverApiTimings()});

        // A manager of the farm with finance access on another device, whose copy only the realtime sync keeps
        // (without that access the server sends no accounts at all).
        devserver::Staff manager;
        // Gives 412 for farm 41, so the staff id follows the farm id if that is changed.
        manager.set_staff_id(ServerFarm * 10 + 2);
        // Has to equal the user id given to connectedMember below, since that is what ties the
        // signed-in device to this staff row and its finance access.
        manager.set_user_id("manager-41");
        manager.set_name("Ledger Manager");
        manager.set_role("FarmManager");
        manager.set_is_whole_farm_assigned(true);
        manager.set_has_finance_access(true);
        manager.set_is_active(true);
        manager.set_farm_id(ServerFarm);
        // Stored before the device connects, so the finance access is already in place when its
        // first sync runs.
        store->putRow(ServerFarm, "staff", manager);
        other = test::connectedMember(stack, u"manager-41"_s,
                                      {ServerFarm, u"Ledger Farm"_s, u"Poultry"_s, u"FarmManager"_s});
        ASSERT_TRUE(other);
    }
    void TearDown() override
    {
        // The device and the controller go first, while the server and the access controller still
        // exist; local is closed last. All of this happens before the members are destroyed and
        // dir removes the database files. Resetting an empty pointer does nothing, so a SetUp that
        // stopped early is fine.
        other.reset();
        controller.reset();
        local.close();
    }

    template<typename Event>
    OperationOutcome run(Event event)
    {
        // Blocks for up to 20 seconds until the task ends. If the task yields no value, the caller
        // gets a default-constructed outcome, so the failure shows up in the test's own checks and
        // not as an exception from an empty optional.
        return test::runTask(controller->run(std::move(event)), 20s).value_or(OperationOutcome{});
    }
    // Checks that a create request succeeded and returns the id of the first row in its reply,
    // from the transactions or the accounts depending on the flag. It returns 0 when the reply has
    // no such row, so callers assert that the id is above 0 before using it.
    qint64 created(const OperationOutcome &outcome, bool transaction)
    {
        // EXPECT and not ASSERT, because the ASSERT macros return without a value and do not
        // compile in a function that returns one. The message goes into the failure output.
        EXPECT_EQ(outcome.kind, OutcomeKind::Succeeded) << outcome.message.toStdString();
        if (!outcome.result)
            return 0;
        if (transaction)
            return outcome.result->transactions ? outcome.result->transactions->front().transactionId.valueOr(0) : 0;
        return outcome.result->accounts ? outcome.result->accounts->front().accountId.valueOr(0) : 0;
    }

    double serverBalance(qint64 accountId)
    {
        const auto account =
            devserver::ops::readRow<devserver::Account>(*store, ServerFarm, "accounts", std::to_string(accountId));
        // A missing row gives a value that no test expects. 0 would not do, since an emptied
        // account really has a balance of 0.
        return account ? account->balance() : -1e9;
    }
    // Reads one account from whichever database is passed in, so the same query serves this
    // session and the other device. It filters on the farm as well as the account, because account
    // ids are counted per farm and are not unique alone.
    static std::optional<db::Account> accountIn(db::FarmDatabase &db, qint64 accountId)
    {
        const auto &a = db.accounts();
        const auto rows = db.select(a).where(a.farmId().eq(ServerFarm) && a.accountId().eq(accountId)).get();
        return rows.empty() ? std::nullopt : std::optional(rows.front());
    }
    static std::size_t transactionsIn(db::FarmDatabase &db)
    {
        return db.select(db.transactions()).where(db.transactions().farmId().eq(ServerFarm)).get().size();
    }
    /// The balances of `accountId`: on the server, here and on the other device, once the other device caught up.
    void expectBalance(qint64 accountId, double balance, const char *step)
    {
        // Names the step in the failure output; without it a failure would point at this helper
        // and not say which of its many calls it came from.
        SCOPED_TRACE(step);
        // Comparing doubles exactly works here because the amounts used, such as 12.5, and their
        // sums have exact binary representations. An amount like 0.1 could need a tolerance.
        EXPECT_EQ(serverBalance(accountId), balance);
        // Read once without waiting: when run has returned, the controller's write must already be
        // in this session's database.
        const std::optional<db::Account> here = accountIn(local, accountId);
        // Guards the dereference below. It leaves only this helper, so the calling test goes on
        // after the failure.
        ASSERT_TRUE(here);
        EXPECT_EQ(here->balance, balance);
        // Polled, since the other device learns of the change through its sync at some later
        // moment. The row may not have arrived at all at first, which the empty optional in the
        // condition covers.
        EXPECT_TRUE(test::waitUntil(
            [&] {
                const auto there = accountIn(*other->database, accountId);
                return there && there->balance == balance;
            },
            10s))
            << "the other session did not see " << balance;
    }

    // Member order matters, as members are destroyed in reverse: dir comes first so that the
    // databases in it are gone before it deletes the files, and stack precedes auth, which is
    // built from its transport and session.
    QTemporaryDir dir;
    test::ServerStack stack;
    devserver::FarmStore *store = nullptr;
    qint64 foreignAccount = 0;
    devserver::accounts::User owner;
    net::AuthController auth{stack.transport, stack.session};
    std::unique_ptr<access::AccessController> access;
    std::unique_ptr<FinanceOperationsController> controller;
    std::unique_ptr<test::SyncedDevice> other;
    db::FarmDatabase local{db::FarmDatabaseOptions{dir.path()}};
};

// Follows two accounts through a whole life cycle. The till goes 100 to 87.5 (expense of 12.5), 85
// (edited to 15), 65 (transfer of 20), 85 (transfer deleted) and back to 100 (expense deleted);
// the bank goes 0 to 20 to 0. Each step builds on the balance left by the one before, so inserting
// or reordering a write changes the later figures.
TEST_F(FinanceServerTest, BalancesFollowEveryWriteOnTheServerHereAndInAnotherSession)
{
    const qint64 feed = typeId("transaction_category", "Feed");
    const qint64 cashTill = created(run(CreateAccountRequested{{{"farmId", ServerFarm},
                                                                {"accountName", "Cash till"},
                                                                {"balance", 100.0},
                                                                {"currency", "USD"},
                                                                {"currencyId", typeId("currency_type", "USD")},
                                                                {"accountTypeId", typeId("account_type", "Cash")},
                                                                {"rateMultiplier", 1.0},
                                                                {"color", "ffff9800"},
                                                                {"excludeFromStats", false},
                                                                {"isDefault", true}}}),
                                    false);
    // Opened without a balance, so it has to start at 0; the transfer below then brings it to
    // exactly 20.
    const qint64 bank = created(
        run(CreateAccountRequested{{{"farmId", ServerFarm}, {"accountName", "Bank"}, {"currency", "USD"}}}), false);
    ASSERT_GT(cashTill, 0);
    ASSERT_GT(bank, 0);
    ASSERT_NE(cashTill, bank);
    expectBalance(cashTill, 100.0, "opened");
    // The optional fields of the request must come back in this session's row too, not just the
    // balance.
    EXPECT_EQ(accountIn(local, cashTill)->color, u"ffff9800"_s);
    EXPECT_EQ(accountIn(local, cashTill)->accountTypeId, typeId("account_type", "Cash"));

    // Expenses carry a negative amount, which is added to the balance: 100 + (-12.5) = 87.5. This
    // object stays unchanged so that the edit further down can start from it without a request id.
    const json expense{{"farmId", ServerFarm}, {"accountId", cashTill}, {"recordType", "E"},
                       {"amount", -12.5},      {"subcategory", feed},   {"date", "2026-03-14T09:30:00.000"},
                       {"status", "Cleared"}};
    json once = expense;
    // Both sends carry this same id, which marks the second as a repeat of the first. The repeat
    // must return the first transaction's id; a second booking would take the till to 75.
    once["clientRequestId"] = "expense-1";
    const qint64 bought = created(run(CreateTransactionRequested{once}), true);
    ASSERT_GT(bought, 0);
    expectBalance(cashTill, 87.5, "an expense");
    // Sent again after its reply was lost: the same transaction answers, and nothing is booked twice.
    EXPECT_EQ(created(run(CreateTransactionRequested{once}), true), bought);
    expectBalance(cashTill, 87.5, "the same expense sent again");
    const auto stored =
        devserver::ops::readRow<devserver::Transaction>(*store, ServerFarm, "transactions", std::to_string(bought));
    ASSERT_TRUE(stored);
    // The server stores the date as a count of days since 1 January 2020, which makes 2264 for 14
    // March 2026. The time of day in the request is not part of that number.
    EXPECT_EQ(stored->date(), QDate(2020, 1, 1).daysTo(QDate(2026, 3, 14)));
    EXPECT_EQ(stored->status(), "Cleared");

    // An edit takes back the old amount first; a status it leaves out stays.
    json edited = expense;
    edited["transactionId"] = bought;
    edited["amount"] = -15.0;
    // Removed from the request altogether, so the update says nothing about the status and the
    // "Cleared" checked below can only come from the stored row.
    edited.erase("status");
    ASSERT_EQ(run(UpdateTransactionRequested{edited}).kind, OutcomeKind::Succeeded);
    // 87.5 + 12.5 takes the old amount back, and - 15 books the new one, giving 85. Adding the new
    // amount without the reversal would give 72.5.
    expectBalance(cashTill, 85.0, "the expense edited");
    // Waits for the transaction row itself, as a right balance alone would not show that the
    // edited amount arrived. The size check also rules out a second copy of the booking.
    EXPECT_TRUE(test::waitUntil(
        [&] {
            const auto &t = other->database->transactions();
            const auto rows =
                other->database->select(t).where(t.farmId().eq(ServerFarm) && t.transactionId().eq(bought)).get();
            return rows.size() == 1 && rows.front().amount == -15.0
                   && rows.front().date == QDate(2020, 1, 1).daysTo(QDate(2026, 3, 14));
        },
        10s))
        << "the other session did not see the edited expense";
    EXPECT_EQ(
        devserver::ops::readRow<devserver::Transaction>(*store, ServerFarm, "transactions", std::to_string(bought))
            ->status(),
        "Cleared");

    // A transfer has a positive amount, unlike an expense: the direction comes from accountId and
    // toAccountId. The one booking moves both balances, 85 - 20 = 65 and 0 + 20 = 20.
    const qint64 moved = created(run(CreateTransactionRequested{{{"farmId", ServerFarm},
                                                                 {"accountId", cashTill},
                                                                 {"toAccountId", bank},
                                                                 {"recordType", "T"},
                                                                 {"amount", 20.0},
                                                                 {"subcategory", feed},
                                                                 {"date", "2026-03-15T08:00:00.000"}}}),
                                 true);
    ASSERT_GT(moved, 0);
    expectBalance(cashTill, 65.0, "a transfer out");
    expectBalance(bank, 20.0, "a transfer in");

    // Deleting the single transfer has to undo both sides, so both accounts are checked
    // afterwards.
    ASSERT_EQ(run(DeleteTransactionRequested{moved}).kind, OutcomeKind::Succeeded);
    expectBalance(cashTill, 85.0, "the transfer deleted");
    expectBalance(bank, 0.0, "the transfer deleted");
    ASSERT_EQ(run(DeleteTransactionRequested{bought}).kind, OutcomeKind::Succeeded);
    expectBalance(cashTill, 100.0, "the expense deleted");
    EXPECT_EQ(transactionsIn(local), 0u);
    EXPECT_TRUE(test::waitUntil([&] { return transactionsIn(*other->database) == 0; }, 10s));

    // Sends only the new name along with the ids, so this is a partial update of the account.
    ASSERT_EQ(
        run(UpdateAccountRequested{{{"farmId", ServerFarm}, {"accountId", cashTill}, {"accountName", "Till"}}}).kind,
        OutcomeKind::Succeeded);
    EXPECT_EQ(accountIn(local, cashTill)->accountName, u"Till"_s);

    // The soft deletion keeps the row, inactive, on the server and in both copies.
    ASSERT_EQ(run(DeleteAccountRequested{ServerFarm, bank}).kind, OutcomeKind::Succeeded);
    EXPECT_FALSE(
        devserver::ops::readRow<devserver::Account>(*store, ServerFarm, "accounts", std::to_string(bank))->is_active());
    EXPECT_EQ(accountIn(local, bank)->isActive, false);
    EXPECT_TRUE(test::waitUntil(
        [&] {
            const auto there = accountIn(*other->database, bank);
            return there && there->isActive == false;
        },
        10s));
}

// Each round books 10 from a till of 50 and deletes it while replies are being lost. Ending on 50
// again is the proof that the amount went back once: not at all would leave 40, twice would give
// 60. It also gives the second round the same starting point.
TEST_F(FinanceServerTest, ATransactionDeletionWhoseReplyIsLostIsOneSuccessHereAndInAnotherSession)
{
    const qint64 till =
        created(run(CreateAccountRequested{
                    {{"farmId", ServerFarm}, {"accountName", "Till"}, {"balance", 50.0}, {"currency", "USD"}}}),
                false);
    ASSERT_GT(till, 0);
    // Installed after the account was opened, and told below which method and path to act on, so
    // the other requests get their replies as usual.
    test::LostReplies lost(stack.server.server());
    // 1: the API client's own resend gets through; 100: every attempt fails and the user deletes once more.
    for (const int lostReplies : {1, 100}) {
        SCOPED_TRACE(lostReplies);
        // A new expense in each round, since the previous one is deleted by then; its id also
        // becomes part of the path whose replies are lost.
        const qint64 spent =
            created(run(CreateTransactionRequested{{{"farmId", ServerFarm},
                                                    {"accountId", till},
                                                    {"recordType", "E"},
                                                    {"amount", -10.0},
                                                    {"subcategory", typeId("transaction_category", "Feed")},
                                                    {"date", "2026-03-14T09:30:00.000"}}}),
                    true);
        ASSERT_GT(spent, 0);
        expectBalance(till, 40.0, "spent");
        lost.lose(u"DELETE"_s, u"/farm/delete/transaction/%1/%2"_s.arg(ServerFarm).arg(spent), lostReplies);
        OperationOutcome deleted = run(DeleteTransactionRequested{spent});
        if (lostReplies > 1) {
            EXPECT_EQ(deleted.kind, OutcomeKind::NetworkFailure) << deleted.message.toStdString();
            // A count of 0 lets replies through again and starts the arrival count afresh, so what
            // follows is the user's second attempt alone.
            lost.lose(u"DELETE"_s, u"/farm/delete/transaction/%1/%2"_s.arg(ServerFarm).arg(spent), 0);
            deleted = run(DeleteTransactionRequested{spent});
        }
        // In the second round this is the answer to deleting a transaction the server had already
        // removed. It must count as a success, since the user's aim has been reached.
        EXPECT_EQ(deleted.kind, OutcomeKind::Succeeded) << deleted.message.toStdString();
        // One lost reply means two arrivals, the original and the client's own resend. In the
        // other round only the repeated deletion is counted, because the second lose call reset
        // the counter.
        EXPECT_EQ(lost.arrived(), lostReplies == 1 ? 2 : 1);
        // The amount went back once, here, on the server and in the other session.
        expectBalance(till, 50.0, "the expense deleted");
        EXPECT_EQ(transactionsIn(local), 0u);
        EXPECT_TRUE(test::waitUntil([&] { return transactionsIn(*other->database) == 0; }, 10s));
    }
}

TEST_F(FinanceServerTest, ALabelTakenOffInTheEditFormIsGoneAfterTheSave)
{
    // The form left an absent label out of the update, and the server keeps what an update leaves out: the label
    // the user had taken off was still there after the save.
    const qint64 till = created(
        run(CreateAccountRequested{{{"farmId", ServerFarm}, {"accountName", "Till"}, {"currency", "USD"}}}), false);
    const qint64 business = typeId("record_label", "Business");
    ASSERT_GT(business, 0);
    const qint64 bought =
        created(run(CreateTransactionRequested{{{"farmId", ServerFarm},
                                                {"accountId", till},
                                                {"recordType", "E"},
                                                {"amount", -8.0},
                                                {"subcategory", typeId("transaction_category", "Feed")},
                                                {"labelId", business},
                                                {"date", "2026-03-14T09:30:00.000"}}}),
                true);
    ASSERT_GT(bought, 0);
    const auto &t = local.transactions();
    // Queries again on every call, so each check sees the row as it is after the latest save and
    // not a copy taken before it.
    const auto rowOf = [&] {
        return local.select(t).where(t.farmId().eq(ServerFarm) && t.transactionId().eq(bought)).get();
    };
    ASSERT_EQ(rowOf().size(), 1u);
    // Makes sure the label was really there beforehand; otherwise its absence after the edit would
    // prove nothing.
    ASSERT_EQ(rowOf().front().labelId, std::optional<qint64>(business));

    const auto translations = locale::Translations::load(u"en"_s);
    TransactionForm form = formOfTransaction(rowOf().front(), farm::FarmDataLoadingState{}, *translations);
    // An empty name means no label. The map built from the form must then state the removal
    // explicitly, because a field left out of an update keeps its stored value.
    form.chooseLabel(QString(), {});
    ASSERT_EQ(run(UpdateTransactionRequested{transactionMap(form, ServerFarm)}).kind, OutcomeKind::Succeeded);
    EXPECT_FALSE(
        devserver::ops::readRow<devserver::Transaction>(*store, ServerFarm, "transactions", std::to_string(bought))
            ->has_label_id());
    // The reply's row cannot carry "no label", and a row written from it kept the old one here until a full
    // resync: the app still showed the label the user had just taken off.
    ASSERT_EQ(rowOf().size(), 1u);
    EXPECT_EQ(rowOf().front().labelId, std::nullopt);
    // Only the label was changed, so the amount has to survive the way from row to form to request
    // with its sign intact.
    EXPECT_EQ(rowOf().front().amount, -8.0);

    // A save that leaves the label alone keeps none, and the next label the server takes is the one shown.
    form = formOfTransaction(rowOf().front(), farm::FarmDataLoadingState{}, *translations);
    // The form holds the amount without a sign. The map built from it supplies the minus for an
    // expense, which is why "9" ends up as -9.0 in the row.
    form.amountText = u"9"_s;
    ASSERT_EQ(run(UpdateTransactionRequested{transactionMap(form, ServerFarm)}).kind, OutcomeKind::Succeeded);
    EXPECT_EQ(rowOf().front().labelId, std::nullopt);
    EXPECT_EQ(rowOf().front().amount, -9.0);
    const qint64 personal = typeId("record_label", "Personal");
    ASSERT_GT(personal, 0);
    // Starts from the form's map, which has no label chosen, and overwrites that one key with an
    // id directly instead of going through chooseLabel.
    json labelled = transactionMap(form, ServerFarm);
    labelled["labelId"] = personal;
    ASSERT_EQ(run(UpdateTransactionRequested{labelled}).kind, OutcomeKind::Succeeded);
    EXPECT_EQ(rowOf().front().labelId, std::optional<qint64>(personal));
}

TEST_F(FinanceServerTest, ALabelMadeOnThisDeviceIsSavedAndItsRemovalReachesTheOtherDevice)
{
    // A label only this device knew went without an id: the save said success, the server's row had no label
    // and the form showed "No label" when reopened. Taking a label off then reached the server and this device
    // but not the other one, whose copy kept it (its next save would have put it back).
    const qint64 till = created(
        run(CreateAccountRequested{{{"farmId", ServerFarm}, {"accountName", "Till"}, {"currency", "USD"}}}), false);
    ASSERT_GT(till, 0);
    const auto translations = locale::Translations::load(u"en"_s);
    TransactionForm form;
    form.fromAccountId = till;
    form.amountText = u"8"_s;
    form.categoryId = typeId("transaction_category", "Feed");
    form.dateTime = QDateTime(QDate(2026, 3, 14), QTime(9, 30));
    form.chooseLabel(u"Fuel"_s, {}); // made on this device: the farm's types have no "Fuel"
    // With an empty list of types there is nothing to match "Fuel" against, so the form holds a
    // name and no id. The save below has to obtain the id from the server.
    ASSERT_EQ(form.labelId, std::nullopt);
    const qint64 bought = created(run(CreateTransactionRequested{transactionMap(form, ServerFarm)}), true);
    ASSERT_GT(bought, 0);
    // Reads the server's row anew on each call, so the same helper serves the checks before and
    // after every save.
    const auto stored = [&] {
        return devserver::ops::readRow<devserver::Transaction>(*store, ServerFarm, "transactions",
                                                               std::to_string(bought));
    };
    ASSERT_TRUE(stored()->has_label_id());
    const qint64 fuel = stored()->label_id();
    // The label id in the transaction is not enough: it must point to a type that exists on the
    // server, in the right category and under the name that was typed.
    const auto serverTypes = devserver::ops::readRows<devserver::Type>(*store, ServerFarm, "types");
    const auto label = std::find_if(serverTypes.begin(), serverTypes.end(),
                                    [&](const devserver::Type &t) { return t.type_id() == fuel; });
    ASSERT_NE(label, serverTypes.end());
    EXPECT_EQ(label->type_type(), "record_label");
    EXPECT_EQ(label->type_name(), "Fuel");

    const auto rowIn = [&](db::FarmDatabase &db) {
        const auto &t = db.transactions();
        const auto rows = db.select(t).where(t.farmId().eq(ServerFarm) && t.transactionId().eq(bought)).get();
        return rows.empty() ? std::optional<db::Transaction>() : std::optional(rows.front());
    };
    ASSERT_TRUE(rowIn(local));
    EXPECT_EQ(rowIn(local)->labelId, std::optional<qint64>(fuel));
    const auto &types = local.types();
    // The new type must be in this session's database as well, and exactly once, since the
    // transaction's row here refers to it by id.
    EXPECT_EQ(local.select(types).where(types.farmId().eq(ServerFarm) && types.typeId().eq(fuel)).get().size(), 1u);
    ASSERT_TRUE(test::waitUntil([&] { return rowIn(*other->database) && rowIn(*other->database)->labelId == fuel; }, 10s))
        << "the other session did not see the label";

    // Taken off here: gone on the server, here and on the other device.
    form = formOfTransaction(*rowIn(local), farm::FarmDataLoadingState{}, *translations);
    form.chooseLabel(QString(), {});
    ASSERT_EQ(run(UpdateTransactionRequested{transactionMap(form, ServerFarm)}).kind, OutcomeKind::Succeeded);
    EXPECT_FALSE(stored()->has_label_id());
    EXPECT_EQ(rowIn(local)->labelId, std::nullopt);
    // The row must be present and have no label; a row that is merely missing does not satisfy the
    // wait.
    EXPECT_TRUE(test::waitUntil([&] { return rowIn(*other->database) && !rowIn(*other->database)->labelId; }, 10s))
        << "the other session kept the label taken off";

    // The other device's next save, made from its own copy, does not bring the label back.
    TransactionForm there = formOfTransaction(*rowIn(*other->database), farm::FarmDataLoadingState{}, *translations);
    // The form comes from the other device's copy, but it is saved through this session's
    // controller, the only one in the fixture. What counts is the content: a stale label in that
    // copy would be sent along with the new amount.
    there.amountText = u"9"_s;
    ASSERT_EQ(run(UpdateTransactionRequested{transactionMap(there, ServerFarm)}).kind, OutcomeKind::Succeeded);
    EXPECT_FALSE(stored()->has_label_id());
    EXPECT_EQ(stored()->amount(), -9.0);

    // A label the server will not create fails the save, and nothing is booked.
    TransactionForm refused = form;
    // Without an id the form describes a new booking and not an edit of the existing one, as the
    // create request below needs.
    refused.transactionId.reset();
    refused.chooseLabel(u"Diesel"_s, {}); // the farm has it already, but this form does not know it
    // The first expense is still stored, so the check afterwards compares with this count and not
    // with zero.
    const std::size_t before = transactionsIn(local);
    const OperationOutcome outcome = run(CreateTransactionRequested{transactionMap(refused, ServerFarm)});
    EXPECT_EQ(outcome.kind, OutcomeKind::Failed);
    // Only the beginning is compared, up to the colon; the reason that follows is left open. The
    // label's name has to appear so that the user can tell what was refused.
    EXPECT_TRUE(outcome.message.startsWith(u"Failed to create transaction: The label \"Diesel\" could not be saved: "_s))
        << outcome.message.toStdString();
    EXPECT_EQ(transactionsIn(local), before);
}

TEST_F(FinanceServerTest, TheServerRefusesWhatWouldBreakTheBooks)
{
    const qint64 till = created(
        run(CreateAccountRequested{{{"farmId", ServerFarm}, {"accountName", "Till"}, {"balance", 50.0}}}), false);
    ASSERT_GT(till, 0);
    // The booking that each case bends in one respect, so that the refusal can be traced to that
    // change. Booked as it stands, it would take the till from 50 to 45.
    const json base{{"farmId", ServerFarm},
                    {"accountId", till},
                    {"recordType", "E"},
                    {"amount", -5.0},
                    {"subcategory", typeId("transaction_category", "Feed")},
                    {"date", "2026-03-14T09:30:00.000"}};
    struct Case {
        const char *name;
        json changes;
        QString text;
    };
    // The messages are compared in full, so they also pin which field is blamed. The currency case
    // uses an id that does exist among the farm's types, which shows that the category is checked
    // and not just the id.
    const Case cases[] = {
        {"another farm's account", {{"accountId", foreignAccount}},
         u"Failed to create transaction: \"accountId\" names no account of this farm"_s},
        {"a category that is a currency", {{"subcategory", typeId("currency_type", "USD")}},
         u"Failed to create transaction: \"subcategory\" names no transaction_category of this farm"_s},
        {"a transfer without destination", {{"recordType", "T"}, {"amount", 5.0}},
         u"Failed to create transaction: A transfer needs a destination account other than its own"_s},
        {"a transfer to itself", {{"recordType", "T"}, {"amount", 5.0}, {"toAccountId", till}},
         u"Failed to create transaction: A transfer needs a destination account other than its own"_s},
        {"no date", {{"date", nullptr}}, u"Failed to create transaction: \"date\" is required"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case, so that one case's changes do not leak into the next.
        json transaction = base;
        // Overwrites the keys that exist and adds the others. The "no date" case therefore sends a
        // date of null and does not drop the key, while the transfer to itself gains a toAccountId
        // that base lacks.
        transaction.update(c.changes);
        const OperationOutcome outcome = run(CreateTransactionRequested{transaction});
        EXPECT_EQ(outcome.kind, OutcomeKind::Failed);
        EXPECT_EQ(outcome.message.toStdString(), QString(c.text).toStdString());
    }
    // Checked once after all the cases: an expense that had slipped through would have moved the
    // balance, and any booking stored here would show in the count below.
    EXPECT_EQ(serverBalance(till), 50.0);
    EXPECT_EQ(transactionsIn(local), 0u);

    // A deleted account takes no new bookings.
    ASSERT_EQ(run(DeleteAccountRequested{ServerFarm, till}).kind, OutcomeKind::Succeeded);
    // Uses base without changes, so the deleted account is what the refusal has to name. The
    // wording differs from that for an unknown account, because the row still exists and is only
    // inactive.
    EXPECT_EQ(run(CreateTransactionRequested{base}).message.toStdString(),
              "Failed to create transaction: \"accountId\" names an account that was deleted");
}

} // namespace
