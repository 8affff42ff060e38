// The offline reports screen over a real queue: what it shows for each state of the queue, which actions a
// report offers, a submission run as it goes, and the delete confirmation.
#include "reports/screens/offlinereportsscreen.h"

#include "engine/widgets/navigator.h"
#include "locale/translations.h"
#include "realtime/connectionstatuscontroller.h"
#include "realtime/connectivitymonitor.h"
#include "settings/securestorage.h"
#include "sync/offlinereportqueue.h"
#include "support/core/coro.h"
#include "support/core/fakeclock.h"
#include "support/core/fakeservices.h"
#include "support/gui/widgetfixture.h"
#include "ui/progressring.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace tolvane;
using namespace tolvane::reports;
using nlohmann::json;

namespace {

// Tells the queue that the farm data is loaded, so a submission never has to wait for it.
class LoadedFarm final : public sync::OfflineFarmDataWatch {
public:
    sync::FarmDataPhase phase() const override { return sync::FarmDataPhase::loaded; }
};

/// The data-report controller as the queue sees it: succeeds, or holds until released.
class HeldReplayer final : public sync::OfflineReportReplayer {
public:
    // Ignores the event and its data and always succeeds once released. While hold is set it looks
    // again every 5 ms, which keeps a report in the submitting state for as long as a test needs.
    QCoro::Task<sync::ReplayOutcome> replay(sync::ReportCreateEvent, json) override
    {
        while (hold)
            co_await QCoro::sleepFor(5ms);
        co_return sync::ReplayOutcome{true, {}};
    }
    bool hold = false;
};

// Builds one report in the stored form the queue reads at its start. The user and farm match the
// session that open() gives the queue, and a missing error is written as JSON null rather than as
// an empty text.
json entry(const QString &id, const QString &status, int retries, std::optional<QString> error)
{
    return {{"id", id.toStdString()},
            {"eventType", "CreateMortalityReport"},
            {"reportData", {{"farmId", 7}}},
            {"createdAt", "2026-12-15T09:41:00.000Z"},
            {"displayName", "Mortality Report"},
            {"farmId", 7},
            {"status", status.toStdString()},
            {"errorMessage", error ? json(error->toStdString()) : json()},
            {"retryCount", retries},
            {"userId", "user-1"}};
}

// Puts the screen over a real queue whose key store, replayer and clock are fakes. Each test calls
// open() first, with the reports the store should already hold, and then follows the screen
// through cards(), counter() and visible(). The queue's changes reach the widgets through the
// event loop, so checks that depend on them go through settled().
class OfflineReportsScreenTest : public test::WidgetFixture {
protected:
    /// Starts the queue over what the key store holds and shows the screen.
    void open(const json &stored = json::array())
    {
        // The store is filled before the queue is created, because the queue loads its reports
        // from there as it starts.
        services.secureStore[u"offline_reports"_s] = QString::fromStdString(stored.dump());
        queue = std::make_unique<sync::OfflineReportQueue>(
            storage, connection, farmData, replayer,
            [] { return std::optional(sync::OfflineQueueSession{u"user-1"_s, 7}); }, clock,
            sync::OfflineReportQueueTimings{.clearSubmittedDelay = 80ms});
        // A failed load counts as an end of loading too, so the test of the unreadable key store
        // can use the same open().
        ASSERT_TRUE(test::waitUntil([this] {
            return std::holds_alternative<sync::OfflineReportsState>(queue->state())
                   || std::holds_alternative<sync::OfflineReportsFailure>(queue->state());
        }));
        navigator = new engine::Navigator(nullptr, engine::NavigatorTimings{0ms, 4s});
        navigator->setRoot(new QLabel(u"home"_s), u"/home"_s);
        show(navigator);
        openOfflineReportsScreen(navigator, *queue, t);
        screen = qobject_cast<OfflineReportsScreen *>(navigator->currentPage());
        ASSERT_NE(screen, nullptr);
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        // The screen holds a reference to the queue, so the queue goes last, after the base
        // teardown and a short turn of the event loop for work still pending.
        WidgetFixture::TearDown();
        test::spin(5ms);
        queue.reset();
    }
    // Leaves out hidden cards. Visibility is judged relative to the screen, so the result does not
    // depend on whether the window itself is on display.
    QList<QWidget *> cards() const
    {
        QList<QWidget *> out;
        for (QWidget *card : screen->findChildren<QWidget *>(u"OfflineReportCard"_s))
            if (card->isVisibleTo(screen))
                out.append(card);
        return out;
    }
    // Returns null for a hidden button as well as for a missing one, so a test for "not offered"
    // accepts either.
    static QPushButton *buttonIn(const QWidget *root, const QString &name)
    {
        auto *found = root->findChild<QPushButton *>(name);
        return found && found->isVisibleTo(root->window()) ? found : nullptr;
    }
    // A missing counter gives an empty text, which cannot be mistaken for a counter showing 0.
    QString counter(const QString &status) const
    {
        const auto *box = screen->findChild<QWidget *>(u"Counter_"_s + status);
        const auto *value = box ? box->findChild<QLabel *>(u"CounterValue"_s) : nullptr;
        return value ? value->text() : QString();
    }
    bool visible(const QString &name) const
    {
        const auto *widget = screen->findChild<QWidget *>(name);
        return widget && widget->isVisibleTo(screen);
    }
    // Handles pending events before each look at the condition, so a change in the queue has
    // reached the widgets by then.
    bool settled(const std::function<bool()> &condition)
    {
        return test::waitUntil([&] {
            QCoreApplication::processEvents();
            return condition();
        });
    }

