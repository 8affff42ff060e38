#pragma once

// The source-of-income and operating-costs cards: a date range's income or expenses by category or by label,
// in the farm's default currency, at most ten items (the nine largest and "Other").

#include "dashboard/data/money.h"
#include "dashboard/data/requestspec.h"
#include "database/farmdatabase.h"
#include "database/rows/typerow.h"

#include <QtCore/QDate>
#include <QtCore/QHash>

#include <nlohmann/json.hpp>

#include <vector>

namespace tolvane::dashboard {

enum class BreakdownKind { income, costs };
enum class BreakdownGroup { categories, labels };

struct BreakdownItem {
    /// The farm's name of the group, or for a group the program names itself (none, an unknown id, the rest)
    /// the table key of its name, with `named` off: the job has no table, the card words it.
    QString name;
    Cents amount = 0;
    bool named = true;
};

/// The keys of the groups the breakdown names itself.
inline constexpr char16_t OtherGroupKey[] = u"financeBreakdowns.other";
inline constexpr char16_t UncategorizedGroupKey[] = u"financeBreakdowns.uncategorized";
inline constexpr char16_t UnknownCategoryGroupKey[] = u"financeBreakdowns.unknownCategory";
inline constexpr char16_t UnknownLabelGroupKey[] = u"common.unknown";
inline constexpr char16_t NoLabelGroupKey[] = u"label.noLabel";

struct Breakdown {
    BreakdownGroup group = BreakdownGroup::categories;
    /// Largest first; past ten groups the nine largest and "Other" with the rest.
    std::vector<BreakdownItem> items;
    /// Every group's amount, those in "Other" included.
    Cents total = 0;
    /// The number of groups before they were cut to ten.
    qint64 groupCount = 0;
    QString currencySymbol = QStringLiteral("$");
    QDate firstDate, lastDate;

    /// The result map: "items" ({"name", "amount", "percentage"}, and "nameKey" in place of "name" for a group
    /// the program names), "totalAmount", "currency", "dataType",
    /// "startDate", "endDate", "aggregationMethod", "itemCount".
    nlohmann::json toJson() const;
};

/// The group of a transaction's subcategory: its top category's name (two subcategories of one parent fall
/// together), a produce, feed, medication, animal or item type under the category that names its kind; the
/// uncategorized group for none or 0, the unknown category's when the id is no type of the farm.
class CategoryNames {
    Q_DISABLE_COPY_MOVE(CategoryNames) // the lookups point into its own copy of the types
public:
    explicit CategoryNames(const std::vector<db::TypeRow> &types);
    BreakdownItem groupOf(std::optional<qint64> subcategory) const;

private:
    QHash<qint64, const db::TypeRow *> m_categories, m_anyType;
    QHash<QString, QString> m_topByName, m_categoryByKind;
    std::vector<db::TypeRow> m_types;
};

struct BreakdownQuery {
    qint64 farmId = 0;
    BreakdownKind kind = BreakdownKind::income;
    BreakdownGroup group = BreakdownGroup::categories;
    /// Calendar days, both included; a reversed range or one over 3,660 days gives no groups.
    QDate firstDate, lastDate;
};

/// One grouped read of the range's bookings per group and account, each account by its own factor; expense
/// groups count by their size whatever their sign. Names come from one read of the farm's types.
Breakdown computeBreakdown(db::FarmDatabase &database, const BreakdownQuery &query);

/// The two cards' requests. "categories" groups by category, any other data type by label.
struct RequestSourceOfIncomeData {
    qint64 farmId = 0;
    QDateTime startDate{};
    QDateTime endDate{};
    QString dataType{};
};
struct RequestOperatingCostsData {
    qint64 farmId = 0;
    QDateTime startDate{};
    QDateTime endDate{};
    QString dataType{};
};
/// Their rows: features 805 and 803, 1 s throttle, keyed by farm, grouping and the range's calendar days; data
/// keys "sourceOfIncomeCategoriesData" / "...LabelsData" and "operatingCostsCategoriesData" / "...LabelsData".
const RequestSpec &sourceOfIncomeSpec();
const RequestSpec &operatingCostsSpec();
DashboardRequest toRequest(const RequestSourceOfIncomeData &event);
DashboardRequest toRequest(const RequestOperatingCostsData &event);

} // namespace tolvane::dashboard
