// The list cards on screen: the view each status and value gives, the rows and summaries a user reads, the
// choice the inventory card keeps, the delete flow that waits for its own outcome, and the scheduled
// activities card fed by a due list of the test's own.
#include "dashboard/cards/scheduledactivities.h"
#include "dashboard/data/cardrequests.h"
#include "dashboard/data/dashboarddatastore.h"
#include "dashboard/data/dashboardjobs.h"
#include "dashboard/screens/cards/activitydetailscard.h"
#include "dashboard/screens/cards/datareportscard.h"
#include "dashboard/screens/cards/farmvisitinfocard.h"
#include "dashboard/screens/cards/inventoryinfocard.h"
#include "dashboard/screens/cards/producesalescard.h"
#include "dashboard/screens/cards/scheduledactivitiescard.h"
#include "engine/widgets/navigator.h"
#include "locale/numberforms.h"
#include "locale/translations.h"
#include "support/core/coro.h"
#include "support/core/fakeclock.h"
#include "support/core/selectorfarm.h"
#include "ui/askassistantbutton.h"
#include "ui/wheelguard.h"

#include <QtCore/QTemporaryDir>
#include <QtGui/QWheelEvent>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>

#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

#include <atomic>
#include <list>
#include <thread>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using nlohmann::json;
using tolvane::test::waitUntil;

namespace tolvane::dashboard::test {

namespace {

// The data keys spelled out in the tests, data_reports_7 and produce_sales_7, end in this number,
// so changing it means changing those strings as well.
constexpr qint64 Farm = 7;

/// The cards of farm 7 over a store whose values the test puts in through request rows of its own, inside a
/// navigator (for the delete confirmation and snack bars), with a delete whose outcome the test gives.
struct CardRig {
    // Builds from the bottom up: farm state first, then the store that reads it, then the context
    // that refers to both. The callbacks capture this, so a rig must stay where it was built. They
    // read mayChangeRecords, screen and outcome when called, which lets a test change these after
    // construction.
    explicit CardRig(const QString &language = u"en"_s) : translations(locale::Translations::load(language))
    {
        farm::FarmDataLoadedState loaded;
        loaded.selectedFarmId = Farm;
        // A unit for the report lines' figures.
        loaded.types = farm::Immutable<std::vector<db::TypeRow>>({{90, u"Kilograms"_s, u"weight_unit"_s, u"kg"_s, {}, false}});
        loaded.generation = 1;
        db::Farm row;
        row.farmId = Farm;
        loaded.farm = row;
        farmData.set(loaded);
        // The access callback says yes for any farm, the files go to the rig's own temporary
        // folder, and time comes from the fake clock, so neither rights nor the real date can
        // change a result.
        store = std::make_unique<DashboardDataStore>(
            DashboardDataServices{farmData, [](qint64) { return true; }, {.directory = folder.path()}, clock});
        context = std::make_shared<const ui::DashboardContext>(ui::DashboardContext{
            .farmData = farmData,
            .dashboard = *store,
            .hasFeature = [](qint64) { return true; },
            .mayChangeRecords = [this] { return mayChangeRecords; },
            .translations = translations,
            .clock = clock,
            // Another screen is shown: the cards never ask on their own, so only the test's values are stored.
            .currentScreen = [this] { return std::optional<int>(screen); },
            .openAssistant = [this](QWidget *) { ++assistantOpened; },
            .deleteReport = [this](qint64 reportId, qint64 farmId) -> QCoro::Task<farm::OperationOutcome> {
                // Recorded before the wait, so a test can count the deletes sent while the first
                // one is still without an outcome.
                deletes.push_back({reportId, farmId});
                // Looks again every 5 ms until the test fills outcome, giving the event loop its
                // turn in between. The outcome stays set, so a later delete in the same test would
                // finish at once. The captured this lives in the callback, not in the suspended
                // coroutine, so the context must outlast a waiting delete.
                while (!outcome)
                    co_await QCoro::sleepFor(5ms);
                co_return *outcome;
            },
            .openAllReports = [this](QWidget *) { ++allReportsOpened; },
        });
        navigator = new engine::Navigator(nullptr, engine::NavigatorTimings{0ms, 4s});
        navigator->resize(430, 900);
    }
    ~CardRig()
    {
        // The order matters: the navigator goes first because the cards on it use the context and
        // the store, then the store goes. Waiting for the pool last lets running jobs finish while
        // the request rows and the temporary folder, which are members destroyed after this body,
        // still exist. A test that holds a job must therefore release it before the rig ends.
        delete navigator;
        store.reset();
        dashboardPool().waitForDone();
    }

    /// Shows `card` as the navigator's page.
    template<typename Card>
    Card *show(Card *card)
    {
        // Showing a second card makes it the root in place of the first, which the worker test
        // uses to look at two cards over one store.
        navigator->setRoot(card, u"/card"_s);
        navigator->show();
        return card;
    }

