/*
 * Sorts transaction category rows into main categories and their subcategories, and picks an icon
 * and a colour for a category by words in its name. The link between rows is the text in `detail`:
 * rows with the same detail form a group, and the row whose normalized name equals that text is
 * the group's main row. An empty detail, or one naming a kind of type such as "feed_type", makes a
 * row stand alone. Results are copies, so they do not depend on the rows passed in.
 */
#include "ui/pickers/transactioncategories.h"

#include <QtCore/QHash>
#include <QtCore/QSet>
#include <QtCore/QStringList>

#include <algorithm>
#include <array>
#include <cmath>

using namespace Qt::StringLiterals;

namespace tolvane::ui {

namespace {

const QString TransactionCategory = u"transaction_category"_s;

/// A detail that groups nothing: absent or empty.
bool hasNoGroup(const db::TypeRow &row)
{
    return !row.detail || row.detail->isEmpty();
}

/// The name a group key is compared with: lower case, blanks as "_", no "&".
QString nameKeyOf(const QString &name)
{
    QString key = name.toLower();
    for (QChar &c : key) {
        if (c.isSpace())
            c = u'_';
    }
    // Blanks are replaced before this, so those on both sides of the sign stay: "Feed & Seed"
    // becomes "feed__seed".
    key.remove(u'&');
    return key;
}

/// The row's record type passes the filter ("income" 1, "expense" 0, "transfer" 2; any other filter only asks
/// for a record type to be there).
bool passesRecordType(const db::TypeRow &row, const std::optional<QString> &filter)
{
    if (!filter)
        return true;
    if (!row.secondaryDetail)
        return false;
    // The stored number may have a fraction, which is dropped: 1.9 counts as 1.
    const auto recordType = static_cast<long long>(std::trunc(*row.secondaryDetail));
    if (*filter == u"income"_s)
        return recordType == 1;
    if (*filter == u"expense"_s)
        return recordType == 0;
    if (*filter == u"transfer"_s)
        return recordType == 2;
    return true;
}

// Compares by character code, so capitals sort before lower-case letters.
bool byName(const db::TypeRow &a, const db::TypeRow &b)
{
    return a.typeName < b.typeName;
}

/// A keyword rule: up to three keywords (unused ones null) and what they choose.
template<typename Value>
struct KeywordRule {
    std::array<const char16_t *, 3> keywords;
    Value value;
};

/// The value of the first rule with a keyword the lower-cased name contains, in table order.
template<typename Value, std::size_t N>
std::optional<Value> firstKeywordMatch(const QString &lowerName, const std::array<KeywordRule<Value>, N> &table)
{
    for (const KeywordRule<Value> &rule : table) {
        for (const char16_t *keyword : rule.keywords) {
            // Matches inside words as well, so the order of the table matters: "feed" also
            // contains "fee", and the icon table must list the feed rule before the fee rule.
            if (keyword && lowerName.contains(QString::fromUtf16(keyword)))
                return rule.value;
        }
    }
    return std::nullopt;
}

// Here a main row is also one whose detail repeats its own name exactly, with no normalizing as in
// nameKeyOf.
bool isMainCategory(const db::TypeRow &row)
{
    return !row.detail || row.detail->isEmpty() || *row.detail == row.typeName || isTypeCategoryKey(*row.detail);
}

template<typename Pred>
std::optional<db::TypeRow> firstWhere(std::span<const db::TypeRow> rows, Pred pred)
{
    const auto found = std::find_if(rows.begin(), rows.end(), pred);
    if (found == rows.end())
        return std::nullopt;
    return *found;
}

} // namespace

std::optional<db::TypeRow> findMatchingType(qint64 id, std::span<const db::TypeRow> rows)
{
    // A transaction category with this id wins over a row of another kind that comes earlier in
    // the list.
    if (auto category = firstWhere(
            rows, [&](const db::TypeRow &row) { return row.typeId == id && row.typeType == TransactionCategory; }))
        return category;
    return firstWhere(rows, [&](const db::TypeRow &row) { return row.typeId == id; });
}

std::optional<db::TypeRow> typeCategoryFilter(const db::TypeRow &type, std::span<const db::TypeRow> rows)
{
    if (!type.detail || type.detail->isEmpty() || isTypeCategoryKey(*type.detail))
        return std::nullopt;
    // The detail must equal the main row's name letter for letter, including case.
    return firstWhere(rows, [&](const db::TypeRow &row) {
        return row.typeType == TransactionCategory && row.typeName == *type.detail && isMainCategory(row);
    });
}

bool isTypeCategoryKey(const QString &detail)
{
    static const QStringList keys{u"produce_type"_s, u"feed_type"_s, u"medication_type"_s, u"animal_type"_s,
                                  u"item_type"_s};
    return keys.contains(detail);
}

std::vector<db::TypeRow> mainCategoriesFor(std::span<const db::TypeRow> types, const std::optional<QString> &recordTypeFilter)
{
    // The pointers refer into `types`, which stays unchanged during the call.
    std::vector<const db::TypeRow *> kept;
    for (const db::TypeRow &row : types) {
        if (row.typeType == TransactionCategory)
            kept.push_back(&row);
    }
    // A detail is a group key when some row carries it without being that group's own main row.
    QSet<QString> parentKeys;
    // Runs over the rows before the record type filter, so a group is recognized even when the row
    // that proves it is filtered out below.
    for (const db::TypeRow *row : kept) {
        if (!hasNoGroup(*row) && !isTypeCategoryKey(*row->detail) && row->detail->toLower() != nameKeyOf(row->typeName))
            parentKeys.insert(*row->detail);
    }
    std::vector<db::TypeRow> result;
    QHash<QString, std::size_t> slotOfKey;
    // Keeps one result per key. Positions are stored rather than pointers because the vector may
    // move its rows as it grows, and a replacement takes over the position of the row before it.
    const auto store = [&](const QString &key, const db::TypeRow &row, bool replace) {
        const auto slot = slotOfKey.constFind(key);
        if (slot == slotOfKey.constEnd()) {
            slotOfKey.insert(key, result.size());
            result.push_back(row);
        } else if (replace) {
            result[*slot] = row;
        }
    };
    for (const db::TypeRow *row : kept) {
        if (!passesRecordType(*row, recordTypeFilter))
            continue;
        if (hasNoGroup(*row) || isTypeCategoryKey(*row->detail)) {
            // A row that stands alone is keyed by its own name, and of several with the same name
            // the last one stays.
            store(row->typeName, *row, true);
            continue;
        }
        const QString &group = *row->detail;
        if (!parentKeys.contains(group))
            continue;
        // The group's own main row stands for it even when a subcategory came first.
        const bool mainRow = group.toLower() == nameKeyOf(row->typeName);
        const auto slot = slotOfKey.constFind(group);
        const bool holderIsMain = slot != slotOfKey.constEnd() && group.toLower() == nameKeyOf(result[*slot].typeName);
        // With "Eggs" and then "Farm Sales", both with detail "farm_sales", Eggs takes the slot
        // first and Farm Sales replaces it, as its name normalizes to the key. A main row already
        // in the slot is not replaced by a second one.
        store(group, *row, mainRow && !holderIsMain);
    }
    std::stable_sort(result.begin(), result.end(), byName);
    return result;
}

std::vector<db::TypeRow> subcategoriesOf(const db::TypeRow &main, std::span<const db::TypeRow> types)
{
    std::vector<db::TypeRow> result;
    if (hasNoGroup(main) || isTypeCategoryKey(*main.detail))
        return result;
    for (const db::TypeRow &row : types) {
        // `main` may itself be a subcategory that represents its group; leaving it out by id still
        // lists the others. Record types are not compared here.
        if (row.typeType == TransactionCategory && row.detail == main.detail && row.typeId != main.typeId)
            result.push_back(row);
    }
    std::stable_sort(result.begin(), result.end(), byName);
    return result;
}

// The first matching rule decides, so "Animal Feed" gets "pets" because the animal rule comes
// before the feed rule. A name without a keyword gets "category".
QString categoryIconFor(const db::TypeRow &category)
{
    static const std::array<KeywordRule<const char16_t *>, 16> table{{
        {{u"produce", u"sales"}, u"shopping_cart"},
        {{u"animal"}, u"pets"},
        {{u"service"}, u"handyman"},
        {{u"revenue"}, u"attach_money"},
        {{u"funding", u"loan"}, u"account_balance"},
        {{u"feed"}, u"grass"},
        {{u"medication", u"medicine"}, u"medical_services"},
        {{u"space", u"rent", u"equipment"}, u"home_work"},
        {{u"payroll", u"labor", u"salary"}, u"people"},
        {{u"purchase", u"inventory"}, u"inventory_2"},
        {{u"operational"}, u"work"},
        {{u"bill", u"charge", u"fee"}, u"receipt"},
        {{u"financial", u"bank"}, u"account_balance"},
        {{u"administrative", u"admin"}, u"admin_panel_settings"},
        {{u"capital", u"asset"}, u"business"},
        {{u"transfer"}, u"swap_horiz"},
    }};
    return QString::fromUtf16(firstKeywordMatch(category.typeName.toLower(), table).value_or(u"category"));
}

// The rule order differs from the icon table: here feed comes before animal, so "Animal Feed" gets
// the feed colour.
QColor categoryColorFor(const db::TypeRow &category)
{
    static const std::array<KeywordRule<QRgb>, 18> table{{
        {{u"sales", u"produce"}, 0xff43a047},
        {{u"service"}, 0xff00897b},
        {{u"revenue"}, 0xff00897b},
        {{u"funding"}, 0xff1e88e5},
        {{u"investment"}, 0xff1e88e5},
        {{u"feed"}, 0xff6d4c41},
        {{u"medication"}, 0xffe53935},
        {{u"health"}, 0xffe53935},
        {{u"animal"}, 0xff8e24aa},
        {{u"item", u"purchase"}, 0xff3949ab},
        {{u"space", u"equipment", u"rent"}, 0xfff57c00},
        {{u"payroll", u"labor", u"salary"}, 0xff0097a7},
        {{u"supplies", u"materials"}, 0xffff8f00},
        {{u"operational"}, 0xff0288d1},
        {{u"financial", u"charge"}, 0xfff4511e},
        {{u"administrative", u"admin"}, 0xff546e7a},
        {{u"capital"}, 0xff5e35b1},
        {{u"transfer"}, 0xff1976d2},
    }};
    if (const std::optional<QRgb> colour = firstKeywordMatch(category.typeName.toLower(), table))
        return QColor::fromRgba(*colour);
    // Without a keyword the record type decides: a value that truncates to 0 gives red, and any
    // other or a missing one gives green.
    const bool expense = category.secondaryDetail && std::trunc(*category.secondaryDetail) == 0;
    return expense ? QColor(0xd3, 0x2f, 0x2f) : QColor(0x38, 0x8e, 0x3c);
}

} // namespace tolvane::ui
