#pragma once

#include <QtCore/QString>

#include <vector>

// The guide articles' small line markup: typed lines, pages of about a screen, and bold runs inside a line.
namespace tolvane::guides {

struct GuideSubtopic;

enum class GuideElementKind { Text, Heading, SubHeading, BulletPoint, Warning, Tip };

struct GuideElement {
    GuideElementKind kind = GuideElementKind::Text;
    /// The line without its prefix.
    QString text;
    bool operator==(const GuideElement &) const = default;
};

struct GuidePage {
    QString title;
    std::vector<GuideElement> elements;
};

/// The reader's own words around an article, in the screen's language.
struct GuidePageWords {
    /// The title of a page that continues the one before it.
    QString continuedTitle;
    /// The one line of a subtopic without content.
    QString comingSoon;
};
/// How many UTF-16 code units of text a page holds before the next element starts a new one.
inline constexpr int PageBudget = 1200;

/// The typed lines of `content`: trimmed, blank lines skipped, classified by their first characters.
std::vector<GuideElement> parseGuideMarkup(const QString &content);
/// The pages of an article: each "# " line starts one; a page whose text passes the budget is closed after the
/// element that passed it. Never empty: an article without lines gives one "coming soon" page.
std::vector<GuidePage> buildGuidePages(const QString &title, const QString &content, const GuidePageWords &words);
std::vector<GuidePage> buildGuidePages(const GuideSubtopic &subtopic, const GuidePageWords &words);

struct InlineRun {
    QString text;
    bool bold = false;
    bool operator==(const InlineRun &) const = default;
};
/// The runs of one line: "**...**" pairs, shortest first and left to right, are bold; unpaired asterisks stay.
std::vector<InlineRun> inlineBoldRuns(const QString &line);

} // namespace tolvane::guides