    /// Stores `value` under `key` for farm 7 and these inputs (the job throws when `fail`); waits for it unless
    /// `hold` keeps the job running until `release`.
    void put(const QString &key, json value, RequestInputs inputs = {{u"farmId"_s, Farm}}, bool fail = false,
             bool hold = false)
    {
        held = hold;
        // The request below takes this row's address, so the row has to stay put while later calls
        // add more. A std::list never moves its elements; a vector could.
        RequestSpec &spec = specs.emplace_back();
        // The size already counts the new row, so the prefixes run fixture_1, fixture_2 and so on,
        // and two puts under one data key still come from differently named requests.
        spec.prefix = u"fixture_"_s + QString::number(specs.size());
        // With no throttle and no skipping of fresh values, a second put under the same key runs
        // straight away instead of being answered by the first one's value.
        spec.throttle = Throttle::none;
        spec.freshSkip = false;
        spec.dataKeys = singleKey(key);
        // The job owns its value and its own share of the flag, so it can go on after put has
        // returned. It waits for the flag before it throws or returns, so a held job that is to
        // fail also shows as computing first.
        spec.job = [value = std::move(value), fail, released = released](JobContext &) {
            while (!released->load())
                std::this_thread::sleep_for(2ms);
            if (fail)
                throw std::runtime_error("no rows");
            return value;
        };
        // Set before the request starts, or a job meant to be held could slip through. All jobs
        // share this one flag, so a later put without hold also lets go of one still held.
        released->store(!hold);
        // In the held case the task is dropped when put returns; a QCoro coroutine runs on without
        // its task object, and the store gets the value once the job is released.
        QCoro::Task<> running = store->request({&spec, std::move(inputs), {}});
        // An ASSERT leaves put alone, not the test that called it. The held branch returns as soon
        // as the store reports computing, so the caller can look at the loading view before
        // calling release.
        if (hold)
            ASSERT_TRUE(waitUntil([&] { return computationStatusFor(store->state(), key) == ComputationStatus::computing; }));
        else
            ASSERT_TRUE(tolvane::test::runTask(std::move(running)));
    }
    void release() { released->store(true); }
    /// The inputs the produce sales card asks with.
    RequestInputs salesInputs() const
    {
        // Uses the card's own builder, so the stored inputs match what the card looks for. A value
        // under the same key with other inputs is not taken as its list, as the filtered page in
        // the sales test shows. The inputs are worked out at the time of the call, from the clock
        // and farm state as they are then.
        return produceSalesCardInputs(Farm, {farmData.state(), {}, clock.now(), store->requestContext().financeRight});
    }

    QString snack() const { return navigator->snackBarText(); }
    /// The confirmation on show: its title, after tapping confirm (or cancel).
    QString answer(bool confirm)
    {
        // The dialog opens some time after the tap, so it is waited for. If none comes within two
        // seconds the result is an empty string, which fails a caller's comparison with the
        // expected title.
        QWidget *dialog = nullptr;
        if (!waitUntil([&] { return (dialog = navigator->findChild<QWidget *>(u"DeleteConfirmDialog"_s)) != nullptr; }, 2s))
            return {};
        // Read before the click, because the dialog and its labels go away once it is answered.
        const QString title = dialog->findChild<QLabel *>(u"confirmTitle"_s)->text();
        QTest::mouseClick(dialog->findChild<QPushButton *>(confirm ? u"confirmAccept"_s : u"confirmCancel"_s),
                          Qt::LeftButton);
        // Waits for the old dialog to be gone, so the next search by name can't find it in place
        // of a new one.
        waitUntil([&] { return navigator->findChild<QWidget *>(u"DeleteConfirmDialog"_s) == nullptr; }, 2s);
        return title;
    }

