// Swipes on the overview card: the velocity at the end of a drag, the move it asks for, and the card frame
// moving the panel with a toast.
#include "overview/screens/overviewcardframe.h"
#include "overview/screens/overviewpanel.h"
#include "overview/swipetracker.h"

#include "overviewfarm.h"
#include "support/core/fakeclock.h"
#include "support/gui/uifixture.h"

#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QScrollBar>

using namespace Qt::StringLiterals;
using namespace tolvane;
using overview::SwipeMove;

namespace {

// A release velocity in px/s and the move it must give. Positive x points right and positive y
// down, as in widget coordinates.
struct VelocityCase {
    QPointF velocity;
    SwipeMove move;
};

TEST(SwipeMove, FollowsTheDominantAxisBeyondThreeHundred)
{
    // The limit is strict: 300 gives no move, 301 does. The larger component picks the axis, so
    // {-400, 500} goes to the parent although its x alone would ask for Next. On a tie the
    // horizontal axis wins: {-350, -350} is Next, where the vertical axis would give None, since
    // an upward swipe has no move.
    const VelocityCase cases[] = {
        {{-301, 0}, SwipeMove::Next},      {{-300, 0}, SwipeMove::None},   {{301, 0}, SwipeMove::Previous},
        {{300, 0}, SwipeMove::None},       {{0, 301}, SwipeMove::Parent},  {{0, 300}, SwipeMove::None},
        {{0, -900}, SwipeMove::None},      {{-400, 500}, SwipeMove::Parent}, {{500, -400}, SwipeMove::Previous},
        {{-350, -350}, SwipeMove::Next},
    };
    for (const VelocityCase &c : cases)
        EXPECT_EQ(overview::swipeMoveFor(c.velocity), c.move) << c.velocity.x() << ", " << c.velocity.y();
}

TEST(SwipeTracker, MeasuresTheLastHundredMilliseconds)
{
    overview::SwipeTracker tracker;
    // A slow drag of 200 ms that ends with a flick: 60 px in the last 100 ms.
    tracker.press({0, 0}, 1000);
    tracker.move({10, 0}, 1100);
    tracker.move({20, 0}, 1200);
    tracker.move({50, 0}, 1250);
    // The window reaches back from 1300 to 1200, where x was 20, so 60 px in 0.1 s give 600 px/s.
    // The average of the whole drag, 80 px in 300 ms, would be about 267 and stay under the swipe
    // limit.
    const std::optional<QPointF> flick = tracker.release({80, 0}, 1300);
    ASSERT_TRUE(flick);
    EXPECT_NEAR(flick->x(), 600, 1);
    EXPECT_FALSE(tracker.active());

    // A fast drag that stopped before it was let go.
    tracker.press({0, 0}, 2000);
    tracker.move({200, 0}, 2050);
    // The pointer rests for 550 ms before the release, so nothing moved within the window.
    // Averaged over the whole drag it would be 200 px in 600 ms, about 333 px/s, and count as a
    // swipe.
    const std::optional<QPointF> held = tracker.release({200, 0}, 2600);
    ASSERT_TRUE(held);
    EXPECT_EQ(held->x(), 0);

    // The release above ended its drag, so this one has no press to measure from and yields no
    // velocity, which differs from a velocity of zero.
    EXPECT_FALSE(tracker.release({0, 0}, 3000)) << "no drag was started";
    // With press and release at the same millisecond there is no time to divide by, so the result
    // is empty rather than infinite.
    tracker.press({0, 0}, 4000);
    EXPECT_FALSE(tracker.release({50, 0}, 4000)) << "no time passed";
}

class CardSwipeTest : public test::UiFixture {
protected:
    // The farm data is set before the panel is built on it, and the events are processed so that
    // the card has its layout before a drag uses its geometry. Without a scope no assignment
    // limits the moves.
    overview::OverviewPanel *makePanel(std::optional<farm::StaffScope> scope = std::nullopt)
    {
        farmData.set(test::overviewFarm(std::move(scope)));
        overview::OverviewServices s{ui::SelectorServices{farmData, t, nullptr, nullptr, nullptr},
                                     [](qint64) { return std::optional<db::Animal>{}; },
                                     [] { return u"FarmOwner"_s; }, clock, {}, {}};
        // Far longer than the drags take to send, so a test can still read the toast's text after
        // its swipe.
        s.timings.toast = std::chrono::seconds(5);
        panel = new overview::OverviewPanel(std::move(s));
        navigator->pushPage(panel, u"OverviewPanel"_s);
        QApplication::processEvents();
        return panel;
    }
    // Looked up at each call, so that no pointer to a card is kept across a navigation. Call
    // makePanel() first: until then `panel` is null.
    overview::OverviewCardFrame *card() const { return panel->findChild<overview::OverviewCardFrame *>(); }

