// The guide on screen: the centre with its gate, a category's topic screen, the overview and the reader, with the
// progress they share.
#include "access/accesscontroller.h"
#include "access/screens/noaccesspanel.h"
#include "guides/guidecatalogue.h"
#include "guides/guidemarkup.h"
#include "guides/guideprogress.h"
#include "guides/screens/guideoverview.h"
#include "guides/screens/guidescreen.h"
#include "guides/screens/guidesubtopicreader.h"
#include "guides/screens/guidetopicscreen.h"
#include "guides/screens/guidewidgets.h"
#include "net/authcontroller.h"
#include "settings/preferencesstore.h"
#include "ui/appdialogs.h"

#include "support/core/accesstestkit.h"
#include "support/core/coro.h"
#include "support/core/nettestkit.h"
#include "support/gui/uifixture.h"

#include <QtCore/QFile>
#include <QtGui/QTextDocument>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

#include <set>

using namespace Qt::StringLiterals;
using namespace tolvane;
using guides::GuideScreen;
using guides::GuideSubtopicReader;
using guides::GuideTopicScreen;

namespace {

// Signs in a farm owner whose access map grants feature 115, the one the guide asks for, and opens
// the guide's screens on the fixture's navigator. Preferences and secure storage are fakes within
// stack, so tests can prepare and read them directly.
class GuideScreensTest : public test::UiFixture {
protected:
    void SetUp() override
    {
        UiFixture::SetUp();
        stack.storeSession(u"user-1"_s);
        // The map gives 115 to the farm owner and nothing to staff, so a change of role alone
        // decides whether the guide opens.
        test::storeAccessMap(stack.services, nlohmann::json{{"farmowner", {115}}, {"staff", nlohmann::json::array()}});
        test::publishSignedIn(stack.session, u"FarmOwner"_s);
        access = std::make_unique<access::AccessController>(auth, stack.session.secureStorage(), stack.clock);
        // The maps load asynchronously. Without this wait a screen could be opened before its
        // access is known.
        ASSERT_TRUE(test::waitUntil([this] { return std::holds_alternative<access::AccessMapsLoaded>(access->state()); }));
    }
    void TearDown() override
    {
        // The pages go first, and the spin then lets work they left in the event loop run while
        // stack and the controllers still exist.
        UiFixture::TearDown();
        test::spin(std::chrono::milliseconds(5));
    }
    guides::GuideServicesPtr services()
    {
        // Short delays keep the tests quick; the reader test builds the same values for itself.
        guides::GuideTimings timings{std::chrono::milliseconds(0), std::chrono::milliseconds(20), std::chrono::seconds(2)};
        return std::make_shared<const guides::GuideServices>(guides::GuideServices{
            *access, t, preferences, u"user-1"_s, [this](QWidget *) { ++farmCreations; }, {}, timings});
    }
    // Waits until the screen has left Loading, whichever view follows, so it serves the denied
    // case too. The check is an EXPECT because ASSERT cannot be used in a function that returns a
    // value.
    GuideScreen *openGuide()
    {
        auto *screen = new GuideScreen(services());
        navigator->pushPage(screen);
        EXPECT_TRUE(test::waitUntil([screen] { return screen->view() != GuideScreen::View::Loading; }));
        QApplication::processEvents();
        return screen;
    }
    GuideSubtopicReader *reader() const
    {
        // Looks in the topmost sheet only and gives null when none is open, so a reader beneath
        // another sheet is not found.
        QWidget *content = navigator->topSheetContent();
        return content ? content->findChild<GuideSubtopicReader *>() : nullptr;
    }
    static QString text(const QWidget *root, const QString &name)
    {
        const auto *label = root->findChild<QLabel *>(name);
        // A missing label gives a text no label shows, so the comparison fails with a readable
        // message instead of a null dereference.
        return label ? label->text() : u"<none>"_s;
    }
    /// A twelve-minute subtopic "Sample" of this level and article.
    static guides::GuideSubtopic sample(const QString &difficulty, const QString &content)
    {
        guides::GuideSubtopic subtopic;
        subtopic.id = u"sample"_s;
        subtopic.title = u"Sample"_s;
        subtopic.difficulty = difficulty;
        subtopic.minutes = 12;
        subtopic.content = content;
        return subtopic;
    }
    static QPushButton *button(const QWidget *root, const QString &name)
    {
        // Null means there is no such button, which some tests expect; a button that exists but is
        // hidden is still returned.
        return root->findChild<QPushButton *>(name);
    }
    QString storedProgress() const
    {
        return stack.services.preferences.value(QString::fromUtf16(guides::GuideProgress::StoreKey) + u"_user-1"_s)
            .toString();
    }

