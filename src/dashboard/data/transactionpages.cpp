/*
 * Turns a search, filters and an offset into one page of a farm's live bookings, and wraps that
 * read as the jobs of two dashboard requests. toRequest normalises an event into named inputs,
 * which the row's job reads back by the same names and hands to readTransactionPage. There matchOf
 * builds one WHERE text with its values, and the page's rowids come either from sorting all hits
 * in memory (a counted search) or from LIMIT and OFFSET in SQL. Both routes end in readEntries,
 * which joins the accounts. The SQL pieces share the alias t, and values are bound in placeholder
 * order.
 */
#include "dashboard/data/transactionpages.h"

#include "dashboard/data/dashboardjobs.h"
#include "dashboard/data/jobreads.h"
#include "database/localindexes.h"
#include "database/sql/expression.h"
#include "locale/translations.h"

#include <algorithm>

using namespace Qt::StringLiterals;
using nlohmann::json;

namespace tolvane::dashboard {

namespace {

constexpr qint64 kMaxRecent = 50;

/// The WHERE text and its bound values, shared by the count and the page so both match the same rows.
struct Match {
    QString where;
    // One value per question mark of `where`, in the same order; a statement with further
    // placeholders after the WHERE text appends to a copy.
    std::vector<db::sql::Value> args;
    /// A search reads every booking whatever the page.
    bool searched = false;
};

/// The full-text query of the search index that finds every booking whose amount or id text holds `search`
/// (matched as LIKE matches it: ASCII case aside), or nullopt when the index cannot answer for it. An empty
/// query: no booking's texts hold it.
std::optional<QString> indexQueryOf(db::FarmDatabase &database, const QString &search)
{
    const QList<uint> points = search.toUcs4();
    for (const uint c : points) {
        // The padding would match itself; outside ASCII the index folds case where LIKE does not.
        if (c == db::kSearchPadding || c > 0x7f)
            return std::nullopt;
    }
    if (!database.withConnection([](db::sql::Connection &c) { return db::hasTransactionSearch(c); }))
        return std::nullopt;
    // Makes the text one quoted full-text string, so operators and punctuation in it stay literal;
    // an inner quote is doubled, and a"b becomes "a""b".
    const auto quoted = [](QString text) -> QString { return u'"' + text.replace(u'"', u"\"\""_s) + u'"'; };
    // From three characters on, the text holds at least one whole trigram, so the index can find
    // it as a phrase.
    if (points.size() >= 3)
        return quoted(search);
    // A piece shorter than a trigram: each text is padded, so every place it stands begins one of the index's
    // trigrams, and the bookings holding any of those trigrams are the matches.
    const QString folded = search.toLower();
    constexpr char32_t kLastPoint = 0x10FFFF;
    QString last;
    // Fills the upper bound to three characters with the highest code point: "7" gets two of them,
    // "12" gets one, and no trigram starting with the search sorts above it.
    for (qsizetype i = points.size(); i < 3; ++i)
        last += QString::fromUcs4(&kLastPoint, 1);
    QStringList terms;
    for (const db::sql::Row &row :
         database
             .customSelect(u"SELECT term FROM "_s + QString::fromLatin1(db::kTransactionSearchTerms) +
                               u" WHERE term >= ? AND term <= ?"_s,
                           {db::sql::Value(folded), db::sql::Value(folded + last)})
             .get()) {
        if (const std::optional<QString> term = rowText(row, 0); term && term->startsWith(folded))
            terms << quoted(*term);
    }
    // With no term found this is the empty string, a definite "no amount or id matches"; nullopt
    // instead sends matchOf to LIKE.
    return terms.join(u" OR "_s);
}

// Starts from the farm's live bookings and narrows them with AND, by the search and then by each
// filter. A placeholder added to the text needs its value added at the same point, since binding
// goes by position.
Match matchOf(db::FarmDatabase &database, const TransactionQuery &q)
{
    Match m;
    m.where = u"t.farm_id = ? AND t.deleted_at IS NULL"_s;
    m.args.emplace_back(q.farmId);
    const QString search = q.search.trimmed();
    if (!search.isEmpty()) {
        // A literal match: the text's own "%", "_" and "\" are escaped (D3).
        const QString pattern = QString::fromStdString("%" + db::sql::escapeLikePattern(search) + "%");
        // The accounts whose names match are found once, not joined to every booking.
        const QString accounts = u"t.account_id IN (SELECT a.account_id FROM accounts a WHERE a.farm_id = ? AND "
                                 "a.account_name LIKE ? ESCAPE '\\')"_s;
        const std::optional<QString> indexed = indexQueryOf(database, search);
        if (!indexed) {
            // The brackets keep the OR inside the farm and deletion conditions; without them a
            // matching amount of another farm would get in. The values follow as farm id, then the
            // pattern for account name, amount and transaction id.
            m.where += u" AND ("_s + accounts +
                       u" OR CAST(t.amount AS TEXT) LIKE ? ESCAPE '\\' OR CAST(t.transaction_id AS TEXT) LIKE ? "
                       "ESCAPE '\\')"_s;
            m.args.emplace_back(q.farmId);
            for (int i = 0; i < 3; ++i)
                m.args.emplace_back(pattern);
        } else {
            const bool anyAccount = !database
                                         .customSelect(u"SELECT 1 FROM accounts a WHERE a.farm_id = ? AND "
                                                       "a.account_name LIKE ? ESCAPE '\\' LIMIT 1"_s,
                                                     {q.farmId, pattern})
                                         .get()
                                         .empty();
            const QString table = QString::fromLatin1(db::kTransactionSearchTable);
            // An empty index query becomes the constant 0, false for every row. It has no
            // placeholder, so no value may be added for it below, or every later filter's binding
            // would shift by one.
            const QString texts = indexed->isEmpty() ? u"0"_s
                                                     : u"t.rowid IN (SELECT rowid FROM "_s + table + u" WHERE "_s +
                                                           table + u" MATCH ?)"_s;
            // With no matching account the OR is dropped and the whole WHERE text replaced; the
            // farm id bound first still fits its first placeholder. The unary plus keeps SQLite
            // from using an index on that column, so the rowid list leads.
            if (anyAccount) {
                m.where += u" AND ("_s + accounts + u" OR "_s + texts + u")"_s;
                m.args.emplace_back(q.farmId);
                m.args.emplace_back(pattern);
            } else {
                // Only the index's matches: the farm and deletion are checked on them, not walked in an index.
                m.where = u"+t.farm_id = ? AND +t.deleted_at IS NULL AND "_s + texts;
            }
            if (!indexed->isEmpty())
                m.args.emplace_back(*indexed);
        }
        m.searched = true;
    }
    const TransactionFilters &f = q.filters;
    if (f.accountId) {
        m.where += u" AND t.account_id = ?"_s;
        m.args.emplace_back(*f.accountId);
    }
    if (f.recordType) {
        m.where += u" AND t.record_type = ?"_s;
        m.args.emplace_back(*f.recordType);
    }
    if (f.startDay && f.endDay) {
        m.where += u" AND t.date BETWEEN ? AND ?"_s;
        m.args.emplace_back(*f.startDay);
        m.args.emplace_back(*f.endDay);
    }
    // Both sides are brought to whole cents so that no floating-point remainder decides: a booking
    // of -12.50 counts as 1250 and passes a minimum of 12.5. The bound's own sign is dropped too.
    if (f.minAmount) {
        m.where += u" AND ABS(CAST(ROUND(t.amount * 100) AS INTEGER)) >= ?"_s;
        m.args.emplace_back(toCents(std::abs(*f.minAmount)));
    }
    if (f.maxAmount) {
        m.where += u" AND ABS(CAST(ROUND(t.amount * 100) AS INTEGER)) <= ?"_s;
        m.args.emplace_back(toCents(std::abs(*f.maxAmount)));
    }
    return m;
}

// The farm is part of the join condition, not of the WHERE text, so a booking whose account is
// missing or belongs to another farm stays in the list with null account columns.
const QString kFromAccount =
    u" LEFT JOIN accounts fa ON fa.account_id = t.account_id AND fa.farm_id = t.farm_id"_s;

qint64 countMatches(db::FarmDatabase &database, const Match &m)
{
    const auto rows = database
                          .customSelect(u"SELECT COUNT(*) FROM transactions t WHERE "_s + m.where, m.args)
                          .get();
    return rows.empty() ? 0 : rowInteger(rows.front(), 0).value_or(0);
}

/// The order of the list: newest day first, the latest booked first within a day.
const QString kOrder = u" ORDER BY t.date DESC, t.transaction_id DESC"_s;

/// The matching rows' ids in the list's order.
QString matchingRowids(const Match &m)
{
    // The order matters because readTransactionPage appends LIMIT and OFFSET: it decides which
    // rows land on the page.
    return u"SELECT t.rowid FROM transactions t WHERE "_s + m.where + kOrder;
}

/// The entries of the rows `rowids` (a subquery) names, joined to their accounts, in the list's order.
std::vector<TransactionEntry> readEntries(db::FarmDatabase &database, const QString &rowids,
                                          const std::vector<db::sql::Value> &args)
{
    // IN does not keep the subquery's order, so kOrder is applied again to the outer rows. `args`
    // serves the placeholders of `rowids` alone. The reads below go by column position, so a
    // change to this list must be carried into their indexes.
    const QString sql =
        u"SELECT t.transaction_id, t.account_id, t.to_account_id, t.record_type, t.amount, t.subcategory, t.date, "
        "t.label_id, t.payment_method_id, t.order_id, t.description, fa.account_name, fa.currency, "
        "fa.account_type_id, fa.color, ta.account_name, ta.currency FROM transactions t"_s +
        kFromAccount +
        u" LEFT JOIN accounts ta ON ta.account_id = t.to_account_id AND ta.farm_id = t.farm_id WHERE t.rowid IN ("_s +
        rowids + u")"_s + kOrder;
    std::vector<TransactionEntry> out;
    for (const db::sql::Row &row : database.customSelect(sql, args).get()) {
        TransactionEntry e;
        e.transactionId = rowInteger(row, 0).value_or(0);
        e.accountId = rowInteger(row, 1).value_or(0);
        e.toAccountId = rowInteger(row, 2);
        e.recordType = rowText(row, 3).value_or(QString());
        e.amount = toCents(rowNumber(row, 4).value_or(0));
        e.subcategory = rowInteger(row, 5);
        e.date = rowInteger(row, 6).value_or(0);
        e.labelId = rowInteger(row, 7);
        e.paymentMethodId = rowInteger(row, 8);
        e.orderId = rowInteger(row, 9);
        e.description = rowText(row, 10);
        // A null name means the join gave no account; the entry then keeps its defaults, currency
        // USD and type 0.
        if (const std::optional<QString> name = rowText(row, 11)) {
            e.accountName = *name;
            e.currency = rowText(row, 12).value_or(u"USD"_s);
            e.accountTypeId = rowInteger(row, 13).value_or(0);
            e.accountColor = rowText(row, 14);
        } else {
            e.accountName = locale::Translations::english()->translate(u"financeAccounts.unknownAccount"_s);
        }
        if (e.toAccountId) {
            e.toAccountName = rowText(row, 15);
            e.toCurrency = rowText(row, 16);
        }
        out.push_back(std::move(e));
    }
    return out;
}

} // namespace

bool TransactionFilters::empty() const
{
    return !accountId && !recordType && !(startDay && endDay) && !minAmount && !maxAmount;
}

json TransactionFilters::toJson() const
{
    // A lone start or end day also ends here, so it makes the same request input as no filters at
    // all.
    if (empty())
        return nullptr;
    return {{"accountId", orNull(accountId)}, {"recordType", orNull(recordType)}, {"startDate", orNull(startDay)},
            {"endDate", orNull(endDay)},     {"minAmount", orNull(minAmount)},   {"maxAmount", orNull(maxAmount)}};
}

TransactionFilters TransactionFilters::fromJson(const json &value)
{
    TransactionFilters f;
    if (!value.is_object())
        return f;
    f.accountId = jsonInteger(value, "accountId");
    f.recordType = jsonText(value, "recordType");
    f.startDay = jsonInteger(value, "startDate");
    f.endDay = jsonInteger(value, "endDate");
    f.minAmount = jsonNumber(value, "minAmount");
    f.maxAmount = jsonNumber(value, "maxAmount");
    return f;
}

json TransactionEntry::toJson() const
{
    return {{"transactionId", transactionId},
            {"accountId", accountId},
            {"toAccountId", orNull(toAccountId)},
            {"recordType", recordType.toStdString()},
            {"amount", fromCents(amount)},
            {"subcategory", orNull(subcategory)},
            {"date", date},
            {"labelId", orNull(labelId)},
            {"paymentMethodId", orNull(paymentMethodId)},
            {"orderId", orNull(orderId)},
            {"description", orNull(description)},
            {"accountName", accountName.toStdString()},
            {"currency", currency.toStdString()},
            {"accountTypeId", accountTypeId},
            {"accountColor", orNull(accountColor)},
            {"toAccountName", orNull(toAccountName)},
            {"toCurrency", orNull(toCurrency)}};
}

json TransactionPage::toJson(const QDateTime &now) const
{
    json rows = json::array();
    for (const TransactionEntry &e : entries)
        rows.push_back(e.toJson());
    // currentOffset moves by the limit, not by the rows returned: offset 40 and limit 20 over 45
    // matches give five rows, currentOffset 60 and hasMore false.
    return {{"transactions", std::move(rows)},
            {"totalCount", totalCount},
            {"hasMore", hasMore()},
            {"currentOffset", offset + limit},
            {"lastUpdated", isoText(now)}};
}

TransactionPage readTransactionPage(db::FarmDatabase &database, const TransactionQuery &asked)
{
    TransactionQuery query = asked;
    query.limit = std::clamp<qint64>(query.limit, 1, kMaxListLimit);
    query.offset = std::max<qint64>(query.offset, 0);
    const Match match = matchOf(database, query);
    TransactionPage page;
    page.offset = query.offset;
    page.limit = query.limit;
    if (match.searched && query.withCount) {
        // A search reads every row anyway: one pass in the table's own order finds the matches, which give both
        // the count and, sorted here, the page.
        struct Hit {
            qint64 rowid, date, id;
        };
        std::vector<Hit> hits;
        const std::string sql =
            QString(u"SELECT t.rowid, t.date, t.transaction_id FROM transactions t WHERE "_s + match.where).toStdString();
        database.withConnection([&](db::sql::Connection &connection) {
            connection.prepare(sql)->queryEach(match.args, [&](std::span<const db::sql::Value> v) {
                // A row with a null in one of the three is left out of the count as well as the
                // page.
                if (v[0].integer() && v[1].integer() && v[2].integer())
                    hits.push_back({*v[0].integer(), *v[1].integer(), *v[2].integer()});
            });
        });
        // Must agree with kOrder: readEntries sorts the chosen rows by it again, but a different
        // order here would choose the wrong rows for the page.
        std::sort(hits.begin(), hits.end(),
                  [](const Hit &a, const Hit &b) { return std::pair(a.date, a.id) > std::pair(b.date, b.id); });
        page.totalCount = qint64(hits.size());
        json slice = json::array();
        // With 45 hits, offset 40 and limit 20 this takes hits 40 to 44. An offset past the end
        // takes none, and the page keeps its totalCount with no entries.
        for (qint64 i = query.offset; i < std::min<qint64>(page.totalCount, query.offset + query.limit); ++i)
            slice.push_back(hits[std::size_t(i)].rowid);
        // The rowids travel as one JSON text in a single placeholder, so the statement is the same
        // for 1 row or 1000.
        if (!slice.empty())
            page.entries = readEntries(database, u"SELECT value FROM json_each(?)"_s,
                                       {QString::fromStdString(slice.dump())});
        return page;
    }
    // Without a search the rows skipped before the page are walked in the (farm, live, date, id) index alone;
    // only the page's own rows are read and joined to their accounts.
    std::vector<db::sql::Value> args = match.args;
    // Limit before offset, after the WHERE values, as the placeholders stand in pageRowids. They
    // go into a copy because countMatches still binds match.args as it is.
    args.emplace_back(query.limit);
    args.emplace_back(query.offset);
    const QString pageRowids = matchingRowids(match) + u" LIMIT ? OFFSET ?"_s;
    if (!query.withCount) {
        page.entries = readEntries(database, pageRowids, args);
        // The total is what is known so far: offset 0 with 6 rows gives 6. As the rows cannot
        // exceed the limit, hasMore is false on this route.
        page.totalCount = query.offset + qint64(page.entries.size());
        return page;
    }
    page.totalCount = countMatches(database, match);
    if (query.offset < page.totalCount)
        page.entries = readEntries(database, pageRowids, args);
    return page;
}

const RequestSpec &transactionPagesSpec()
{
    // Built on the first call and kept for the program's life, since each DashboardRequest holds a
    // bare pointer to it.
    static const RequestSpec spec{
        .prefix = u"paginated_transactions"_s,
        .feature = 806,
        .throttle = Throttle::short500ms,
        .dependsOn = {u"transactions"_s, u"accounts"_s},
        .dataKeys = singleKey(u"paginatedTransactionsData_transaction_screen"_s),
        .paging = Paging::offset,
        .pageIdField = u"transactionId"_s,
        .pageRowsField = u"transactions"_s,
        .job =
            [](JobContext &context) {
                const RequestInputs &in = context.inputs;
                const json &search = in.value(u"search");
                return readTransactionPage(context.database,
                                           {.farmId = in.farmId().value_or(0),
                                            .offset = in.integer(u"offset").value_or(0),
                                            .limit = in.integer(u"limit").value_or(20),
                                            .search = search.is_string()
                                                          ? QString::fromStdString(search.get<std::string>())
                                                          : QString(),
                                            .filters = TransactionFilters::fromJson(in.value(u"filters"))})
                    .toJson(context.now);
            },
    };
    return spec;
}

DashboardRequest toRequest(const RequestPaginatedTransactionsData &event)
{
    // Trimmed as in matchOf, with blank made null, so "milk" and " milk " share one request key,
    // as do a blank search and a missing one.
    const QString search = event.searchQuery.value_or(QString()).trimmed();
    // The same clamps as in readTransactionPage, made here so that the inputs in the key are the
    // ones the page is read with.
    return {&transactionPagesSpec(),
            RequestInputs{{u"farmId"_s, event.farmId},
                          {u"search"_s, search.isEmpty() ? json(nullptr) : json(search.toStdString())},
                          {u"filters"_s, event.filters.toJson()},
                          {u"offset"_s, std::max<qint64>(event.offset, 0)},
                          {u"limit"_s, std::clamp<qint64>(event.limit, 1, kMaxListLimit)}},
            event.source};
}

const RequestSpec &recentTransactionsSpec()
{
    static const RequestSpec spec{
        .prefix = u"recent_transactions"_s,
        .feature = 806,
        .throttle = Throttle::medium1s,
        .dependsOn = {u"transactions"_s, u"accounts"_s},
        .dataKeys = singleKey(u"recentTransactionsData"_s),
        .job =
            [](JobContext &context) {
                // The first page of the unfiltered list: "recent" reads the same as the transactions screen.
                const TransactionPage page =
                    readTransactionPage(context.database, {.farmId = context.inputs.farmId().value_or(0),
                                                           .limit = context.inputs.integer(u"limit").value_or(6),
                                                           .withCount = false});
                json rows = json::array();
                for (const TransactionEntry &e : page.entries)
                    rows.push_back(e.toJson());
                // Taken before the rows are moved into the result on the next line. It counts the
                // card's rows, not the farm's bookings.
                const qint64 count = qint64(rows.size());
                return json{{"transactions", std::move(rows)}, {"totalCount", count}, {"lastUpdated", isoText(context.now)}};
            },
    };
    return spec;
}

DashboardRequest toRequest(const RequestRecentTransactionsData &event)
{
    // The clamped limit is part of the key, so asking for 60 and for 100 both send 50 and make the
    // same request.
    return {&recentTransactionsSpec(),
            RequestInputs{{u"farmId"_s, event.farmId}, {u"limit"_s, std::clamp<qint64>(event.limit, 1, kMaxRecent)}},
            {}};
}

} // namespace tolvane::dashboard
