#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <map>
#include <optional>
#include <vector>

// The guide's fixed catalogue: seven categories of short articles ("subtopics") that teach the app. The ids are
// also the keys of the stored guide progress, so they never change.
namespace tolvane::guides {

/// A glyph of the Material Icons font by the font's own name (drawn as its ligature), and whether it turns round
/// in right-to-left layouts.
struct GuideIcon {
    QString name;
    bool mirrored = false;
};

struct GuideAction {
    QString label;
    GuideIcon icon;
    /// What the action's button does; empty for the actions that lead nowhere yet.
    std::function<void()> operation;
};

struct GuideSubtopic {
    QString id;
    QString title;
    QString description;
    GuideIcon icon;
    /// "easy", "medium", "hard" or "advanced", shown as stored.
    QString difficulty;
    int minutes = 0;
    /// Recorded only: nothing is locked or ordered by them.
    QStringList prerequisites;
    /// The article body in the guide markup.
    QString content;
    std::vector<GuideAction> actions;
};

struct GuideCategory {
    QString title;
    QString description;
    GuideIcon icon;
    /// The category's accent (0xRRGGBB, opaque).
    quint32 colour = 0;
    QStringList subtopicIds;
};

/// The seven categories in display order.
const std::vector<GuideCategory> &guideCategories();
/// Every subtopic by id, with its article read from the resources; built at the first use.
const std::map<QString, GuideSubtopic> &guideCatalogue();
/// The resource path of a subtopic's article (":/assets/guide/<id>.md").
QString guideArticlePath(const QString &id);

/// What the actions that lead into the app open, bound to the screen that looks the subtopic up.
struct GuideScreenActions {
    std::function<void()> createFarm;
    /// The screen that an action's label names, opened where the reader's role may (a role that may not use it
    /// gets the app's no-access answer); empty for a label that names no screen of the app.
    std::function<std::function<void()>(const QString &label)> screenFor;
};

/// The subtopic of `id` with the actions bound to the calling screen, or none for an id the catalogue lacks.
std::optional<GuideSubtopic> findGuideSubtopic(const QString &id, const GuideScreenActions &screen);
/// `subtopic` with the actions of the screen-action table when it has an entry for its id, and every other
/// action bound to the screen its label names, when the calling screen knows one.
GuideSubtopic attachScreenActions(GuideSubtopic subtopic, const GuideScreenActions &screen);

} // namespace tolvane::guides