    /// A mouse drag from `from` by `delta` in `ms` milliseconds, in steps, on whatever widget shows at `from`.
    void drag(QPoint from, QPoint delta, int ms)
    {
        QWidget *frame = card();
        // childAt() gives null where no child covers the point; then the frame itself gets the
        // events.
        QWidget *target = frame->childAt(from);
        dragOn(target ? target : frame, frame->mapToGlobal(from), delta, ms);
    }
    /// The same drag sent to `target`, from the global point `globalFrom`.
    void dragOn(QWidget *target, QPoint globalFrom, QPoint delta, int ms)
    {
        auto send = [&](QEvent::Type type, QPoint global, ulong time, Qt::MouseButtons buttons) {
            // Worked out anew for each event, because the receiver needs its own coordinates while
            // the drag is described in global ones.
            const QPointF local = target->mapFromGlobal(QPointF(global));
            QMouseEvent event(type, local, local, QPointF(global), Qt::LeftButton, buttons, Qt::NoModifier);
            // The events are sent back to back, so the pace of the drag exists only in these
            // timestamps.
            event.setTimestamp(time);
            QApplication::sendEvent(target, &event);
        };
        send(QEvent::MouseButtonPress, globalFrom, m_time, Qt::LeftButton);
        // For {-120, 0} in 100 ms the moves land at -30, -60, -90 and -120 px after 25, 50, 75 and
        // 100 ms. The last one already has the position and time of the release.
        for (int step = 1; step <= 4; ++step)
            send(QEvent::MouseMove, globalFrom + delta * step / 4, m_time + ulong(ms * step / 4), Qt::LeftButton);
        send(QEvent::MouseButtonRelease, globalFrom + delta, m_time + ulong(ms), Qt::NoButton);
        // Event time only goes forward, and the extra second keeps a drag's samples out of the 100
        // ms window of the next one.
        m_time += ulong(ms) + 1000;
        QApplication::processEvents();
    }
    QPoint middle() const { return card()->rect().center(); }

