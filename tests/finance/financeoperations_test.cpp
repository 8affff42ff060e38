// The finance operations controller against a scripted farm API and a real database file: what each operation
// sends, what it writes and says, and what it refuses before sending anything.
#include "finance/financeoperationscontroller.h"

#include "access/accesscontroller.h"
#include "database/entitysyncrows.h"
#include "database/farmdatabase.h"
#include "database/upsertbatch.h"
#include "devserver/proto/account.pb.h"
#include "devserver/proto/entitysync.pb.h"
#include "devserver/proto/transaction.pb.h"
#include "net/authcontroller.h"
#include "support/core/accesstestkit.h"
#include "support/core/coro.h"
#include "support/core/nettestkit.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace tolvane;
using namespace tolvane::finance;
using nlohmann::json;

namespace {

constexpr qint64 Farm = 7;
// Gets rows with the same account and transaction ids as `Farm`, so a write that matched on the id
// alone would show up here.
constexpr qint64 OtherFarm = 8;

/// Every finance code for the owner; the manager may not delete accounts.
const json roleMap{{"farmowner", {1200, 1201, 1202, 1203, 1204, 1205, 1206, 1207}},
                   {"manager", {1200, 1201, 1203, 1204, 1205}}};

// The scripted replies are JSON, but their row lists are protobuf messages carried inside it as
// base64 text.
json base64Of(const google::protobuf::Message &message)
{
    const std::string bytes = message.SerializeAsString();
    // The size is passed along because serialized bytes may contain zeros; built from the pointer
    // alone, the array would end at the first one.
    return QByteArray(bytes.data(), qsizetype(bytes.size())).toBase64().toStdString();
}

json accountList(qint64 accountId, double balance, qint64 farmId = Farm)
{
    devserver::AccountList list;
    auto *account = list.add_items();
    account->set_account_id(accountId);
    account->set_account_name("Main account");
    account->set_currency("USD");
    account->set_balance(balance);
    account->set_exclude_from_stats(false);
    account->set_is_active(true);
    account->set_farm_id(farmId);
    return base64Of(list);
}

// The row is an expense of account 1, so callers pass a negative amount.
json transactionList(qint64 transactionId, double amount)
{
    devserver::TransactionList list;
    auto *transaction = list.add_items();
    transaction->set_transaction_id(transactionId);
    transaction->set_account_id(1);
    transaction->set_record_type("E");
    transaction->set_amount(amount);
    transaction->set_date(1600);
    transaction->set_farm_id(Farm);
    return base64Of(list);
}

// Gives the accounts and the transactions table the same mark, for a reply that offers marks the
// operation is expected not to store.
json accountMarks(qint64 lastModified)
{
    devserver::EntitySyncList list;
    for (const char *table : {"accounts", "transactions"}) {
        auto *mark = list.add_items();
        mark->set_entity_table(table);
        mark->set_last_modified(lastModified);
        mark->set_is_high_volume(false);
        mark->set_farm_id(Farm);
    }
    return base64Of(list);
}

// Turns either kind of refresh into text, so tests can compare a whole list of them at once.
// std::get throws if the variant holds neither of the two.
QString refreshText(const farm::FarmRefresh &refresh)
{
    if (const auto *full = std::get_if<farm::RefreshData>(&refresh))
        return describe(*full);
    return describe(std::get<farm::RefreshDataSelective>(refresh));
}

class FinanceOperationsTest : public ::testing::Test {
public:
    // The order matters: the session and the role map are stored before the access controller is
    // created, and its maps are awaited before any operation can ask for a feature. The finance
    // controller comes last because it takes a reference to `*access`.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        stack.storeSession(u"user-1"_s);
        test::storeAccessMap(stack.services, roleMap);
        test::publishSignedIn(stack.session, u"FarmOwner"_s);
        access = std::make_unique<access::AccessController>(auth, stack.session.secureStorage(), stack.clock);
        ASSERT_TRUE(test::waitUntil([this] { return std::holds_alternative<access::AccessMapsLoaded>(access->state()); }));
        // `answer` is read when a request arrives, so a test scripts its reply by assigning that
        // member and needs no handler of its own. The body is a coroutine that reaches `this`
        // through the stored closure, so the handler must not be replaced while a request is still
        // running.
        stack.http.handler = [this](const net::HttpRequest &) -> QCoro::Task<net::Reply> {
            co_return test::jsonReply(200, answer);
        };
        makeController(dir.path());
    }
    // Members are destroyed in reverse order of declaration, which would let the controller
    // outlive `states` and `refreshes`, the lists its callbacks append to. Resetting it here ends
    // it first, and then the database is closed while its folder still exists.
    void TearDown() override
    {
        controller.reset();
        database.close();
    }

