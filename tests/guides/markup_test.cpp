/*
 * Tests the three steps that turn an article's text into something a reader can show.
 * parseGuideMarkup sorts trimmed lines into elements by their beginning, inlineBoldRuns splits one
 * line at its pairs of asterisks, and buildGuidePages groups elements into titled pages under a
 * length budget. Each test runs a table of inputs and compares the whole result, so order and
 * number count as well as content.
 */
#include "guides/guidemarkup.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace tolvane::guides;
using Kind = GuideElementKind;

namespace {
// The reader hands in its words in the screen's language; these stand for them.
const GuidePageWords kWords{u"Continued..."_s, u"Content coming soon..."_s};
} // namespace

TEST(GuideMarkup, ClassifiesTrimmedLinesByTheirBeginning)
{
    struct Case {
        QString line;
        std::vector<GuideElement> parsed;
    };
    // A marker counts only with a blank after it: "#NoBlank" and "-word" stay text with all their
    // characters, and so does "### Deep", since there are just two heading levels. Blank lines
    // give no element, and a carriage return before the line break is trimmed away.
    const Case cases[] = {
        {u"# Title"_s, {{Kind::Heading, u"Title"_s}}},
        {u"## Part"_s, {{Kind::SubHeading, u"Part"_s}}},
        {u"### Deep"_s, {{Kind::Text, u"### Deep"_s}}},
        {u"#NoBlank"_s, {{Kind::Text, u"#NoBlank"_s}}},
        {u"  - word"_s, {{Kind::BulletPoint, u"word"_s}}},
        {u"* star"_s, {{Kind::BulletPoint, u"star"_s}}},
        {u"-word"_s, {{Kind::Text, u"-word"_s}}},
        {u"\u26A0\uFE0F **Important**: careful"_s, {{Kind::Warning, u"**Important**: careful"_s}}},
        {u"\U0001F4A1 **Pro Tip**: try"_s, {{Kind::Tip, u"**Pro Tip**: try"_s}}},
        {u"1. First step"_s, {{Kind::Text, u"1. First step"_s}}},
        {u"   \n\n \t "_s, {}},
        {u"# A\r\n\r\n- b\r\nc"_s, {{Kind::Heading, u"A"_s}, {Kind::BulletPoint, u"b"_s}, {Kind::Text, u"c"_s}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        EXPECT_EQ(parseGuideMarkup(c.line), c.parsed);
    }
}

TEST(GuideMarkup, BoldRunsPairAsterisksShortestFirst)
{
    struct Case {
        QString line;
        std::vector<InlineRun> runs;
    };
    // Pairs close at the nearest asterisks, so "a **b** c **d**" gives four runs; a greedy match
    // would make "b** c **d" one bold run. An opening pair without a partner stays in the text,
    // and four asterisks in a row are a pair around an empty bold run.
    const Case cases[] = {
        {u"**Full Control**: Complete access"_s, {{u"Full Control"_s, true}, {u": Complete access"_s, false}}},
        {u"plain"_s, {{u"plain"_s, false}}},
        {u"a **b** c **d**"_s, {{u"a "_s, false}, {u"b"_s, true}, {u" c "_s, false}, {u"d"_s, true}}},
        {u"open **only"_s, {{u"open **only"_s, false}}},
        {u"****"_s, {{QString(), true}}},
        {u"**a** and **b"_s, {{u"a"_s, true}, {u" and **b"_s, false}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        EXPECT_EQ(inlineBoldRuns(c.line), c.runs);
    }
}

TEST(GuidePages, CutAtHeadingsAndAfterTheElementThatPassesTheBudget)
{
    const QString p500(500, u'a');
    const QString p300(300, u'b');
    const QString p1300(1300, u'c');
    struct Case {
        const char *name;
        QString content;
        std::vector<std::pair<QString, int>> pages; // title, element count
    };
    // The budget is 1200 units of element text, and a page closes after the element that takes it
    // past that. 500 + 500 + 300 = 1300 closes after the third paragraph, 701 + 500 = 1201 closes
    // after the second element, and 200 + 1000 = 1200 stays open for one more. Markers and line
    // breaks do not count. A heading opens a new page of its own, so no "Continued..." page comes
    // between.
    const Case cases[] = {
        {"empty", QString(), {{u"Topic"_s, 1}}},
        {"blank lines only", u"  \n\n\t\n"_s, {{u"Topic"_s, 1}}},
        {"500 + 500 + 300 stay together", p500 + u"\n"_s + p500 + u"\n"_s + p300, {{u"Topic"_s, 3}}},
        {"a fourth paragraph continues",
         p500 + u"\n"_s + p500 + u"\n"_s + p300 + u"\n"_s + p300,
         {{u"Topic"_s, 3}, {u"Continued..."_s, 1}}},
        {"plain lines before the first heading", u"intro\n# First\nbody\n# Second\nmore"_s,
         {{u"Topic"_s, 1}, {u"First"_s, 2}, {u"Second"_s, 2}}},
        {"a long element stands alone", u"# H\n"_s + p1300 + u"\n# Next\nx"_s, {{u"H"_s, 2}, {u"Next"_s, 2}}},
        {"the heading counts towards the budget", u"# "_s + QString(701, u'h') + u"\n"_s + p500 + u"\nlast"_s,
         {{QString(701, u'h'), 2}, {u"Continued..."_s, 1}}},
        {"exactly the budget stays open", u"# "_s + QString(200, u'h') + u"\n"_s + QString(1000, u'x') + u"\nz"_s,
         {{QString(200, u'h'), 3}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<GuidePage> pages = buildGuidePages(u"Topic"_s, c.content, kWords);
        // The loop indexes both lists, so their sizes must agree first.
        ASSERT_EQ(pages.size(), c.pages.size());
        for (std::size_t i = 0; i < pages.size(); ++i) {
            EXPECT_EQ(pages[i].title, c.pages[i].first);
            EXPECT_EQ(int(pages[i].elements.size()), c.pages[i].second);
        }
    }
    EXPECT_EQ(buildGuidePages(u"Topic"_s, QString(), kWords).front().elements.front().text, u"Content coming soon..."_s);
    // Characters outside the Basic Multilingual Plane count two.
    const QString tips = QString(u"\U0001F4A1 "_s).repeated(1) + QString(u"\U0001F4A1"_s).repeated(601);
    // The 601 emoji make 1202 units and pass the budget, so "next" moves to a second page. Counted
    // as characters they would be 601 and everything would fit on one.
    EXPECT_EQ(buildGuidePages(u"T"_s, tips + u"\nnext"_s, kWords).size(), 2u);
}