    // The order of these members matters: the fakes, the storage and the monitor take the
    // channels, the connection takes the monitor, and the queue takes several of them. Members are
    // destroyed in reverse, so each goes before what it refers to.
    engine::Channels channels;
    test::FakeServices services{channels};
    settings::SecureStorage storage{channels};
    realtime::ConnectivityMonitor monitor{channels};
    realtime::ConnectionStatusController connection{monitor};
    LoadedFarm farmData;
    HeldReplayer replayer;
    test::FakeClock clock;
    std::unique_ptr<sync::OfflineReportQueue> queue;
    std::shared_ptr<const locale::Translations> t = locale::Translations::load(u"en"_s);
    engine::Navigator *navigator = nullptr;
    OfflineReportsScreen *screen = nullptr;
};

} // namespace

TEST_F(OfflineReportsScreenTest, AnEmptyQueueShowsTheEmptyViewWithoutSubmitAll)
{
    open();
    EXPECT_TRUE(settled([&] { return visible(u"OfflineReportsEmpty"_s); }));
    EXPECT_TRUE(showsText(t->translate(u"offline_reports.no_offline_reports"_s)));
    EXPECT_EQ(screen->submitAllButton(), nullptr);
    EXPECT_TRUE(cards().isEmpty());
}

TEST_F(OfflineReportsScreenTest, AFailedReportShowsItsErrorRetriesAndBothActions)
{
    open(json::array({entry(u"1"_s, u"failed"_s, 2, u"Failed to create mortality report: connection refused"_s),
                      entry(u"2"_s, u"pending"_s, 0, std::nullopt)}));
    ASSERT_TRUE(settled([&] { return cards().size() == 2; }));
    EXPECT_EQ(counter(u"pending"_s), u"1"_s);
    EXPECT_EQ(counter(u"submitting"_s), u"0"_s);
    EXPECT_EQ(counter(u"submitted"_s), u"0"_s);
    EXPECT_EQ(counter(u"failed"_s), u"1"_s);
    ASSERT_NE(screen->submitAllButton(), nullptr);
    EXPECT_TRUE(screen->submitAllButton()->isEnabled());

    // The cards follow the stored order, so the first is the failed report and the second the
    // pending one.
    QWidget *failed = cards().at(0);
    auto *error = failed->findChild<QLabel *>(u"ReportErrorText"_s);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->text(), u"Failed to create mortality report: connection refused"_s);
    auto *retries = failed->findChild<QLabel *>(u"RetryCount"_s);
    ASSERT_NE(retries, nullptr);
    EXPECT_EQ(retries->text(), t->translate(u"offline_reports.retry_count"_s) + u": 2"_s);
    EXPECT_NE(buttonIn(failed, u"RetryReportButton"_s), nullptr);
    EXPECT_NE(buttonIn(failed, u"DeleteReportButton"_s), nullptr);

    QWidget *pending = cards().at(1);
    EXPECT_EQ(pending->findChild<QLabel *>(u"ReportErrorText"_s), nullptr);
    // With no retries the label is left out altogether instead of showing a zero.
    EXPECT_EQ(pending->findChild<QLabel *>(u"RetryCount"_s), nullptr);
    EXPECT_EQ(buttonIn(pending, u"RetryReportButton"_s), nullptr);
    EXPECT_NE(buttonIn(pending, u"DeleteReportButton"_s), nullptr);
    // Every status icon and text is drawn, none as the font's empty box.
    EXPECT_EQ(textsWithMissingGlyphs(), QStringList());
}

