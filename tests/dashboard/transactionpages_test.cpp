// The transactions list: a page at a time, newest day first, searched literally and filtered in cents, deleted
// bookings left out; and in the store, a new search or filter starts a new list while a page joins only the
// list of its own search at its own offset.
#include "reportsfixture.h"
#include "statementcount.h"

#include "dashboard/data/dashboarddatastore.h"
#include "dashboard/data/dashboardjobs.h"
#include "dashboard/data/dashboardrequests.h"
#include "dashboard/data/transactionpages.h"
#include "database/sql/expression.h"
#include "support/core/coro.h"
#include "support/core/fakeclock.h"
#include "support/core/selectorfarm.h"
#include "support/server/generatedfarm.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using nlohmann::json;

namespace tolvane::dashboard::test {

namespace {

/// Farm 7 with "Main" (USD) and "SAVINGS 150" (EUR) and 30 bookings: ids 1..30, one a day, id 30 the newest;
/// id 7 is 150.0, id 12 is a transfer into savings, id 20 is deleted, id 25 sits on an account the farm lacks,
/// id 26 is "100 % pure" with an amount of 1.5 and the description that search does not read.
struct PagesFarm : ReportsFixture {
    // The expected id lists in the tests are worked out by hand from the rules in this loop, so a
    // changed row here means recounting them.
    PagesFarm()
    {
        // Account id 2 exists in farm 7 and again in farm 8, so a name looked up by account id
        // alone could come back as "Other farm savings".
        exec(u"INSERT INTO accounts (account_id, account_name, currency, exclude_from_stats, is_active, color, "
             "account_type_id, farm_id) VALUES (1, 'Main', 'USD', 0, 1, 'ff4caf50', 5, 7), "
             "(2, 'SAVINGS 150', 'EUR', 0, 1, NULL, NULL, 7), (2, 'Other farm savings', 'EUR', 0, 1, NULL, NULL, 8)"_s);
        for (qint64 id = 1; id <= 30; ++id) {
            const bool expense = id % 3 == 0;
            // Expenses are stored negative: id 3 becomes -3.0, while id 4, an income, becomes
            // 40.5.
            double amount = expense ? -double(id) : double(id) * 10 + 0.5;
            // Ids 4, 8, 12, 16, 20, 24 and 28 go to savings; 12 is moved back to Main below and 20
            // is deleted, which leaves the 28, 24, 16, 8, 4 that several tests expect.
            qint64 account = id % 4 == 0 ? 2 : 1;
            std::optional<qint64> to;
            QString type = expense ? u"E"_s : u"I"_s;
            if (id == 7)
                amount = 150.0;
            // As a multiple of 3 and of 4 this row would be an expense of savings. Its amount
            // stays -12.0, so its id and its amount both hold the text "12".
            if (id == 12) {
                type = u"T"_s;
                account = 1;
                to = 2;
            }
            if (id == 25)
                account = 99;
            if (id == 26)
                amount = 1.5;
            // The day is 2000 + id, so the order by day and the order by id agree. Only id 20 gets
            // a deletion time; the empty value binds NULL for the others.
            exec(u"INSERT INTO transactions (transaction_id, account_id, to_account_id, record_type, amount, date, "
                 "description, farm_id, deleted_at) VALUES (?, ?, ?, ?, ?, ?, ?, 7, ?)"_s,
                 {id, account, to, type, amount, 2000 + id, id == 26 ? u"100 % pure"_s : u"Booking"_s,
                  id == 20 ? db::sql::Value(qint64(5)) : db::sql::Value()});
        }
        // Farm 8's booking is newer than those of farm 7 and amounts to 150, so a read that forgot
        // the farm would put it at the top of the list and among the matches for "150".
        exec(u"INSERT INTO transactions (transaction_id, account_id, record_type, amount, date, farm_id) VALUES "
             "(31, 2, 'I', 150, 2100, 8)"_s);
    }
    void exec(const QString &sql, std::vector<db::sql::Value> args = {}) { database->customStatement(sql, args); }

