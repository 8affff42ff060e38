/*
 * Reads and writes the two label lists as JSON text in the preferences store, and derives from
 * them the suggestions and their create entry. Every change reads a list whole, edits the copy and
 * writes it back whole through readList and writeList, which turn a storage exception into a
 * missing list or false. Adding or deleting a user label writes that list first and touches the
 * recent list only once the write has succeeded.
 */
#include "finance/labelstore.h"

#include "locale/translations.h"
#include "settings/preferencesstore.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QRegularExpression>

#include <algorithm>
#include <array>

using namespace Qt::StringLiterals;

namespace tolvane::finance {

namespace {

const QString UserLabelsKey = u"user_labels"_s;
const QString RecentLabelsKey = u"recent_labels"_s;
/// The labels a device starts with, as they are stored and attached to transactions, each with the key of its
/// shown name.
struct DefaultLabel {
    // Stays the same in every language, so changing this text would leave labels already stored
    // under the old word without a translated name.
    const char16_t *stored;
    const char16_t *key;
};
constexpr DefaultLabel DefaultLabels[] = {
    {u"Business", u"label.defaults.business"},   {u"Personal", u"label.defaults.personal"},
    {u"Feed", u"label.defaults.feed"},           {u"Equipment", u"label.defaults.equipment"},
    {u"Utilities", u"label.defaults.utilities"}, {u"Medical", u"label.defaults.medical"},
    {u"Transport", u"label.defaults.transport"}, {u"Supplies", u"label.defaults.supplies"},
};

} // namespace

const QStringList &LabelStore::defaultLabels()
{
    static const QStringList labels = [] {
        QStringList names;
        for (const DefaultLabel &label : DefaultLabels)
            names << QString::fromUtf16(label.stored);
        return names;
    }();
    return labels;
}

QString LabelStore::shownName(const QString &label, const locale::Translations &t)
{
    // The match is exact and case-sensitive: "Feed" is translated, while "feed" comes back as
    // typed.
    for (const DefaultLabel &entry : DefaultLabels)
        if (label == QString::fromUtf16(entry.stored))
            return t.translate(QString::fromUtf16(entry.key));
    return label;
}

LabelStore::LabelStore(settings::PreferencesStore &preferences) : m_preferences(preferences) {}

// None stands for a storage exception, a missing value or a value of another shape, and a single
// item that is not a string rejects the whole list. A stored empty array is a real, empty list, so
// a user who deletes every label does not get the defaults back.
QCoro::Task<std::optional<QStringList>> LabelStore::readList(QString key)
{
    std::optional<QCborValue> stored;
    try {
        stored = co_await m_preferences.get(std::move(key));
    } catch (const std::exception &) {
        co_return std::nullopt;
    }
    if (!stored || !stored->isString())
        co_return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(stored->toString().toUtf8());
    if (!document.isArray())
        co_return std::nullopt;
    QStringList list;
    for (const QJsonValue &item : document.array()) {
        if (!item.isString())
            co_return std::nullopt;
        list.append(item.toString());
    }
    co_return list;
}

QCoro::Task<bool> LabelStore::writeList(QString key, QStringList list)
{
    const QString text = QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(list)).toJson(QJsonDocument::Compact));
    try {
        co_await m_preferences.set(std::move(key), QCborValue(text));
    } catch (const std::exception &) {
        co_return false;
    }
    co_return true;
}

QCoro::Task<QStringList> LabelStore::userLabels()
{
    const std::optional<QStringList> stored = co_await readList(UserLabelsKey);
    co_return stored.value_or(defaultLabels());
}

QCoro::Task<QStringList> LabelStore::recentLabels()
{
    const std::optional<QStringList> stored = co_await readList(RecentLabelsKey);
    co_return stored.value_or(QStringList());
}

QCoro::Task<QStringList> LabelStore::searchUserLabels(QString query)
{
    const QStringList labels = co_await userLabels();
    if (query.trimmed().isEmpty())
        co_return labels;
    QStringList found;
    for (const QString &label : labels) {
        if (label.contains(query, Qt::CaseInsensitive))
            found.append(label);
    }
    co_return found;
}

