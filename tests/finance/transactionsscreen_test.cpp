// The transactions list: what a row shows (amount chip, currency symbol, day, payment method, account and
// category fallbacks) and the screen over the dashboard figures: paging, search, filters, selection, deleting
// several and duplicating one; the recent transactions card and the finance header.
#include "dashboard/data/dashboarddatastore.h"
#include "dashboard/data/dashboardjobs.h"
#include "dashboard/data/transactionpages.h"
#include "database/daynumbers.h"
#include "database/farmdatabase.h"
#include "finance/screens/financedashboardheader.h"
#include "finance/screens/recenttransactionscard.h"
#include "finance/screens/recordtransactionscreen.h"
#include "finance/screens/transactionrows.h"
#include "finance/screens/transactionsscreen.h"
#include "ui/cards/dashboardcontext.h"

#include "financescreenfixture.h"
#include "financetestrows.h"
#include "support/gui/languagescope.h"
#include "ui/pullgesture.h"
#include "engine/widgets/look.h"

#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QWheelEvent>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListView>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollBar>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace tolvane;
using namespace tolvane::finance;
using nlohmann::json;
using test::financeAccount;
using test::financeFarm;
using test::typeRow;

namespace {

// The ids tie the tests together: SetUp writes 300 as the subcategory and 21 as the payment method
// of its bookings, so the lookups there resolve to this row and to MobileMoney.
const db::TypeRow Feed = typeRow(300, u"Feed supplies"_s, u"transaction_category"_s, false);
const db::TypeRow MobileMoney = typeRow(21, u"Mobile Money"_s, u"payment_method_type"_s, false);
const db::TypeRow BankTransfer = typeRow(22, u"Bank transfer"_s, u"payment_method_type"_s, false);
// A payment method whose name matches neither the phone nor the bank icon; its label is expected
// to get the plain card icon instead.
const db::TypeRow OddMethod = typeRow(23, u"Barter"_s, u"payment_method_type"_s, false);
/// A type of another category with a payment method's id: not a payment method.
const db::TypeRow NotAMethod = typeRow(24, u"Cash crop"_s, u"produce_type"_s, false);

TEST(TransactionRows, AmountsShowTheirSignSymbolAndTwoDecimals)
{
    // The sign follows the rounded amount, not the raw one: -0.004 rounds to 0.00 and takes a
    // plus, while -7.256 rounds to 7.26 and keeps its minus. The sign stands before the symbol. A
    // code without a symbol of its own, such as JPY, is printed as it is, and an empty currency
    // leaves just sign and number.
    const struct {
        double amount;
        const char *currency;
        const char *text;
    } cases[] = {
        {0.0, "USD", "+$0.00"},      {-12.5, "USD", "-$12.50"},      {1234.5, "USD", "+$1,234.50"},
        {3.0, "JPY", "+JPY3.00"},    {-0.004, "EUR", "+€0.00"},      {250.0, "KES", "+KSh250.00"},
        {-7.256, "NGN", "-₦7.26"},   {1.0, "", "+1.00"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(amountChipText(c.amount, QString::fromUtf8(c.currency)), QString::fromUtf8(c.text));
    }
    EXPECT_EQ(transactionCurrencySymbol(u"GHS"_s), u"₵"_s);
    EXPECT_EQ(transactionCurrencySymbol(u"usd"_s), u"usd"_s) << "codes are matched exactly";
}

/// How many of `image`'s pixels are `colour` (within a small distance, for the text's smoothing).
int pixelsOf(const QImage &image, const QColor &colour)
{
    // The three channel differences are added up, so a pixel 7 off in each channel (21) still
    // counts and one 8 off in each (24) does not. Alpha is not compared.
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green()) +
                    std::abs(c.blue() - colour.blue()) < 24)
                ++count;
        }
    return count;
}

TEST(TransactionRows, TheChipIsGreenForAGainAndRedForALossInEitherDirection)
{
    // A transfer's badge is blue, so green and red come from the chip alone. Right to left the chip's text
    // begins with an isolate, not its sign.
    const struct {
        // The amount -0.004 counts as a gain because it rounds to zero, and zero is shown with a
        // plus. The Arabic row guards against a colour chosen from the first character of the
        // finished text.
        const char *language;
        double amount;
        bool gain;
    } cases[] = {
        {"en", 50.0, true}, {"en", -50.0, false}, {"ar", 50.0, true}, {"ar", -50.0, false},
        {"ar", -0.004, true}, {"de", 0.0, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.language << " " << c.amount);
        // The scope has to exist before the next line reads the application's layout direction,
        // and it stays alive until the row is painted, so texts and direction belong to the same
        // language.
        const test::LanguageScope language(QString::fromUtf8(c.language));
        const Qt::LayoutDirection direction = QGuiApplication::layoutDirection();
        db::Transaction booking;
        booking.recordType = u"T"_s;
        booking.amount = c.amount;
        TransactionRowLook shown;
        shown.category = u"Feed"_s;
        shown.account = u"Main"_s;
        shown.currency = u"USD"_s;
        QImage image(430, TransactionRowDelegate::RowHeight, QImage::Format_ARGB32);
        // A new QImage holds uninitialised memory. Without the fill, leftover pixels could be
        // counted as green or red.
        image.fill(Qt::white);
        {
            // The inner block ends the painter before the pixels are read, and before the image it
            // paints on goes away.
            QPainter painter(&image);
            paintTransactionRow(&painter, image.rect(), direction, booking, shown, *language.table());
        }
        const int green = pixelsOf(image, engine::look::Green);
        const int red = pixelsOf(image, engine::look::Red);
        // The predicate is checked with the same amount as the painted pixels, so the rule and the
        // drawing can't drift apart unnoticed.
        EXPECT_EQ(amountChipIsGain(c.amount), c.gain);
        if (c.gain) {
            EXPECT_GT(green, 0);
            EXPECT_EQ(red, 0);
        } else {
            EXPECT_GT(red, 0);
            EXPECT_EQ(green, 0);
        }
    }
}

