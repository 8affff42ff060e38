/*
 * Turns an article's text into typed lines, groups them into pages, and splits a single line into
 * plain and bold runs. Paging runs the line parser first, so it sees only trimmed, non-blank
 * elements, and breaks at headings or once the text budget is passed. Bold markers stay in the
 * element texts until the run splitter handles them, so they count towards the budget.
 */
#include "guides/guidemarkup.h"

#include "guides/guidecatalogue.h"

#include <QtCore/QRegularExpression>

#include <optional>

using namespace Qt::StringLiterals;

namespace tolvane::guides {

namespace {

struct Prefix {
    const char16_t *text;
    GuideElementKind kind;
};

// Tested in this order; "## " before "# " cannot clash since "# " needs the blank second.
const Prefix Prefixes[] = {
    {u"# ", GuideElementKind::Heading},
    {u"## ", GuideElementKind::SubHeading},
    {u"- ", GuideElementKind::BulletPoint},
    {u"* ", GuideElementKind::BulletPoint},
    {u"\u26A0\uFE0F ", GuideElementKind::Warning},
    {u"\U0001F4A1 ", GuideElementKind::Tip},
};

} // namespace

std::vector<GuideElement> parseGuideMarkup(const QString &content)
{
    std::vector<GuideElement> elements;
    for (const QString &raw : content.split(u'\n')) {
        const QString line = raw.trimmed();
        if (line.isEmpty())
            continue;
        // Text is the fallback. Trimming takes the blank from a lone "-" or "#", so neither
        // matches a prefix, and a line opening with "**" is not taken for a "* " bullet.
        GuideElement element{GuideElementKind::Text, line};
        for (const Prefix &prefix : Prefixes) {
            const QString text = QString::fromUtf16(prefix.text);
            if (line.startsWith(text)) {
                element = {prefix.kind, line.mid(text.size())};
                break;
            }
        }
        elements.push_back(std::move(element));
    }
    return elements;
}

std::vector<GuidePage> buildGuidePages(const QString &title, const QString &content, const GuidePageWords &words)
{
    std::vector<GuidePage> pages;
    std::optional<GuidePage> current;
    qsizetype used = 0;
    for (GuideElement &element : parseGuideMarkup(content)) {
        if (element.kind == GuideElementKind::Heading) {
            if (current && !current->elements.empty())
                pages.push_back(std::move(*current));
            // Read before the move below empties the element; the title is likewise copied first,
            // since braced initialisers run left to right.
            used = element.text.size();
            current = GuidePage{element.text, {std::move(element)}};
            continue;
        }
        if (!current) {
            current = GuidePage{title, {}};
            used = 0;
        }
        used += element.text.size();
        current->elements.push_back(std::move(element));
        // Exactly 1200 units keep the page open; a page at 1190 takes a 50-unit line, reaches 1240
        // and closes. The empty continuation is dropped if a heading or the end comes next.
        if (used > PageBudget) {
            pages.push_back(std::move(*current));
            current = GuidePage{words.continuedTitle, {}};
            used = 0;
        }
    }
    if (current && !current->elements.empty())
        pages.push_back(std::move(*current));
    if (pages.empty())
        pages.push_back({title, {{GuideElementKind::Text, words.comingSoon}}});
    return pages;
}

std::vector<GuidePage> buildGuidePages(const GuideSubtopic &subtopic, const GuidePageWords &words)
{
    return buildGuidePages(subtopic.title, subtopic.content, words);
}

std::vector<InlineRun> inlineBoldRuns(const QString &line)
{
    static const QRegularExpression bold(u"\\*\\*(.*?)\\*\\*"_s);
    std::vector<InlineRun> runs;
    qsizetype from = 0;
    for (QRegularExpressionMatchIterator it = bold.globalMatch(line); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        // "a **b** c" gives "a " plain, "b" bold, " c" plain; `from` marks the end of the last
        // pair.
        if (match.capturedStart() > from)
            runs.push_back({line.mid(from, match.capturedStart() - from), false});
        runs.push_back({match.captured(1), true});
        from = match.capturedEnd();
    }
    if (from < line.size())
        runs.push_back({line.mid(from), false});
    return runs;
}

} // namespace tolvane::guides
