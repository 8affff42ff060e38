#pragma once

#include "finance/accountcolours.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <qcoro/qcorotask.h>

namespace tolvane::locale { class Translations; }
namespace tolvane::settings { class PreferencesStore; }
namespace tolvane::finance {

/// The labels a user attaches to transactions, kept on this device in the preferences store: the user's labels
/// ("user_labels") and the most recently used ones ("recent_labels", newest first, at most 10), each a JSON
/// array of strings. It keeps no copy: every operation reads the store, and none fails to its caller (an
/// unreadable list reads as its default). The labels are the device's, not the signed-in user's.
class LabelStore {
public:
    static constexpr int MaxRecent = 10;
    static constexpr int MaxNameLength = 10;
    /// What the user labels are before the first addition or deletion.
    static const QStringList &defaultLabels();
    /// How a label reads: a default label in the table's language, a label the user made as it was typed.
    static QString shownName(const QString &label, const locale::Translations &translations);

    explicit LabelStore(settings::PreferencesStore &preferences);

    QCoro::Task<QStringList> userLabels();
    QCoro::Task<QStringList> recentLabels();
    /// All user labels for a blank query; otherwise those containing it, case ignored, in list order.
    QCoro::Task<QStringList> searchUserLabels(QString query);
    /// For a query: up to 8 matching labels, led by the "+ Add \"<query>\"" entry when the query is a valid new
    /// name. Without one: up to 5 recent labels, or the first user labels when none was used yet.
    QCoro::Task<QStringList> suggestions(QString query);
    /// Adds the trimmed name and keeps the list sorted; false for an empty or over-long name, a name that is
    /// there already (case ignored) or a storage failure. The name becomes the most recent label.
    QCoro::Task<bool> addUserLabel(QString name);
    QCoro::Task<> addRecentLabel(QString name);
    /// Removes the first label equal to `name`; true when one was removed.
    QCoro::Task<bool> deleteUserLabel(QString name);
    QCoro::Task<> removeRecentLabel(QString name);

    /// 1 to 10 characters after trimming, of ASCII letters, digits, blanks, "-", "_" and ".".
    static bool isValidLabelName(const QString &text);
    /// The suggestion that offers to create `name`.
    static QString createEntryFor(const QString &name);
    /// The name a create entry offers, none for any other suggestion.
    static std::optional<QString> nameOfCreateEntry(const QString &suggestion);
    /// The same colour for the same text, from eight.
    static Argb labelColorFor(const QString &label);

private:
    QCoro::Task<std::optional<QStringList>> readList(QString key);
    QCoro::Task<bool> writeList(QString key, QStringList list);

    settings::PreferencesStore &m_preferences;
};

} // namespace tolvane::finance