TEST(TransactionRows, DaysCountWholeDaysFromTheirStart)
{
    const auto t = locale::Translations::load(u"en"_s);
    // A fixed mid-afternoon moment keeps the cases independent of when the test runs. It also
    // makes past and future days round differently, since today began 15 hours ago and tomorrow
    // starts in 9.
    const QDateTime now(QDate(2026, 3, 14), QTime(15, 0));
    const qint64 today = db::dayNumberFromDate(now);
    // The label counts whole 24-hour spans between now and the start of the day. Day today - 1
    // began 39 hours ago, which is one whole day, so yesterday. Day today + 2 starts in 33 hours,
    // also one whole day, so tomorrow. Day today + 5 starts in 105 hours, four whole days and 9
    // hours, so the text says 4 and not 5.
    const struct {
        qint64 day;
        QString text;
    } cases[] = {
        {today, t->translate(u"timeRelative.today"_s)},
        {today - 1, t->translate(u"timeRelative.yesterday"_s)},
        {today - 3, QString(t->translate(u"timeRelative.daysAgo"_s)).replace(u"{0}"_s, u"3"_s)},
        {today + 1, t->translate(u"timeRelative.today"_s)}, // less than a whole day ahead of now
        {today + 2, t->translate(u"timeRelative.tomorrow"_s)},
        {today + 5, QString(t->translate(u"timeRelative.inDays"_s)).replace(u"{0}"_s, u"4"_s)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.day - today);
        EXPECT_EQ(relativeDayLabel(c.day, now, *t), c.text);
    }
    // An invalid date-time gives no moment to count from, so the label is a placeholder instead of
    // a wrong day.
    EXPECT_EQ(relativeDayLabel(today, QDateTime(), *t), u"--"_s);
}

TEST(TransactionRows, LookupsFallBackForWhatTheFarmLacks)
{
    const auto t = locale::Translations::load(u"en"_s);
    // Categories, payment methods and other types share one list in the farm data, so the lookups
    // have to check a type's category as well as its id.
    const RowLookups lookups(financeFarm({financeAccount(1, u"Main"_s, u"KES"_s)},
                                         {Feed, MobileMoney, BankTransfer, OddMethod, NotAMethod}));
    db::Transaction booking;
    booking.accountId = 1;
    booking.farmId = 7;
    EXPECT_EQ(lookups.accountOfTransaction(booking, *t).accountName, u"Main"_s);
    booking.accountId = 99;
    const db::Account unknown = lookups.accountOfTransaction(booking, *t);
    EXPECT_EQ(unknown.accountName, t->translate(u"financeAccounts.unknownAccount"_s));
    EXPECT_EQ(unknown.currency, u"USD"_s);
    EXPECT_EQ(unknown.accountId, 99);
    EXPECT_EQ(unknown.farmId, 7);

    const QString cash = t->translate(u"paymentMethodTypes.cash"_s);
    // A missing id, an id that belongs to another category (24) and an id the farm lacks (77) all
    // read as cash. This is the default fallback; the recent transactions card passes false as a
    // third argument and gets "unknown" instead.
    const struct {
        std::optional<qint64> id;
        QString label;
    } methods[] = {
        {std::nullopt, u"💵 "_s + cash},     {21, u"📱 Mobile Money"_s}, {22, u"🏦 Bank transfer"_s},
        {23, u"💳 Barter"_s},                {24, u"💵 "_s + cash},     {77, u"💵 "_s + cash},
    };
    for (const auto &m : methods) {
        SCOPED_TRACE(m.id.value_or(-1));
        EXPECT_EQ(lookups.paymentMethodLabel(m.id, *t), m.label);
    }
    {
        // A seeded wallet method reads as the accounts list names that kind, in the chosen language.
        const RowLookups seeded(financeFarm({}, {typeRow(25, u"Mobile Money"_s, u"payment_method_type"_s, true)}));
        // The same name behaves differently by the last argument of typeRow: this row, made with
        // true, is translated, whereas MobileMoney above, made with false, keeps its stored name.
        for (const auto &[code, label] : {std::pair{u"en"_s, u"📱 Mobile Money"_s}, std::pair{u"de"_s, u"📱 Mobiles Geld"_s}}) {
            const auto language = locale::Translations::load(code);
            EXPECT_EQ(seeded.paymentMethodLabel(25, *language), label);
            // The phone icon lies outside the basic plane and takes two UTF-16 units, so with the
            // space after it the name begins at index 3.
            EXPECT_EQ(label.mid(3), language->translate(u"accountTypes.mobile_money"_s));
        }
    }
    EXPECT_EQ(lookups.categoryLabel(300, *t), u"Feed supplies"_s);
    EXPECT_EQ(lookups.categoryLabel(std::nullopt, *t), u"Unknown"_s);
    EXPECT_EQ(lookups.categoryLabel(555, *t), u"Unknown"_s);
    {
        // A transfer has no category: it is titled as the transfer, in the language; other rows stay unknown.
        const auto de = locale::Translations::load(u"de"_s);
        struct Title {
            std::optional<qint64> subcategory;
            const char *recordType;
            QString en, de;
        };
        // The record type matters just where the category can't be resolved. A transfer with the
        // known category 300 keeps "Feed supplies" in both languages, one with 555 or no category
        // is named as a transfer, and an expense or an empty type falls through to "unknown".
        for (const Title &c : {Title{std::nullopt, "T", u"Transfer"_s, u"Umbuchung"_s},
                               Title{555, "T", u"Transfer"_s, u"Umbuchung"_s},
                               Title{300, "T", u"Feed supplies"_s, u"Feed supplies"_s},
                               Title{std::nullopt, "E", u"Unknown"_s, u"Unbekannt"_s},
                               Title{std::nullopt, "", u"Unknown"_s, u"Unbekannt"_s}}) {
            SCOPED_TRACE(c.recordType);
            const QString type = QString::fromLatin1(c.recordType);
            EXPECT_EQ(lookups.categoryLabel(c.subcategory, *t, type), c.en);
            EXPECT_EQ(lookups.categoryLabel(c.subcategory, *de, type), c.de);
        }
    }
    EXPECT_EQ(recordTypeLabel(u"X"_s, *t), t->translate(u"common.unknown"_s));
    EXPECT_EQ(recordTypeStyle(u"i"_s).labelKey, u"common.unknown"_s) << "record types are matched exactly";
}

