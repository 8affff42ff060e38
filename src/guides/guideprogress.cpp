/*
 * Keeps one user's completed guide subtopics as an ordered JSON object in memory and mirrors it to
 * the preferences store. Loading merges the stored object into the one in memory; marking a
 * subtopic changes memory first, announces it, then writes the whole object out. The figures are
 * counted afresh from that object at each call, so they need no upkeep of their own.
 */
#include "guides/guideprogress.h"

#include "guides/guidecatalogue.h"
#include "settings/preferencesstore.h"
#include "settings/userentries.h"

#include <QtCore/QCborValue>

using namespace Qt::StringLiterals;

namespace tolvane::guides {

namespace {

/// Saves without waiting: the text is taken now, so the last save written holds every completion before it.
QString storeKey(const QString &userId)
{
    return settings::userEntryKey(QString::fromUtf16(GuideProgress::StoreKey), userId);
}

// Key and text are taken by value so that the coroutine owns them after the caller has returned;
// the store is only referenced and must outlive the write.
QCoro::Task<> writeProgress(settings::PreferencesStore &preferences, QString key, QString text)
{
    try {
        co_await preferences.set(key, QCborValue(text));
    } catch (const std::exception &) {
        // Nothing to tell the user: the completion stays in the open guide.
    }
}

} // namespace

GuideProgress::GuideProgress(settings::PreferencesStore &preferences, QString userId, QObject *parent)
    : QObject(parent), m_preferences(preferences), m_userId(std::move(userId))
{
}

QCoro::Task<> GuideProgress::load()
{
    // The object may be destroyed while a wait is pending, so `self` is checked after the waits
    // before members are touched again.
    QPointer<GuideProgress> self(this);
    std::optional<QCborValue> stored;
    try {
        co_await settings::adoptDeviceEntry(m_preferences, QString::fromUtf16(StoreKey), m_userId);
        if (!self)
            co_return;
        stored = co_await m_preferences.get(storeKey(m_userId));
    } catch (const std::exception &) {
        stored.reset();
    }
    if (!self)
        co_return;
    if (stored && stored->isString()) {
        // With exceptions off, malformed text gives a discarded value, which is not an object, so
        // the entries stay as they are.
        const nlohmann::ordered_json parsed =
            nlohmann::ordered_json::parse(stored->toString().toStdString(), nullptr, false);
        if (parsed.is_object()) {
            // Completions made before the load finished (none can be: the centre waits) stay after the stored ones.
            nlohmann::ordered_json merged = parsed;
            // Assigning to an existing key keeps its place: stored a, b merged with b, c gives a,
            // b, c.
            for (const auto &[id, value] : m_entries.items())
                merged[id] = value;
            m_entries = std::move(merged);
        }
    }
    // Cleared before the signal, so that directly connected slots already see loading as ended.
    m_loading = false;
    Q_EMIT changed();
}

bool GuideProgress::isCompleted(const QString &id) const
{
    const auto it = m_entries.find(id.toStdString());
    return it != m_entries.end() && it->is_boolean() && it->get<bool>();
}

void GuideProgress::markCompleted(const QString &id)
{
    m_entries[id.toStdString()] = true;
    Q_EMIT changed();
    QCoro::Task<> saving = writeProgress(m_preferences, storeKey(m_userId), storedText());
    Q_UNUSED(saving);
}

QStringList GuideProgress::completedIds() const
{
    QStringList ids;
    for (const auto &[id, value] : m_entries.items())
        if (value.is_boolean() && value.get<bool>())
            ids.append(QString::fromStdString(id));
    return ids;
}

GuideFigures GuideProgress::of(const GuideCategory &category) const
{
    GuideFigures figures{0, int(category.subtopicIds.size())};
    for (const QString &id : category.subtopicIds)
        figures.completed += isCompleted(id) ? 1 : 0;
    return figures;
}

GuideFigures GuideProgress::overall(const std::vector<GuideCategory> &categories) const
{
    GuideFigures figures;
    for (const GuideCategory &category : categories) {
        // Counts are summed, not percentages averaged: 2 of 3 and 1 of 4 give 3 of 7, shown as 42.
        const GuideFigures part = of(category);
        figures.completed += part.completed;
        figures.total += part.total;
    }
    return figures;
}

QString GuideProgress::storedText() const
{
    return QString::fromStdString(m_entries.dump());
}

} // namespace tolvane::guides