    test::FixedFarmData farmData;
    test::FakeClock clock{QDateTime(QDate(2026, 3, 10), QTime(12, 0), Qt::UTC)};
    overview::OverviewPanel *panel = nullptr;
    // Event time in milliseconds, shared by the drags of one test.
    ulong m_time = 10000;
};

TEST_F(CardSwipeTest, SidewaysAndDownwardSwipesMoveTheCardWithAToast)
{
    makePanel();
    panel->navigateToScope(u"Building"_s, 1, u"Barn A"_s);
    QApplication::processEvents();

    drag(middle(), {-120, 0}, 100); // 1200 px/s to the left
    EXPECT_EQ(panel->model().scope(), (overview::OverviewScope{u"Building"_s, 2, u"Barn B"_s}));
    EXPECT_EQ(navigator->snackBarText(), u"Next Building"_s);

    // As fast as the first swipe, so it does ask for Next; the scope stays because the farm has no
    // building after 2.
    drag(middle(), {-120, 0}, 100);
    EXPECT_EQ(panel->model().scope().id, 2) << "nothing after the last building";

    drag(middle(), {120, 0}, 100);
    EXPECT_EQ(panel->model().scope().id, 1);
    EXPECT_EQ(navigator->snackBarText(), u"Previous Building"_s);

    // 150 px in 100 ms are 1500 px/s downwards, which asks for the parent: from a building that is
    // the farm.
    drag(middle(), {0, 150}, 100);
    EXPECT_EQ(panel->model().scope(), (overview::OverviewScope{u"Farm"_s, test::SelectorFarm::kFarm, u"Hillside"_s}));
    EXPECT_EQ(navigator->snackBarText(), u"Navigated to Farm"_s);
}

TEST_F(CardSwipeTest, ASlowDragATapAndAnUpwardSwipeDoNotMove)
{
    makePanel();
    panel->navigateToScope(u"Building"_s, 1, u"Barn A"_s);
    QApplication::processEvents();
    drag(middle(), {-60, 0}, 400); // 150 px/s
    // 2000 px/s upwards: fast enough, but no move belongs to that direction.
    drag(middle(), {0, -200}, 100);
    EXPECT_EQ(panel->model().scope().id, 1);
    EXPECT_TRUE(navigator->snackBarText().isEmpty());
}

TEST_F(CardSwipeTest, ASwipeThatStartsOnATileIsNoTap)
{
    makePanel();
    panel->navigateToScope(u"Section"_s, 11, u"North Room"_s);
    QApplication::processEvents();
    QWidget *tile = nullptr;
    // The tile is found by its class name, so its type need not be declared here. QByteArray makes
    // this a comparison of text, not of two pointers. If several tiles are visible, the last one
    // found is used.
    for (QWidget *child : card()->findChildren<QWidget *>())
        if (child->metaObject()->className() == QByteArray("tolvane::overview::VisualTile") && child->isVisible())
            tile = child;
    ASSERT_NE(tile, nullptr);
    drag(tile->mapTo(card(), tile->rect().center()), {-120, 0}, 100);
    EXPECT_EQ(panel->model().scope(), (overview::OverviewScope{u"Section"_s, 12, u"South Room"_s}))
        << "the swipe stepped to the next section instead of opening the tile's coop";
}

TEST_F(CardSwipeTest, AWorkerStaysInsideTheAssignment)
{
    // Assigned to coops 101 and 102 of section 11, not to the section itself.
    farm::StaffScope scope;
    scope.staffId = 5;
    // Swiping down from coop 101 would lead to section 11, which this list does not cover; swiping
    // left leads to coop 102, which it does.
    scope.coopIds = {101, 102};
    makePanel(scope);
    panel->navigateToScope(u"Coop"_s, 101, u"Coop One"_s);
    QApplication::processEvents();
    drag(middle(), {0, 150}, 100);
    EXPECT_EQ(panel->model().scope().id, 101) << "the section is outside the assignment";
    EXPECT_TRUE(navigator->snackBarText().isEmpty());
    drag(middle(), {-120, 0}, 100);
    EXPECT_EQ(panel->model().scope().id, 102);
}

TEST_F(CardSwipeTest, AFrameWithoutSwipeNavigationIgnoresSwipes)
{
    farmData.set(test::overviewFarm());
    QStringList moves;
    auto *frame = new overview::OverviewCardFrame(
        farmData, t, overview::OverviewCardFrame::Options{false, std::nullopt}, u"Building"_s, 1,
        [&](const QString &type, qint64 id, const QString &) { moves << type + QString::number(id); });
    frame->setMinimumSize(300, 300);
    navigator->pushPage(frame, u"Frame"_s);
    QApplication::processEvents();
    // Both velocities are well beyond 300 and would ask for Next and Parent, so only the disabled
    // option keeps the callback from running.
    frame->dragEnded({-900, 0});
    frame->dragEnded({0, 900});
    EXPECT_TRUE(moves.isEmpty());

    // A scroll bar's handle dragged fast is a scroll, not a swipe.
    auto *withBar = new overview::OverviewCardFrame(
        farmData, t, overview::OverviewCardFrame::Options{true, std::nullopt}, u"Building"_s, 1,
        [&](const QString &type, qint64 id, const QString &) { moves << type + QString::number(id); });
    auto *bar = new QScrollBar(Qt::Vertical, withBar);
    bar->setGeometry(0, 0, 20, 300);
    navigator->pushPage(withBar, u"FrameWithBar"_s);
    QApplication::processEvents();
    // 200 px in 100 ms, starting on the bar. Taken as a swipe, these 2000 px/s downwards would
    // move to the parent and add an entry to `moves`.
    dragOn(bar, bar->mapToGlobal(QPoint(10, 20)), {0, 200}, 100);
    EXPECT_TRUE(moves.isEmpty());

    auto *on = new overview::OverviewCardFrame(
        farmData, t, overview::OverviewCardFrame::Options{true, std::nullopt}, u"Building"_s, 1,
        [&](const QString &type, qint64 id, const QString &name) { moves << type + QString::number(id) + name; });
    navigator->pushPage(on, u"Frame2"_s);
    // The counterpart to the first frame: the same velocity with the option on does call back,
    // with type, id and name of the next building. So the empty list above is not due to missing
    // data.
    on->dragEnded({-900, 0});
    EXPECT_EQ(moves, QStringList{u"Building2Barn B"_s});
}

} // namespace
