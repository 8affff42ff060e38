/*
 * Drives the shell's screens as widgets inside a navigator: the loading view, the coming-soon
 * sheet, the contact page and the farm picker. The fixture shows a navigator with a plain home
 * label, and most tests then set a root, open a sheet or push a page on it and work it with mouse
 * and key events. Showing and closing run through the event loop, so a test waits for a condition
 * before it touches a widget or counts sheets.
 */
#include "locale/translations.h"
#include "app/farmentry.h"
#include "app/widgets/comingsoonscreen.h"
#include "app/widgets/contactscreen.h"
#include "app/widgets/farmselectionapp.h"
#include "app/widgets/loadingview.h"
#include "engine/widgets/navigator.h"
#include "support/core/coro.h"
#include "support/gui/widgetfixture.h"

#include <QtGui/QTextDocumentFragment>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace tolvane;
using namespace tolvane::app;
using namespace tolvane::locale;
using test::runTask;
using test::spin;
using test::waitUntil;

namespace {

class ShellScreenTest : public test::WidgetFixture {
protected:
    // The label only gives the navigator something to stand on. Tests that set their own root put
    // it in the label's place, while sheets and pushed pages open above it.
    void SetUp() override
    {
        navigator = new engine::Navigator(nullptr, engine::NavigatorTimings{0ms, 4s});
        navigator->setRoot(new QLabel(u"home"_s), u"/"_s);
        show(navigator);
    }
    // Looks for a label with exactly this text. isVisibleTo asks whether the label would be seen
    // if root were shown, so a label hidden by itself or by a parent in between does not count,
    // while the state of root plays no part.
    bool labelShows(const QWidget *root, const QString &text) const
    {
        for (const QLabel *label : root->findChildren<QLabel *>()) {
            if (label->isVisibleTo(root) && label->text() == text)
                return true;
        }
        return false;
    }

    std::shared_ptr<const Translations> english = Translations::load(u"en"_s);
    engine::Navigator *navigator = nullptr;
};

TEST_F(ShellScreenTest, LoadingViewAnimatesOnlyWhileShown)
{
    auto *view = new LoadingView(LoadingViewTimings{});
    navigator->setRoot(view);
    ASSERT_TRUE(waitUntil([&] { return view->isVisible(); }));
    EXPECT_TRUE(view->isAnimating());
    // Several times the 30 ms that one character takes by default, so some text has been typed
    // when the status is read.
    spin(100ms);
    EXPECT_GT(view->elapsed(), engine::Duration(0));
    EXPECT_TRUE(view->currentStatus().typed.size() > 0);
    // The check follows without a wait, so the animation has to stop within the hide itself.
    view->hide();
    EXPECT_FALSE(view->isAnimating());
}

TEST_F(ShellScreenTest, ComingSoonTopicsPickTheirTextsAndEmoji)
{
    struct Case {
        QString topic;
        QString title;
        QString firstFeature;
        QString firstEmoji;
    };
    // Topics match whatever their case, as Jobs and CHANNELS show. An unknown one, such as
    // weather, gets the general texts rather than an error.
    const Case cases[] = {
        {u"Jobs"_s, u"Job Listings Platform"_s, u"Location-based job matching"_s, u"👷"_s},
        {u"marketplace"_s, u"Farm Marketplace"_s, u"Pre-order and futures trading"_s, u"🛒"_s},
        {u"CHANNELS"_s, u"Community Channels"_s, u"Topic-based discussion groups"_s, u"💬"_s},
        {u"weather"_s, u"Coming Soon"_s, u"Enhanced user experience"_s, u"🚀"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.topic.toStdString());
        EXPECT_EQ(comingSoonTopic(c.topic).emoji.at(0), c.firstEmoji);
        // Lives on the stack for one round and is never shown, so the texts have to be in place as
        // soon as the constructor returns.
        ComingSoonScreen screen(c.topic, u"work"_s, QColor(0x21, 0x96, 0xf3), *english, ComingSoonTimings{40ms, 20ms});
        EXPECT_EQ(screen.findChild<QLabel *>(u"comingSoonTitle"_s)->text(), c.title);
        const QList<QLabel *> features = screen.findChildren<QLabel *>(u"feature"_s);
        ASSERT_EQ(features.size(), 3); // the fourth planned feature is never shown
        EXPECT_EQ(features.at(0)->text(), c.firstFeature);
    }
    // This emoji is two code points, the heart and the variation selector U+FE0F that asks for its
    // coloured form. Cutting the list into single characters would lose the second.
    EXPECT_EQ(comingSoonTopic(u"channels"_s).emoji.at(5), u"❤\uFE0F"_s);
}

TEST_F(ShellScreenTest, ComingSoonShowsAMissingKeyAndClosesItsSheetWithGotIt)
{
    // The identity translations give back each key as its text, which is what makes the key
    // visible in the label below.
    auto *screen = new ComingSoonScreen(u"jobs"_s, u"work"_s, QColor(0x4c, 0xaf, 0x50), *Translations::identity(),
                                        ComingSoonTimings{40ms, 20ms});
    const std::shared_ptr<engine::Completion> sheet = navigator->openSheet(screen);
    ASSERT_TRUE(waitUntil([&] { return screen->isVisible(); }));
    // A key without a text shows the key, not the English default.
    EXPECT_TRUE(labelShows(screen, u"comingSoon.subtitle"_s));
    const double before = screen->pulseValue();
    // Waits for any change and not for a certain value, so the test does not depend on how far one
    // tick moves the pulse.
    ASSERT_TRUE(waitUntil([&] { return screen->pulseValue() != before; }));
    EXPECT_TRUE(screen->isAnimating());
    auto *gotIt = screen->findChild<QPushButton *>(u"gotIt"_s);
    ASSERT_NE(gotIt, nullptr);
    QTest::mouseClick(gotIt, Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return navigator->sheetCount() == 0; }));
}

