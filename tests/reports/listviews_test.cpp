// The recent reports, farm visits and produce sales views over the real dashboard store and a local database:
// what they list, that a delete or reversal is confirmed, sent once and its failure told, that filters show
// only their own results, and that the sales pages grow at the end of the list, one page at a time.
#include "reportscreenfixture.h"

#include "dashboard/data/dashboarddatastore.h"
#include "dashboard/data/producesales.h"
#include "database/daynumbers.h"
#include "locale/translations.h"
#include "reports/screens/allreportssheet.h"
#include "reports/screens/farmvisitsview.h"
#include "reports/screens/producesalesview.h"
#include "reports/screens/reportinghub.h"
#include "reports/screens/windowedlist.h"
#include "ui/adaptivelabel.h"

#include <QtCore/QRegularExpression>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QToolButton>

namespace tolvane::test {
namespace {

/// The views' features (906, 907, 908) besides what the reporting screens use.
const json listRoles{{"farmowner", {301, 302, 304, 305, 307, 308, 309, 906, 907, 908, 1100}}};

// Runs the views against a local database under the inherited dir and a real DashboardDataStore,
// while the HTTP stub records each request and answers it with the current status and answer.
// Tests insert their rows first, then take listServices(), open a view through the navigator and
// wait for its count to settle. Reads go through the store, so what a test finds in calls is what
// a delete or reversal sent.
class ListViewsTest : public ReportScreenFixture {
public:
    void SetUp() override
    {
        ReportScreenFixture::SetUp();
        useRoles(listRoles);
        // The call is recorded before the wait, so a test can see a request that is still held.
        // Status and answer are read only after the wait, so a test can choose the reply while the
        // request is under way.
        stack.http.handler = [this](const net::HttpRequest &request) -> QCoro::Task<net::Reply> {
            calls.append(QString::fromLatin1(request.method) + u' ' + request.url.path());
            while (holdReplies)
                co_await QCoro::sleepFor(5ms);
            co_return test::jsonReply(status, answer);
        };
        seedFarm();
        // The loaded state holds its types as an immutable list, so the test copies them, adds two
        // and sets a whole new state. Ids 40 and 41 are the ones seedFarm() writes to the
        // database, so a sale's type and a filter's type agree.
        farm::FarmDataLoadedState loaded = *farm::loadedFarmData(farmData.state());
        std::vector<db::TypeRow> types = *loaded.types;
        types.push_back({40, u"Eggs"_s, u"produce_type"_s, std::nullopt, std::nullopt, false});
        types.push_back({41, u"Milk"_s, u"produce_type"_s, std::nullopt, std::nullopt, false});
        loaded.types = farm::Immutable<std::vector<db::TypeRow>>(types);
        farmData.set(loaded);
    }
    void TearDown() override
    {
        // Releasing the hold lets a handler still looping over it finish instead of waiting on.
        // The store goes before the database, and both go before the base fixture is torn down,
        // because both work in its dir.
        holdReplies = false;
        store.reset();
        database.reset();
        ReportScreenFixture::TearDown();
    }