/// The screen over 45 bookings of farm 7 (ids 1..45, id 45 the newest), "Main" (USD) and "Savings" (KES):
/// every fifth one books on Savings.
class TransactionsScreenTest : public test::FinanceScreenFixture {
protected:
    // More than two pages of 20, so paging passes through a full second page (40 rows) and then a
    // short last one of 5.
    static constexpr int Bookings = 45;

    void SetUp() override
    {
        // Short waits keep the tests quick, yet they relate to the limits used below: the tests
        // spin 100ms to see whether a second search starts, and give a deletion 3s to run into its
        // 400ms.
        timings.searchSettle = 40ms;
        timings.deleteWait = 400ms;
        FinanceScreenFixture::SetUp();
        {
            // The block closes this database handle before the store is created over the same
            // folder.
            db::FarmDatabase database{db::FarmDatabaseOptions{dir.path()}};
            const qint64 today = db::dayNumberFromDate(stack.clock.now().toLocalTime());
            // The amount is the negated id, so a row can be recognised by its figure. Integer
            // division puts three bookings on a day: 45, 44 and 43 today, 42 to 40 the day before,
            // and 1 fourteen days back. Newest first therefore needs the id to break ties within a
            // day. Ids divisible by 5, nine of them, go to account 2.
            for (qint64 id = 1; id <= Bookings; ++id)
                database.customStatement(
                    u"INSERT INTO transactions (transaction_id, account_id, record_type, amount, subcategory, date, "
                    "payment_method_id, farm_id) VALUES (?, ?, 'E', ?, 300, ?, 21, 7)"_s,
                    {id, id % 5 == 0 ? qint64(2) : qint64(1), -double(id), today - (Bookings - id) / 3});
        }
        farm::FarmDataLoadedState loaded = financeFarm(
            {financeAccount(1, u"Main"_s, u"USD"_s, {}, {}, true), financeAccount(2, u"Savings"_s, u"KES"_s)},
            {Feed, MobileMoney});
        loaded.generation = 1;
        farmData.set(loaded);
        store = std::make_unique<dashboard::DashboardDataStore>(dashboard::DashboardDataServices{
            farmData, [](qint64) { return true; }, db::FarmDatabaseOptions{dir.path()}});
        // The fixture gets a plain pointer while the member below stays the owner, so the store
        // has to be in place before a test calls services() and must outlast the screens built on
        // it.
        dashboardData = store.get();
    }
    void TearDown() override
    {
        // The order undoes SetUp: the base class takes down its part while the store still exists,
        // then the store goes. Waiting for the pool last means no job is still running on the
        // database when the fixture's folder is destroyed.
        FinanceScreenFixture::TearDown();
        store.reset();
        dashboard::dashboardPool().waitForDone();
    }

    TransactionsScreen *open()
    {
        auto *screen = push(new TransactionsScreen(services()));
        // EXPECT is used because gtest's ASSERT macros return without a value and don't compile in
        // a function that returns one. On a timeout the test is marked as failed but carries on
        // with the screen.
        EXPECT_TRUE(test::waitUntil([&] { return screen->model().rows().size() == 20; }, 3s));
        return screen;
    }
    static std::vector<qint64> ids(const TransactionsScreen &screen)
    {
        std::vector<qint64> out;
        for (const db::Transaction &row : screen.model().rows())
            out.push_back(row.transactionId);
        return out;
    }
    static void scrollToEnd(TransactionsScreen &screen)
    {
        QScrollBar *bar = screen.listView()->verticalScrollBar();
        bar->setValue(bar->maximum());
    }