    // Declared first and so destroyed last, after the store that keeps its files there.
    QTemporaryDir folder;
    // Saturday 14 March 2026, 09:30. The relative texts the tests expect, such as Today,
    // Yesterday, 3d ago and 5 days, are counted from here, so moving it means reworking them.
    tolvane::test::FakeClock clock{QDateTime(QDate(2026, 3, 14), QTime(9, 30))};
    tolvane::test::FixedFarmData farmData;
    std::shared_ptr<const locale::Translations> translations;
    std::unique_ptr<DashboardDataStore> store;
    ui::DashboardContextPtr context;
    engine::Navigator *navigator = nullptr;
    std::list<RequestSpec> specs;
    // Starts as true so that ordinary puts don't wait. It is shared rather than a plain member
    // because the jobs read it from other threads and keep their own hold on it.
    std::shared_ptr<std::atomic_bool> released = std::make_shared<std::atomic_bool>(true);
    bool held = false;
    // A screen that isn't the cards' own. The scheduled activities test sets ActivityScreen
    // instead, because there the card has to send its request itself.
    int screen = ProfileScreen;
    std::vector<std::pair<qint64, qint64>> deletes;
    // Empty means the delete is still under way; filling it ends the wait in the context's
    // deleteReport.
    std::optional<farm::OperationOutcome> outcome;
    int allReportsOpened = 0;
    int assistantOpened = 0;
    /// The signed-in role may delete and reverse (an owner's or a manager's).
    bool mayChangeRecords = true;
};

QStringList labelTexts(const QWidget *root, const QString &name)
{
    // Searches the whole tree below root. The tests compare the result with lists in row order, so
    // a label missing from one row shortens the list rather than leaving a blank in it.
    QStringList texts;
    for (const QLabel *label : root->findChildren<QLabel *>(name))
        texts << label->text();
    return texts;
}

QToolButton *rowButton(const ui::ListCardFrame &card, int row, const QString &name)
{
    // Gives null both for a row that isn't there and for a row without such a button. A test that
    // expects null should first wait for the row count, or it would pass on a card that is still
    // empty.
    const QList<QWidget *> rows = card.rowWidgets();
    return row < rows.size() ? rows[row]->findChild<QToolButton *>(name) : nullptr;
}

json reportList(const QDateTime &now)
{
    // Report 11 has a time, 8 * 3600 + 300 = 29100 seconds, which is 08:05. Report 12 was created
    // 67 hours before now and says 9 hours remain; the two disagree on purpose, so the text shows
    // which one the card uses. Report 13 has a day without a time or a staff name.
    return json::array({
        {{"report_id", 11}, {"report_type", "Feed"}, {"staff_name", "John Kamau"}, {"report_date", "2026-03-13"},
         {"report_time", 8 * 3600 + 300}},
        {{"report_id", 12}, {"report_type", "Mortality"}, {"deletion_status", "pending_deletion"},
         {"created_at", now.addSecs(-(67 * 3600)).toString(Qt::ISODate).toStdString()}, {"hours_remaining", 9}},
        {{"report_id", 13}, {"report_type", "Feed"}, {"report_date", "2026-03-14"}},
    });
}

} // namespace

TEST(ActivityDetailsCard, WithoutActivitiesItKeepsItsEmptyRowsAndItsAssistantButton)
{
    CardRig rig;
    auto *card = rig.show(new ActivityDetailsCard(rig.context));
    QApplication::processEvents();
    QStringList empty;
    // The order is part of the check: shownRows must list the fields in this same sequence, each
    // with its translated name and two dashes.
    for (const char *field : {"target", "activityType", "status", "priority", "staff", "expectedCompletion",
                              "actualCompletion", "notes"})
        empty << rig.translations->translate(u"activity.details.fields."_s + QString::fromLatin1(field)) + u": --"_s;
    EXPECT_EQ(card->shownRows(), empty);
    EXPECT_EQ(labelTexts(card, u"activityDetailsEmptyMessage"_s),
              QStringList{rig.translations->translate(u"activity.details.empty.message"_s)});
    auto *ask = card->findChild<ui::AskAssistantButton *>();
    ASSERT_NE(ask, nullptr);
    EXPECT_EQ(ask->cardKey(), u"activity_details"_s);
    // The click goes through the context's openAssistant, which the rig counts, so this covers the
    // wiring as well as the button being there.
    ask->button()->click();
    EXPECT_EQ(rig.assistantOpened, 1);
}

TEST(ActivityDetailsCard, ItsValuesKeepTheFarEdgeOfTheRowInEitherDirection)
{
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        // Applies to the whole application and is set before the rig, so the card is built under
        // the direction being tested. It is put back after the loop for the tests that follow.
        QGuiApplication::setLayoutDirection(direction);
        CardRig rig;
        auto *card = rig.show(new ActivityDetailsCard(rig.context));
        QApplication::processEvents();
        const QList<QLabel *> values = card->findChildren<QLabel *>(u"activityDetailValue"_s);
        ASSERT_FALSE(values.isEmpty());
        // Without AlignAbsolute, Qt swaps left and right in a right-to-left layout. With it the
        // side is meant literally, so the far edge is the left in right-to-left and the right
        // otherwise. The mask below drops the vertical part of the alignment.
        const Qt::Alignment far = Qt::AlignAbsolute | (direction == Qt::RightToLeft ? Qt::AlignLeft : Qt::AlignRight);
        for (QLabel *value : values)
            EXPECT_EQ(value->alignment() & (Qt::AlignHorizontal_Mask | Qt::AlignAbsolute), far)
                << "a value's own script must not move it: " << value->text().toStdString();
    }
    QGuiApplication::setLayoutDirection(Qt::LeftToRight);
}