    // Members are destroyed from the bottom up: the access controller goes before the auth
    // controller and the stack it was built from. Keep this order when adding members.
    test::NetStack stack;
    net::AuthController auth{stack.transport, stack.session};
    settings::PreferencesStore preferences{stack.channels};
    std::unique_ptr<access::AccessController> access;
    int farmCreations = 0;
};

} // namespace

TEST_F(GuideScreensTest, CompletingASubtopicCountsInTheTopicTheCentreAndTheNextVisit)
{
    // Follows one completion through the centre, the topic and the reader, which all work on the
    // centre's progress, and then into the store and a newly opened centre.
    GuideScreen *centre = openGuide();
    ASSERT_EQ(centre->view(), GuideScreen::View::Guide);
    EXPECT_EQ(text(centre, u"guideOverallText"_s), u"0 of 45 topics completed"_s);
    const auto percents = centre->findChildren<QLabel *>(u"categoryPercent"_s);
    ASSERT_EQ(percents.size(), 7);
    for (const QLabel *percent : percents)
        EXPECT_EQ(percent->text(), u"0% Complete"_s);
    // Only the first category's title is checked as bold, with the second as its contrast.
    EXPECT_TRUE(centre->findChild<QWidget *>(u"guideCategory_0"_s)->findChild<QLabel *>(u"categoryTitle"_s)->font().bold());
    EXPECT_FALSE(centre->findChild<QWidget *>(u"guideCategory_1"_s)->findChild<QLabel *>(u"categoryTitle"_s)->font().bold());

    tap(centre->findChild<QWidget *>(u"guideCategory_0"_s), QPoint(20, 20));
    auto *topic = qobject_cast<GuideTopicScreen *>(navigator->currentPage());
    ASSERT_NE(topic, nullptr);
    EXPECT_EQ(text(topic, u"topicCount"_s), u"0 of 7 completed"_s);
    EXPECT_EQ(text(topic, u"topicPercent"_s), u"0%"_s);
    EXPECT_FALSE(topic->findChild<QWidget *>(u"topicDoneMark"_s)->isVisibleTo(topic));

    topic->openSubtopic(0);
    QApplication::processEvents();
    GuideSubtopicReader *open = reader();
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(text(open, u"readerTitle"_s), u"Understanding Farm Creation"_s);
    // The number of pages depends on the article's length, so it is read from the reader and not
    // written down here.
    const int pages = int(open->pages().size());
    ASSERT_GT(pages, 1);
    EXPECT_EQ(text(open, u"readerCounter"_s), u"Page 1 of %1"_s.arg(pages));
    EXPECT_FALSE(button(open, u"readerPrevious"_s)->isVisibleTo(open));
    // From page 1 it takes one click fewer than there are pages to reach the last, where the
    // complete button appears.
    for (int i = 1; i < pages; ++i)
        button(open, u"readerNext"_s)->click();
    // arg() replaces both %1 with the same number, which gives the last page of that many.
    EXPECT_EQ(text(open, u"readerCounter"_s), u"Page %1 of %1"_s.arg(pages));
    QPushButton *complete = button(open, u"readerComplete"_s);
    ASSERT_TRUE(complete->isVisibleTo(open));
    EXPECT_EQ(complete->text(), u"Complete"_s);
    ASSERT_NE(open->findChild<QWidget *>(u"tryItNow"_s), nullptr);
    button(open, u"guideAction_0"_s)->click();
    // The button's action reaches the callback in services(), which proves that the lookup bound
    // it to this screen.
    EXPECT_EQ(farmCreations, 1);

    int reported = 0;
    // Connected only now, so that the count covers nothing but the completion below.
    QObject::connect(&centre->progress(), &guides::GuideProgress::changed, centre, [&reported] { ++reported; });
    complete->click();
    complete->click(); // within the half second before the reader closes
    EXPECT_EQ(reported, 1);
    EXPECT_TRUE(navigator->snackBarText().contains(u"Subtopic completed! Great job!"_s));
    // The reader closes by itself after a delay and is then destroyed. The guard shows when that
    // has happened; open must not be used until it is set again.
    QPointer<GuideSubtopicReader> guard(open);
    ASSERT_TRUE(test::waitUntil([&guard] { return guard.isNull(); }));
    QApplication::processEvents();

    EXPECT_EQ(text(topic, u"topicCount"_s), u"1 of 7 completed"_s);
    // 1 of 7 is 14.29 percent, cut to 14. The topic and the centre are still open and have to
    // update without being opened again.
    EXPECT_EQ(text(topic, u"topicPercent"_s), u"14%"_s);
    EXPECT_TRUE(topic->findChild<QWidget *>(u"subtopicCard_0"_s)->property("completed").toBool());
    EXPECT_EQ(text(centre, u"guideOverallText"_s), u"1 of 45 topics completed"_s);
    EXPECT_EQ(centre->findChildren<QLabel *>(u"categoryPercent"_s).first()->text(), u"14% Complete"_s);
    // The save may end after the reader has closed, so the stored text is awaited before it is
    // compared.
    ASSERT_TRUE(test::waitUntil([this] { return !storedProgress().isEmpty(); }));
    EXPECT_EQ(storedProgress(), u"{\"understanding_farm_creation\":true}"_s);

    // A completed subtopic opens with "Completed", which only closes the reader.
    topic->openSubtopic(0);
    QApplication::processEvents();
    open = reader();
    ASSERT_NE(open, nullptr);
    ASSERT_NE(open->findChild<QLabel *>(u"readerCompletedMark"_s), nullptr);
    for (int i = 1; i < pages; ++i)
        button(open, u"readerNext"_s)->click();
    EXPECT_EQ(button(open, u"readerComplete"_s)->text(), u"Completed"_s);
    button(open, u"readerComplete"_s)->click();
    // Still one change: the "Completed" button did not mark the subtopic a second time.
    EXPECT_EQ(reported, 1);

    // The next opening reads the stored progress.
    navigator->finish(topic);
    navigator->finish(centre);
    // A new centre has its own progress, so the 1 shown here can only have come from the store.
    GuideScreen *again = openGuide();
    EXPECT_EQ(text(again, u"guideOverallText"_s), u"1 of 45 topics completed"_s);
}