    /// The list as a user of `code` reads it (screenshots with TOLVANE_SCREENSHOT_DIR set, 430 and 1280 wide):
    /// the screen's own texts come from the language's table, its direction from the language.
    void readsIn(const QString &code)
    {
        const test::LanguageScope language(code);
        t = language.table(); // before the shared services are made
        TransactionsScreen *screen = open();
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(screen->layoutDirection(), code == u"ar"_s ? Qt::RightToLeft : Qt::LeftToRight);
        // Comparing the placeholder with the table alone would also pass if the table held the
        // English text, so the text is first required to differ from it.
        const QString search = t->translate(u"transactionScreen.search"_s);
        EXPECT_NE(search, u"Search by account, amount or number"_s) << "the English text";
        EXPECT_EQ(screen->findChild<QLineEdit *>()->placeholderText(), search);
        // With the variable unset the test ends here, so a normal run takes no pictures. The pause
        // after each resize lets the layout and painting settle before the grab.
        if (const QString shots = qEnvironmentVariable("TOLVANE_SCREENSHOT_DIR"); !shots.isEmpty()) {
            for (const int width : {430, 1280}) {
                window()->resize(width, 900);
                test::spin(300ms);
                grab(shots + u"/transactions-%1-%2.png"_s.arg(code).arg(width));
            }
        }
    }

    std::unique_ptr<dashboard::DashboardDataStore> store;
};

TEST_F(TransactionsScreenTest, PagesNewestFirstAndAsksForMoreOnlyNearTheEnd)
{
    TransactionsScreen *screen = open();
    EXPECT_EQ(ids(*screen).front(), 45);
    // Twenty rows from 45 down end at 26.
    EXPECT_EQ(ids(*screen).back(), 26);
    EXPECT_TRUE(screen->model().hasMore());
    EXPECT_EQ(screen->model().rowCount(), 21) << "an extra last row while more may follow";
    // The list paints its rows; it holds no widget per row.
    EXPECT_TRUE(screen->listView()->findChildren<QPushButton *>().isEmpty());

    // Scrolled to the end as the list lays out its new rows (the view sets its range a moment later).
    const auto scrolledUntil = [&](std::size_t rows) {
        // The predicate scrolls again on every poll. A single jump could use the old maximum, stop
        // short of the new end and leave the next page unrequested.
        return test::waitUntil(
            [&] {
                scrollToEnd(*screen);
                return screen->model().rows().size() == rows;
            },
            5s);
    };
    ASSERT_TRUE(scrolledUntil(40));
    EXPECT_TRUE(screen->model().hasMore());
    ASSERT_TRUE(scrolledUntil(45));
    EXPECT_FALSE(screen->model().hasMore());
    // The extra row has gone: 45 rows for 45 bookings, against 21 for the first 20.
    EXPECT_EQ(screen->model().rowCount(), 45);
    const std::vector<qint64> listed = ids(*screen);
    // Read from the back the ids must rise, which is the same as falling from front to back.
    EXPECT_TRUE(std::is_sorted(listed.rbegin(), listed.rend())) << "each booking once, newest first";
    // The counter is taken before the scroll, and the event loop then gets 100ms, so a job started
    // by reaching the end would show as a difference.
    const quint64 jobs = store->jobsStarted();
    scrollToEnd(*screen);
    test::spin(100ms);
    EXPECT_EQ(store->jobsStarted(), jobs) << "after the last page nothing more is asked for";
}

TEST_F(TransactionsScreenTest, TheListReadsInGerman)
{
    readsIn(u"de"_s);
}

TEST_F(TransactionsScreenTest, TheListReadsInArabicRightToLeft)
{
    readsIn(u"ar"_s);
}

TEST_F(TransactionsScreenTest, TypingReloadsOnceWhenTheTextSettlesAndFiltersApplyAtTheNextReload)
{
    TransactionsScreen *screen = open();
    const quint64 jobs = store->jobsStarted();
    // Both texts are set without returning to the event loop, so the 40ms settle time can't pass
    // between them and the first text is replaced before it is searched.
    screen->searchField()->setText(u"4"_s);
    screen->searchField()->setText(u"44"_s);
    ASSERT_TRUE(test::waitUntil([&] { return ids(*screen) == std::vector<qint64>{44}; }, 3s));
    // Longer than the settle time, so a late search for the first text would have raised the
    // counter by now.
    test::spin(100ms);
    EXPECT_EQ(store->jobsStarted(), jobs + 1) << "only the last text of the burst was searched";
    EXPECT_FALSE(screen->model().hasMore());

    screen->searchField()->clear();
    ASSERT_TRUE(test::waitUntil([&] { return screen->model().rows().size() == 20; }, 3s));
    // A choice counts from the next reload on; an account alone sends only the account.
    screen->setAccountFilter(2);
    EXPECT_EQ(screen->filters().toJson()["accountId"], 2);
    EXPECT_TRUE(screen->filters().toJson()["recordType"].is_null());
    EXPECT_TRUE(screen->filters().toJson()["startDate"].is_null());
    // The filter is stored but the list still shows the unfiltered page, until reload() brings the
    // nine Savings bookings (5, 10, up to 45).
    EXPECT_EQ(screen->model().rows().size(), 20u);
    screen->reload();
    ASSERT_TRUE(test::waitUntil([&] { return screen->model().rows().size() == 9; }, 3s));
    for (const db::Transaction &row : screen->model().rows())
        EXPECT_EQ(row.accountId, 2);
    // Only both ends of a range filter by date.
    screen->setDateRange(stack.clock.today(), std::nullopt);
    EXPECT_TRUE(screen->filters().toJson()["startDate"].is_null());
    // Unlike setting a filter, clearing them reloads by itself: the list returns to 20 rows with
    // no call to reload().
    screen->clearFilters();
    EXPECT_TRUE(screen->filters().empty());
    EXPECT_TRUE(screen->filters().toJson().is_null()) << "no filters map at all";
    ASSERT_TRUE(test::waitUntil([&] { return screen->model().rows().size() == 20; }, 3s));
}