TEST(DataReportsCard, EachStatusHasItsViewAndAPendingReportCountsDownLive)
{
    CardRig rig;
    auto *card = rig.show(new DataReportsCard(rig.context, nullptr, ui::ListCardTimings{500ms, 20ms}));
    // Before anything is stored the card counts as showing rows, neither loading nor failed, and
    // its one title is the sample text.
    EXPECT_EQ(card->view(), ui::ListCardFrame::View::rows);
    EXPECT_EQ(labelTexts(card, u"reportTitle"_s), QStringList{u"No reports yet"_s}) << "the sample row";
    EXPECT_EQ(card->assistant()->cardKey(), u"data_reports"_s);
    EXPECT_TRUE(card->headerButton()->isHidden()) << "the empty view offers no full list";
    EXPECT_FALSE(rowButton(*card, 0, u"reportAction"_s)->isEnabled()) << "the sample row's button does nothing";

    // Held, so that the loading view can be seen before the list arrives; the release below lets
    // the same job finish.
    rig.put(u"data_reports_7"_s, reportList(rig.clock.now()), {{u"farmId"_s, Farm}}, false, true);
    ASSERT_TRUE(waitUntil([&] { return card->view() == ui::ListCardFrame::View::loading; }));
    rig.release();
    ASSERT_TRUE(waitUntil([&] { return card->rowWidgets().size() == 3; }));
    EXPECT_EQ(labelTexts(card, u"reportTitle"_s), (QStringList{u"Feed"_s, u"Mortality"_s, u"Feed"_s}));
    const QList<QLabel *> titles = card->findChildren<QLabel *>(u"reportTitle"_s);
    EXPECT_FALSE(titles[0]->font().strikeOut());
    EXPECT_TRUE(titles[1]->font().strikeOut());
    // The expected text fits a window of 72 hours from creation: 72 - 67 = 5. Had the card taken
    // the job's hours_remaining it would read 9h.
    EXPECT_EQ(labelTexts(card, u"reportHoursLeft"_s), QStringList{u"5h left"_s}) << "read from its creation, not the job";
    // Two texts for three rows, since the pending report shows its hours left instead. A report
    // without a time shows the day alone.
    EXPECT_EQ(labelTexts(card, u"reportWhen"_s), (QStringList{u"Yesterday 08:05"_s, u"Today"_s}));
    EXPECT_EQ(card->assistant()->cardKey(), u"analytics_data_reports"_s);
    ASSERT_FALSE(card->headerButton()->isHidden());
    QTest::mouseClick(card->headerButton(), Qt::LeftButton);
    EXPECT_EQ(rig.allReportsOpened, 1);

    // Nothing is stored again after this, so the new text has to come from the card's own refresh:
    // 72 - 69 = 3 hours left.
    rig.clock.advance(std::chrono::hours(2));
    EXPECT_TRUE(waitUntil([&] { return labelTexts(card, u"reportHoursLeft"_s) == QStringList{u"3h left"_s}; }));

    // The job throws, so the empty array is not stored. The card changes to its error view
    // although a list had loaded before, with its own wording rather than the exception's text.
    rig.put(u"data_reports_7"_s, json::array(), {{u"farmId"_s, Farm}}, true);
    ASSERT_TRUE(waitUntil([&] { return card->view() == ui::ListCardFrame::View::error; }));
    EXPECT_EQ(card->findChild<QLabel *>(u"listCardError"_s)->text(), u"The reports could not be loaded."_s);
}

// The report lines right to left, for a look: figures, parentheses and a place's name each in their place.
TEST(DataReportsCard, ArabicLinesForTheScreenshot)
{
    const QString shots = qEnvironmentVariable("TOLVANE_SCREENSHOT_DIR");
    if (shots.isEmpty())
        GTEST_SKIP() << "set TOLVANE_SCREENSHOT_DIR to render the Arabic report rows";
    // One right-to-left and one left-to-right language over the same rows, so the two pictures can
    // be compared. Each run gets its own rig, as the translations are loaded in its constructor.
    for (const QString &language : {u"ar"_s, u"de"_s}) {
        CardRig rig(language);
        locale::useLanguageForFigures(*rig.translations);
        QGuiApplication::setLayoutDirection(language == u"ar" ? Qt::RightToLeft : Qt::LeftToRight);
        auto *card = rig.show(new DataReportsCard(rig.context, nullptr, ui::ListCardTimings{500ms, 20ms}));
        // Latin names, figures with units, amounts and codes such as Pen 1A1 are mixed because
        // these are the pieces that change places in a right-to-left line. The test checks the row
        // count alone; the rest is for the eye.
        rig.put(u"data_reports_7"_s,
                json::array({{{"report_id", 21}, {"report_type", "Feed"}, {"feed_quantity_formatted", "12.0 kg"},
                              {"water_volume_formatted", "8.0 L"}, {"scope_type", "Coop"}, {"scope_name", "Pen 1A1"},
                              {"staff_name", "John Kamau"}, {"report_date", "2026-03-13"}},
                             {{"report_id", 22}, {"report_type", "Sales"}, {"sale_id", 3}, {"total_amount", 17.6},
                              {"paid_amount", 17.6}, {"buyer_name", "Hotel Kivu"}, {"report_date", "2026-03-14"}},
                             {{"report_id", 23}, {"report_type", "Weight"}, {"avg_weight", 1139500},
                              {"scope_type", "Farm"}, {"scope_name", "Entire Farm"}, {"report_date", "2026-03-14"}}}));
        ASSERT_TRUE(waitUntil([&] { return card->rowWidgets().size() == 3; }));
        QApplication::processEvents();
        rig.navigator->grab().save(shots + u"/datareports-"_s + language + u".png"_s);
    }
    // Layout direction and default locale belong to the whole process, so both are put back;
    // otherwise later tests would compare their texts and figures under the last language used
    // here.
    QGuiApplication::setLayoutDirection(Qt::LeftToRight);
    QLocale::setDefault(QLocale::c());
}

