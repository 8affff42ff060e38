// The animal guide: its catalogue over the translation files, and the chain of three sheets.
#include "guides/animalguide.h"
#include "guides/screens/animalguidescreens.h"
#include "locale/translations.h"

#include "support/core/coro.h"
#include "support/gui/uifixture.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QPushButton>

using namespace Qt::StringLiterals;
using namespace tolvane;
using namespace tolvane::guides;

namespace {

// Looks a flock type up by its exact name. A name not in the list gives the first entry instead of
// failing, so a misspelt name would quietly test another animal. The result refers to an element
// of the catalogue's list, not to a copy.
const AnimalGuideFlockType &typeNamed(const QString &name)
{
    for (const AnimalGuideFlockType &type : animalGuideFlockTypes())
        if (type.type == name)
            return type;
    return animalGuideFlockTypes().front();
}

// Returns a copy of the topic, so the caller does not depend on the list built for the search. An
// unknown id gives a default-constructed topic.
AnimalGuideTopic topicNamed(const locale::Translations &t, const QString &id)
{
    for (AnimalGuideTopic &topic : animalGuideTopics(t))
        if (topic.id == id)
            return topic;
    return {};
}

} // namespace

TEST(AnimalGuideCatalogue, EveryTypeAndTopicHasItsEnglishTexts)
{
    const auto t = locale::Translations::load(u"en"_s);
    QStringList types;
    for (const AnimalGuideFlockType &type : animalGuideFlockTypes())
        types << type.type;
    // The comparison covers order as well as content, so rearranging the catalogue fails here too.
    EXPECT_EQ(types, (QStringList{u"Bird"_s, u"Pig"_s, u"Cow"_s, u"Goat"_s, u"Fish"_s, u"Sheep"_s}));
    EXPECT_EQ(animalGuideTypeName(typeNamed(u"Pig"_s), *t), u"Pig"_s); // from "flockTypes.pig"

    const auto topics = animalGuideTopics(*t);
    ASSERT_EQ(topics.size(), 4u);
    // What one topic should give for every flock type: points[i] is the number of key points in
    // the section named by sections[i], so both lists need the same length and order.
    struct Case {
        QString topic;
        QStringList sections;
        std::vector<int> points;
    };
    // "grooming" is not one of the four topics the catalogue lists; it checks that an id without
    // content gives no sections for any type.
    const Case cases[] = {
        {u"feeding"_s, {u"nutritional_requirements"_s, u"feeding_schedule"_s}, {3, 3}},
        {u"health"_s, {u"common_diseases"_s, u"preventive_care"_s}, {2, 3}},
        {u"nurturing"_s, {u"housing_requirements"_s}, {3}},
        {u"lifecycle"_s, {u"lifecycle_management"_s}, {3}},
        {u"grooming"_s, {}, {}},
    };
    // A text that still starts with "animalGuide." is a translation key that was not resolved.
    for (const AnimalGuideTopic &topic : topics) {
        EXPECT_EQ(topic.subtopics.size(), 4);
        for (const QString &text : QStringList{topic.title, topic.description} + topic.subtopics)
            EXPECT_FALSE(text.startsWith(u"animalGuide."_s)) << text.toStdString();
    }
    for (const AnimalGuideFlockType &type : animalGuideFlockTypes()) {
        for (const Case &c : cases) {
            SCOPED_TRACE(QString(type.type + u' ' + c.topic).toStdString());
            const auto sections = animalGuideSections(type.type, c.topic, *t);
            // Has to stop the test on a mismatch, because the loop below indexes the expected
            // lists by the actual number of sections.
            ASSERT_EQ(int(sections.size()), int(c.sections.size()));
            for (std::size_t i = 0; i < sections.size(); ++i) {
                EXPECT_EQ(sections[i].id, c.sections[int(i)]);
                EXPECT_EQ(int(sections[i].keyPoints.size()), c.points[i]);
                // A missing per-type text would show its key.
                for (const QString &text : QStringList{sections[i].title, sections[i].subtitle, sections[i].content,
                                                       sections[i].tips} + sections[i].keyPoints)
                    EXPECT_FALSE(text.isEmpty() || text.startsWith(u"animalGuide."_s)) << text.toStdString();
            }
        }
    }
    // The lifecycle topic reads its texts from under the nurturing stem and its tip from mortality prevention.
    EXPECT_EQ(animalGuideSections(u"Pig"_s, u"lifecycle"_s, *t).front().tips,
              t->translate(u"animalGuide.content.nurturing.lifecycleManagement.mortalityPrevention.Pig"_s));
}

