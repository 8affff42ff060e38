/*
 * Checks the table of guide categories against the table of articles, then the lookup that returns
 * records with their actions bound to the calling screen. Categories hold ids and the catalogue
 * maps an id to its record, so the first test follows the ids into the catalogue and parses each
 * article with parseGuideMarkup. The other tests pass a GuideScreenActions to findGuideSubtopic
 * and run the operations that come back. Afterwards they read the shared catalogue again, because
 * its own records must stay without operations.
 */
#include "guides/guidecatalogue.h"
#include "guides/guidemarkup.h"

#include <QtCore/QFile>
#include <QtCore/QSet>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace tolvane::guides;

TEST(GuideCatalogue, ListsEverySubtopicOnceWithAnArticleWithinTheLimits)
{
    const auto &categories = guideCategories();
    const auto &catalogue = guideCatalogue();
    ASSERT_EQ(categories.size(), 7u);
    std::vector<int> counts;
    QSet<QString> listed;
    for (const GuideCategory &category : categories) {
        counts.push_back(int(category.subtopicIds.size()));
        for (const QString &id : category.subtopicIds) {
            EXPECT_FALSE(listed.contains(id)) << id.toStdString() << " is listed twice";
            listed.insert(id);
            EXPECT_TRUE(catalogue.count(id)) << id.toStdString() << " has no subtopic";
        }
    }
    // The seven counts add up to 45, the size of the catalogue. With no id listed twice and each
    // one found there, the equal totals also prove the reverse: no record is missing from the
    // categories. A new article changes its category's count and both totals.
    EXPECT_EQ(counts, (std::vector<int>{7, 6, 6, 7, 6, 8, 5}));
    EXPECT_EQ(catalogue.size(), 45u);
    EXPECT_EQ(listed.size(), 45);

    for (const auto &[id, subtopic] : catalogue) {
        SCOPED_TRACE(id.toStdString());
        const QString &body = subtopic.content;
        // QString::size() counts UTF-16 units, not bytes or visible characters, so an emoji may
        // count two towards these limits.
        EXPECT_GE(body.size(), 936);
        EXPECT_LE(body.size(), 5216);
        EXPECT_TRUE(body.trimmed().startsWith(u"# "_s)); // the finance articles are indented throughout
        const auto elements = parseGuideMarkup(body);
        // front() on an empty vector is undefined, so an article without elements must stop the
        // test here.
        ASSERT_FALSE(elements.empty());
        EXPECT_EQ(elements.front().kind, GuideElementKind::Heading);
        for (const GuideElement &element : elements) {
            // A line that starts with ## and a blank would parse as a SubHeading, a kind the
            // articles must not use.
            EXPECT_NE(element.kind, GuideElementKind::SubHeading) << element.text.toStdString();
            EXPECT_FALSE(element.text.contains(u"http"_s) || element.text.contains(u"]("_s)) << element.text.toStdString();
            // Bold markers come in pairs, or the reader would show stray asterisks.
            EXPECT_EQ(element.text.count(u"**"_s) % 2, 0) << element.text.toStdString();
        }
        for (const QString &prerequisite : subtopic.prerequisites)
            EXPECT_TRUE(catalogue.count(prerequisite)) << prerequisite.toStdString();
        EXPECT_TRUE(QSet<QString>({u"easy"_s, u"medium"_s, u"hard"_s, u"advanced"_s}).contains(subtopic.difficulty));
    }
}

TEST(GuideCatalogue, LookupBindsTheFarmCreationActionAndLeavesTheCatalogueAlone)
{
    int opened = 0;
    // Only the first member is set and screenFor stays empty, so farm creation is the one action
    // this screen can bind.
    const GuideScreenActions screen{[&opened] { ++opened; }};

    EXPECT_FALSE(findGuideSubtopic(u"no_such_topic"_s, screen));
    EXPECT_FALSE(findGuideSubtopic(QString(), screen));

    const std::optional<GuideSubtopic> creation = findGuideSubtopic(u"understanding_farm_creation"_s, screen);
    ASSERT_TRUE(creation);
    ASSERT_EQ(creation->actions.size(), 1u);
    EXPECT_EQ(creation->actions[0].label, u"Create Your First Farm"_s);
    creation->actions[0].operation();
    EXPECT_EQ(opened, 1);
    EXPECT_FALSE(guideCatalogue().at(u"understanding_farm_creation"_s).actions[0].operation);

    const std::optional<GuideSubtopic> scheduling = findGuideSubtopic(u"understanding_activity_scheduling"_s, screen);
    ASSERT_TRUE(scheduling);
    ASSERT_EQ(scheduling->actions.size(), 2u);
    EXPECT_EQ(scheduling->actions[1].label, u"View Active Schedules"_s);
    EXPECT_TRUE(findGuideSubtopic(u"velmo_iot_monitoring"_s, screen)->actions.empty());
}

// A label that names a screen the calling screen can open leads there; the others stay without an operation, and
// the catalogue keeps its records unbound.
TEST(GuideCatalogue, ActionsLeadToTheScreensTheirLabelsName)
{
    QStringList opened;
    GuideScreenActions screen;
    // An empty function is the answer for a label the screen cannot open, and the lookup then
    // leaves that action without an operation.
    screen.screenFor = [&opened](const QString &label) -> std::function<void()> {
        if (label != u"View Staff List"_s && label != u"View Active Schedules"_s)
            return {};
        // The label is captured by copy because the operation runs after the lookup has returned,
        // when the reference may no longer be valid.
        return [&opened, label] { opened << label; };
    };
    const std::optional<GuideSubtopic> staff = findGuideSubtopic(u"managing_staff_permissions"_s, screen);
    ASSERT_TRUE(staff);
    ASSERT_EQ(staff->actions.size(), 1u);
    ASSERT_TRUE(staff->actions[0].operation);
    staff->actions[0].operation();
    const std::optional<GuideSubtopic> scheduling = findGuideSubtopic(u"understanding_activity_scheduling"_s, screen);
    ASSERT_TRUE(scheduling);
    EXPECT_FALSE(scheduling->actions[0].operation) << "the screen knows no door for the first label";
    ASSERT_TRUE(scheduling->actions[1].operation);
    scheduling->actions[1].operation();
    EXPECT_EQ(opened, (QStringList{u"View Staff List"_s, u"View Active Schedules"_s}));
    EXPECT_FALSE(guideCatalogue().at(u"managing_staff_permissions"_s).actions[0].operation);
    // Without a farm-creation opener the table's action has none either.
    EXPECT_FALSE(findGuideSubtopic(u"understanding_farm_creation"_s, screen)->actions[0].operation);
}