TEST(DataReportsCard, ADeleteIsConfirmedSentOnceAndItsOwnFailureShown)
{
    CardRig rig;
    auto *card = rig.show(new DataReportsCard(rig.context, nullptr, ui::ListCardTimings{10ms, 60s}));
    rig.put(u"data_reports_7"_s, reportList(rig.clock.now()));
    ASSERT_TRUE(waitUntil([&] { return card->rowWidgets().size() == 3; }));

    QTest::mouseClick(rowButton(*card, 0, u"reportAction"_s), Qt::LeftButton);
    EXPECT_EQ(rig.answer(false), u"Delete Report"_s);
    // Gives a delete sent by mistake the time to show up; an immediate check could pass before it
    // was sent.
    tolvane::test::spin(50ms);
    EXPECT_TRUE(rig.deletes.empty()) << "cancel sends nothing";

    QTest::mouseClick(rowButton(*card, 0, u"reportAction"_s), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return rig.navigator->findChild<QLabel *>(u"confirmMessage"_s) != nullptr; }));
    EXPECT_EQ(rig.navigator->findChild<QLabel *>(u"confirmMessage"_s)->text(), u"Delete this Feed?"_s);
    rig.answer(true);
    // The outcome is still empty here, so the delete stays under way while the next steps try to
    // send another.
    ASSERT_TRUE(waitUntil([&] { return rig.deletes.size() == 1; }));
    EXPECT_EQ(rig.deletes.front(), (std::pair<qint64, qint64>{11, Farm}));
    QToolButton *waiting = rowButton(*card, 0, u"reportAction"_s);
    EXPECT_FALSE(waiting->isEnabled()) << "a second tap while the delete waits sends nothing";
    // Calls the handler directly, past the disabled button, to show that the card itself turns
    // away a second delete of report 11 and doesn't depend on the button's state.
    QCoro::Task<> again = card->onRowAction(11);
    Q_UNUSED(again);
    tolvane::test::spin(30ms);
    EXPECT_EQ(rig.deletes.size(), 1u);

    // Ends the waiting delete. The message must reach the snack bar unchanged, and the row's
    // button must work again so the user can retry.
    rig.outcome = farm::OperationOutcome{0, farm::OutcomeKind::Failed, u"Failed to delete report: Report not found"_s};
    ASSERT_TRUE(waitUntil([&] { return !rig.snack().isEmpty(); }));
    EXPECT_EQ(rig.snack(), u"Failed to delete report: Report not found"_s);
    // The button is looked up afresh on each try and may be null for a moment, so a row widget
    // rebuilt meanwhile does no harm.
    EXPECT_TRUE(waitUntil([&] { auto *b = rowButton(*card, 0, u"reportAction"_s); return b && b->isEnabled(); }));

    // A pending report's button asks for the list again instead of offering a delete.
    QTest::mouseClick(rowButton(*card, 1, u"reportAction"_s), Qt::LeftButton);
    tolvane::test::spin(50ms);
    EXPECT_EQ(rig.navigator->findChild<QWidget *>(u"DeleteConfirmDialog"_s), nullptr);
    EXPECT_EQ(rig.deletes.size(), 1u);
}

TEST(DataReportsCard, AWorkerIsOfferedNoDeleteOfAReportOrASale)
{
    CardRig rig;
    // Set before the card is made. The rest of the data would allow a delete, so a missing button
    // comes down to this right.
    rig.mayChangeRecords = false;
    auto *reports = rig.show(new DataReportsCard(rig.context, nullptr, ui::ListCardTimings{10ms, 60s}));
    rig.put(u"data_reports_7"_s, reportList(rig.clock.now()));
    ASSERT_TRUE(waitUntil([&] { return reports->rowWidgets().size() == 3; }));
    EXPECT_EQ(rowButton(*reports, 0, u"reportAction"_s), nullptr);
    EXPECT_NE(rowButton(*reports, 1, u"reportAction"_s), nullptr) << "a pending report still offers its refresh";

    auto *sales = rig.show(new ProduceSalesCard(rig.context));
    // This sale has a report and 20 hours left, the same conditions under which the sale in the
    // delete test below does get its button. Here the role is what takes it away.
    rig.put(u"produce_sales_7"_s,
            json::array({{{"sale_id", 3}, {"produce_type_name", "Eggs"}, {"payment_status", "fully_paid"},
                          {"total_amount", 15}, {"data_report_id", 30}, {"hours_remaining", 20}}}),
            rig.salesInputs());
    ASSERT_TRUE(waitUntil([&] { return sales->rowWidgets().size() == 1; }));
    EXPECT_EQ(rowButton(*sales, 0, u"saleDelete"_s), nullptr);
}