    // Can be called again within a test to change the rights. The controller keeps a reference to
    // the access controller and the store's feature check reads it through this fixture, so both
    // are dropped before access is replaced and rebuilt once the new map has loaded.
    void useRoles(const json &roles)
    {
        store.reset();
        controller.reset();
        test::storeAccessMap(stack.services, roles);
        access = std::make_unique<access::AccessController>(auth, stack.session.secureStorage(), stack.clock);
        ASSERT_TRUE(test::waitUntil([this] { return std::holds_alternative<access::AccessMapsLoaded>(access->state()); }));
        controller = std::make_unique<reports::DataReportOperationsController>(
            reports::DataReportServices{auth, *access, stack.transport, db::FarmDatabaseOptions{dir.path()}, {}, {},
                                        [] { return std::optional<qint64>(7); }, {}, test::fastApiTimings()});
        // Throttles of 10 ms let a test ask again shortly after an earlier request without long
        // waits.
        dashboard::DashboardTimings throttles{10ms, 10ms, 10ms};
        store = std::make_unique<dashboard::DashboardDataStore>(dashboard::DashboardDataServices{
            farmData, [this](qint64 code) { return access->hasFeatureAccess(code); }, db::FarmDatabaseOptions{dir.path()},
            engine::systemClock(), throttles});
    }
    // The result holds a plain pointer to the current store, so take it after useRoles(), which
    // replaces the store. The 300 ms of page loading leave time to scroll a second time while the
    // first page request still counts as loading.
    reports::ReportScreenServices listServices()
    {
        reports::ReportScreenServices s = services();
        s.dashboard = store.get();
        s.timings.listReRequest = 10ms;
        s.timings.pageLoading = 300ms;
        return s;
    }
    // The ids are fixed because the tests refer to them directly: 40 and 41 for sales, 70 and 71
    // for visits, and 80 as the payment status of each sale from addSales(). The rows belong to
    // farm 7, the farm the tests start on.
    void seedFarm()
    {
        database = std::make_unique<db::FarmDatabase>(db::FarmDatabaseOptions{dir.path()});
        database->customStatement(u"INSERT INTO farms (farm_id, farm_owner, farm_name, farm_type) "
                                 "VALUES (7, 'user-1', 'Hillside', 'Livestock')"_s);
        for (const auto &[id, name, category] :
             {std::tuple{40, "Eggs", "produce_type"}, std::tuple{41, "Milk", "produce_type"},
              std::tuple{70, "Veterinarian", "visitor_type"}, std::tuple{71, "Supplier", "visitor_type"},
              std::tuple{80, "fully_paid", "payment_status"}}) {
            database->customStatement(
                u"INSERT INTO types (type_id, type_name, type_type, is_system, farm_id) VALUES (?, ?, ?, 0, 7)"_s,
                {qint64(id), QString::fromUtf8(name), QString::fromUtf8(category)});
        }
    }
    /// A report created `hoursAgo` hours ago with this raw data.
    void addReport(qint64 id, double hoursAgo, const json &raw, std::optional<QString> deletion = std::nullopt)
    {
        // Time is counted in seconds since 2020 and split into a day and a second of that day. For
        // example, 200000000 gives day 2314 and 70400 seconds, which is 19:33:20. Fractions of an
        // hour count too: 70.5 hours are 253800 seconds.
        const qint64 created = db::secondsSince2020(QDateTime::currentDateTimeUtc()) - qint64(hoursAgo * 3600);
        database->customStatement(
            u"INSERT INTO data_reports (report_id, report_type_id, reported_by_staff_id, raw_data_json, report_date, "
            "report_time, deletion_status, farm_id, created_at, updated_at) VALUES (?, 0, 4, ?, ?, ?, ?, 7, ?, ?)"_s,
            {id, QString::fromStdString(raw.dump()), created / 86400, created % 86400, deletion, created, created});
    }
    /// `count` sales of `type`, one a day back from today, ids from `firstId`.
    void addSales(qint64 firstId, int count, qint64 type)
    {
        const qint64 today = db::dayNumberFromDate(QDateTime::currentDateTime());
        for (int i = 0; i < count; ++i) {
            // Day number 0 is 1 January 2020, so adding the number to that date gives the calendar
            // day back. With firstId 1000 and a count of 45, sale 1000 is today's and sale 1044
            // lies 44 days back.
            const QDateTime at(QDate(2020, 1, 1).addDays(today - i), QTime(9, 0));
            database->customStatement(
                u"INSERT INTO produce_sales (sale_id, sale_date, sale_time, produce_type_id, sale_quantity, "
                "seller_staff_id, payment_status_id, paid_amount, total_amount, buyer_name, farm_id, created_at) "
                "VALUES (?, ?, ?, ?, 10, 4, 80, 2.5, 2.5, 'Hotel Kivu', 7, ?)"_s,
                {firstId + i, today - i, db::packTime(at, 0), type, db::secondsSince2020(at)});
        }
    }
    // Searches from the navigator because sheets and dialogs open there, outside the view that
    // asked for them. It also finds hidden widgets, so a caller that needs a visible one has to
    // check.
    template<typename T = QWidget>
    T *dialogChild(const QString &name) const
    {
        return navigator->findChild<T *>(name);
    }
    /// Presses the confirm button of the delete confirmation once it shows.
    bool confirm(const QString &button = u"ConfirmDeleteButton"_s)
    {
        QPushButton *found = nullptr;
        // The condition stores the button as it polls, so the click below goes to the very widget
        // that was seen visible. Returns false if the button never shows, and passing another name
        // presses that button instead, such as the cancel button.
        if (!test::waitUntil([&] { return (found = dialogChild<QPushButton>(button)) && found->isVisible(); }))
            return false;
        found->click();
        QApplication::processEvents();
        return true;
    }
    // A null row gives a null button, and list()->row() returns null for a row that is not built.
    // A missing button therefore says something about the report only when the row itself is known
    // to exist.
    static QToolButton *buttonOf(QWidget *row, const QString &name)
    {
        return row ? row->findChild<QToolButton *>(name) : nullptr;
    }