    // Builds the controller under test and replaces an earlier one. It gets options for a folder
    // and not the fixture's `database`; with the usual folder both work on the same files, which
    // is how the tests see what an operation wrote. `selectedFarm` is read through a callback, so
    // a test can change it without building a new controller.
    void makeController(const QString &databaseFolder)
    {
        FinanceOperationsServices services{auth,
                                           *access,
                                           stack.transport,
                                           db::FarmDatabaseOptions{databaseFolder},
                                           [this](farm::FarmRefresh refresh) { refreshes.append(refreshText(refresh)); },
                                           [this] { return selectedFarm; },
                                           test::fastApiTimings()};
        controller = std::make_unique<FinanceOperationsController>(std::move(services));
        // Connected after construction, so the list holds changes and not the initial state. The
        // controller is also the context object, which ends the connection together with it.
        QObject::connect(controller.get(), &engine::StateHolderBase::stateChanged, controller.get(),
                         [this] { states.append(describe(controller->state())); });
    }

    // Drives one operation to its end and returns its outcome. A task that yields nothing becomes
    // a default outcome, so the checks that follow still have an object to read.
    template<typename Event>
    OperationOutcome run(Event event)
    {
        std::optional<OperationOutcome> outcome = test::runTask(controller->run(std::move(event)));
        return outcome.value_or(OperationOutcome{});
    }

    // Writes straight to the database, past the controller, to set up what the device knew before
    // the operation. The colour is there so that a test can see whether a column the reply does
    // not mention survives.
    void storeAccount(qint64 farmId, qint64 accountId, double balance)
    {
        db::AccountsCompanion account;
        account.accountId = accountId;
        account.accountName = u"Main account"_s;
        account.currency = u"KES"_s;
        account.balance = balance;
        account.excludeFromStats = false;
        account.isActive = true;
        account.color = u"ff4caf50"_s;
        account.farmId = farmId;
        db::upsertRows(database, database.accounts(), std::span(&account, 1));
    }
    void storeTransaction(qint64 farmId, qint64 transactionId)
    {
        db::TransactionsCompanion transaction;
        transaction.transactionId = transactionId;
        transaction.accountId = 1;
        transaction.recordType = u"E"_s;
        transaction.amount = -20.0;
        transaction.date = 1500;
        transaction.farmId = farmId;
        db::upsertRows(database, database.transactions(), std::span(&transaction, 1));
    }
    // Looks up by farm and account together, since two farms may hold the same account id. No row
    // gives nullopt, which keeps a missing account apart from an inactive one.
    std::optional<db::Account> account(qint64 farmId, qint64 accountId)
    {
        const auto &a = database.accounts();
        const auto rows = database.select(a).where(a.farmId().eq(farmId) && a.accountId().eq(accountId)).get();
        return rows.empty() ? std::nullopt : std::optional(rows.front());
    }
    std::size_t transactionsOf(qint64 farmId)
    {
        const auto &t = database.transactions();
        return database.select(t).where(t.farmId().eq(farmId)).get().size();
    }

    // Must stay above `database`, whose initializer calls dir.path(): members are built in
    // declaration order. The same order removes the folder after the database object is gone.
    QTemporaryDir dir;
    test::NetStack stack;
    // Takes its transport and session from `stack`, so it has to be declared after it.
    net::AuthController auth{stack.transport, stack.session};
    std::unique_ptr<access::AccessController> access;
    std::unique_ptr<FinanceOperationsController> controller;
    db::FarmDatabase database{db::FarmDatabaseOptions{dir.path()}};
    json answer = json{{"success", true}};
    // Stands for the farm chosen in the app; nullopt means none is chosen. Deleting a transaction
    // depends on it, because that event carries no farm.
    std::optional<qint64> selectedFarm = Farm;
    QStringList refreshes;
    QStringList states;
};