TEST(ProduceSalesCard, ListsItsOwnLatestSalesWithTheirPaymentSummary)
{
    CardRig rig;
    auto *card = rig.show(new ProduceSalesCard(rig.context));
    EXPECT_EQ(labelTexts(card, u"saleProduce"_s), QStringList{u"No sales yet"_s});
    EXPECT_EQ(card->assistant()->cardKey(), u"produce_sales"_s);

    // One sale for each case: sale 3 has a report and time left, sale 2 has a report but no hours
    // left, and sale 1 has no report. Their payment states also differ, so each count in the
    // summary is 1.
    json sales = json::array({
        {{"sale_id", 3}, {"produce_type_name", "Eggs"}, {"payment_status", "fully_paid"}, {"total_amount", 15},
         {"paid_amount", 15}, {"currency_code", "KES"}, {"data_report_id", 30}, {"hours_remaining", 20}},
        {{"sale_id", 2}, {"produce_type_name", "Milk"}, {"payment_status", "unpaid"}, {"total_amount", 8},
         {"data_report_id", 20}, {"hours_remaining", 0}},
        {{"sale_id", 1}, {"produce_type_name", "Eggs"}, {"payment_status", "partially_paid"}, {"total_amount", 9},
         {"paid_amount", 4}},
    });
    rig.put(u"produce_sales_7"_s, sales, rig.salesInputs());
    ASSERT_TRUE(waitUntil([&] { return card->rowWidgets().size() == 3; }));
    EXPECT_EQ(card->assistant()->cardKey(), u"analytics_produce_sales"_s);
    // The first sale names KES and shows KSh; the two without a currency code fall back to the
    // dollar sign.
    EXPECT_EQ(labelTexts(card, u"saleTotal"_s), (QStringList{u"KSh15.00"_s, u"$8.00"_s, u"$9.00"_s}));
    EXPECT_NE(rowButton(*card, 0, u"saleDelete"_s), nullptr);
    EXPECT_EQ(rowButton(*card, 1, u"saleDelete"_s), nullptr) << "past its window";
    EXPECT_EQ(rowButton(*card, 2, u"saleDelete"_s), nullptr) << "no report";
    // A null name matches labels of any name, so this gathers all the texts inside the assistant
    // button.
    const QStringList hints = labelTexts(card->assistant(), QString());
    EXPECT_TRUE(hints.contains(u"3 sales, 1 paid, 1 unpaid, 1 partial"_s)) << hints.join(u" | "_s).toStdString();

    // A filtered page of the full view under the same key is not the card's list.
    const RequestInputs filtered{{u"farmId"_s, Farm}, {u"produceTypeId"_s, 40}, {u"startDate"_s, nullptr}, {u"endDate"_s, nullptr}};
    rig.put(u"produce_sales_7"_s, json::array({sales[0]}), filtered);
    // The empty view has two rows, and just one of them carries a produce label, hence the single
    // text below.
    ASSERT_TRUE(waitUntil([&] { return card->rowWidgets().size() == 2; }));
    EXPECT_EQ(labelTexts(card, u"saleProduce"_s), QStringList{u"No sales yet"_s});

    json twenty = json::array();
    // More sales than the card shows, so the row count proves the cap; the list has to stay longer
    // than MaxSalesShown for that.
    for (int i = 0; i < 20; ++i)
        twenty.push_back({{"sale_id", 100 - i}, {"produce_type_name", "Eggs"}, {"payment_status", "fully_paid"}});
    rig.put(u"produce_sales_7"_s, twenty, rig.salesInputs());
    ASSERT_TRUE(waitUntil([&] { return card->rowWidgets().size() == ProduceSalesCard::MaxSalesShown; }));
}

TEST(ProduceSalesCard, DeletingASaleDeletesItsReportAfterConfirmation)
{
    CardRig rig;
    auto *card = rig.show(new ProduceSalesCard(rig.context, nullptr, ui::ListCardTimings{10ms, 60s}));
    rig.put(u"produce_sales_7"_s,
            json::array({{{"sale_id", 3}, {"produce_type_name", "Eggs"}, {"payment_status", "fully_paid"},
                          {"data_report_id", 30}, {"hours_remaining", 20}}}),
            rig.salesInputs());
    ASSERT_TRUE(waitUntil([&] { return rowButton(*card, 0, u"saleDelete"_s) != nullptr; }));
    QTest::mouseClick(rowButton(*card, 0, u"saleDelete"_s), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return rig.navigator->findChild<QLabel *>(u"confirmMessage"_s) != nullptr; }));
    EXPECT_EQ(rig.navigator->findChild<QLabel *>(u"confirmMessage"_s)->text(), u"Delete this Eggs sale?"_s);
    EXPECT_EQ(rig.answer(true), u"Confirm Delete"_s);
    // Set after the confirmation; the delete waits for it, so the order of these two steps does
    // not matter to the result.
    rig.outcome = farm::OperationOutcome{0, farm::OutcomeKind::Succeeded, u"Report deleted: 0 entities updated, 3 entities removed"_s};
    ASSERT_TRUE(waitUntil([&] { return rig.deletes.size() == 1; }));
    // The report's id, 30, and not the sale's, 3: a sale is removed by deleting the report it came
    // from.
    EXPECT_EQ(rig.deletes.front().first, 30);
    tolvane::test::spin(50ms);
    EXPECT_TRUE(rig.snack().isEmpty()) << "a success needs no notice: the sale leaves the list";
}