TEST_F(TransactionsScreenTest, PullingTheListDownAtItsTopReloadsItFromTheFirstPage)
{
    TransactionsScreen *screen = open();
    QWidget *viewport = screen->listView()->viewport();
    // Writes straight to the database, past the store, so the new row can appear only when the
    // list reads again. It is dated today like booking 45 and comes first by its higher id.
    const auto book = [&](qint64 id) {
        db::FarmDatabase database{db::FarmDatabaseOptions{dir.path()}};
        database.customStatement(u"INSERT INTO transactions (transaction_id, account_id, record_type, amount, subcategory, "
                                 "date, payment_method_id, farm_id) VALUES (?, 1, 'E', -1, 300, ?, 21, 7)"_s,
                                 {id, db::dayNumberFromDate(stack.clock.now().toLocalTime())});
    };
    // A drag that goes down far enough from the top, then a wheel turned up past the top.
    book(46);
    const QPoint from(viewport->width() / 2, 20);
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(viewport, from + QPoint(0, ui::PullGesture::PullDistance / 2));
    // Gives a reload wrongly started by the half-way drag a chance to run before the check.
    QCoreApplication::processEvents();
    EXPECT_EQ(ids(*screen).front(), 45) << "a short drag is no pull";
    QTest::mouseMove(viewport, from + QPoint(0, ui::PullGesture::PullDistance + 4));
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, from + QPoint(0, ui::PullGesture::PullDistance + 4));
    // The emptiness check comes first because front() on an empty vector is undefined, and the
    // rows may be empty while the list reloads.
    ASSERT_TRUE(test::waitUntil([&] { return !ids(*screen).empty() && ids(*screen).front() == 46; }, 3s));
    // Still one page: the reload replaces the rows instead of putting the new one on top of the
    // old 20.
    EXPECT_EQ(screen->model().rows().size(), 20u);

    book(47);
    // Each event is one wheel notch upwards, given as an angle delta of 120 without a pixel delta.
    // The list is already at its top, so the turns can't scroll it and count as a pull.
    for (int turn = 0; turn < 2; ++turn) {
        QWheelEvent wheel(QPointF(from), viewport->mapToGlobal(QPointF(from)), QPoint(), QPoint(0, 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(viewport, &wheel);
    }
    ASSERT_TRUE(test::waitUntil([&] { return !ids(*screen).empty() && ids(*screen).front() == 47; }, 3s));
}

TEST_F(TransactionsScreenTest, SelectAllTakesTheLoadedRowsAndLeavingSelectionEmptiesIt)
{
    TransactionsScreen *screen = open();
    // isVisibleTo asks whether the button would show if the screen did, so the result does not
    // depend on the window being visible.
    EXPECT_FALSE(screen->selectAllButton()->isVisibleTo(screen));
    screen->setSelectionMode(true);
    EXPECT_TRUE(screen->selectAllButton()->isVisibleTo(screen));
    screen->selectAll();
    EXPECT_EQ(screen->selectedIds().size(), 20u) << "not the rows of pages not loaded yet";
    EXPECT_EQ(screen->selectionCount()->text(),
              QString(tr(u"transactionScreen.selection.selected"_s)).replace(u"{0}"_s, u"20"_s));
    // Booking 45 is already selected, so the toggle takes it out.
    screen->toggleSelected(45);
    EXPECT_FALSE(screen->selectedIds().contains(45));
    screen->setSelectionMode(false);
    EXPECT_TRUE(screen->selectedIds().isEmpty());
}

TEST_F(TransactionsScreenTest, DeletedIsSaidOnlyWhenEveryDeletionSucceeded)
{
    const struct {
        const char *name;
        std::vector<qint64> selected;
        std::optional<qint64> refused;
        QString text;
    } cases[] = {
        {"all three succeed", {45, 44, 43}, std::nullopt, u"transactionScreen.deleteSuccess"_s},
        {"one of three is refused", {42, 41, 40}, 41, u"transactionScreen.deleteFailed"_s},
    };
    TransactionsScreen *screen = open();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        requests.clear();
        // A copy captured by value, because the handler stays installed in the fixture after this
        // round, and after the table of cases is gone.
        const std::optional<qint64> refused = c.refused;
        stack.http.handler = [this, refused](const net::HttpRequest &request) -> QCoro::Task<net::Reply> {
            requests.push_back(test::sentRequestOf(request));
            // The slash is part of the comparison, so 41 matches the last path segment as a whole
            // and not an id that merely ends in 41.
            const bool refuse = refused && request.url.path().endsWith(u"/%1"_s.arg(*refused));
            co_return test::jsonReply(refuse ? 400 : 200, refuse ? json{{"success", false}, {"message", "in use"}}
                                                                 : json{{"success", true}, {"message", "done"}});
        };
        screen->setSelectionMode(true);
        // Toggling selects these rows only because the selection starts out empty. The second
        // round relies on the first deletion having ended selection mode.
        for (const qint64 id : c.selected)
            screen->toggleSelected(id);
        // A QCoro task starts running when it is called and goes on to its first wait, so the next
        // line sees the state without the event loop having been turned.
        QCoro::Task<> deleting = screen->deleteSelected();
        EXPECT_FALSE(screen->selectionMode()) << "selection mode ends at once";
        ASSERT_TRUE(test::runTask(std::move(deleting), 3s));
        // Three requests in both rounds: the refusal of 41 does not keep the others from being
        // sent.
        EXPECT_EQ(requests.size(), 3u);
        for (const test::SentRequest &sent : requests)
            EXPECT_EQ(sent.method, u"DELETE"_s);
        // The numbers fill the failure text, one refused of three selected; replace() leaves a
        // text without these placeholders unchanged. Only the beginning is compared, so the snack
        // bar may add to it.
        EXPECT_TRUE(navigator->snackBarText().startsWith(
            QString(tr(c.text)).replace(u"{0}"_s, u"1"_s).replace(u"{1}"_s, u"3"_s)))
            << navigator->snackBarText().toStdString();
    }
    // Nothing selected: nothing is sent.
    requests.clear();
    QCoro::Task<> none = screen->deleteSelected();
    ASSERT_TRUE(test::runTask(std::move(none), 1s));
    EXPECT_TRUE(requests.empty());
    EXPECT_EQ(navigator->snackBarText(), u"No transactions selected"_s);
}