    std::unique_ptr<db::FarmDatabase> database;
    std::unique_ptr<dashboard::DashboardDataStore> store;
    // One entry per request in order of arrival, as method, space and path, so its size shows
    // whether something was sent twice.
    QStringList calls;
    // Read by the HTTP stub when it replies, not when the request comes in.
    int status = 200;
};

// Of reports aged 1, 2, 70.5 and 80 hours, the last lies outside the 72 hours, so three remain.
// Newest first, they are ids 3, 1 and 2, which makes row 0 the sale and row 2 the pending one.
TEST_F(ListViewsTest, TheRecentReportsListTheLastThreeDaysAndADeleteIsConfirmedAndSentOnce)
{
    addReport(1, 2, {{"reportType", "Feed"}, {"scopeType", "Farm"}});
    addReport(2, 70.5, {{"reportType", "Visit"}, {"visitorName", "Dr. Wambui"}}, u"pending_deletion"_s);
    addReport(3, 1, {{"reportType", "ProduceSale"}, {"saleId", 9}, {"buyerName", "Hotel Kivu"}, {"totalAmount", 2.5}});
    addReport(4, 80, {{"reportType", "Feed"}});
    auto *sheet = new reports::AllReportsSheet(listServices());
    ui::AppDialogs::open(sheet, home, 120);
    ASSERT_TRUE(test::waitUntil([&] { return sheet->reportCount() == 3; })) << sheet->reportCount();

    // Newest first; the pending one is struck through with its hours left and offers only a fresh look.
    QWidget *pending = sheet->list()->row(2);
    ASSERT_NE(pending, nullptr);
    EXPECT_TRUE(pending->property("pending").toBool());
    // 72 hours less 70.5 leave 1.5, which is shown as the whole hour 1.
    EXPECT_EQ(pending->findChild<QLabel *>(u"HoursRemaining"_s)->text(), u"1h left"_s);
    EXPECT_EQ(buttonOf(pending, u"DeleteReportButton"_s), nullptr);
    EXPECT_NE(buttonOf(pending, u"RefreshReportButton"_s), nullptr);
    QWidget *sale = sheet->list()->row(0);
    EXPECT_EQ(sale->findChild<QLabel *>(u"ReportTitle"_s)->text(), u"Produce sale"_s);

    // Cancel sends nothing.
    buttonOf(sale, u"DeleteReportButton"_s)->click();
    ASSERT_TRUE(confirm(u"CancelDeleteButton"_s));
    // Nothing signals that a request was not sent, so the test leaves time for one to reach the
    // stub before it checks.
    QTest::qWait(50);
    EXPECT_TRUE(calls.isEmpty());

    // Confirmed, it goes once; a second tap while it waits sends nothing.
    holdReplies = true;
    buttonOf(sheet->list()->row(0), u"DeleteReportButton"_s)->click();
    ASSERT_TRUE(confirm());
    ASSERT_TRUE(test::waitUntil([&] { return calls.size() == 1; }));
    EXPECT_EQ(calls.front(), u"DELETE /farm/create/report/7/3"_s);
    QToolButton *again = buttonOf(sheet->list()->row(0), u"DeleteReportButton"_s);
    ASSERT_NE(again, nullptr);
    // A disabled button ignores clicks, so this state is what keeps a second tap from sending
    // another request.
    EXPECT_FALSE(again->isEnabled());
    // The server refuses: the list says why.
    status = 404;
    answer = {{"success", false}, {"message", "Report not found: it was deleted, or its sale reversed, already"}};
    // The held request picks up the 404 and its message now, as the stub reads both after the hold
    // ends.
    holdReplies = false;
    ASSERT_TRUE(test::waitUntil([&] { return navigator->snackBarText().contains(u"Report not found"_s); }))
        << navigator->snackBarText().toStdString();
    // Still one call: the refusal is reported, not retried.
    EXPECT_EQ(calls.size(), 1);
    // After a refusal the report is still there, so its button must become usable again.
    ASSERT_TRUE(test::waitUntil([&] { return buttonOf(sheet->list()->row(0), u"DeleteReportButton"_s)->isEnabled(); }));
}

// The ages run from 1 hour in steps of 0.05 up to 50.95 hours, so all thousand reports fall within
// the three days. The limit of 40 concerns row widgets, while reportCount() counts the reports.
TEST_F(ListViewsTest, AThousandReportsAreFortyRowWidgetsAndTheHubOpensThem)
{
    for (int i = 0; i < 1000; ++i)
        addReport(100 + i, 1 + i * 0.05, {{"reportType", "Feed"}});
    auto *hub = new reports::DataReportHub(listServices());
    ui::AppDialogs::open(hub, home, 80);
    QApplication::processEvents();
    ASSERT_NE(hub->recentReportsButton(), nullptr);
    hub->recentReportsButton()->click();
    reports::AllReportsSheet *sheet = nullptr;
    // The hub opens the sheet itself, so the test has to look it up by type and keeps the pointer
    // for the checks below.
    ASSERT_TRUE(test::waitUntil([&] {
        sheet = navigator->findChild<reports::AllReportsSheet *>();
        return sheet && sheet->reportCount() == 1000;
    }));
    EXPECT_LE(sheet->list()->builtRows().size(), 40u);
    // A jump to 40000 pixels must bring row 500 among the built rows and let row 2 go, so rows are
    // released as well as added.
    sheet->list()->verticalScrollBar()->setValue(500 * 80);
    QApplication::processEvents();
    EXPECT_LE(sheet->list()->builtRows().size(), 40u);
    EXPECT_NE(sheet->list()->row(500), nullptr);
    EXPECT_EQ(sheet->list()->row(2), nullptr);
}

TEST_F(ListViewsTest, AQuickReportTilesSubtitleStaysInsideItsTileAndLosesOnlyItsEnd)
{
    navigator->window()->resize(430, 900);
    auto *hub = new reports::DataReportHub(listServices());
    ui::AppDialogs::open(hub, home, 80);
    QApplication::processEvents();
    const QList<QPushButton *> tiles = hub->findChildren<QPushButton *>(QRegularExpression(u"^tile_"_s));
    ASSERT_EQ(tiles.size(), 8);
    for (QPushButton *tile : tiles) {
        auto *subtitle = tile->findChild<ui::AdaptiveLabel *>(u"tileSubtitle"_s);
        ASSERT_NE(subtitle, nullptr) << tile->objectName().toStdString();
        // A German subtitle too long for a narrow tile.
        subtitle->setLabelText(u"Sammeln & verkaufen und sortieren"_s);
        QApplication::processEvents();
        // geometry() is in the coordinates of the label's parent, so comparing it with the tile's
        // rect() relies on the label being placed directly in the tile.
        EXPECT_TRUE(tile->rect().contains(subtitle->geometry())) << tile->objectName().toStdString();
        const QString shown = subtitle->shownText();
        ASSERT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
        // text() keeps the full subtitle while shownText() is what fits. Without its final
        // ellipsis the shown text must be a prefix of the full one: "Sammeln & ver…" passes, while
        // a cut in the middle or at the front fails.
        EXPECT_TRUE(subtitle->text().startsWith(shown.chopped(1))) << "cut at its end only: " << shown.toStdString();
    }
}

TEST_F(ListViewsTest, FarmVisitsShowOnlyTheResultOfTheirOwnFiltersWithDurations)
{
    const qint64 today = db::dayNumberFromDate(QDateTime::currentDateTime());
    // Visit times are seconds since 1970, unlike the seconds since 2020 that addReport() writes.
    // Arriving 4 hours ago and staying 90 minutes puts the departure 2.5 hours in the past, so the
    // visit reads as completed with 1h 30m.
    const qint64 arrival = QDateTime::currentSecsSinceEpoch() - 4 * 3600;
    database->customStatement(
        u"INSERT INTO farm_visits (visit_id, visit_date, visitor_type_id, visitor_name, purpose, arrival_time, "
        "departure_time, farm_id) VALUES (1, ?, 70, 'Dr. Wambui', 'Health Check', ?, ?, 7), "
        "(2, ?, 71, 'Joseph', 'Delivery', ?, NULL, 7)"_s,
        {today, arrival, arrival + 90 * 60, today, arrival});
    auto *view = new reports::FarmVisitsFullView(listServices());
    ui::AppDialogs::open(view, home, 80);
    ASSERT_TRUE(test::waitUntil([&] { return view->visitCount() == 2; }));

    // The entry is chosen by its data, the type name stored under id 70, so the test does not
    // depend on the order or wording of the list.
    view->visitorTypeFilter()->setCurrentIndex(view->visitorTypeFilter()->findData(u"Veterinarian"_s));
    ASSERT_TRUE(test::waitUntil([&] { return view->visitCount() == 1; }));
    QWidget *card = view->list()->row(0);
    EXPECT_EQ(card->findChild<QLabel *>(u"VisitorName"_s)->text(), u"Dr. Wambui"_s);
    EXPECT_EQ(card->findChild<QWidget *>(u"VisitDuration"_s)->findChild<QLabel *>(u"VisitValue"_s)->text(), u"1h 30m"_s);
    EXPECT_EQ(card->findChild<QLabel *>(u"VisitStatusChip"_s)->text(), u"Completed"_s);

    // A purpose no visit has: the empty panel, not the vet's visit of the last choice.
    view->purposeFilter()->setCurrentIndex(view->purposeFilter()->findData(u"Maintenance"_s));
    ASSERT_TRUE(test::waitUntil([&] { return view->showsEmptyPanel(); }));
}

TEST_F(ListViewsTest, AVisitWithoutNameOrPurposeAndItsStatusReadInTheChosenLanguage)
{
    const qint64 today = db::dayNumberFromDate(QDateTime::currentDateTime());
    const qint64 arrival = QDateTime::currentSecsSinceEpoch() - 4 * 3600;
    database->customStatement(u"INSERT INTO farm_visits (visit_id, visit_date, visitor_type_id, visitor_name, purpose, "
                              "arrival_time, departure_time, farm_id) VALUES (1, ?, NULL, NULL, NULL, ?, ?, 7)"_s,
                              {today, arrival, arrival + 30 * 60});
    reports::ReportScreenServices german = listServices();
    german.translations = locale::Translations::load(u"de"_s);
    auto *view = new reports::FarmVisitsFullView(german);
    ui::AppDialogs::open(view, home, 80);
    ASSERT_TRUE(test::waitUntil([&] { return view->visitCount() == 1; }));
    QWidget *card = view->list()->row(0);
    ASSERT_NE(card, nullptr);
    const struct {
        const char16_t *label;
        const char16_t *key;
    } cases[] = {{u"VisitorName", u"farmVisit.info.unknownVisitor"}, {u"VisitStatusChip", u"farmVisit.status.completed"}};
    for (const auto &c : cases) {
        const QLabel *label = card->findChild<QLabel *>(QString::fromUtf16(c.label));
        ASSERT_NE(label, nullptr) << QString::fromUtf16(c.label).toStdString();
        EXPECT_EQ(label->text(), german.translations->translate(QString::fromUtf16(c.key)));
    }
    // The comparison with translate() would also hold if both sides fell back to the same
    // untranslated text; the literal proves that German is really shown.
    EXPECT_EQ(card->findChild<QLabel *>(u"VisitStatusChip"_s)->text(), u"Abgeschlossen"_s);
    // The purpose label is not looked up by name, so the test gathers the text of every label on
    // the card and searches that.
    const QStringList texts = [&] {
        QStringList all;
        for (const QLabel *label : card->findChildren<QLabel *>())
            all << label->text();
        return all;
    }();
    EXPECT_TRUE(texts.contains(german.translations->translate(u"farmVisit.info.generalVisit"_s)))
        << texts.join(u'|').toStdString();
}

TEST_F(ListViewsTest, WithoutTheVisitsFeatureTheViewSaysSoAndAsksNothing)
{
    // Leaves out feature 906. The store is new after this call, so its job count starts at zero
    // and the check below covers this view alone.
    useRoles(json{{"farmowner", {907, 908}}});
    auto *view = new reports::FarmVisitsFullView(listServices());
    ui::AppDialogs::open(view, home, 80);
    QApplication::processEvents();
    EXPECT_TRUE(view->showsNoAccess());
    EXPECT_EQ(store->jobsStarted(), 0u);
}

TEST_F(ListViewsTest, SalesPagesGrowAtTheEndOfTheListOnePageAtATime)
{
    addSales(1000, 45, 40);
    addSales(2000, 10, 41);
    auto *view = new reports::ProduceSalesFullView(listServices());
    ui::AppDialogs::open(view, home, 80);
    ASSERT_TRUE(test::waitUntil([&] { return view->saleCount() == 20; }));
    EXPECT_FALSE(view->clearFiltersButton()->isVisible());

    view->setProduceType(db::TypeRow{40, u"Eggs"_s, u"produce_type"_s, std::nullopt, std::nullopt, false});
    const QDate today = QDate::currentDate();
    // Both ends count, so the range spans 41 days and holds 41 of the 45 egg sales. The pages then
    // bring 20, 20 and 1.
    view->setDateRange(ui::DateRange{today.addDays(-40), today});
    EXPECT_TRUE(view->clearFiltersButton()->isVisible());
    EXPECT_EQ(view->page(), 0);
    ASSERT_TRUE(test::waitUntil([&] { return view->saleCount() == 20; }));

    const auto scrollToEnd = [&] {
        QScrollBar *bar = view->list()->verticalScrollBar();
        // A scroll bar reports a change only when its value differs. Stepping one short of the end
        // first makes the move to the end count even when the bar is already there.
        bar->setValue(bar->maximum() - 1);
        bar->setValue(bar->maximum());
        QApplication::processEvents();
    };
    scrollToEnd();
    EXPECT_TRUE(view->loading());
    scrollToEnd(); // a second time within the second: no further page
    ASSERT_TRUE(test::waitUntil([&] { return view->saleCount() == 40; }));
    EXPECT_EQ(view->page(), 1);
    // The sales card asking for its five leaves the pages alone.
    const quint64 before = store->jobsStarted();
    QCoro::connect(store->add(dashboard::RequestProduceSalesData{.farmId = 7}), view, [] {});
    // Both conditions are needed: before the job starts its key is not in flight either, so the
    // second alone could pass too early.
    ASSERT_TRUE(test::waitUntil([&] { return store->jobsStarted() > before && !store->isInFlight(u"produce_sales_7_5_0_null_null_null"_s); }));
    QApplication::processEvents();
    EXPECT_EQ(view->saleCount(), 40);
    // Reaching the end while a page is loading asks for nothing, so the next scroll has to wait
    // for this.
    ASSERT_TRUE(test::waitUntil([&] { return !view->loading(); }));
    scrollToEnd();
    // Eggs of the last 41 days: one more page, short, and then no further asking.
    ASSERT_TRUE(test::waitUntil([&] { return view->saleCount() == 41; })) << view->saleCount();
    ASSERT_TRUE(test::waitUntil([&] { return !view->loading(); }));
    const quint64 jobs = store->jobsStarted();
    scrollToEnd();
    QTest::qWait(50);
    // The last page brought one sale instead of 20, which marks the end of the list, so another
    // scroll must start no job.
    EXPECT_EQ(store->jobsStarted(), jobs);

    view->clearFilters();
    EXPECT_EQ(view->page(), 0);
    EXPECT_FALSE(view->clearFiltersButton()->isVisible());
    ASSERT_TRUE(test::waitUntil([&] { return view->saleCount() == 20; }));

    // Another farm: its own (here no) sales, and no filter of the first farm's produce.
    view->setProduceType(db::TypeRow{40, u"Eggs"_s, u"produce_type"_s, std::nullopt, std::nullopt, false});
    // Switches farms by setting a copy of the loaded state with another farm id and a higher
    // generation. Farm 8 has no sales in the database, so any row still shown would come from farm
    // 7.
    farm::FarmDataLoadedState other = *farm::loadedFarmData(farmData.state());
    other.selectedFarmId = 8;
    other.generation += 1;
    farmData.set(other);
    QApplication::processEvents();
    EXPECT_FALSE(view->produceType().has_value());
    EXPECT_TRUE(view->showsEmptyPanel());
}

// The reversal depends on the age of the sale's report, not on the sale's date. Sale 1001 is dated
// yesterday, but its report is 73 hours old, and sale 1002 has no report at all, so neither offers
// the button.
TEST_F(ListViewsTest, ARecentSaleIsReversedByDeletingItsReportOnce)
{
    addSales(1000, 3, 40);
    addReport(50, 2, {{"reportType", "ProduceSale"}, {"saleId", 1000}});
    addReport(51, 73, {{"reportType", "ProduceSale"}, {"saleId", 1001}});
    auto *view = new reports::ProduceSalesFullView(listServices());
    ui::AppDialogs::open(view, home, 80);
    ASSERT_TRUE(test::waitUntil([&] { return view->saleCount() == 3; }));
    // Only the sale recorded within 72 hours offers its reversal.
    EXPECT_NE(buttonOf(view->list()->row(0), u"ReverseSaleButton"_s), nullptr);
    EXPECT_EQ(buttonOf(view->list()->row(1), u"ReverseSaleButton"_s), nullptr);
    EXPECT_EQ(buttonOf(view->list()->row(2), u"ReverseSaleButton"_s), nullptr);

    buttonOf(view->list()->row(0), u"ReverseSaleButton"_s)->click();
    ASSERT_TRUE(test::waitUntil([&] { return dialogChild<QLabel>(u"DeleteConfirmationMessage"_s) != nullptr; }));
    EXPECT_TRUE(dialogChild<QLabel>(u"DeleteConfirmationMessage"_s)->text().contains(u"Eggs sale"_s));
    ASSERT_TRUE(confirm());
    ASSERT_TRUE(test::waitUntil([&] { return calls.size() == 1; }));
    // The path carries report id 50, not sale id 1000: the sale is undone through the report that
    // recorded it.
    EXPECT_EQ(calls.front(), u"DELETE /farm/create/report/7/50"_s);
}

} // namespace
} // namespace tolvane::test