namespace {

class AnimalGuideSheetsTest : public test::UiFixture {
protected:
    // All four delays are zero, so the short wait in settle() does not have to outlast any
    // configured pause.
    AnimalGuideContext guide() const
    {
        return {t, AnimalGuideTimings{std::chrono::milliseconds(0), std::chrono::milliseconds(0),
                                      std::chrono::milliseconds(0), std::chrono::milliseconds(0)}};
    }
    // Searches the descendants of the topmost sheet's content for a T. It gives null when no sheet
    // is open or when another screen is showing, which is how the test tells the screens apart.
    template<typename T>
    T *top() const
    {
        QWidget *content = navigator->topSheetContent();
        return content ? content->findChild<T *>() : nullptr;
    }
    // Handling one event can post others, hence several rounds before the short timed wait. Call
    // it after each step that changes the sheet, before looking up the new screen.
    void settle()
    {
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        test::spin(std::chrono::milliseconds(10));
    }
    QPushButton *headerButton(const QString &name) const
    {
        QWidget *content = navigator->topSheetContent();
        return content ? content->findChild<QPushButton *>(name) : nullptr;
    }
};

} // namespace

TEST_F(AnimalGuideSheetsTest, FishHealthOpensTwoSectionsThatExpandAndTheBackButtonsRetraceTheChain)
{
    showAnimalGuideDialog(navigator, guide());
    settle();
    auto *picker = top<AnimalGuideFlockTypePicker>();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->findChildren<QWidget *>(QRegularExpression(u"^flockTypeCard_"_s)).size(), 6);
    EXPECT_EQ(navigator->sheetCount(), 1);

    picker->choose(typeNamed(u"Fish"_s));
    settle();
    // Still one sheet: the topic list takes the picker's place instead of stacking on it, so
    // widgets are looked up afresh after each step.
    EXPECT_EQ(navigator->sheetCount(), 1);
    auto *topics = top<AnimalGuideScreen>();
    ASSERT_NE(topics, nullptr);
    EXPECT_EQ(topics->findChild<QLabel *>(u"topicListTitle"_s)->text(), u"Fish Guide"_s);
    // Four topics with four subtopics each make 16, so 12 chips mean that not every subtopic gets
    // one.
    EXPECT_EQ(topics->findChildren<QLabel *>(u"topicChip"_s).size(), 12);

    topics->choose(topicNamed(*t, u"health"_s));
    settle();
    auto *topic = top<AnimalGuideTopicScreen>();
    ASSERT_NE(topic, nullptr);
    // The pill does not count the cards: it says 4, the number of subtopics each topic has, while
    // health has only two sections.
    EXPECT_EQ(topic->findChild<QLabel *>(u"sectionsPillText"_s)->text(), u"4 sections"_s);
    ASSERT_EQ(topic->cards().size(), 2u);
    EXPECT_EQ(topic->cards()[0]->objectName(), u"section_common_diseases"_s);
    EXPECT_EQ(topic->cards()[0]->findChildren<QLabel *>(u"keyPoint"_s).size(), 2);
    EXPECT_EQ(topic->cards()[1]->findChildren<QLabel *>(u"keyPoint"_s).size(), 3);
    // Visibility is asked relative to the topic screen, so the answer reflects the collapsed state
    // and not whether the window itself is shown.
    EXPECT_FALSE(topic->cards()[0]->body()->isVisibleTo(topic));

    // The first tap opens only the tapped section, leaving its neighbour closed; the second tap
    // closes it again.
    tap(topic->cards()[0]->findChild<QWidget *>(u"sectionHeader"_s), QPoint(10, 10));
    EXPECT_TRUE(topic->isExpanded(u"common_diseases"_s));
    EXPECT_TRUE(topic->cards()[0]->body()->isVisibleTo(topic));
    EXPECT_FALSE(topic->isExpanded(u"preventive_care"_s));
    tap(topic->cards()[0]->findChild<QWidget *>(u"sectionHeader"_s), QPoint(10, 10));
    EXPECT_FALSE(topic->isExpanded(u"common_diseases"_s));
    EXPECT_FALSE(topic->cards()[0]->body()->isVisibleTo(topic));

    // The button is found on whichever sheet is on top at that moment, so the same name leads
    // first from the topic to the topic list, then from there to the picker.
    headerButton(u"animalGuideBack"_s)->click();
    settle();
    ASSERT_NE(top<AnimalGuideScreen>(), nullptr);
    EXPECT_EQ(navigator->sheetCount(), 1);
    headerButton(u"animalGuideBack"_s)->click();
    settle();
    ASSERT_NE(top<AnimalGuideFlockTypePicker>(), nullptr);
    headerButton(u"animalGuideClose"_s)->click();
    settle();
    EXPECT_EQ(navigator->sheetCount(), 0);
}