    TransactionPage page(TransactionQuery q)
    {
        q.farmId = 7;
        return readTransactionPage(*database, q);
    }
    static std::vector<qint64> ids(const TransactionPage &p)
    {
        std::vector<qint64> out;
        for (const TransactionEntry &e : p.entries)
            out.push_back(e.transactionId);
        return out;
    }
};

} // namespace

TEST(TransactionPages, PagesRunNewestFirstWithoutDeletedBookings)
{
    PagesFarm f;
    // 30 bookings less the deleted one give 29, so 20 rows leave more to come. The ids 30 to 10
    // are 21 numbers, and leaving out 20 makes them exactly one page.
    const TransactionPage first = f.page({.limit = 20});
    EXPECT_EQ(first.totalCount, 29) << "the deleted booking is not counted";
    EXPECT_TRUE(first.hasMore());
    ASSERT_EQ(first.entries.size(), 20u);
    EXPECT_EQ(first.entries.front().transactionId, 30);
    EXPECT_EQ(first.entries.back().transactionId, 10) << "30 down to 10, without 20";
    const TransactionPage second = f.page({.offset = 20, .limit = 20});
    EXPECT_EQ(PagesFarm::ids(second), (std::vector<qint64>{9, 8, 7, 6, 5, 4, 3, 2, 1}));
    EXPECT_FALSE(second.hasMore());
    // The next offset is the page's offset plus its limit, 20 + 20, and not the 29 rows that
    // exist.
    EXPECT_EQ(second.toJson(QDateTime())["currentOffset"], 40);
    EXPECT_TRUE(f.page({.offset = 40}).entries.empty());

    const json transfer = f.page({.search = u"12"_s}).entries.front().toJson();
    EXPECT_EQ(transfer["recordType"], "T");
    EXPECT_EQ(transfer["accountName"], "Main");
    EXPECT_EQ(transfer["accountColor"], "ff4caf50");
    EXPECT_EQ(transfer["accountTypeId"], 5);
    EXPECT_EQ(transfer["toAccountName"], "SAVINGS 150") << "the destination of this farm, not farm 8's";
    EXPECT_EQ(transfer["toCurrency"], "EUR");
    const TransactionEntry lost = f.page({.search = u"25"_s}).entries.front();
    EXPECT_EQ(lost.accountName, u"Unknown Account"_s);
    EXPECT_EQ(lost.currency, u"USD"_s);
    EXPECT_EQ(lost.accountTypeId, 0);
    EXPECT_EQ(lost.toJson()["accountColor"], nullptr);
}

TEST(TransactionPages, SearchIsLiteralAndFiltersWorkInCents)
{
    PagesFarm f;
    // With `count` left at -1 the loop compares the ids in order and their number; from 0 up it
    // compares the total alone.
    struct Case {
        const char *name;
        TransactionQuery query;
        std::vector<qint64> ids;
        /// The matches when `ids` lists none of them.
        qint64 count = -1;
    };
    // For "150" the savings bookings match by account name and id 7 by its amount's text; id 15
    // stays out because "-15.0" holds no "150". "Main" gives 29 live bookings less 5 on savings
    // and 1 on the unknown account, 23. The expenses miss 12, which is a transfer. Sizes up to
    // 3.004 take in id 3, stored as -3.0, and id 26 at 1.5.
    const std::vector<Case> cases{
        {"an account name and an amount's text", {.search = u"150"_s}, {28, 24, 16, 8, 7, 4}},
        {"an id's digits", {.search = u"26"_s}, {26}},
        {"lower case finds capitals", {.search = u"savings"_s}, {28, 24, 16, 8, 4}},
        {"a percent sign is only a percent sign", {.search = u"%"_s}, {}},
        {"an underscore is only an underscore", {.search = u"1_5"_s}, {}},
        {"a dot is only a dot", {.search = u"1.5"_s}, {26}},
        {"spaces around the text are dropped", {.search = u"  Main  "_s}, {}, 23},
        {"one account's own bookings, not transfers into it", {.filters = {.accountId = 2}}, {28, 24, 16, 8, 4}},
        {"expenses", {.filters = {.recordType = u"E"_s}}, {30, 27, 24, 21, 18, 15, 9, 6, 3}},
        {"a day range, both ends", {.filters = {.startDay = 2028, .endDay = 2030}}, {30, 29, 28}},
        {"only a first day: no range", {.filters = {.startDay = 2028}}, {}, 29},
        {"sizes from 150 to 150, whatever the sign", {.filters = {.minAmount = 150, .maxAmount = 150}}, {7}},
        {"sizes up to 3.004", {.filters = {.maxAmount = 3.004}}, {26, 3}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TransactionQuery q = c.query;
        // More than the farm's 29 live bookings, so a case's matches fit on one page and the ids
        // can be compared as a whole.
        q.limit = 50;
        const TransactionPage p = f.page(q);
        if (c.count >= 0) {
            EXPECT_EQ(p.totalCount, c.count);
            continue;
        }
        EXPECT_EQ(PagesFarm::ids(p), c.ids);
        EXPECT_EQ(p.totalCount, qint64(c.ids.size()));
    }
}

TEST(TransactionPages, AFarPageRunsAsManyStatementsOnASmallAndALargeFarm)
{
    // Searched, SQLite's own statements inside the search index count too (with the index's presence, the
    // matching accounts and the index's terms of a short text): a fixed number as well.
    struct Case {
        const char16_t *search;
        int most;
    };
    // The second number is a ceiling on the statements run. The equality between the two farm
    // sizes is the stricter check, since a statement per booking or per skipped row would make the
    // counts differ.
    for (const Case c : {Case{u"", 2}, Case{u"a", 16}, Case{u"1.5", 16}}) {
        SCOPED_TRACE(QString::fromUtf16(c.search).toStdString());
        std::vector<int> counts;
        for (const int perAccount : {50, 600}) {
            QTemporaryDir folder;
            db::FarmDatabase database({.directory = folder.path()});
            devserver::FarmShape shape = smallFarm(1, 1);
            shape.transactionsPerAccount = perAccount;
            tolvane::test::storeGeneratedFarm(database, devserver::generateFarm(1, "77", shape, 5));
            TransactionPage page;
            counts.push_back(statementsOf(database, [&] {
                page = readTransactionPage(database, {.farmId = 1, .offset = perAccount, .limit = 20,
                                                      .search = QString::fromUtf16(c.search)});
            }));
            // An empty text begins with its terminating zero, so it and "a" must fill the page.
            // How many amounts or ids hold "1.5" depends on the generated data, so that size is
            // not checked.
            if (*c.search != u'1')
                EXPECT_EQ(page.entries.size(), 20u);
            database.close();
        }
        EXPECT_EQ(counts[0], counts[1]);
        EXPECT_LE(counts[0], c.most);
    }
}

TEST(TransactionPages, TheFarPageSkipsItsEarlierRowsInTheIndex)
{
    PagesFarm f;
    QStringList plan;
    // Column 3 of EXPLAIN QUERY PLAN is the readable detail of a step. The statement is written
    // out here, so a change to the reader's order or conditions has to be repeated in it by hand.
    for (const db::sql::Row &row :
         f.database
             ->customSelect(u"EXPLAIN QUERY PLAN SELECT t.rowid FROM transactions t WHERE t.farm_id = ? AND "
                            "t.deleted_at IS NULL ORDER BY t.date DESC, t.transaction_id DESC LIMIT 20 OFFSET 10"_s,
                            {7})
             .get())
        plan << *row.at(3).text();
    const QString text = plan.join(u" | "_s);
    // A covering index answers the query without the table, so the rows under OFFSET are stepped
    // over in the index alone. A temporary b-tree would mean that SQLite sorts the matches before
    // it can skip any.
    EXPECT_TRUE(text.contains(u"COVERING INDEX local_transactions_by_day"_s)) << text.toStdString();
    EXPECT_FALSE(text.contains(u"TEMP B-TREE"_s)) << text.toStdString();
}

namespace {

/// The search as it was before the index: every live booking of the farm whose account's name, amount's text or
/// id's digits hold the text (LIKE, escaped), in the list's order.
std::vector<qint64> scannedMatches(db::FarmDatabase &database, const QString &search)
{
    // Escaped to go with the ESCAPE clause: "1_5" becomes "%1\_5%", which matches an underscore
    // and not the dot in 1.5.
    const QString pattern = QString::fromStdString("%" + db::sql::escapeLikePattern(search.trimmed()) + "%");
    std::vector<qint64> ids;
    // ?1 is bound once and used three times. SQLite's built-in LIKE ignores case for ASCII letters
    // only, and this result is the standard for the index, which has to treat "cafÉ" against
    // "Café" the same way.
    for (const db::sql::Row &row :
         database
             .customSelect(u"SELECT t.transaction_id FROM transactions t WHERE t.farm_id = 7 AND t.deleted_at IS NULL "
                           "AND (t.account_id IN (SELECT a.account_id FROM accounts a WHERE a.farm_id = 7 AND "
                           "a.account_name LIKE ?1 ESCAPE '\\') OR CAST(t.amount AS TEXT) LIKE ?1 ESCAPE '\\' OR "
                           "CAST(t.transaction_id AS TEXT) LIKE ?1 ESCAPE '\\') ORDER BY t.date DESC, "
                           "t.transaction_id DESC"_s,
                           {pattern})
             .get())
        ids.push_back(*row.at(0).integer());
    return ids;
}

} // namespace

TEST(TransactionPages, TheSearchIndexFindsWhatTheScanFound)
{
    PagesFarm f;
    // Amounts whose texts hold a letter, a sign, many digits; an account named with an accent and digits.
    f.exec(u"INSERT INTO accounts (account_id, account_name, currency, exclude_from_stats, is_active, farm_id) VALUES "
           "(3, 'Caf\u00e9 12', 'EUR', 0, 1, 7)"_s);
    // As text 1e20 reads "1.0e+20", which gives the terms "e+", "E+2" and "1.0E" something to
    // find. Booking 42 belongs to farm 8 and must stay out of the matches for "12".
    f.exec(u"INSERT INTO transactions (transaction_id, account_id, record_type, amount, date, farm_id) VALUES "
           "(40, 3, 'I', 1e20, 2200, 7), (41, 1, 'E', -0.25, 2201, 7), (1234567, 1, 'I', 98765.4321, 2202, 7), "
           "(42, 1, 'I', 12, 2203, 8)"_s);
    // One- and two-character texts stand beside longer ones and characters that mean something to
    // LIKE or inside quotes. "é 1" runs across a space within one name, whereas "Main 12" must
    // find nothing: booking 12 is on Main, but the name and the id are separate fields.
    const std::vector<const char16_t *> terms{
        u"12",     u"1",      u"5",       u"0",          u".",      u"-",     u"-0.2",   u"150",    u"150.0",
        u"1.5",    u"0.5",    u"e+",      u"E+2",        u"1.0E",   u"2345",  u"98765.4321", u"1234567",
        u"12345678", u"savings", u"SAV",  u"Main",       u"Café", u"cafÉ", u"é", u"é 1",
        u"%",      u"_",      u"1_5",     u"\\",         u"\"",     u"5\"",   u"\x03",   u"1\x03",  u"zzz",
        u"Main 12", u"  26 ",
    };
    const auto check = [&](const char *when) {
        SCOPED_TRACE(when);
        for (const char16_t *term : terms) {
            const QString search = QString::fromUtf16(term);
            SCOPED_TRACE(search.toStdString());
            const std::vector<qint64> expected = scannedMatches(*f.database, search);
            const TransactionPage p = f.page({.limit = 100, .search = search});
            EXPECT_EQ(PagesFarm::ids(p), expected);
            EXPECT_EQ(p.totalCount, qint64(expected.size()));
            // The total must be that of the whole search even when the page starts past the first
            // match and holds two rows at most.
            const TransactionPage page2 = f.page({.offset = 1, .limit = 2, .search = search});
            EXPECT_EQ(page2.totalCount, qint64(expected.size()));
        }
        // The index is compared with the whole table, farm 8's and the deleted bookings included:
        // setting deleted_at keeps an entry, while removing the row must remove it.
        EXPECT_EQ(f.database
                      ->customSelect(u"SELECT (SELECT count(*) FROM local_transactions_search) = "
                                     "(SELECT count(*) FROM transactions)"_s)
                      .get()
                      .front()
                      .at(0),
                  db::sql::Value(1))
            << "no entry outlives its booking";
    };
    // Two empty lists would agree as well, so the scan is first shown to find something.
    ASSERT_NE(scannedMatches(*f.database, u"12"_s).size(), 0u);
    check("as written");
    // A sync writes each row again whole; a REPLACE gives the row a new rowid.
    f.exec(u"INSERT OR REPLACE INTO transactions (transaction_id, account_id, record_type, amount, date, farm_id) "
           "VALUES (7, 1, 'I', 77.5, 2007, 7), (26, 1, 'I', 1.5, 2026, 7), (50, 1, 'E', -1250.75, 2300, 7)"_s);
    f.exec(u"UPDATE transactions SET amount = 3.125 WHERE transaction_id = 41"_s);
    // Booking 15 stays in the table and keeps its index entry, so the read itself has to leave it
    // out.
    f.exec(u"UPDATE transactions SET deleted_at = 9 WHERE transaction_id = 15"_s);
    f.exec(u"DELETE FROM transactions WHERE transaction_id IN (1, 1234567)"_s);
    EXPECT_EQ(PagesFarm::ids(f.page({.search = u"150"_s})), (std::vector<qint64>{28, 24, 16, 8, 4}))
        << "the replaced 150.0 is no longer found";
    EXPECT_EQ(PagesFarm::ids(f.page({.search = u"77.5"_s})), (std::vector<qint64>{7}));
    EXPECT_EQ(PagesFarm::ids(f.page({.search = u"3.12"_s})), (std::vector<qint64>{41}));
    check("after a sync's replace, an edit and a delete");
}

namespace {

/// A store over the pages farm's file, its farm loaded, throttles short on a fake clock.
struct PagesStore {
    PagesFarm farm;
    tolvane::test::FakeClock clock;
    tolvane::test::FixedFarmData farmData;
    // Built from the three members above, which are declared first so that they outlive it.
    std::unique_ptr<DashboardDataStore> store;

    PagesStore()
    {
        farm::FarmDataLoadedState loaded;
        loaded.selectedFarmId = 7;
        loaded.generation = 1;
        farmData.set(loaded);
        store = std::make_unique<DashboardDataStore>(DashboardDataServices{
            farmData, [](qint64) { return true; }, farm.options(), clock, {}});
    }
    ~PagesStore()
    {
        // The store goes first, then the pool is drained while the farm's database still exists;
        // the members are destroyed after this body.
        store.reset();
        dashboardPool().waitForDone();
    }
    // Sends one request for a page of five and returns when the store no longer has its key in
    // flight. A timeout is not reported here; it shows up as an unexpected list in the caller.
    void ask(RequestPaginatedTransactionsData event)
    {
        event.farmId = 7;
        event.limit = 5;
        clock.advance(1s); // past the throttle
        const DashboardRequest r = toRequest(event);
        const QString key = r.requestKey();
        QCoro::connect(store->request(r), store.get(), [] {});
        tolvane::test::waitUntil([&] { return !store->isInFlight(key); }, 5s);
    }
    json list() const
    {
        const json *value = readComputedData(store->state(), u"paginatedTransactionsData_transaction_screen"_s);
        return value ? *value : json();
    }
    std::vector<qint64> ids() const
    {
        std::vector<qint64> out;
        // Kept in a variable because a range-for over `list()["transactions"]` would read from a
        // temporary already destroyed. Reading a const object needs the key to exist, so call
        // ids() only while a list is held.
        const json held = list();
        for (const json &row : held["transactions"])
            out.push_back(row["transactionId"].get<qint64>());
        return out;
    }
};

} // namespace

TEST(TransactionPages, ANewSearchAfterThreePagesStartsANewList)
{
    PagesStore s;
    s.ask({.offset = 0});
    s.ask({.offset = 5});
    s.ask({.offset = 10});
    ASSERT_EQ(s.ids().size(), 15u);
    EXPECT_EQ(s.list()["totalCount"], 29);
    EXPECT_EQ(s.list()["currentOffset"], 15);
    EXPECT_TRUE(s.list()["hasMore"].get<bool>());

    // A late page of the old search asked after the new one began would land in the wrong list.
    s.ask({.offset = 0, .searchQuery = u"savings"_s});
    EXPECT_EQ(s.ids(), (std::vector<qint64>{28, 24, 16, 8, 4}));
    // Offset 15 is where the unsearched list had stopped, but that list has been replaced, so the
    // page has nowhere to go.
    s.ask({.offset = 15});
    EXPECT_EQ(s.ids(), (std::vector<qint64>{28, 24, 16, 8, 4})) << "a page of another search is not appended";
    s.ask({.offset = 10, .searchQuery = u"savings"_s});
    EXPECT_EQ(s.ids().size(), 5u) << "a page is appended only at its own offset";

    s.ask({.offset = 0, .filters = {.recordType = u"E"_s}});
    EXPECT_EQ(s.ids(), (std::vector<qint64>{30, 27, 24, 21, 18}));
    // Nine expenses match, so the second page brings four rows and ends the list.
    s.ask({.offset = 5, .filters = {.recordType = u"E"_s}});
    EXPECT_EQ(s.ids(), (std::vector<qint64>{30, 27, 24, 21, 18, 15, 9, 6, 3}));
    EXPECT_FALSE(s.list()["hasMore"].get<bool>());

    QCoro::connect(s.store->add(ClearPaginatedTransactionsData{u"transaction_screen"_s}), s.store.get(), [] {});
    tolvane::test::waitUntil([&] { return s.list().is_null(); }, 2s);
    EXPECT_TRUE(s.list().is_null());
}

TEST(TransactionPages, AFurtherPageSharesTheHeldPagesInsteadOfCopyingThem)
{
    PagesStore s;
    const QString key = u"paginatedTransactionsData_transaction_screen"_s;
    s.ask({.offset = 0});
    const PagedRows *first = readTypedData<PagedRows>(s.store->state(), key);
    ASSERT_NE(first, nullptr);
    // The copied shared pointer keeps the page alive, so its address can't be reused. `first`
    // itself points into a state that the next requests may replace, which is why the rows are
    // read anew below.
    const std::shared_ptr<const PagedRows::Page> firstPage = first->pages.front();
    s.ask({.offset = 5});
    s.ask({.offset = 10});
    const PagedRows *held = readTypedData<PagedRows>(s.store->state(), key);
    ASSERT_NE(held, nullptr);
    ASSERT_EQ(held->pages.size(), 3u);
    EXPECT_EQ(held->pages.front().get(), firstPage.get()) << "the first page is the same object, not a copy";
    EXPECT_EQ(held->rowCount, 15);
    std::vector<qint64> fromTen;
    // Counting from 0 in pages of five, row 10 is the first of the third page, so the walk must
    // give the last five ids of the flattened list.
    held->forEachFrom(10, [&](const json &row) { fromTen.push_back(row["transactionId"].get<qint64>()); });
    const std::vector<qint64> all = s.ids();
    ASSERT_EQ(all.size(), 15u);
    EXPECT_EQ(fromTen, std::vector<qint64>(all.begin() + 10, all.end()));
    EXPECT_EQ(s.list()["hasMore"], true) << "the latest page's own members come with the rows";
}

TEST(TransactionPages, TheRecentListIsTheListsFirstRows)
{
    PagesStore s;
    const DashboardRequest recent = toRequest(RequestRecentTransactionsData{7, 6});
    EXPECT_EQ(recent.requestKey(), u"recent_transactions_7_6"_s);
    QCoro::connect(s.store->request(recent), s.store.get(), [] {});
    tolvane::test::waitUntil([&] { return !s.store->isInFlight(recent.requestKey()); }, 5s);
    const json *value = readComputedData(s.store->state(), u"recentTransactionsData"_s);
    ASSERT_TRUE(value);
    std::vector<qint64> ids;
    for (const json &row : (*value)["transactions"])
        ids.push_back(row["transactionId"].get<qint64>());
    EXPECT_EQ(ids, (std::vector<qint64>{30, 29, 28, 27, 26, 25}));
    // The total here is the number of rows returned, 6, and not the farm's 29.
    EXPECT_EQ((*value)["totalCount"], 6);
    // A limit of 5000 is cut to 50 when the request is built.
    EXPECT_EQ(toRequest(RequestRecentTransactionsData{7, 5000}).inputs.integer(u"limit"), 50);
}

} // namespace tolvane::dashboard::test