TEST_F(OfflineReportsScreenTest, SubmitAllFollowsTheRunUntilTheSentReportsLeave)
{
    open(json::array({entry(u"1"_s, u"pending"_s, 0, std::nullopt)}));
    ASSERT_TRUE(settled([&] { return screen->submitAllButton() != nullptr; }));
    // Set before the click, or the report could be sent before the submitting state is seen.
    replayer.hold = true;
    screen->submitAllButton()->click();

    // While the run goes on: the action is disabled with its ring, the card has a ring and no buttons.
    ASSERT_TRUE(settled([&] { return counter(u"submitting"_s) == u"1"_s; }));
    ASSERT_NE(screen->submitAllButton(), nullptr);
    EXPECT_FALSE(screen->submitAllButton()->isEnabled());
    EXPECT_NE(screen->submitAllButton()->findChild<ui::ProgressRing *>(), nullptr);
    ASSERT_EQ(cards().size(), 1);
    EXPECT_NE(cards().front()->findChild<ui::ProgressRing *>(), nullptr);
    EXPECT_EQ(buttonIn(cards().front(), u"DeleteReportButton"_s), nullptr);

    // Sent: no action to offer and no buttons on the card, until the queue drops it.
    replayer.hold = false;
    // The queue drops a sent report after 80 ms, so the checks that follow run straight away,
    // without waiting in between.
    ASSERT_TRUE(settled([&] { return counter(u"submitted"_s) == u"1"_s; }));
    EXPECT_EQ(screen->submitAllButton(), nullptr);
    ASSERT_EQ(cards().size(), 1);
    EXPECT_EQ(buttonIn(cards().front(), u"DeleteReportButton"_s), nullptr);
    EXPECT_EQ(buttonIn(cards().front(), u"RetryReportButton"_s), nullptr);
    EXPECT_TRUE(settled([&] { return visible(u"OfflineReportsEmpty"_s); }));
}

TEST_F(OfflineReportsScreenTest, DeletingAsksFirstAndCancelKeepsTheReport)
{
    open(json::array({entry(u"1"_s, u"pending"_s, 0, std::nullopt)}));
    ASSERT_TRUE(settled([&] { return cards().size() == 1; }));
    // Opens the dialog from the first card, answers it and waits until the sheet is gone, so the
    // next round starts with none open.
    const auto askAndAnswer = [&](bool confirm) {
        buttonIn(cards().front(), u"DeleteReportButton"_s)->click();
        ASSERT_TRUE(settled([&] { return navigator->sheetCount() == 1; }));
        QWidget *dialog = navigator->topSheetContent();
        EXPECT_TRUE(showsText(t->translate(u"offline_reports.confirm_delete_offline_report"_s)));
        if (confirm)
            dialog->findChild<QPushButton *>(u"ConfirmDeleteButton"_s)->click();
        else
            button(t->translate(u"general.cancel"_s))->click();
        ASSERT_TRUE(settled([&] { return navigator->sheetCount() == 0; }));
    };
    askAndAnswer(false);
    // Gives a deletion that should not happen time to show itself.
    test::spin(20ms);
    EXPECT_EQ(cards().size(), 1);
    askAndAnswer(true);
    EXPECT_TRUE(settled([&] { return visible(u"OfflineReportsEmpty"_s); }));
    // The stored list must be empty too, otherwise the deleted report would come back at the next
    // start.
    EXPECT_EQ(json::parse(services.secureStore.value(u"offline_reports"_s).toStdString()), json::array());
}

TEST_F(OfflineReportsScreenTest, AnUnreadableKeyStoreShowsTheErrorViewAndItsRetryReloads)
{
    // Set before open(), so the queue's very first load fails.
    services.secureStoreFailure = u"keyring_locked"_s;
    open();
    ASSERT_TRUE(std::holds_alternative<sync::OfflineReportsFailure>(queue->state()));
    ASSERT_TRUE(settled([&] { return visible(u"OfflineReportsError"_s); }));
    services.secureStoreFailure.clear();
    // The store now holds a report that open() did not write, so a card can appear only if the
    // retry reads the store again.
    services.secureStore[u"offline_reports"_s] = QString::fromStdString(
        json::array({entry(u"5"_s, u"pending"_s, 0, std::nullopt)}).dump());
    button(t->translate(u"general.retry"_s))->click();
    EXPECT_TRUE(settled([&] { return cards().size() == 1; }));
}