TEST_F(TransactionsScreenTest, AnUnansweredDeletionEndsWithTheErrorAfterItsWait)
{
    TransactionsScreen *screen = open();
    // While held, the request gets no answer, so it is the 400ms deleteWait that ends the task,
    // well within the 3s allowed here.
    hold = true;
    screen->setSelectionMode(true);
    screen->toggleSelected(45);
    QCoro::Task<> deleting = screen->deleteSelected();
    ASSERT_TRUE(test::runTask(std::move(deleting), 3s));
    EXPECT_TRUE(navigator->snackBarText().startsWith(u"Error deleting transactions: "_s));
    hold = false;
}

TEST_F(TransactionsScreenTest, DuplicatingOpensANewTransactionAndLeavesTheOriginal)
{
    TransactionsScreen *screen = open();
    screen->setSelectionMode(true);
    screen->toggleSelected(45);
    screen->toggleSelected(44);
    QCoro::Task<> two = screen->duplicateSelected();
    ASSERT_TRUE(test::runTask(std::move(two), 1s));
    EXPECT_EQ(navigator->snackBarText(), tr(u"transactionScreen.selection.selectOne"_s));
    EXPECT_EQ(screen->findChild<RecordTransactionScreen *>(), nullptr);

    // Toggling 44 again drops it and leaves 45 as the single selected booking.
    screen->toggleSelected(44);
    // This task stays suspended while the form is open and is run to its end further down, once
    // the form has finished.
    QCoro::Task<> one = screen->duplicateSelected();
    RecordTransactionScreen *copy = nullptr;
    ASSERT_TRUE(test::waitUntil([&] { return (copy = navigator->findChild<RecordTransactionScreen *>()) != nullptr; }, 2s));
    EXPECT_FALSE(copy->editing());
    EXPECT_FALSE(copy->form().transactionId.has_value());
    // The booking holds -45; the form takes the amount without its sign. The account is 2 because
    // 45 is divisible by 5.
    EXPECT_EQ(copy->form().amountText, u"45.0"_s);
    EXPECT_EQ(copy->form().fromAccountId, 2);
    EXPECT_EQ(copy->form().dateTime.date(), stack.clock.today()) << "today of the screens' clock";
    requests.clear();
    QCoro::Task<> saving = copy->submit();
    ASSERT_TRUE(test::runTask(std::move(saving), 3s));
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, u"POST"_s);
    EXPECT_EQ(requests[0].path, u"/farm/create/transaction"_s);
    EXPECT_FALSE(requests[0].body.contains("transactionId")) << "the original is not overwritten";
    // A saved copy ends the selection.
    if (navigator->findChild<RecordTransactionScreen *>())
        navigator->finish(copy, true);
    // The suspended duplicateSelected() resumes with the form's result and then ends selection
    // mode. Awaiting it before the form was finished would run into the timeout.
    ASSERT_TRUE(test::runTask(std::move(one), 2s));
    EXPECT_FALSE(screen->selectionMode());
}

TEST_F(TransactionsScreenTest, WithoutFarmDataTheTitleStandsOverAMessage)
{
    // SetUp has already loaded a farm, so the state is replaced before the screen is made. The
    // later changes reach the same screen, which has to follow them without being opened again.
    farmData.set(farm::FarmDataLoadingState{});
    auto *screen = push(new TransactionsScreen(services()));
    EXPECT_FALSE(screen->showsList());
    EXPECT_EQ(screen->messageText(), tr(u"common.loading"_s));
    farmData.set(farm::FarmDataInitialState{});
    EXPECT_EQ(screen->messageText(), tr(u"transactionScreen.noData"_s));
    farmData.set(financeFarm({financeAccount(1, u"Main"_s, u"USD"_s)}));
    EXPECT_TRUE(screen->showsList());
}