// The cases share one controller and one database and build on each other: transaction 4 is
// created, changed and then deleted, so the checks after the loop cover the whole sequence.
// Reordering the cases changes what those checks see.
TEST_F(FinanceOperationsTest, EachOperationSendsItsRequestWritesTheReplyAndRefreshes)
{
    struct Case {
        const char *name;
        // Each case raises an event of a different type, so the call is wrapped in a function that
        // takes the controller.
        std::function<QCoro::Task<OperationOutcome>(FinanceOperationsController &)> run;
        QByteArray method;
        QString path;
        std::optional<json> body; ///< none: no body at all
        json reply;
        QString refresh;
    };
    const json newAccount{{"farmId", Farm}, {"accountName", "Feed store"}, {"balance", 100.5}, {"currency", "KES"}};
    const json accountChange{{"farmId", Farm}, {"accountId", 3}, {"accountName", "Feed"}};
    const json transaction{{"farmId", Farm}, {"accountId", 1}, {"recordType", "E"}, {"amount", -12.5}};
    const json transactionChange{{"farmId", Farm}, {"transactionId", 4}, {"amount", -15.0}};
    const QString full = u"RefreshData(source: null)"_s;
    // The ids in an update's path come from its own body: farmId 7 and accountId 3 give
    // /farm/update/account/7/3. The deletion of a transaction passes just the 4, and the 7 in its
    // path is the selected farm. That deletion is also the one case expected to refresh named
    // tables instead of everything.
    const Case cases[] = {
        {"create account", [newAccount](auto &c) { return c.run(CreateAccountRequested{newAccount}); }, "POST",
         u"/farm/create/account"_s, newAccount, {{"success", true}, {"accounts", accountList(3, 100.5)}}, full},
        {"update account", [accountChange](auto &c) { return c.run(UpdateAccountRequested{accountChange}); }, "PUT",
         u"/farm/update/account/7/3"_s, accountChange, {{"success", true}, {"accounts", accountList(3, 100.5)}}, full},
        {"delete account", [](auto &c) { return c.run(DeleteAccountRequested{Farm, 3}); }, "PATCH",
         u"/farm/delete/account/soft/7/3"_s, std::nullopt, {{"success", true}}, full},
        {"create transaction", [transaction](auto &c) { return c.run(CreateTransactionRequested{transaction}); }, "POST",
         u"/farm/create/transaction"_s, transaction,
         {{"success", true}, {"transactions", transactionList(4, -12.5)}, {"accounts", accountList(1, 87.5)}}, full},
        {"update transaction", [transactionChange](auto &c) { return c.run(UpdateTransactionRequested{transactionChange}); },
         "PUT", u"/farm/update/transaction/7/4"_s, transactionChange,
         {{"success", true}, {"transactions", transactionList(4, -15.0)}, {"accounts", accountList(1, 85.0)}}, full},
        {"delete transaction", [](auto &c) { return c.run(DeleteTransactionRequested{4}); }, "DELETE",
         u"/farm/delete/transaction/7/4"_s, std::nullopt,
         {{"success", true}, {"deletedTransactionIds", {4}}, {"accounts", accountList(1, 100.0)}},
         u"RefreshDataSelective(tables: transactions, accounts, source: transaction_deletion)"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        answer = c.reply;
        // The records are emptied for each case, so the exact counts below belong to a single
        // operation.
        refreshes.clear();
        states.clear();
        stack.http.requests.clear();
        const OperationOutcome outcome = test::runTask(c.run(*controller)).value_or(OperationOutcome{});
        EXPECT_EQ(outcome.kind, OutcomeKind::Succeeded) << outcome.message.toStdString();
        EXPECT_TRUE(outcome.serverApplied);
        EXPECT_FALSE(outcome.localWriteFailed);
        // Exactly two changes are allowed: a repeated loading state or a second success would fail
        // here.
        EXPECT_EQ(states, (QStringList{u"FinanceLoading()"_s, u"FinanceSuccess()"_s}));
        // The request id ties the published state to the outcome the caller received, so the two
        // can be matched.
        EXPECT_EQ(std::get<FinanceSuccess>(controller->state()).requestId, outcome.requestId);
        ASSERT_EQ(stack.http.requests.size(), 1);
        const net::HttpRequest &sent = stack.http.requests.front();
        EXPECT_EQ(sent.method, c.method);
        EXPECT_EQ(sent.url.path(), c.path);
        EXPECT_TRUE(sent.headers.contains(u"Authorization"_s));
        // Bodies are compared as parsed JSON, so key order and spacing do not matter. An operation
        // without a body must send no bytes at all, not even an empty object.
        if (c.body)
            EXPECT_EQ(json::parse(sent.body.value_or(QByteArray()).toStdString()), *c.body);
        else
            EXPECT_TRUE(sent.body.value_or(QByteArray()).isEmpty());
        EXPECT_EQ(refreshes, QStringList{c.refresh});
    }
    // The replies' rows are in the local copy: the last balance, the deleted transaction gone.
    ASSERT_TRUE(account(Farm, 1));
    // Follows the balances in the replies: 87.5 after the creation, 85.0 after the update and
    // 100.0 after the deletion, each replacing the one before.
    EXPECT_EQ(account(Farm, 1)->balance, 100.0);
    EXPECT_EQ(transactionsOf(Farm), 0u);
}

// These events end inside the controller: it goes from loading to failure, and no request leaves.
// The texts differ by check: a missing farm or transaction id has its own sentence, while an id
// that is not an integer is reported after the operation's prefix.
TEST_F(FinanceOperationsTest, WhatCannotBeSentFailsBeforeAnyRequest)
{
    struct Case {
        const char *name;
        std::function<QCoro::Task<OperationOutcome>(FinanceOperationsController &)> run;
        QString text;
    };
    const Case cases[] = {
        {"account without farm", [](auto &c) { return c.run(CreateAccountRequested{{{"accountName", "Cash"}}}); },
         u"Farm ID is required"_s},
        {"account of a null farm",
         [](auto &c) { return c.run(CreateAccountRequested{{{"farmId", nullptr}, {"accountName", "Cash"}}}); },
         u"Farm ID is required"_s},
        {"transaction without farm", [](auto &c) { return c.run(CreateTransactionRequested{{{"amount", 5.0}}}); },
         u"Farm ID is required"_s},
        {"update without transaction id",
         [](auto &c) { return c.run(UpdateTransactionRequested{{{"farmId", Farm}, {"amount", 5.0}}}); },
         u"Transaction ID is required for updates"_s},
        {"update with a path in its farm id",
         [](auto &c) {
             // The ids become part of the request's path, so a text such as this one could turn
             // the request to another address. Only integers are accepted, and a string is refused
             // even where its characters would form a path.
             return c.run(UpdateTransactionRequested{{{"farmId", "7/../../delete/farm"}, {"transactionId", 4}}});
         },
         u"Failed to update transaction: the change names no integer farmId"_s},
        {"update with a text transaction id",
         [](auto &c) { return c.run(UpdateTransactionRequested{{{"farmId", Farm}, {"transactionId", "four"}}}); },
         u"Failed to update transaction: the change names no integer transactionId"_s},
        {"account change without account id",
         [](auto &c) { return c.run(UpdateAccountRequested{{{"farmId", Farm}, {"accountName", "Feed"}}}); },
         u"Failed to update account: the change names no integer accountId"_s},
        {"fetch accounts", [](auto &c) { return c.run(FetchAccountsRequested{}); },
         u"Failed to fetch accounts: This operation is not available"_s},
        {"fetch transactions", [](auto &c) { return c.run(FetchTransactionsRequested{}); },
         u"Failed to fetch transactions: This operation is not available"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        states.clear();
        const OperationOutcome outcome = test::runTask(c.run(*controller)).value_or(OperationOutcome{});
        EXPECT_EQ(outcome.kind, OutcomeKind::Failed);
        EXPECT_FALSE(outcome.serverApplied);
        // The failure must carry the complete text, and loading is announced even for an event
        // that is refused at once.
        EXPECT_EQ(states, (QStringList{u"FinanceLoading()"_s, u"FinanceFailure(message: "_s + c.text + u')'}));
    }
    // Nothing clears the requests inside the loop, so this one check after it covers all the
    // cases.
    EXPECT_TRUE(stack.http.requests.isEmpty());
    EXPECT_TRUE(refreshes.isEmpty());
}

// The event holds just the transaction id. Without a selected farm there is no farm to put in the
// path, so the operation has to fail before sending.
TEST_F(FinanceOperationsTest, DeletingATransactionWithoutASelectedFarmSendsNothing)
{
    selectedFarm = std::nullopt;
    const OperationOutcome outcome = run(DeleteTransactionRequested{4});
    EXPECT_EQ(outcome.message.toStdString(), "Failed to delete transaction: No farm selected");
    EXPECT_TRUE(stack.http.requests.isEmpty());
}

// The outcome's own message is English. shownFailureText builds the sentence again from the same
// outcome in the translations it is given, so the controller need not know which language a screen
// uses.
TEST_F(FinanceOperationsTest, AnOutcomeReadsInTheLanguageOfTheScreenThatShowsIt)
{
    const std::shared_ptr<const locale::Translations> german = locale::Translations::load(u"de"_s);
    selectedFarm = std::nullopt;
    const OperationOutcome noFarm = run(DeleteTransactionRequested{4});
    EXPECT_EQ(farm::shownFailureText(noFarm, *german), u"Buchung konnte nicht gelöscht werden: Kein Betrieb ausgewählt"_s);
    // The server's reason stays as it came, inside the language's sentence.
    selectedFarm = Farm;
    answer = {{"success", false}, {"message", "Account limit reached"}};
    const OperationOutcome refused = run(CreateAccountRequested{json{{"farmId", Farm}, {"accountName", "Till"}}});
    EXPECT_EQ(refused.message, u"Failed to create account: Account limit reached"_s);
    EXPECT_EQ(farm::shownFailureText(refused, *german), u"Konto konnte nicht erstellt werden: Account limit reached"_s);
}

// The usual form is the operation's prefix followed by the reason. Two cases stand out: a refusal
// without a message repeats the operation's sentence as its reason, and a success without account
// data has a text with no prefix.
TEST_F(FinanceOperationsTest, AFailureCarriesTheServersMessageAfterThePrefix)
{
    struct Case {
        const char *name;
        // Scripts act on the fixture and are not undone between cases. The first three set
        // `answer`, which the handler from SetUp returns; the later ones replace that handler, so
        // a case that relies on `answer` must stand before them.
        std::function<void(FinanceOperationsTest &)> script;
        QString text; ///< the message, or for `startOnly` its start
        OutcomeKind kind;
        // For texts that go on with wording from the JSON parser, which the test does not pin
        // down.
        bool startOnly = false;
    };
    const Case cases[] = {
        {"refused with a reason", [](auto &t) { t.answer = {{"success", false}, {"message", "Account limit reached"}}; },
         u"Failed to create account: Account limit reached"_s, OutcomeKind::Failed},
        {"refused without one", [](auto &t) { t.answer = {{"success", false}}; },
         u"Failed to create account: Failed to create account"_s, OutcomeKind::Failed},
        {"a success without any account", [](auto &t) { t.answer = {{"success", true}, {"message", "Created"}}; },
         u"No account data received from server"_s, OutcomeKind::Failed},
        {"a reply that is no JSON",
         [](auto &t) {
             t.stack.http.handler = [](const net::HttpRequest &) -> QCoro::Task<net::Reply> {
                 co_return test::rawReply(200, "<html>gateway</html>", u"text/html"_s);
             };
         },
         u"Failed to create account: Failed to parse server response: "_s, OutcomeKind::Failed, true},
        {"a 400 from the server",
         [](auto &t) {
             t.stack.http.handler = [](const net::HttpRequest &) -> QCoro::Task<net::Reply> {
                 co_return test::jsonReply(400, {{"success", false}, {"message", "\"currency\" is required"}});
             };
         },
         u"Failed to create account: \"currency\" is required"_s, OutcomeKind::Failed},
        {"no server",
         [](auto &t) {
             t.stack.http.handler = [](const net::HttpRequest &request) -> QCoro::Task<net::Reply> {
                 // The co_return behind the throw is never reached but is needed: it makes the
                 // lambda a coroutine, so the failure is raised within the task instead of by the
                 // plain call that creates it.
                 throw test::failureFor(request, net::TransportFailure::Kind::Connection);
                 co_return net::Reply{};
             };
         },
         u"Failed to create account: Cannot connect to server. Please check your internet connection."_s,
         OutcomeKind::NetworkFailure},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.script(*this);
        refreshes.clear();
        const OperationOutcome outcome = run(CreateAccountRequested{{{"farmId", Farm}, {"accountName", "Cash"}}});
        EXPECT_EQ(outcome.kind, c.kind);
        if (c.startOnly)
            EXPECT_TRUE(outcome.message.startsWith(c.text)) << outcome.message.toStdString();
        else
            EXPECT_EQ(outcome.message.toStdString(), QString(c.text).toStdString());
        EXPECT_FALSE(outcome.message.contains(u"Exception"_s));
        // Compares the whole state, so both the message and the request id have to match the
        // outcome.
        EXPECT_EQ(std::get<FinanceFailure>(controller->state()), (FinanceFailure{outcome.message, outcome.requestId}));
        // A failed creation changed nothing, so no other part of the app may be told to reload.
        EXPECT_TRUE(refreshes.isEmpty());
    }
    EXPECT_FALSE(account(Farm, 3));
}

// The role map gives the manager no code 1202, the one account deletion asks for, so the
// controller must stop at the access check. The denial names the role that has the code, here
// farmowner.
TEST_F(FinanceOperationsTest, ADeniedFeatureSendsNothingAndNamesTheRole)
{
    // Changes the role after SetUp signed in the owner; the role map loaded there already covers
    // both roles.
    test::publishSignedIn(stack.session, u"FarmManager"_s);
    const OperationOutcome outcome = run(DeleteAccountRequested{Farm, 3});
    EXPECT_EQ(outcome.kind, OutcomeKind::AccessDenied);
    ASSERT_TRUE(outcome.denial);
    EXPECT_EQ(*outcome.denial, (access::AccessDenial{1202, u"Account Deletion"_s, u"farmowner"_s}));
    // The denial is the single state change: access is checked before loading is announced, unlike
    // the refusals for missing ids.
    EXPECT_EQ(states, QStringList{u"FinanceAccessDenied(featureCode: 1202, title: Account Deletion, requiredRole: farmowner)"_s});
    EXPECT_TRUE(stack.http.requests.isEmpty());
    // A code of the manager's passes.
    answer = {{"success", true}, {"accounts", accountList(3, 0)}};
    EXPECT_EQ(run(CreateAccountRequested{{{"farmId", Farm}}}).kind, OutcomeKind::Succeeded);
}

// The reply carries no account row, so the controller has to switch off the local one itself. It
// must change isActive alone: writing a whole row from what it knows would lose the balance, the
// name and the colour.
TEST_F(FinanceOperationsTest, ASoftDeleteDeactivatesOnlyThatFarmsAccountAndKeepsItsColumns)
{
    storeAccount(Farm, 3, 250.75);
    // The same account id in another farm, which must stay active.
    storeAccount(OtherFarm, 3, 10.0);
    storeTransaction(Farm, 9);
    // The reply does offer marks, so the empty list at the end shows that they were left aside and
    // not that there were none.
    answer = {{"success", true}, {"entitySyncs", accountMarks(4242)}};
    const OperationOutcome outcome = run(DeleteAccountRequested{Farm, 3});
    ASSERT_EQ(outcome.kind, OutcomeKind::Succeeded) << outcome.message.toStdString();

    const std::optional<db::Account> deleted = account(Farm, 3);
    ASSERT_TRUE(deleted);
    EXPECT_EQ(deleted->isActive, false);
    EXPECT_EQ(deleted->balance, 250.75);
    EXPECT_EQ(deleted->accountName, u"Main account"_s);
    EXPECT_EQ(deleted->color, u"ff4caf50"_s);
    EXPECT_EQ(account(OtherFarm, 3)->isActive, true);
    EXPECT_EQ(transactionsOf(Farm), 1u);
    // No mark moved: the reply says nothing of the accounts other devices changed before it, only a sync does.
    EXPECT_TRUE(db::entitySyncRowsForFarm(database, Farm).empty());
}

// The outcome has two halves here: it counts as failed because the local copy was not changed, yet
// serverApplied is true because the server has already deleted the account. A caller that looks at
// the kind alone would take the account for still present.
TEST_F(FinanceOperationsTest, ASoftDeleteTheLocalCopyCannotTakeSaysSoAndStandsOnTheServer)
{
    // A database folder that is a file: the server's answer arrives, the local write cannot open.
    const QString notAFolder = dir.filePath(u"not-a-folder"_s);
    QFile file(notAFolder);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // Replaces the controller from SetUp. The fixture's own `database` keeps its usual folder.
    makeController(notAFolder);
    const OperationOutcome outcome = run(DeleteAccountRequested{Farm, 3});
    EXPECT_EQ(outcome.kind, OutcomeKind::Failed);
    EXPECT_TRUE(outcome.message.startsWith(u"Failed to delete account locally: "_s)) << outcome.message.toStdString();
    EXPECT_TRUE(outcome.serverApplied);
    // One request and no more: a failed local write must not send the deletion again.
    EXPECT_EQ(stack.http.requests.size(), 1);
    EXPECT_TRUE(refreshes.isEmpty());
}

// Both farms hold a transaction 4, and the event names no farm, so the selected one decides which
// row goes. The balance comes from the reply's account row: taking back the expense of 20 raises
// 80 to 100.
TEST_F(FinanceOperationsTest, ATransactionDeletionRemovesOnlyTheSelectedFarmsRow)
{
    storeTransaction(Farm, 4);
    storeTransaction(OtherFarm, 4);
    storeAccount(Farm, 1, 80.0);
    answer = {{"success", true}, {"deletedTransactionIds", {4}}, {"accounts", accountList(1, 100.0)}};
    ASSERT_EQ(run(DeleteTransactionRequested{4}).kind, OutcomeKind::Succeeded);
    EXPECT_EQ(transactionsOf(Farm), 0u);
    EXPECT_EQ(transactionsOf(OtherFarm), 1u);
    EXPECT_EQ(account(Farm, 1)->balance, 100.0);
}

TEST_F(FinanceOperationsTest, ALabelTheServersRowLeavesOutIsClearedHere)
{
    // The server's messages cannot say "no label": a label it cleared is simply missing from its row, and a row
    // written from that kept the old label here. The server sends whole rows, so a label its row leaves out is
    // none, whatever the update said; only the rows the reply carries change.
    const auto replyRow = [](qint64 transactionId, std::optional<qint64> labelId, qint64 farmId) {
        devserver::TransactionList list;
        auto *transaction = list.add_items();
        transaction->set_transaction_id(transactionId);
        transaction->set_account_id(1);
        transaction->set_record_type("E");
        transaction->set_amount(-20.0);
        transaction->set_date(1500);
        transaction->set_farm_id(farmId);
        // Without a label the field stays unset and is absent from the encoded bytes, which is how
        // a cleared label reaches the app.
        if (labelId)
            transaction->set_label_id(*labelId);
        return json{{"success", true}, {"transactions", base64Of(list)}};
    };
    struct Case {
        const char *name;
        json label; ///< the update's "labelId"; discarded: not sent
        json reply;
        // The labels expected on transaction 4 afterwards, here for `Farm` and below for
        // `OtherFarm`. Both start at 69, so 69 means untouched and nullopt means cleared.
        std::optional<qint64> stored;
        std::optional<qint64> storedOther;
    };
    // The reply's row decides, not the request. A label taken off still ends as 70 if the server's
    // row says 70. A row for transaction 5 leaves transaction 4 at 69, and a row of the other farm
    // clears the label there while the edited farm keeps its own.
    const Case cases[] = {
        {"taken off", nullptr, replyRow(4, std::nullopt, Farm), std::nullopt, 69},
        {"not sent, the server's row has none", json(json::value_t::discarded), replyRow(4, std::nullopt, Farm),
         std::nullopt, 69},
        {"taken off, the server names another", nullptr, replyRow(4, 70, Farm), 70, 69},
        {"taken off, the reply names another transaction", nullptr, replyRow(5, std::nullopt, Farm), 69, 69},
        {"taken off, the reply's row is another farm's", nullptr, replyRow(4, std::nullopt, OtherFarm), 69,
         std::nullopt},
        {"changed", 70, replyRow(4, 70, Farm), 70, 69},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Puts both farms back to label 69 before each case, since the case before may have
        // changed either of them.
        for (const qint64 farmId : {Farm, OtherFarm}) {
            db::TransactionsCompanion labelled;
            labelled.transactionId = 4;
            labelled.accountId = 1;
            labelled.recordType = u"E"_s;
            labelled.amount = -20.0;
            labelled.date = 1500;
            labelled.labelId = qint64(69);
            labelled.farmId = farmId;
            db::upsertRows(database, database.transactions(), std::span(&labelled, 1));
        }
        json change{{"farmId", Farm}, {"transactionId", 4}, {"amount", -20.0}};
        // A discarded value leaves the key out of the request, which differs from null: null is
        // sent and asks for the label to be removed.
        if (!c.label.is_discarded())
            change["labelId"] = c.label;
        answer = c.reply;
        ASSERT_EQ(run(UpdateTransactionRequested{change}).kind, OutcomeKind::Succeeded);
        const auto &t = database.transactions();
        const auto labelOf = [&](qint64 farmId) {
            const auto rows = database.select(t).where(t.farmId().eq(farmId) && t.transactionId().eq(4)).get();
            // A missing row gives -1 and not nullopt; otherwise a row that was wrongly deleted
            // would pass as one whose label was cleared.
            return rows.empty() ? std::optional<qint64>(-1) : rows.front().labelId;
        };
        EXPECT_EQ(labelOf(Farm), c.stored);
        EXPECT_EQ(labelOf(OtherFarm), c.storedOther);
    }
}

// Only numbers under "amount" and "balance" are rounded. Other keys keep their decimals, as a rate
// of 0.0077 would become 0.01 in cents, and an amount given as text is left as it is.
TEST(RoundedToCents, MoneyIsSentInWholeCents)
{
    // In cents, -12.504 is -1250.4 and becomes -1250, so -12.5 is sent; 1000.999 is 100099.9 and
    // becomes 100100, so 1001.0 is sent. 0.125 has an exact binary form, which makes it a true
    // half cent, and it goes up to 0.13.
    const std::tuple<const char *, json, json> cases[] = {
        {"amount", {{"amount", -12.504}, {"farmId", 7}}, {{"amount", -12.5}, {"farmId", 7}}},
        {"half a cent up", {{"amount", 0.125}}, {{"amount", 0.13}}},
        {"balance", {{"balance", 1000.999}}, {{"balance", 1001.0}}},
        {"whole numbers stay", {{"amount", 20}}, {{"amount", 20}}},
        {"other numbers stay", {{"rateMultiplier", 0.0077}}, {{"rateMultiplier", 0.0077}}},
        {"text stays", {{"amount", "12.345"}}, {{"amount", "12.345"}}},
    };
    for (const auto &[name, map, rounded] : cases) {
        SCOPED_TRACE(name);
        // The JSON library compares integers and floating-point numbers by value, so 20 and 20.0
        // count as equal here: the check pins the value and not the number's type.
        EXPECT_EQ(roundedToCents(map), rounded);
    }
}

} // namespace