TEST_F(GuideScreensTest, ARoleWithoutTheGuideSeesOnlyTheAccessPanel)
{
    test::publishSignedIn(stack.session, u"Worker"_s);
    // Both conditions matter: the sign-in has to be settled and the access controller has to know
    // the new role. Opened earlier, the guide could still be judged by the farm owner's rights.
    ASSERT_TRUE(test::waitUntil([this] { return auth.state().index() != 0 && !access->hasFeatureAccess(115); }));
    GuideScreen *centre = openGuide();
    EXPECT_EQ(centre->view(), GuideScreen::View::Denied);
    EXPECT_NE(centre->findChild<access::NoAccessPanel *>(), nullptr);
    // The guide's widgets are not merely hidden for this role, they do not exist.
    EXPECT_EQ(centre->findChild<QPushButton *>(u"guideOverviewButton"_s), nullptr);
    EXPECT_EQ(centre->findChild<QWidget *>(u"guideCategory_0"_s), nullptr);

    // The gate is asked again when the access map changes.
    QCoro::Task<> saving = access->saveMaps(nlohmann::json{{"farmowner", {115}}, {"staff", {115}}}, u"v2"_s);
    // Nothing awaits the task. It proceeds while waitUntil runs the event loop, and its effect on
    // the open screen is what counts. The Worker role draws its rights from the staff entry, which
    // now holds 115.
    Q_UNUSED(saving);
    ASSERT_TRUE(test::waitUntil([centre] { return centre->view() == GuideScreen::View::Guide; }));
    EXPECT_NE(centre->findChild<QPushButton *>(u"guideOverviewButton"_s), nullptr);
}