class TransactionsScreenDeniedTest : public TransactionsScreenTest {
protected:
    // Set in the constructor because gtest runs it before SetUp, so the codes are in place when
    // the fixture prepares the farm.
    TransactionsScreenDeniedTest() { ownerCodes = {501, 506, 1205}; }
};

TEST_F(TransactionsScreenDeniedTest, WithoutTheFeatureOnlyThePanelShows)
{
    auto *screen = push(new TransactionsScreen(services()));
    EXPECT_TRUE(screen->showsAccessPanel());
    EXPECT_FALSE(screen->showsList());
}

} // namespace

namespace {

/// The recent transactions card over the same 45 bookings.
class RecentTransactionsCardTest : public TransactionsScreenTest {
protected:
    RecentTransactionsCard *openCard()
    {
        // Kept in a member so the test holds the context as long as the card does. It refers to
        // the fixture's farm data and store, so it must not be used after TearDown.
        context = std::make_shared<const ui::DashboardContext>(
            ui::DashboardContext{farmData, *store, [](qint64) { return true; }});
        auto *card = push(new RecentTransactionsCard(context, services()));
        // The card base asks once it runs; the list is asked for here as well, whatever the card base decides.
        QCoro::Task<> asked = store->add(dashboard::RequestRecentTransactionsData{7, 6});
        Q_UNUSED(asked);
        EXPECT_TRUE(test::waitUntil([&] { return card->shown().size() == 6; }, 3s));
        return card;
    }
    QPushButton *dialogButton(const QString &name) const
    {
        // Returns null while the dialog is not open yet, which lets the tests poll it until the
        // button appears.
        QWidget *dialog = navigator->findChild<QWidget *>(u"DeleteRecentTransaction"_s);
        return dialog ? dialog->findChild<QPushButton *>(name) : nullptr;
    }
    ui::DashboardContextPtr context;
};

TEST_F(RecentTransactionsCardTest, ShowsTheSixNewestWithADeleteButtonThatAsksFirst)
{
    RecentTransactionsCard *card = openCard();
    std::vector<qint64> listed;
    for (const db::Transaction &row : card->shown())
        listed.push_back(row.transactionId);
    EXPECT_EQ(listed, (std::vector<qint64>{45, 44, 43, 42, 41, 40}));
    EXPECT_EQ(card->findChildren<TransactionRowWidget *>().size(), 6);

    requests.clear();
    QCoro::Task<> cancelled = card->confirmAndDelete(u"45"_s);
    QPushButton *cancel = nullptr;
    ASSERT_TRUE(test::waitUntil([&] { return (cancel = dialogButton(u"CancelButton"_s)) != nullptr; }, 2s));
    cancel->click();
    ASSERT_TRUE(test::runTask(std::move(cancelled), 2s));
    EXPECT_TRUE(requests.empty()) << "a cancelled confirmation sends nothing";

    QCoro::Task<> unknown = card->confirmAndDelete(u"999"_s);
    ASSERT_TRUE(test::runTask(std::move(unknown), 1s));
    EXPECT_EQ(navigator->findChild<QWidget *>(u"DeleteRecentTransaction"_s), nullptr) << "an id no longer listed asks nothing";

    // The task waits for an answer in its dialog, so the call for 43 meets an open question. It
    // must finish without a second dialog and without changing what the first one deletes.
    QCoro::Task<> deleting = card->confirmAndDelete(u"44"_s);
    QPushButton *yes = nullptr;
    ASSERT_TRUE(test::waitUntil([&] { return (yes = dialogButton(u"ConfirmButton"_s)) != nullptr; }, 2s));
    QCoro::Task<> secondTap = card->confirmAndDelete(u"43"_s);
    ASSERT_TRUE(test::runTask(std::move(secondTap), 1s)) << "a second tap while one is asked about does nothing";
    EXPECT_EQ(navigator->findChildren<QWidget *>(u"DeleteRecentTransaction"_s).size(), 1);
    yes->click();
    ASSERT_TRUE(test::runTask(std::move(deleting), 3s));
    // The list was cleared before the cancelled attempt, so the single request also shows that
    // neither that attempt nor the ones for 999 and 43 sent anything. The path ends with the farm
    // id and then the booking id.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, u"DELETE"_s);
    EXPECT_TRUE(requests[0].path.endsWith(u"/7/44"_s));
    EXPECT_EQ(navigator->snackBarText(), tr(u"recentTransactionsWidget.deleteSuccess"_s));
}

TEST_F(RecentTransactionsCardTest, TheRowsShowTheCategoryPathAndAnUnknownPaymentMethodAsUnknown)
{
    const auto t = locale::Translations::load(u"en"_s);
    const RowLookups lookups(financeFarm({}, {MobileMoney}));
    // With false as the third argument an id the farm lacks is named as unknown with the card
    // icon, not taken for cash as in the default form.
    EXPECT_EQ(lookups.paymentMethodLabel(99, *t, false), u"💳 "_s + t->translate(u"common.unknown"_s));
    EXPECT_EQ(lookups.paymentMethodLabel(21, *t, false), u"📱 Mobile Money"_s);
    RecentTransactionsCard *card = openCard();
    const TransactionRowWidget *row = card->findChild<TransactionRowWidget *>(u"TransactionRow_45"_s);
    ASSERT_NE(row, nullptr);
    // The number is the row's place in the card, counted from 1, and not the booking's id.
    EXPECT_EQ(row->look().number, 1);
    EXPECT_EQ(row->look().category, u"Feed supplies"_s);
    EXPECT_EQ(row->look().account, u"Savings"_s);
    EXPECT_EQ(row->look().currency, u"KES"_s);
    EXPECT_EQ(row->look().paymentMethod, u"📱 Mobile Money"_s);
    EXPECT_EQ(row->look().controlIcon, u"delete"_s) << "the button deletes, so it shows the delete icon";
    EXPECT_EQ(amountChipText(row->transaction().amount, row->look().currency), u"-KSh45.00"_s);
}

} // namespace

