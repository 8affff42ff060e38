/*
 * Sorts one mixed list of type rows into flock types and animal types, and holds the text rules
 * for type names. Rows are told apart by typeType; an animal type is tied to its flock type by
 * name, through detail, and not by id. Nothing is stored between calls, and rows come back as
 * copies.
 */
#include "flocks/flocktypechoice.h"

using namespace Qt::StringLiterals;

namespace tolvane::flocks {

NameCheck checkTypeName(const QString &text)
{
    // Trimming serves the check alone, so the caller has to trim what it stores; " a " counts as
    // one character and is too short.
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return NameCheck::Empty;
    if (trimmed.size() < MinTypeNameLength)
        return NameCheck::TooShort;
    return NameCheck::Valid;
}

std::vector<db::TypeRow> flockTypesOf(std::span<const db::TypeRow> types)
{
    std::vector<db::TypeRow> rows;
    for (const db::TypeRow &row : types)
        if (row.typeType == u"flock_type"_s)
            rows.push_back(row);
    return rows;
}

std::vector<db::TypeRow> animalTypesOf(std::span<const db::TypeRow> types, const QString &flockTypeName)
{
    std::vector<db::TypeRow> rows;
    if (flockTypeName.isEmpty())
        return rows;
    for (const db::TypeRow &row : types)
        if (row.typeType == u"animal_type"_s && row.detail && *row.detail == flockTypeName)
            rows.push_back(row);
    return rows;
}

std::optional<db::TypeRow> flockTypeWithId(std::span<const db::TypeRow> types, std::optional<qint64> id)
{
    if (!id)
        return std::nullopt;
    // The kind is compared too, so a row of another kind with this id is passed over.
    for (const db::TypeRow &row : types)
        if (row.typeId == *id && row.typeType == u"flock_type"_s)
            return row;
    return std::nullopt;
}

FlockTypeTexts flockTypeTexts(const QString &flockTypeName)
{
    const QString lower = flockTypeName.toLower();
    if (lower == u"crop"_s)
        return {u"flock.select_crop_type"_s, u"flock.add_custom_crop"_s};
    if (lower == u"tree"_s)
        return {u"flock.select_tree_type"_s, u"flock.add_custom_tree"_s};
    return {u"flock.select_animal_type"_s, u"flock.add_custom_animal"_s};
}

QString capitaliseWords(const QString &text)
{
    QString result = text;
    bool wordStart = true;
    // Only white space starts a word and later letters stay as typed: "free-range hEN" becomes
    // "Free-range HEN".
    for (QChar &c : result) {
        if (c.isSpace()) {
            wordStart = true;
        } else {
            if (wordStart)
                c = c.toUpper();
            wordStart = false;
        }
    }
    return result;
}

} // namespace tolvane::flocks