QCoro::Task<QStringList> LabelStore::suggestions(QString query)
{
    const QString trimmed = query.trimmed();
    if (!trimmed.isEmpty()) {
        QStringList found = co_await searchUserLabels(query);
        const bool known = std::any_of(found.cbegin(), found.cend(), [&](const QString &label) {
            return label.compare(trimmed, Qt::CaseInsensitive) == 0;
        });
        // The create entry counts towards the eight, leaving room for seven labels. With the
        // default labels, "fe" gives the entry and then "Feed"; "feed" gives just "Feed", since
        // the name is known whatever its case.
        if (isValidLabelName(trimmed) && !known)
            found.prepend(createEntryFor(trimmed));
        co_return found.mid(0, 8);
    }
    QStringList recent = co_await recentLabels();
    if (recent.isEmpty())
        recent = co_await userLabels();
    co_return recent.mid(0, 5);
}

QCoro::Task<bool> LabelStore::addUserLabel(QString name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty() || name.size() > MaxNameLength)
        co_return false;
    QStringList labels = co_await userLabels();
    for (const QString &label : labels) {
        if (label.compare(trimmed, Qt::CaseInsensitive) == 0)
            co_return false;
    }
    labels.append(trimmed);
    // QString's order compares code units, so capitals sort before small letters: "Zoo" comes
    // before "apple". The first addition stores the defaults as well, now sorted.
    std::sort(labels.begin(), labels.end());
    if (!co_await writeList(UserLabelsKey, labels))
        co_return false;
    co_await addRecentLabel(trimmed);
    co_return true;
}

QCoro::Task<> LabelStore::addRecentLabel(QString name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        co_return;
    QStringList recent = co_await recentLabels();
    // Taking the name out first keeps it from appearing twice: a name in fourth place moves to the
    // front and the length stays the same. A new name on a full list of ten makes eleven, and the
    // cut drops the oldest.
    recent.removeOne(trimmed);
    recent.prepend(trimmed);
    co_await writeList(RecentLabelsKey, recent.mid(0, MaxRecent));
}

QCoro::Task<bool> LabelStore::deleteUserLabel(QString name)
{
    QStringList labels = co_await userLabels();
    // An exact match, unlike the check in addUserLabel. While nothing is stored the list is the
    // defaults, so deleting "Feed" then stores the other seven.
    if (!labels.removeOne(name))
        co_return false;
    if (!co_await writeList(UserLabelsKey, labels))
        co_return false;
    co_await removeRecentLabel(name);
    co_return true;
}

QCoro::Task<> LabelStore::removeRecentLabel(QString name)
{
    QStringList recent = co_await recentLabels();
    if (recent.removeOne(name))
        co_await writeList(RecentLabelsKey, recent);
}

bool LabelStore::isValidLabelName(const QString &text)
{
    static const QRegularExpression allowed(u"^[a-zA-Z0-9\\s\\-_\\.]+$"_s);
    const QString trimmed = text.trimmed();
    return !trimmed.isEmpty() && trimmed.size() <= MaxNameLength && allowed.match(trimmed).hasMatch();
}

// The create entry is a value the store and the screen pass between them, in the English table's words; the
// screen words it in the language when it shows it.

QString LabelStore::createEntryFor(const QString &name)
{
    return locale::Translations::english()->translate(u"label.addNamed"_s, {{u"label"_s, name}});
}

std::optional<QString> LabelStore::nameOfCreateEntry(const QString &suggestion)
{
    // Must use the same table, key and placeholder as createEntryFor, or an entry could not be
    // turned back into its name.
    return locale::Translations::english()->valueIn(suggestion, u"label.addNamed"_s, u"label"_s);
}

Argb LabelStore::labelColorFor(const QString &label)
{
    static constexpr std::array<Argb, 8> palette{0xff2196f3, 0xff4caf50, 0xffff9800, 0xff9c27b0,
                                                 0xff009688, 0xff3f51b5, 0xffe91e63, 0xff00bcd4};
    // FNV-1a over the UTF-16 code units: the same on every run and every device, unlike qHash's seed.
    quint32 hash = 2166136261u;
    for (const QChar c : label) {
        hash ^= c.unicode();
        hash *= 16777619u;
    }
    // The remainder by eight is the hash's low three bits: "A" gives index 4, 0xff009688, and an
    // empty label keeps the start value and gives index 5, 0xff3f51b5. Reordering or resizing the
    // palette recolours existing labels.
    return palette[hash % palette.size()];
}

} // namespace tolvane::finance