namespace {

TEST(FinanceHeader, SymbolsAndCompactFigures)
{
    // Header and rows use different symbol tables: yen is ¥ in the header but JPY in a row, and
    // KES stays a code in the header but becomes KSh in a row. A text that is no known code, such
    // as "$", passes through both.
    const struct {
        const char *code;
        const char *header;
        const char *rows;
    } symbols[] = {{"USD", "$", "$"}, {"JPY", "¥", "JPY"}, {"KES", "KES", "KSh"}, {"$", "$", "$"}, {"INR", "₹", "INR"}};
    for (const auto &c : symbols) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(headerCurrencySymbol(QString::fromUtf8(c.code)), QString::fromUtf8(c.header));
        EXPECT_EQ(transactionCurrencySymbol(QString::fromUtf8(c.code)), QString::fromUtf8(c.rows));
    }
    // From the thousands on the figure is shortened, 1250 / 1000 = 1.25k; -12.5 is below that and
    // keeps two decimals, with the minus before the symbol.
    EXPECT_EQ(compactMoneyText(1250, u"$"_s), u"$1.25k"_s);
    EXPECT_EQ(compactMoneyText(-12.5, u"€"_s), u"-€12.50"_s) << "money keeps its cents";
    EXPECT_EQ(compactMoneyText(std::nan(""), u"$"_s), u"--"_s);
    // The currency is deliberately a number, so that figureText meets a value of the wrong type
    // and returns its fallback.
    const json stored{{"totalBalance", 12.5}, {"currency", 3}};
    EXPECT_EQ(figureOf(&stored, "totalBalance"), 12.5);
    EXPECT_EQ(figureOf(&stored, "missing", 7.0), 7.0);
    EXPECT_EQ(figureText(&stored, "currency", u"USD"_s), u"USD"_s) << "a figure of the wrong type counts as absent";
    EXPECT_EQ(figureOf(nullptr, "totalBalance"), 0.0);
}

class FinanceHeaderTest : public RecentTransactionsCardTest {};

TEST_F(FinanceHeaderTest, ShowsZeroInDollarsUntilTheFiguresComeThenTheirCurrencies)
{
    context = std::make_shared<const ui::DashboardContext>(
        ui::DashboardContext{farmData, *store, [](qint64) { return true; }});
    auto *header = push(new FinanceDashboardHeader(context, services()));
    // Takes out a balance the store may already hold, so the header has to show its fallback of
    // zero dollars.
    store->removeEntry(u"balanceData"_s);
    EXPECT_TRUE(header->balanceText().contains(u"$"_s));
    EXPECT_TRUE(header->balanceText().contains(u"0.00"_s));
    EXPECT_EQ(header->dailyExpensesArrow(), u"arrow_upward"_s);

    store->storeValues(json{{"balanceData", {{"totalBalance", 1234.5}, {"defaultCurrency", "EUR"}}},
                            {"monthlyIncomeData", {{"monthlyIncome", 2500.0}, {"currency", "€"}}},
                            {"monthlyExpensesData", {{"monthlyExpenses", 300.0}, {"currency", "€"}}},
                            {"dailyIncomeData", {{"todayIncome", -4.0}, {"currency", "KES"}}},
                            {"dailyExpensesData", {{"todayExpenses", 12.5}, {"currency", "$"}}}},
                       dashboard::RequestInputs{{u"farmId"_s, 7}});
    // The euro sign comes from the default currency EUR and was not there before, so it marks the
    // arrival of the stored values. The other figures were stored in the same call and are checked
    // right after it.
    ASSERT_TRUE(test::waitUntil([&] { return header->balanceText().contains(u"€"_s); }, 2s));
    // Just these digits are compared, so the check holds with or without a thousands separator
    // after the 1.
    EXPECT_TRUE(header->balanceText().contains(u"234"_s));
    EXPECT_EQ(header->monthlyIncomeText(), u"€2.50k"_s);
    EXPECT_EQ(header->monthlyExpensesText(), u"€300.00"_s);
    EXPECT_EQ(header->dailyIncomeText(), u"-KES4.00"_s);
    EXPECT_EQ(header->dailyIncomeArrow(), u"arrow_downward"_s);
    EXPECT_EQ(header->dailyExpensesText(), u"$12.50"_s) << "a symbol as the currency is shown as it is";
    EXPECT_EQ(header->dailyExpensesArrow(), u"arrow_upward"_s) << "only a negative value points down";
}

} // namespace