TEST_F(GuideScreensTest, TheOverviewSumsUpEveryPillar)
{
    // Stored under the key without a user, which this user takes over when the guide opens. The
    // second id belongs to no category and must not be counted.
    stack.services.preferences[QString::fromUtf16(guides::GuideProgress::StoreKey)] =
        u"{\"farm_screen_widgets\":true,\"no_longer_listed\":true}"_s;
    GuideScreen *centre = openGuide();
    guides::GuideOverview overview(guides::guideCategories(), centre->progress(), *t, 900);
    // 1 of 45 is 2.2 percent, shown as 2.
    EXPECT_TRUE(shows(&overview, u"1 of 45 subtopics completed (2%)"_s));
    const auto counts = overview.findChildren<QLabel *>(u"pillarCount"_s);
    ASSERT_EQ(counts.size(), 7);
    EXPECT_EQ(counts[0]->text(), u"0/7 subtopics completed"_s);
    EXPECT_EQ(counts[5]->text(), u"1/8 subtopics completed"_s);
    EXPECT_EQ(counts[6]->text(), u"0/5 subtopics completed"_s);
    // 1 of 8 is 12.5 percent, cut to 12 and not rounded to 13.
    EXPECT_EQ(overview.findChildren<QLabel *>(u"pillarPercent"_s)[5]->text(), u"12%"_s);

    centre->openOverview();
    QApplication::processEvents();
    EXPECT_NE(navigator->topSheetContent(), nullptr);
}