TEST_F(ShellScreenTest, ContactPageReturnsTheNoContactEntryOrNothing)
{
    for (const bool pick : {true, false}) {
        auto *page = new ContactScreen(*english);
        // Two optionals with different meanings: the outer one is empty while the page is open,
        // the inner one is the page's answer. Going back gives an empty answer, which has to be
        // told apart from no answer yet.
        std::optional<std::optional<QString>> result;
        // The coroutine takes what it uses as parameters: a capturing lambda called at once dies before the
        // coroutine resumes, and its captures with it.
        auto waitFor = [](engine::Navigator *on, ContactScreen *screen,
                          std::optional<std::optional<QString>> &into) -> QCoro::Task<> {
            into = co_await on->push<QString>(screen);
        };
        // A QCoro task starts running when it is called, so the page is already being pushed when
        // the wait below begins. The result is declared before the task because the coroutine
        // writes to it through a reference.
        auto waiting = waitFor(navigator, page, result);
        ASSERT_TRUE(waitUntil([&] { return page->isVisible(); }));
        QTest::keyClicks(page->searchField(), u"anna"_s);
        ASSERT_EQ(page->entries()->count(), 1); // the search changes nothing
        if (pick) {
            QListWidget *list = page->entries();
            // visualItemRect is in the coordinates of the viewport, and the viewport is also what
            // takes the mouse events of a list, so the click goes there and not to the list
            // widget.
            const QRect itemRect = list->visualItemRect(list->item(0));
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, itemRect.center());
        } else {
            QTest::mouseClick(page->findChild<QWidget *>(u"back"_s), Qt::LeftButton);
        }
        ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
        if (pick)
            EXPECT_EQ(*result, std::optional<QString>(u"No contact"_s));
        else
            EXPECT_EQ(*result, std::nullopt);
    }
}