TEST(FarmVisitInfoCard, RowsWithStatusBadgesAndTheEmptyView)
{
    CardRig rig;
    auto *card = rig.show(new FarmVisitInfoCard(rig.context));
    EXPECT_EQ(labelTexts(card, u"visitName"_s), QStringList{u"No visits yet"_s});
    EXPECT_TRUE(labelTexts(card, u"visitStatus"_s).isEmpty()) << "the sample row has no badge";
    EXPECT_EQ(labelTexts(card, u"visitDay"_s), QStringList{u"Today"_s});
    EXPECT_EQ(card->assistant()->cardKey(), u"farm_visit_info"_s);

    json visits = json::array();
    // The two arrays are read by the same index, so visit i has status i and day i. The seventh
    // entry is there to be cut off by the limit of six.
    const char *statuses[] = {"In_Progress", "Scheduled", "Completed", "Completed", "Completed", "Completed", "Completed"};
    const char *days[] = {"2026-03-14", "2026-03-15", "2026-03-11", "2026-03-06", "2026-03-05", "2026-03-04", "2026-03-01"};
    for (int i = 0; i < 7; ++i)
        visits.push_back({{"visitorName", "Visitor " + std::to_string(i + 1)}, {"visitorType", "Veterinarian"},
                          {"status", statuses[i]}, {"visitDate", days[i]}, {"duration", i == 2 ? json(90) : json(nullptr)}});
    rig.put(u"farmVisitInfoData"_s, visits);
    ASSERT_TRUE(waitUntil([&] { return card->rowWidgets().size() == 6; })) << "at most six";
    EXPECT_EQ(labelTexts(card, u"visitStatus"_s), (QStringList{u"I"_s, u"S"_s, u"C"_s, u"C"_s, u"C"_s, u"C"_s}));
    // 11 March is 14 - 11 = 3 days back and reads as days ago, while 6 March, 8 days back, and the
    // days before it read as dates. A day still to come, 15 March, is also a date.
    EXPECT_EQ(labelTexts(card, u"visitDay"_s),
              (QStringList{u"Today"_s, u"Mar 15"_s, u"3d ago"_s, u"Mar 6"_s, u"Mar 5"_s, u"Mar 4"_s}));
    EXPECT_EQ(labelTexts(card, u"visitLength"_s).at(2), u"1h 30m"_s);
    EXPECT_EQ(labelTexts(card, u"tileNumber"_s).last(), u"6"_s);
    EXPECT_EQ(card->assistant()->cardKey(), u"analytics_farm_visits"_s);
}