TEST_F(GuideScreensTest, TheReaderPagesWithButtonsAndDrags)
{
    // Each heading opens a page, so this short article has three.
    const guides::GuideSubtopic subtopic = sample(u"advanced"_s, u"# Sample\nintro\n# Second\nmore\n# Third\nlast"_s);
    int completions = 0;
    guides::GuideTimings timings{std::chrono::milliseconds(0), std::chrono::milliseconds(20), std::chrono::seconds(2)};
    auto *open = new GuideSubtopicReader(subtopic, QColor(0x3f, 0x51, 0xb5), false, [&completions] { ++completions; }, t, timings);
    ui::AppDialogs::open(open, navigator, 80);
    QApplication::processEvents();
    ASSERT_EQ(open->pages().size(), 3u);
    // The first page is titled like the subtopic, so it shows no title line; the others do.
    EXPECT_EQ(open->strip()->page(0)->findChild<QLabel *>(u"pageTitle"_s), nullptr);
    EXPECT_EQ(open->strip()->page(1)->findChild<QLabel *>(u"pageTitle"_s)->text(), u"Second"_s);
    EXPECT_EQ(text(open, u"durationChipText"_s), u"12 min"_s);
    EXPECT_EQ(text(open, u"difficultyChipText"_s), u"advanced"_s);
    EXPECT_EQ(open->findChild<QWidget *>(u"tryItNow"_s), nullptr); // no actions
    {
        // Only actions that lead somewhere get a button; a box of dead ones is not shown at all.
        GuideSubtopic withDoors = subtopic;
        int pressed = 0;
        // The first action has no operation and leads nowhere; only the second can be pressed.
        withDoors.actions = {{u"Learn About VELMO"_s, {u"sensors"_s}, {}},
                             {u"View Staff List"_s, {u"people"_s}, [&pressed] { ++pressed; }}};
        auto *doors = new GuideSubtopicReader(withDoors, QColor(0x3f, 0x51, 0xb5), false, [] {}, t, timings);
        ui::AppDialogs::open(doors, navigator, 80);
        QApplication::processEvents();
        // The box stands on the last page, index 2 of the three.
        const QWidget *box = doors->strip()->page(2)->findChild<QWidget *>(u"tryItNow"_s);
        ASSERT_NE(box, nullptr);
        ASSERT_NE(button(doors, u"guideAction_0"_s), nullptr);
        // Buttons are numbered by what is shown, not by the position in actions: the second action
        // becomes guideAction_0 because the first got no button.
        EXPECT_EQ(button(doors, u"guideAction_0"_s)->text(), u"View Staff List"_s);
        EXPECT_EQ(button(doors, u"guideAction_1"_s), nullptr);
        button(doors, u"guideAction_0"_s)->click();
        EXPECT_EQ(pressed, 1);
        withDoors.actions = {{u"Learn About VELMO"_s, {u"sensors"_s}, {}}};
        auto *dead = new GuideSubtopicReader(withDoors, QColor(0x3f, 0x51, 0xb5), false, [] {}, t, timings);
        ui::AppDialogs::open(dead, navigator, 80);
        QApplication::processEvents();
        EXPECT_EQ(dead->findChild<QWidget *>(u"tryItNow"_s), nullptr);
        // The newer reader lies on top and is closed first, then the one beneath it, so that the
        // first reader is in front again for the drags.
        ui::AppDialogs::close(dead);
        ui::AppDialogs::close(doors);
        QApplication::processEvents();
    }

    // A drag of most of a page turns it; a short one springs back.
    QWidget *strip = open->strip();
    const int w = strip->width();
    // A strip without a proper width would make the long and the short drag below
    // indistinguishable.
    ASSERT_GT(w, 100);
    // Presses, moves once and releases along the middle of the strip. The move is built by hand so
    // that it states that the left button is held, without being caused by a button itself.
    const auto drag = [strip](int fromX, int toX) {
        const int y = strip->height() / 2;
        QTest::mousePress(strip, Qt::LeftButton, Qt::NoModifier, QPoint(fromX, y));
        QMouseEvent move(QEvent::MouseMove, QPointF(toX, y), strip->mapToGlobal(QPointF(toX, y)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(strip, &move);
        QTest::mouseRelease(strip, Qt::LeftButton, Qt::NoModifier, QPoint(toX, y));
        QApplication::processEvents();
    };
    // With a width of 400 this goes from 390 to 100, so 290 pixels or nearly three quarters of a
    // page. A drag to the left leads forward.
    drag(w - 10, w / 4);
    EXPECT_EQ(open->currentPage(), 1);
    EXPECT_EQ(text(open, u"readerCounter"_s), u"Page 2 of 3"_s);
    EXPECT_TRUE(button(open, u"readerPrevious"_s)->isVisibleTo(open));
    // Only 20 pixels, too few to turn the page.
    drag(w / 2, w / 2 - 20);
    EXPECT_EQ(open->currentPage(), 1);
    open->next();
    EXPECT_TRUE(button(open, u"readerComplete"_s)->isVisibleTo(open));
    // The reader was on the last page, and a drag to the right leads back to the second. The
    // complete button has to give way to the next button again.
    drag(w / 4, w - 10);
    EXPECT_EQ(open->currentPage(), 1);
    EXPECT_TRUE(button(open, u"readerNext"_s)->isVisibleTo(open));
    EXPECT_FALSE(button(open, u"readerComplete"_s)->isVisibleTo(open));
    // Reaching the last page is not a completion; only the complete button reports one.
    EXPECT_EQ(completions, 0);
}

TEST_F(GuideScreensTest, TopicCardsShowTheirDifficultyAndUnknownIdsAPlaceholder)
{
    // This is a copy, so the added id does not reach the shared table that other tests count.
    guides::GuideCategory category = guides::guideCategories()[5];
    category.subtopicIds.append(u"retired_topic"_s);
    guides::GuideProgress progress(preferences, u"user-1"_s);
    ASSERT_TRUE(test::runTask(progress.load()));
    auto *topic = new GuideTopicScreen(services(), category, &progress, [](const QString &) {});
    navigator->pushPage(topic);
    QApplication::processEvents();
    const auto chips = topic->findChildren<QLabel *>(u"difficultyChip"_s);
    // The sixth category lists 8 subtopics, and the unknown id still gets a card, which makes 9.
    ASSERT_EQ(chips.size(), 9);
    EXPECT_EQ(chips[0]->text(), u"easy"_s);
    EXPECT_EQ(chips[4]->text(), u"advanced"_s);
    EXPECT_EQ(guides::difficultyColour(u"advanced"_s), QColor(0x9e, 0x9e, 0x9e));
    // The capital letter does not matter when a colour is chosen. The "advanced" level has a grey
    // of its own here and does not share the red of hard.
    EXPECT_EQ(guides::difficultyColour(u"Hard"_s), QColor(0xf4, 0x43, 0x36));
    EXPECT_EQ(topic->subtopicFor(u"retired_topic"_s).title, u"Topic Not Found"_s);
    // The unknown id was appended last, so the last card is the placeholder, with its five
    // minutes.
    EXPECT_EQ(topic->findChildren<QLabel *>(u"minutesText"_s).last()->text(), u"5m"_s);
    const QWidget *card = topic->findChild<QWidget *>(u"subtopicCard_0"_s);
    // The quotient is width by height, so the limit sets a least height: a card 330 wide must be
    // at least 200 high.
    EXPECT_LE(double(card->width()) / card->height(), 1.65) << "at least the grid's proportion high";
}

TEST_F(GuideScreensTest, ATitleThatWrapsKeepsEveryLineInItsCard)
{
    // At a phone's width the cards are narrow and most titles take two lines: the cards grow to hold them,
    // all by the same height.
    navigator->window()->resize(430, 900);
    guides::GuideProgress progress(preferences, u"user-1"_s);
    ASSERT_TRUE(test::runTask(progress.load()));
    // Titles differ in length from category to category, so each one is laid out at this width.
    for (const guides::GuideCategory &category : guides::guideCategories()) {
        auto *topic = new GuideTopicScreen(services(), category, &progress, [](const QString &) {});
        navigator->pushPage(topic);
        QApplication::processEvents();
        const auto titles = topic->findChildren<QLabel *>(u"subtopicTitle"_s);
        ASSERT_FALSE(titles.isEmpty());
        std::set<int> heights;
        for (const QLabel *title : titles) {
            // The height the wrapped title needs at its present width, but no more than the label
            // may grow to; a title beyond that limit is allowed to be cut.
            const int needed = std::min(title->heightForWidth(title->width()), title->maximumHeight());
            EXPECT_GE(title->height(), needed) << title->text().toStdString() << " is cut";
            // The title's parent is its card. A set keeps equal heights once, so a single entry at
            // the end means that all cards agree.
            heights.insert(title->parentWidget()->height());
        }
        EXPECT_EQ(heights.size(), 1u) << "one height for every card";
        // Each page is removed before the next one is pushed, so the pages do not pile up on the
        // navigator.
        navigator->finish(topic);
        QApplication::processEvents();
    }
}

TEST(GuideLines, TheTreeDiagramsOfTheFarmStructureArticleKeepTheirSpaces)
{
    // The article is read from its own file and not through the catalogue, so it has to be decoded
    // as UTF-8 here.
    QFile article(tolvane::guides::guideArticlePath(u"understanding_farm_structure"_s));
    ASSERT_TRUE(article.open(QIODevice::ReadOnly));
    int drawn = 0;
    for (const tolvane::guides::GuideElement &element :
         tolvane::guides::parseGuideMarkup(QString::fromUtf8(article.readAll()))) {
        // Three blanks in a row mark a line of the drawing. Lines with asterisks are left out
        // because bold markers vanish from the shown text, which could then not equal the source.
        if (!element.text.contains(u"   "_s) || element.text.contains(u'*'))
            continue;
        ++drawn;
        // The label has no parent that would delete it, so the test owns it.
        const std::unique_ptr<QLabel> label(tolvane::guides::inlineBoldLabel(element.text, QFont(), Qt::black));
        QTextDocument shown;
        // HTML merges runs of blanks into one, which would pull the tree out of shape. Reading the
        // label's markup back through a text document shows what a user would see, and
        // toPlainText() turns non-breaking blanks into plain ones, so the comparison holds if
        // those were used.
        shown.setHtml(label->text());
        EXPECT_EQ(shown.toPlainText(), element.text);
    }
    // Without this minimum the test would also pass if no line matched and the loop compared
    // nothing.
    EXPECT_GE(drawn, 3) << "the article draws its tree with runs of spaces";
}

// The guide's own words follow the chosen language while the article stays as written.
TEST_F(GuideScreensTest, TheFrameSpeaksTheChosenLanguageAndTheArticleStays)
{
    const std::shared_ptr<const locale::Translations> german = locale::Translations::load(u"de"_s);
    const guides::GuideSubtopic subtopic = sample(u"medium"_s, u"# Sample\nintro words\n# Second\nmore"_s);
    // The reader takes its words from the translations it is given, so German can be tested while
    // the fixture's own language stays as it is.
    auto *open = new GuideSubtopicReader(subtopic, QColor(0x3f, 0x51, 0xb5), false, [] {}, german);
    ui::AppDialogs::open(open, navigator, 80);
    QApplication::processEvents();
    EXPECT_EQ(text(open, u"readerCounter"_s), u"Seite 1 von 2"_s);
    EXPECT_EQ(button(open, u"readerNext"_s)->text(), u"Weiter"_s);
    EXPECT_EQ(button(open, u"readerPrevious"_s)->text(), u"Zurück"_s);
    // The reader is on page 1 of 2, and the text of the complete button can be checked without
    // paging to it.
    EXPECT_EQ(button(open, u"readerComplete"_s)->text(), u"Abschließen"_s);
    EXPECT_EQ(text(open, u"durationChipText"_s), u"12 Min."_s);
    // The level is stored as "medium", and only the chip shows the translated word; the record
    // keeps the English key.
    EXPECT_EQ(text(open, u"difficultyChipText"_s), u"mittel"_s);
    EXPECT_TRUE(shows(open, u"intro words"_s)) << "the article's body is not translated";

    GuideScreen *centre = openGuide();
    // The centre itself is still in the fixture's language. Only its progress is used, together
    // with the German words handed to this overview.
    guides::GuideOverview overview(guides::guideCategories(), centre->progress(), *german, 900);
    EXPECT_TRUE(shows(&overview, u"Gesamtfortschritt"_s));
    // German puts a blank before the percent sign, so the sign's place belongs to the translation
    // and not to the code.
    EXPECT_TRUE(shows(&overview, u"0 von 45 Unterthemen abgeschlossen (0 %)"_s));
    EXPECT_EQ(overview.findChildren<QLabel *>(u"pillarCount"_s).first()->text(), u"0/7 Unterthemen abgeschlossen"_s);
    // The placeholder is made without a screen: the id and the translations are enough.
    EXPECT_EQ(guides::GuideTopicScreen::placeholder(u"gone"_s, *german).title, u"Thema nicht gefunden"_s);
}