TEST_F(ShellScreenTest, FarmPickerWithoutFarmsStillOffersTheWayOutAndLogoutIsConfirmed)
{
    int withoutFarm = 0;
    int logouts = 0;
    // The callbacks are, in order, choosing a farm, going on without one and logging out. With an
    // empty list the first must not run, so it fails the test if it does.
    auto *picker = new FarmPickerPage({}, english,
                                      {[](qint64) { FAIL() << "nothing to choose"; }, [&] { ++withoutFarm; },
                                       [&] { ++logouts; }});
    navigator->setRoot(picker);
    ASSERT_TRUE(waitUntil([&] { return picker->isVisible(); }));
    EXPECT_FALSE(picker->findChild<QPushButton *>(u"continueWithFarm"_s)->isEnabled());
    click(u"Continue without a farm"_s);
    EXPECT_EQ(withoutFarm, 1);

    // This only opens the question; the logout callback has to wait for the answer.
    picker->confirmLogout();
    ASSERT_TRUE(waitUntil([&] { return navigator->sheetCount() == 1; }));
    QWidget *dialog = navigator->topSheetContent();
    // Captures the dialog pointer by reference, so the same search works on the second dialog once
    // the pointer is set again. The cast is needed because both returns of a lambda must have the
    // same type.
    const auto dialogButton = [&](const QString &text) {
        for (QPushButton *b : dialog->findChildren<QPushButton *>()) {
            if (b->text() == text)
                return b;
        }
        return static_cast<QPushButton *>(nullptr);
    };
    QTest::mouseClick(dialogButton(u"Cancel"_s), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return navigator->sheetCount() == 0; }));
    EXPECT_EQ(logouts, 0);

    picker->confirmLogout();
    ASSERT_TRUE(waitUntil([&] { return navigator->sheetCount() == 1; }));
    // The first dialog has closed by now, so the pointer must move to the new sheet before any
    // button is looked up.
    dialog = navigator->topSheetContent();
    QTest::mouseClick(dialogButton(u"Sign Out"_s), Qt::LeftButton);
    EXPECT_EQ(logouts, 1);
}

TEST_F(ShellScreenTest, FarmCardsNameTheRoleAndTakeATapAnywhere)
{
    // The second farm has no owner flag, which reads as false, so its role line comes from Worker
    // alone.
    std::vector<FarmEntry> farms{
        farmEntryFrom({{"farmId", 7}, {"farmName", "Hill Farm"}, {"farmType", "Poultry"}, {"role", "FarmOwner"}, {"isOwner", true}}),
        farmEntryFrom({{"farmId", 8}, {"farmName", "Vale Farm"}, {"farmType", "Crops"}, {"role", "Worker"}}),
    };
    auto *picker = new FarmPickerPage(farms, english, {[](qint64) {}, [] {}, [] {}});
    navigator->setRoot(picker);
    ASSERT_TRUE(waitUntil([&] { return picker->isVisible(); }));
    // Finds the card anew on each call and returns its labels as plain text. The markup is removed
    // and simplified() turns each run of white space into one blank, so a line can be compared by
    // its ending.
    const auto cardLines = [&](int index) {
        QStringList lines;
        for (QLabel *label : picker->findChildren<QWidget *>(u"farmCard"_s).at(index)->findChildren<QLabel *>())
            lines << QTextDocumentFragment::fromHtml(label->text()).toPlainText().simplified();
        return lines;
    };
    // Each detail line is its icon's glyph, then the label and the value.
    const auto hasLine = [&](int index, const QString &text) {
        const QStringList lines = cardLines(index);
        return std::any_of(lines.begin(), lines.end(), [&](const QString &line) { return line.endsWith(text); });
    };
    EXPECT_TRUE(hasLine(0, u" Role: Owner"_s)) << cardLines(0).join(u" | "_s).toStdString();
    EXPECT_TRUE(hasLine(0, u" Type: Poultry"_s));
    EXPECT_TRUE(hasLine(1, u" Role: Worker"_s));

    auto *badge = picker->findChild<QLabel *>(u"ownerBadge"_s);
    ASSERT_NE(badge, nullptr);
    EXPECT_EQ(badge->text(), english->translate(u"profile.role_badge.owner"_s));
    EXPECT_LE(badge->height(), badge->sizeHint().height()) << "a chip, not a block";

    // A tap on a card's detail line chooses that card.
    for (int index : {1, 0}) {
        // Looked up again in each round, because choosing a farm draws the cards anew and a
        // pointer kept from before would be to an old card.
        QWidget *card = picker->findChildren<QWidget *>(u"farmCard"_s).at(index);
        QLabel *line = nullptr;
        for (QLabel *label : card->findChildren<QLabel *>()) {
            if (label->text().contains(u"Type"_s))
                line = label;
        }
        ASSERT_NE(line, nullptr);
        // Through the window, as a real click: the widget under the pointer gets it.
        QTest::mouseClick(window()->windowHandle(), Qt::LeftButton, {}, line->mapTo(window(), line->rect().center()));
        EXPECT_EQ(picker->selectedFarmId(), index == 1 ? 8 : 7);
        // Without this the old cards, still waiting to be deleted, could be found as well, and an
        // index might pick one of them.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the cards drawn before
    }
}

} // namespace