TEST(InventoryInfoCard, TheChosenItemStaysChosenWithItsNewFigures)
{
    CardRig rig;
    auto *card = rig.show(new InventoryInfoCard(rig.context));
    // With nothing stored there is no drop-down and no choice, and the quantity row still stands
    // with dashes.
    EXPECT_EQ(card->itemChooser(), nullptr);
    EXPECT_EQ(card->selectedId(), std::nullopt);
    // Gives a null string when the field has no row, which keeps a missing row apart from one that
    // is there and shows dashes.
    const auto value = [&](const char *field) {
        const QWidget *row = card->findChild<QWidget *>(u"detail_"_s + QString::fromUtf8(field));
        return row ? row->findChild<QLabel *>(u"value"_s)->text() : QString();
    };
    EXPECT_EQ(value("quantity"), u"--"_s);

    // The same two items each time, with the vaccine quantity left to the caller, so a later put
    // changes the figures but not the ids the choice is kept by.
    const auto stock = [](qint64 vaccines) {
        return json::array({
            {{"inventoryId", 1}, {"itemName", "Layer Mash"}, {"quantity", 25000}, {"quantityFormatted", "25.0 kg"},
             {"location", "Store"}, {"unitCost", 2.5}, {"status", "High"}},
            {{"inventoryId", 2}, {"itemName", "Vaccine kit"}, {"quantity", vaccines}, {"expiryDate", "2026-03-19T00:00:00"},
             {"status", "Low"}, {"notes", ""}},
        });
    };
    rig.put(u"inventoryInfoData"_s, stock(8));
    ASSERT_TRUE(waitUntil([&] { return card->itemChooser() != nullptr; }));
    EXPECT_EQ(card->selectedId(), 1);
    EXPECT_EQ(value("unitCost"), u"$2.50"_s);
    EXPECT_EQ(value("location"), u"Store"_s);
    // The stored status is High, so Medium shows that the card works out the level itself.
    EXPECT_EQ(value("status"), u"Medium"_s) << "25 kg is what the level goes by, not 25000 g";

    // Turning the wheel over the drop-down on its way down the page switches nothing.
    tolvane::ui::installWheelGuard(QCoreApplication::instance()); // the app-wide rule, as the app's main installs it
    // One notch downwards, 120 units, with the pointer over the drop-down. A plain QComboBox would
    // move from the first entry to the second on this.
    QWheelEvent wheel(QPointF(10, 10), card->itemChooser()->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(card->itemChooser(), &wheel);
    tolvane::test::spin(30ms);
    EXPECT_EQ(card->itemChooser()->currentIndex(), 0);
    EXPECT_EQ(card->selectedId(), 1);

    // Qt sends activated for a user's choice and not for an index set in code, so this stands in
    // for the tap. Sending the signal does not move the drop-down; the index of 1 checked further
    // down comes from the card.
    Q_EMIT card->itemChooser()->activated(1);
    ASSERT_TRUE(waitUntil([&] { return card->selectedId() == 2 && value("itemName") == u"Vaccine kit"_s; }));
    // From 14 to 19 March is 5 days. The item has no location at all, which gives a text of its
    // own, whereas its empty notes leave the row out.
    EXPECT_EQ(value("expiryDate"), u"5 days"_s);
    EXPECT_EQ(value("location"), u"No location"_s);
    EXPECT_EQ(card->findChild<QWidget *>(u"detail_notes"_s), nullptr) << "empty notes have no row";

    // The item has no formatted quantity, so the bare number is shown. The choice must survive the
    // new list because its id, 2, is still in it.
    rig.put(u"inventoryInfoData"_s, stock(60));
    ASSERT_TRUE(waitUntil([&] { return value("quantity") == u"60"_s; }));
    EXPECT_EQ(card->selectedId(), 2) << "kept, with its new figures";
    EXPECT_EQ(card->itemChooser()->currentIndex(), 1);

    // Item 2 is gone from this list, so there is nothing left for the kept choice to refer to.
    rig.put(u"inventoryInfoData"_s, json::array({stock(8)[0]}));
    ASSERT_TRUE(waitUntil([&] { return card->selectedId() == 1; })) << "a removed item gives way to the first";
}

// Unlike the other card tests, the value is not put in from outside first: the card asks through
// the builder it is given, and the request's job fills the list.
TEST(ScheduledActivitiesCard, ShowsTheDueListItsRequestFills)
{
    CardRig rig;
    rig.screen = ActivityScreen;
    // The due list's request as the activity figures will send it: here a row of the test's own.
    RequestSpec &due = rig.specs.emplace_back();
    due.prefix = u"due_list"_s;
    due.feature = 702;
    due.throttle = Throttle::none;
    due.dataKeys = singleKey(QString::fromUtf16(ScheduledActivitiesKey));
    // One activity for each state: complete, partly done, and one with neither percentage nor
    // priority nor details, which shows what the card fills in by itself.
    due.job = [](JobContext &) {
        return json::array({
            {{"activityType", "Feeding"}, {"scopeName", "Entire Farm"}, {"completionPercentage", 100.0},
             {"priority", "High"}, {"staffName", "John Kamau"}, {"expectedExecutionTime", "2026-03-14T07:00:00"},
             {"actualCompletionTime", "2026-03-14T07:40:00"}, {"reportedValue", 2500}},
            {{"activityType", "Transfer"}, {"scopeName", "Pen 1"}, {"completionPercentage", 40.0},
             {"itemName", "Layer Mash"}, {"transferQuantity", 3}, {"fromScopeName", "Store"}, {"toScopeName", "Pen 1"}},
            {{"activityType", "HealthCheck"}, {"scopeName", "Pen 2"}},
        });
    };
    int asked = 0;
    // Captures the test's locals by reference, so the card must not call it once the test body has
    // ended. It also checks that the context carries the fake clock's time and not the real one.
    CardRequestBuilder requests = [&](const CardRequestContext &context) -> std::vector<DashboardRequest> {
        ++asked;
        EXPECT_EQ(context.now, rig.clock.now());
        return {{&due, RequestInputs{{u"farmId"_s, Farm}}, u"scheduled_activities_widget"_s}};
    };
    auto *card = rig.show(new ScheduledActivitiesCard(rig.context, requests));
    ASSERT_TRUE(waitUntil([&] { return card->rowWidgets().size() == 3; }));
    // At least once, because how often the card asks is not what this test settles.
    EXPECT_GE(asked, 1);
    EXPECT_EQ(labelTexts(card, u"activityType"_s), (QStringList{u"Feeding"_s, u"Transfer"_s, u"Health Check"_s}));
    // A missing percentage counts as 0%, and a missing priority reads as Norm. in the next check.
    EXPECT_EQ(labelTexts(card, u"activityCompletion"_s), (QStringList{u"100%"_s, u"40%"_s, u"0%"_s}));
    EXPECT_EQ(labelTexts(card, u"activityPriority"_s), (QStringList{u"High"_s, u"Norm."_s, u"Norm."_s}));
    EXPECT_EQ(labelTexts(card, u"activityScope"_s).first(), u"Entire Farm"_s);
    // The detail depends on the activity: 2500 reported for the feeding reads 2.5 kg, the transfer
    // lists item, amount and both places, and the check without any data repeats its type.
    EXPECT_EQ(labelTexts(card, u"activityDetail"_s),
              (QStringList{u"2.5 kg"_s, u"Layer Mash x3 (Store → Pen 1)"_s, u"Health Check"_s}));
    // One activity has a completion time, so there is one text, and it shows the actual 07:40, not
    // the expected 07:00.
    EXPECT_EQ(labelTexts(card, u"activityDone"_s), QStringList{u" ✓ 07:40"_s});
    EXPECT_EQ(card->findChildren<QWidget *>(u"completionBar"_s).size(), 3);
    // The 47% is the mean over all three activities, (100 + 40 + 0) / 3 = 46.7 rounded, and not
    // the 40% of the one in progress.
    EXPECT_TRUE(labelTexts(card->assistant(), QString())
                    .contains(u"3 activities, 1 in progress (47%), 1 pending, 1 complete"_s));

    // Stored under the same key and farm as the card's own request, so it takes the place of the
    // list the job gave.
    rig.put(QString::fromUtf16(ScheduledActivitiesKey), json::object());
    ASSERT_TRUE(waitUntil([&] { return labelTexts(card, u"activityType"_s) == QStringList{u"Nothing scheduled"_s}; }))
        << "a value that is no list shows the empty view";
    EXPECT_EQ(card->assistant()->cardKey(), u"scheduled_activities"_s);
}

} // namespace tolvane::dashboard::test
