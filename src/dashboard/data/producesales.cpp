/*
 * Builds a farm's produce sales as a JSON page, together with the request that asks for it.
 * toRequest packs an event and the member's rights into inputs, the job in produceSalesSpec
 * unpacks them into a query, and listProduceSales runs that query. One page of sales is read
 * first; the ids it mentions are then looked up in one go per kind and joined in memory, so no
 * statement runs per sale. When the query has a scope, the visible sales are worked out before the
 * page is cut, since paging must count only those.
 */
#include "dashboard/data/producesales.h"

#include "dashboard/data/dashboardjobs.h"
#include "dashboard/data/deaths.h"
#include "dashboard/data/farmdashboard.h"
#include "dashboard/data/jobreads.h"
#include "dashboard/data/money.h"
#include "database/daynumbers.h"
#include "database/localindexes.h"
#include "farm/scopeaccess.h"

#include <QtCore/QHash>
#include <QtCore/QSet>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;
using nlohmann::json;

namespace tolvane::dashboard {

namespace {

// Counted from the creation time of the report that recorded the sale, not from the sale's own
// day: 259200 seconds after it the hours left reach 0.
constexpr qint64 kReportWindowSeconds = 72 * 3600;

// One row of the page, held until the lookups for the whole page are done. Optional fields keep a
// missing value apart from 0, so it can be shown as null or replaced by a fallback text.
struct StoredSale {
    qint64 saleId = 0;
    qint64 saleDate = 0;
    qint64 saleTime = 0;
    std::optional<qint64> produceTypeId;
    double quantity = 0;
    qint64 sellerStaffId = 0;
    std::optional<qint64> paymentStatusId;
    double paidAmount = 0;
    double totalAmount = 0;
    std::optional<QString> buyerName, buyerContact, transactionIds, notes;
    std::optional<qint64> createdAt;
    /// The first piece of transactionIds, when it reads as an id.
    std::optional<qint64> firstTransactionId;
};

// Only the text before the first comma counts: "17, 18" gives 17. If that piece is no number, as
// in "x,18" or ",18", the result is none and the later pieces are not tried.
std::optional<qint64> firstTransactionOf(const std::optional<QString> &ids)
{
    if (!ids || ids->isEmpty())
        return std::nullopt;
    bool ok = false;
    // With no comma in the text, section returns all of it, so a single id takes the same path.
    const qint64 id = ids->section(u',', 0, 0).trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(id) : std::nullopt;
}

/// The ids of the sales a limited member sees: those reported in their places, by the farm's one rule.
QSet<qint64> salesInScope(db::FarmDatabase &database, const ProduceSalesQuery &query)
{
    // The places and flock paths are read once here, then every reported sale is tested against
    // them in memory.
    const farm::ScopeAccess access(query.scope, readPathPlaces(database, query.farmId),
                                   readFlockPaths(database, query.farmId));
    // A sale with several reports comes back once per report. One report in a covered place is
    // enough to show it, and the set keeps its id once.
    QSet<qint64> seen;
    // readReportedSales would accept a single end of the range, but the page ignores a half-given
    // one. Both must apply the same rule, so a lone end is dropped here as well.
    const bool ranged = query.firstDay && query.lastDay;
    for (const ReportedSale &sale : readReportedSales(database, query.farmId, query.produceTypeId,
                                                      ranged ? query.firstDay : std::nullopt,
                                                      ranged ? query.lastDay : std::nullopt)) {
        if (access.coversScope(sale.scopeType, sale.scopeId))
            seen.insert(sale.saleId);
    }
    return seen;
}

// Expects a limit and offset already clamped by listProduceSales: SQLite takes a negative LIMIT as
// no limit at all.
std::vector<StoredSale> readPage(db::FarmDatabase &database, const ProduceSalesQuery &query)
{
    // Served by local_produce_sales_by_date, or local_produce_sales_by_type with a produce type: the page is a
    // range of the index in its own order, sale_id last so that pages never overlap or skip a sale.
    QString sql = u"SELECT sale_id, sale_date, sale_time, produce_type_id, sale_quantity, seller_staff_id, "
                  "payment_status_id, paid_amount, total_amount, buyer_name, buyer_contact, transaction_ids, notes, "
                  "created_at FROM produce_sales WHERE farm_id = ? AND deleted_at IS NULL"_s;
    // Values are bound by position, so each condition added below must append its values in the
    // same order as its question marks. Limit and offset come last.
    std::vector<db::sql::Value> args{query.farmId};
    if (query.produceTypeId) {
        sql += u" AND produce_type_id = ?"_s;
        args.emplace_back(*query.produceTypeId);
    }
    if (query.firstDay && query.lastDay) {
        sql += u" AND sale_date BETWEEN ? AND ?"_s;
        args.emplace_back(*query.firstDay);
        args.emplace_back(*query.lastDay);
    }
    // The scope narrows the statement itself rather than the rows read from it. Filtering after
    // LIMIT would give short pages and make the offset count sales the member cannot see.
    if (query.scope) {
        const QSet<qint64> seen = salesInScope(database, query);
        // Without a visible sale the page is empty whatever the other filters say, so the sales
        // query is not run.
        if (seen.isEmpty())
            return {};
        // The ids travel as one JSON list in one parameter, so their number never runs into
        // SQLite's limit on bound variables.
        sql += u" AND sale_id IN (SELECT value FROM json_each(?))"_s;
        args.emplace_back(idListParameter(seen));
    }
    sql += u" ORDER BY sale_date DESC, sale_time DESC, sale_id DESC LIMIT ? OFFSET ?"_s;
    args.emplace_back(query.limit);
    args.emplace_back(query.offset);
    std::vector<StoredSale> out;
    // The column numbers follow the SELECT list above; a column added in the middle of it shifts
    // all those after it.
    for (const db::sql::Row &row : database.customSelect(sql, args).get()) {
        StoredSale s;
        s.saleId = rowInteger(row, 0).value_or(0);
        s.saleDate = rowInteger(row, 1).value_or(0);
        s.saleTime = rowInteger(row, 2).value_or(0);
        s.produceTypeId = rowInteger(row, 3);
        s.quantity = rowNumber(row, 4).value_or(0);
        s.sellerStaffId = rowInteger(row, 5).value_or(0);
        s.paymentStatusId = rowInteger(row, 6);
        s.paidAmount = rowNumber(row, 7).value_or(0);
        s.totalAmount = rowNumber(row, 8).value_or(0);
        s.buyerName = rowText(row, 9);
        s.buyerContact = rowText(row, 10);
        s.transactionIds = rowText(row, 11);
        s.notes = rowText(row, 12);
        s.createdAt = rowInteger(row, 13);
        // Parsed once here, because both the currency lookup and the entry's currency code need
        // the same id.
        s.firstTransactionId = firstTransactionOf(s.transactionIds);
        out.push_back(std::move(s));
    }
    return out;
}

/// transaction id -> the currency of its account, both of this farm.
QHash<qint64, QString> readCurrencies(db::FarmDatabase &database, qint64 farmId, const QSet<qint64> &transactions)
{
    QHash<qint64, QString> out;
    // Also the path taken when the member has no finance right, as no transaction ids are gathered
    // then.
    if (transactions.isEmpty())
        return out;
    const auto rows = database
                          .customSelect(u"SELECT t.transaction_id, a.currency FROM transactions t JOIN accounts a ON "
                                        "a.account_id = t.account_id AND a.farm_id = t.farm_id WHERE t.farm_id = ? AND "
                                        "t.transaction_id IN (SELECT value FROM json_each(?))"_s,
                                        {farmId, idListParameter(transactions)})
                          .get();
    for (const db::sql::Row &row : rows) {
        const auto id = rowInteger(row, 0);
        const auto currency = rowText(row, 1);
        // A blank currency is left out of the map so that the caller's fallback applies. Others
        // are normalised: " eur " becomes "EUR".
        if (id && currency && !currency->trimmed().isEmpty())
            out.insert(*id, currency->trimmed().toUpper());
    }
    return out;
}

// What an entry needs of a report: its id, and the creation time from which the deadline is
// counted.
struct SaleReport {
    qint64 reportId = 0;
    std::optional<qint64> createdAt;
};

/// sale id -> the newest live report of this farm that recorded it. The sale id is matched as the value of the
/// report's "saleId" (through the expression index), never as a piece of its text.
QHash<qint64, SaleReport> readSaleReports(db::FarmDatabase &database, qint64 farmId, const QSet<qint64> &saleIds)
{
    QHash<qint64, SaleReport> out;
    if (saleIds.isEmpty())
        return out;
    const QString sql = produceSaleReportsSql();
    // No ORDER BY: sorting by creation would lead the planner to walk the reports by creation time (every report
    // of the farm) instead of looking the few sale ids up; the newest of a sale is picked here.
    for (const db::sql::Row &row : database.customSelect(sql, {farmId, idListParameter(saleIds)}).get()) {
        // The columns come in the order set by produceSaleReportsSql: sale id, report id, creation
        // time.
        const std::optional<qint64> sale = rowInteger(row, 0);
        if (!sale)
            continue;
        const SaleReport found{rowInteger(row, 1).value_or(0), rowInteger(row, 2)};
        const auto it = out.find(*sale);
        // Compares creation time first and report id second, so of two reports made in the same
        // second the higher id wins. A report without a creation time ranks below any dated one,
        // whatever its id.
        const auto newer = [](const SaleReport &a, const SaleReport &b) {
            return std::pair(a.createdAt.value_or(std::numeric_limits<qint64>::min()), a.reportId) >
                   std::pair(b.createdAt.value_or(std::numeric_limits<qint64>::min()), b.reportId);
        };
        if (it == out.end())
            out.insert(*sale, found);
        else if (newer(found, *it))
            *it = found;
    }
    return out;
}

// The fallback covers both a missing id and an id that the lookup did not find, so callers cannot
// tell the two apart from the text.
json textOr(const QHash<qint64, QString> &names, const std::optional<qint64> &id, const char *fallback)
{
    if (id) {
        if (const auto it = names.constFind(*id); it != names.cend())
            return it->toStdString();
    }
    return fallback;
}

} // namespace

// The inner join drops sales without a live report and repeats a sale that has several, so callers
// must expect duplicate sale ids. Rows come in no promised order.
std::vector<ReportedSale> readReportedSales(db::FarmDatabase &database, qint64 farmId,
                                            std::optional<qint64> produceTypeId, std::optional<qint64> firstDay,
                                            std::optional<qint64> lastDay)
{
    // The shared expression is spliced in as text because SQLite uses an index on an expression
    // only when the query spells that same expression.
    const QString saleId = QString::fromLatin1(db::kReportSaleIdExpression.data(),
                                               qsizetype(db::kReportSaleIdExpression.size()));
    // json_extract fails the whole statement on one report that is no JSON: such a report names no place.
    QString sql = u"SELECT s.sale_id, s.sale_date, s.sale_quantity, CASE WHEN json_valid(r.raw_data_json) THEN "
                  "json_extract(r.raw_data_json, '$.scopeType') END, CASE WHEN json_valid(r.raw_data_json) THEN "
                  "CAST(json_extract(r.raw_data_json, '$.scopeId') AS INTEGER) END FROM produce_sales s JOIN (SELECT "_s +
                  saleId +
                  u" AS sale_id, farm_id, raw_data_json FROM data_reports WHERE deleted_at IS NULL) r ON r.farm_id = "
                  "s.farm_id AND r.sale_id = s.sale_id WHERE s.farm_id = ? AND s.deleted_at IS NULL"_s;
    std::vector<db::sql::Value> args{farmId};
    if (produceTypeId) {
        sql += u" AND s.produce_type_id = ?"_s;
        args.emplace_back(*produceTypeId);
    }
    // Each end works on its own here: with only a first day given, the range is open towards later
    // days.
    if (firstDay) {
        sql += u" AND s.sale_date >= ?"_s;
        args.emplace_back(*firstDay);
    }
    if (lastDay) {
        sql += u" AND s.sale_date <= ?"_s;
        args.emplace_back(*lastDay);
    }
    std::vector<ReportedSale> out;
    for (const db::sql::Row &row : database.customSelect(sql, args).get()) {
        // A missing or non-finite quantity becomes 0, so one bad row cannot turn a caller's sum
        // into infinity or NaN.
        const double quantity = rowNumber(row, 2).value_or(0.0);
        out.push_back({rowInteger(row, 0).value_or(0), rowInteger(row, 1).value_or(0),
                       std::isfinite(quantity) ? quantity : 0.0, rowText(row, 3).value_or(QString()),
                       rowInteger(row, 4).value_or(0)});
    }
    return out;
}

// The sale id expression appears twice, as the returned key and as the indexed condition. The CASE
// keeps json_extract away from text that is not JSON; it yields NULL there, which equals nothing,
// so such a report is left out instead of failing the statement.
QString produceSaleReportsSql()
{
    const QString saleId = QString::fromLatin1(db::kReportSaleIdExpression.data(),
                                               qsizetype(db::kReportSaleIdExpression.size()));
    return u"SELECT "_s + saleId +
           u", report_id, created_at FROM data_reports WHERE farm_id = ? AND deleted_at IS NULL AND "_s + saleId +
           u" IN (SELECT value FROM json_each(?)) AND (CASE WHEN json_valid(raw_data_json) THEN "
           "json_extract(raw_data_json, '$.reportType') END) = 'ProduceSale'"_s;
}

json listProduceSales(db::FarmDatabase &database, const ProduceSalesQuery &asked)
{
    ProduceSalesQuery query = asked;
    // Done before any read, since readPage puts both numbers into the statement as they are.
    query.limit = std::clamp<qint64>(query.limit, 1, kMaxListLimit);
    query.offset = std::max<qint64>(query.offset, 0);
    const std::vector<StoredSale> sales = readPage(database, query);

    // Sets, so a seller or type shared by many sales is asked for once. Produce types and payment
    // statuses go into the same set because both are rows of the types table.
    QSet<qint64> typeIds, staffIds, transactionIds, saleIds;
    for (const StoredSale &s : sales) {
        if (s.produceTypeId)
            typeIds.insert(*s.produceTypeId);
        if (s.paymentStatusId)
            typeIds.insert(*s.paymentStatusId);
        staffIds.insert(s.sellerStaffId);
        // Without the finance right no currency is looked up, and the entry below leaves out the
        // money keys.
        if (s.firstTransactionId && query.finance)
            transactionIds.insert(*s.firstTransactionId);
        saleIds.insert(s.saleId);
    }
    const QHash<qint64, QString> typeNames = readNamesById(database, "types", "type_id", "type_name", query.farmId, typeIds);
    const QHash<qint64, QString> sellers = readNamesById(database, "staffs", "staff_id", "name", query.farmId, staffIds);
    const QHash<qint64, QString> currencies = readCurrencies(database, query.farmId, transactionIds);
    const QHash<qint64, SaleReport> reports = readSaleReports(database, query.farmId, saleIds);
    // Taken once for the page, so the hours left in all entries are measured from the same moment.
    const qint64 now = db::secondsSince2020(query.now);

    json out = json::array();
    for (const StoredSale &s : sales) {
        // All three stay null for a sale without a report. A report without a creation time gives
        // its id but no hours or deadline.
        json reportId = nullptr, hoursRemaining = nullptr, deadline = nullptr;
        if (const auto it = reports.constFind(s.saleId); it != reports.cend()) {
            reportId = it->reportId;
            if (it->createdAt) {
                // Whole hours, rounded down and never negative. A report created at 100000 ends at
                // 359200; at 350000 there are 9200 seconds left, shown as 2. The last hour shows
                // 0, the same as an expired window, so the deadline is what tells them apart.
                const qint64 left = *it->createdAt + kReportWindowSeconds - now;
                hoursRemaining = left > 0 ? left / 3600 : 0;
                deadline = isoText(db::dateFromSecondsSince2020(*it->createdAt + kReportWindowSeconds));
            }
        }
        json e = json::object();
        e["sale_id"] = s.saleId;
        e["sale_date"] = isoText(db::dateFromDayNumber(s.saleDate));
        e["sale_time"] = isoText(decodeOffsetTimestamp(s.saleTime));
        e["produce_type_id"] = orNull(s.produceTypeId);
        // A type, status or seller the farm lacks comes empty, or as the status code "unknown": the views word them.
        e["produce_type_name"] = textOr(typeNames, s.produceTypeId, "");
        e["quantity"] = s.quantity;
        // The keys are absent rather than null without the right, so a reader must test for them.
        // The transaction ids further down follow the same rule.
        if (query.finance) {
            e["total_amount"] = fromCents(toCents(s.totalAmount));
            e["paid_amount"] = fromCents(toCents(s.paidAmount));
            // "USD" stands in when the sale has no readable first transaction, when that
            // transaction or its account is not found in this farm, or when the account's currency
            // is blank.
            e["currency_code"] = textOr(currencies, s.firstTransactionId, "USD");
        }
        e["payment_status"] = textOr(typeNames, s.paymentStatusId, "unknown");
        e["buyer_name"] = orNull(s.buyerName);
        e["buyer_contact"] = orNull(s.buyerContact);
        e["seller_name"] = textOr(sellers, s.sellerStaffId, "");
        e["seller_staff_id"] = s.sellerStaffId;
        if (query.finance)
            e["transaction_ids"] = orNull(s.transactionIds);
        e["notes"] = orNull(s.notes);
        e["data_report_id"] = reportId;
        e["hours_remaining"] = hoursRemaining;
        e["deletion_deadline"] = deadline;
        e["created_at"] = s.createdAt ? isoText(db::dateFromSecondsSince2020(*s.createdAt)) : json(nullptr);
        out.push_back(std::move(e));
    }
    return out;
}

namespace {

// Takes the UTC day of a millisecond time: 1577836800000 and 1577923199999 are both in 2020-01-01.
// Null, text or a fractional number gives none, which switches the whole day range off in
// readPage.
std::optional<qint64> dayOfInput(const json &msSinceEpoch)
{
    if (!msSinceEpoch.is_number_integer())
        return std::nullopt;
    return db::dayNumberFromDate(QDateTime::fromMSecsSinceEpoch(msSinceEpoch.get<qint64>(), Qt::UTC));
}

} // namespace

const RequestSpec &produceSalesSpec()
{
    // Built on the first call and kept for the life of the program: toRequest hands out its
    // address, so it must not become a local or a temporary.
    static const RequestSpec spec{
        .prefix = u"produce_sales"_s,
        .feature = 908,
        .throttle = Throttle::short500ms,
        .bypassWords = {u"data_refresh"_s},
        // A limited member's sales follow the places of the farm and where its flocks stand.
        .dependsOn = {u"produce_sales"_s, u"types"_s, u"transactions"_s, u"accounts"_s, u"staffs"_s,
                      u"data_reports"_s, u"paths"_s, u"animals"_s},
        .dataKeys =
            [](const RequestInputs &inputs) {
                // Must match the value toRequest writes for a full view; any other value, or none,
                // falls under the card's key.
                const bool full = inputs.value(u"view") == "full";
                return std::vector<DataKeyRule>{{(full ? u"produce_sales_full_view_"_s : u"produce_sales_"_s) +
                                                 QString::number(inputs.farmId().value_or(0))}};
            },
        .paging = Paging::offset,
        .pageIdField = u"sale_id"_s,
        .job =
            [](JobContext &context) {
                // The input names here must match those written by toRequest, as a misspelt one
                // would not be caught by the compiler. Finance is withheld only by an explicit
                // false.
                const RequestInputs &in = context.inputs;
                return emptyOnFailure(context.cancelled, "produce sales", json::array(), [&] {
                    return listProduceSales(context.database,
                                            {.farmId = in.farmId().value_or(0),
                                             .limit = in.integer(u"limit").value_or(5),
                                             .offset = in.integer(u"offset").value_or(0),
                                             .produceTypeId = in.integer(u"produceTypeId"),
                                             .firstDay = dayOfInput(in.value(u"startDate")),
                                             .lastDay = dayOfInput(in.value(u"endDate")),
                                             .now = context.now,
                                             .scope = scopeFromInput(in.value(u"scope")),
                                             .finance = in.value(u"finance") != false});
                });
            },
    };
    return spec;
}

// The member's scope and finance right are taken from the context, not from the event, so whoever
// raises the event cannot choose them.
DashboardRequest toRequest(const RequestProduceSalesData &event, const RequestContext &context)
{
    // Clamped here as well as in listProduceSales, so that requests for the same page carry equal
    // inputs: limits 0 and 1 both become 1.
    const qint64 limit = std::clamp<qint64>(event.limit, 1, kMaxListLimit);
    const qint64 offset = std::max<qint64>(event.offset, 0);
    RequestInputs inputs{{u"farmId"_s, event.farmId},
                         {u"limit"_s, limit},
                         {u"offset"_s, offset},
                         {u"produceTypeId"_s, orNull(event.produceTypeId)},
                         {u"startDate"_s, msSinceEpochOrNull(event.startDate)},
                         {u"endDate"_s, msSinceEpochOrNull(event.endDate)},
                         {u"scope"_s, scopeInput(memberScope(context))},
                         {u"finance"_s, context.financeRight}};
    // Added for the full view only; a card request carries no view input.
    if (event.fullView)
        inputs.add(u"view"_s, "full");
    return {&produceSalesSpec(), std::move(inputs), event.source};
}

} // namespace tolvane::dashboard
