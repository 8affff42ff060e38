#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QStringList>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <vector>

namespace tolvane::settings { class PreferencesStore; }
namespace tolvane::guides {

struct GuideCategory;

/// A completed count against its total, with the fraction the bars show and the whole percentage the texts show
/// (truncated: 2 of 3 is 66).
struct GuideFigures {
    int completed = 0;
    int total = 0;
    double fraction() const { return total > 0 ? double(completed) / total : 0.0; }
    int percent() const { return total > 0 ? completed * 100 / total : 0; }
};

/// Which subtopics the signed-in user has completed: loaded from and saved to the preferences store under
/// "tolvane_guide_progress_<user id>" as a JSON object of id → true, in completion order (the device's
/// "tolvane_guide_progress" of before goes to the first user who loads it). One object per open guide centre;
/// the screens below it share it and redraw on `changed`.
class GuideProgress final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GuideProgress)
public:
    static constexpr char16_t StoreKey[] = u"tolvane_guide_progress";

    GuideProgress(settings::PreferencesStore &preferences, QString userId, QObject *parent = nullptr);

    /// Reads the stored progress member by member: a member that is not a boolean is left out of the figures but
    /// kept for the next save, so one bad entry never costs the others. A store failure or a value that is not a
    /// JSON object leaves the progress empty. Ends loading either way.
    QCoro::Task<> load();
    bool isLoading() const { return m_loading; }

    bool isCompleted(const QString &id) const;
    /// Marks `id` completed (an id already completed keeps its place) and saves the whole progress.
    void markCompleted(const QString &id);
    /// The ids stored as completed, in their stored order, listed or not.
    QStringList completedIds() const;

    /// Completed subtopics of all categories against their total. Stored ids that no category lists are kept but
    /// not counted, so the figure never passes the total.
    GuideFigures overall(const std::vector<GuideCategory> &categories) const;
    GuideFigures of(const GuideCategory &category) const;

    /// The stored form of the progress as it is now.
    QString storedText() const;

Q_SIGNALS:
    /// Loading ended or a subtopic was completed.
    void changed();

private:
    settings::PreferencesStore &m_preferences;
    QString m_userId;
    /// The stored members in order; completions are `true`, other values are kept as they were read.
    nlohmann::ordered_json m_entries = nlohmann::ordered_json::object();
    bool m_loading = true;
};

} // namespace tolvane::guides
