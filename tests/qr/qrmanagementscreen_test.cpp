/*
 * Drives the QR management screen through its widgets and checks the outcome in the texts, the PNG
 * files, the preferences and the shared paths. `open` prepares access rights and services, then
 * calls `reopen`, which pushes a fresh screen over the same store, so a test can leave the screen
 * and see what was kept. Tests that need codes from the start insert them into the preferences
 * before `open`. Clicks only start the longer work, so the tests wait for its result.
 */
#include "qr/widgets/qrmanagementscreen.h"

#include "access/accesscontroller.h"
#include "access/screens/noaccesspanel.h"
#include "net/authcontroller.h"
#include "qr/qrpayload.h"
#include "qr/savedqrcodestore.h"
#include "qr/widgets/qrimage.h"
#include "qr/widgets/qrsharecard.h"
#include "qr/widgets/savedqrcodesview.h"
#include "settings/preferencesstore.h"
#include "support/core/accesstestkit.h"
#include "support/core/coro.h"
#include "support/core/nettestkit.h"
#include "support/core/selectorfarm.h"
#include "support/gui/qrpaper.h"
#include "support/gui/screenfixture.h"
#include "ui/selectors/entityentries.h"

#include <QtCore/QCborArray>
#include <QtCore/QDir>
#include <QtGui/QPainter>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace tolvane::qr {
namespace {

class QrManagementScreenTest : public test::ScreenFixture {
protected:
    void SetUp() override
    {
        test::ScreenFixture::SetUp();
        stack.storeSession(u"user-1"_s);
    }
    void TearDown() override
    {
        test::ScreenFixture::TearDown();
        // Runs the event loop briefly after the base teardown, so that work queued by it can
        // finish while the members still exist.
        test::spin(5ms);
    }

    // Signs in an owner whose access map holds `codes` and shows the first screen. The default 114
    // leads to the tabs, while 100 alone leads to the access panel.
    void open(std::vector<qint64> codes = {114})
    {
        test::storeAccessMap(stack.services, nlohmann::json{{"farmowner", codes}});
        test::publishSignedIn(stack.session, u"FarmOwner"_s);
        access = std::make_unique<access::AccessController>(auth, stack.session.secureStorage(), stack.clock);
        // The screen is built only after the maps have loaded, so its choice between tabs and
        // access panel does not rest on an unfinished state.
        ASSERT_TRUE(test::waitUntil([this] { return std::holds_alternative<access::AccessMapsLoaded>(access->state()); }));
        services = std::make_shared<const QrManagementServices>(QrManagementServices{
            *access, ui::SelectorServices{farmData, t, nullptr, nullptr, nullptr}, stack.channels, store, stack.clock,
            QrManagementTimings{4s, 0ms}});
        reopen();
    }
    // Waits until the new screen is idle. It does not close the previous one, so a caller finishes
    // that first; afterwards `screen` points to the new page only.
    void reopen()
    {
        closed = 0;
        screen = new QrManagementScreen(services, [this] { ++closed; });
        navigator->pushPage(screen, u"QrManagementScreen"_s);
        QCoreApplication::processEvents();
        ASSERT_TRUE(test::waitUntil([this] { return !screen->isBusy(); }));
    }
    /// Three coops and the flock "Layers", as the entity selector hands them back.
    QList<ui::SelectableEntity> threeCoopsAndAFlock() const
    {
        ui::EntitySelectorOptions options;
        options.context = u"qr_generation"_s;
        const std::optional<farm::StaffScope> scope;
        const farm::FarmDataLoadedState state = test::SelectorFarm::loaded();
        QList<ui::SelectableEntity> picked;
        const farm::PlaceNames names(state);
        for (const farm::CoopSummary &coop : *state.coops)
            picked.append(ui::coopEntry(coop, names, false));
        picked.append(ui::flockEntry(state.flocks->front()));
        return picked;
    }
    QString folder() const { return qrCodesFolder(stack.services.folder(u"documents"_s)); }

    // Members are built in this order and destroyed in reverse. The ones below take parts of
    // `stack` in their constructors, so it comes first.
    test::NetStack stack;
    net::AuthController auth{stack.transport, stack.session};
    std::unique_ptr<access::AccessController> access;
    test::FixedFarmData farmData{test::SelectorFarm::loaded()};
    settings::PreferencesStore preferences{stack.channels};
    std::shared_ptr<SavedQrCodeStore> store = std::make_shared<SavedQrCodeStore>(preferences, stack.clock, u"user-1"_s);
    QrManagementServicesPtr services;
    // Guarded pointer, not an owner: it turns null once the screen is deleted, which the closing
    // test waits for.
    QPointer<QrManagementScreen> screen;
    int closed = 0;
};

TEST_F(QrManagementScreenTest, GeneratesSavesListsAndDeletesCodes)
{
    open();
    EXPECT_EQ(screen->currentTab(), QrManagementScreen::GenerateTab);
    EXPECT_TRUE(showsText(u"No entities selected"_s));
    EXPECT_FALSE(button(u"Generate QR Codes"_s)->isEnabled());

    const QList<ui::SelectableEntity> picked = threeCoopsAndAFlock();
    screen->setSelection(picked);
    EXPECT_TRUE(showsText(u"4 selected"_s));
    EXPECT_TRUE(showsText(u"Coop Three"_s));
    click(u"Generate QR Codes"_s);
    // Being idle does not prove that anything was stored, so the wait also asks for a saved code.
    ASSERT_TRUE(test::waitUntil([this] { return !screen->isBusy() && !screen->savedCodes().empty(); }));
    EXPECT_EQ(navigator->snackBarText(), u"4 generated"_s);
    EXPECT_EQ(screen->currentTab(), QrManagementScreen::SavedTab);
    EXPECT_EQ(screen->selection().size(), 4) << "the selection stays";
    EXPECT_TRUE(button(u"Saved (4)"_s));

    // Each PNG holds its entity's payload, and the store holds the batch in generation order.
    const std::vector<SavedQrCode> generated = screen->savedCodes();
    // ASSERT rather than EXPECT: the loop below indexes `picked` by the same position, so a fifth
    // code would read past its four entries.
    ASSERT_EQ(generated.size(), 4u);
    for (std::size_t i = 0; i < generated.size(); ++i) {
        const SavedQrCode &code = generated[i];
        EXPECT_EQ(code.entityId, picked[qsizetype(i)].id);
        EXPECT_TRUE(isOwnQrFile(code.filePath, folder()));
        // Reads the picture back from disk, so the comparison covers the file itself and not just
        // the text kept beside it.
        const std::optional<QString> decoded = decodeQrImage(test::onPaper(QImage(code.filePath)));
        ASSERT_TRUE(decoded);
        EXPECT_EQ(*decoded, code.qrData);
        const QrScanResult read = parseQrText(*decoded);
        ASSERT_TRUE(read.isSuccess());
        EXPECT_EQ(read.payload->farmId, test::SelectorFarm::kFarm);
        EXPECT_EQ(read.payload->entityType, picked[qsizetype(i)].type);
        EXPECT_EQ(read.payload->entityId, picked[qsizetype(i)].id);
    }
    EXPECT_EQ(stack.services.preferences.value(u"saved_qr_codes_user-1"_s).toArray().size(), 4);

    // Reopened: newest first; one batch shares its time, so the order of equal times is the load's.
    navigator->finish(screen);
    stack.clock.advance(1min);
    reopen();
    ASSERT_EQ(screen->savedCodes().size(), 4u);
    screen->setCurrentTab(QrManagementScreen::SavedTab);
    QCoreApplication::processEvents();
    EXPECT_EQ(screen->savedView()->cards(0).size(), 4);

    // Delete the first card: the file and the stored entry go, and stay gone after reopening.
    const SavedQrCode first = screen->savedCodes().front();
    auto *remove = screen->savedView()->cards(0).front()->findChild<QToolButton *>(u"deleteQr"_s);
    ASSERT_NE(remove, nullptr);
    remove->click();
    ASSERT_TRUE(test::waitUntil([this] { return screen->savedCodes().size() == 3; }));
    EXPECT_EQ(navigator->snackBarText(), u"QR code deleted"_s);
    EXPECT_FALSE(QFileInfo::exists(first.filePath));
    navigator->finish(screen);
    reopen();
    EXPECT_EQ(screen->savedCodes().size(), 3u);
}

TEST_F(QrManagementScreenTest, ClosingTheScreenWhileItsImagesAreDrawnStillSavesTheBatch)
{
    open();
    screen->setSelection(threeCoopsAndAFlock());
    click(u"Generate QR Codes"_s);
    // Checked straight after the click: once the batch had finished, closing the screen would no
    // longer test an interrupted one.
    ASSERT_TRUE(screen->isBusy()) << "the pictures are still being drawn";
    // Closed mid-batch (the user leaves, or signs out): the batch ends without its screen and is still kept.
    navigator->finish(screen);
    ASSERT_TRUE(test::waitUntil([this] { return !screen; }));
    // With the screen gone, progress can only be watched in the preferences, where the entries
    // appear after the remaining work is done.
    ASSERT_TRUE(test::waitUntil(
        [this] { return stack.services.preferences.value(u"saved_qr_codes_user-1"_s).toArray().size() == 4; }));
    EXPECT_EQ(store->codes().size(), 4u);
}

TEST_F(QrManagementScreenTest, ExportsOnePdfAndShowsACodeFullScreen)
{
    open();
    screen->setSelection(threeCoopsAndAFlock());
    click(u"Generate QR Codes"_s);
    ASSERT_TRUE(test::waitUntil([this] { return !screen->isBusy() && screen->savedCodes().size() == 4; }));
    auto *exportButton = screen->findChild<QToolButton *>(u"exportPdf"_s);
    ASSERT_TRUE(exportButton && exportButton->isVisible());
    exportButton->click();
    ASSERT_TRUE(test::waitUntil([this] { return !screen->isBusy() && !stack.services.sharedPaths.isEmpty(); }));
    // The snack bar may still hold the text of the generation when the path arrives, so its new
    // text gets a wait of its own.
    ASSERT_TRUE(test::waitUntil([this] { return navigator->snackBarText() == u"PDF exported"_s; }));
    const QString pdf = stack.services.sharedPaths.last();
    EXPECT_EQ(QFileInfo(pdf).absolutePath(), QDir(stack.services.folder(u"documents"_s)).absolutePath());
    EXPECT_TRUE(QFileInfo(pdf).fileName().startsWith(u"QR_Codes_Hillside_"_s));

    // Sharing a card hands out its PNG with the text naming it.
    auto *share = screen->savedView()->cards(0).front()->findChild<QToolButton *>(u"shareQr"_s);
    ASSERT_NE(share, nullptr);
    share->click();
    // The PDF was the first shared path and the PNG is the second, so `last` names the card's file
    // only once the count is 2.
    ASSERT_TRUE(test::waitUntil([this] { return stack.services.sharedPaths.size() == 2; }));
    EXPECT_EQ(stack.services.sharedPaths.last(), screen->savedCodes().front().filePath);

    screen->openFullScreen(screen->savedCodes().front());
    QCoreApplication::processEvents();
    auto *card = qobject_cast<QrShareCard *>(navigator->currentPage());
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(shows(card, screen->savedCodes().front().entityName));
    EXPECT_TRUE(shows(card, u"Created: "_s + qrCreatedText(screen->savedCodes().front().createdAt)));
}

// Hours and minutes are padded, day and month are not: 5 March 2025 at 9:07 gives `5/3/2025
// 09:07`. Seconds are cut, not rounded, so 23:59:59 stays 23:59 and does not move to the next day.
TEST(QrCreatedText, DayFirstWithoutLeadingZerosThenTheClock)
{
    EXPECT_EQ(qrCreatedText(QDateTime(QDate(2025, 3, 5), QTime(9, 7))), u"5/3/2025 09:07"_s);
    EXPECT_EQ(qrCreatedText(QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59))), u"31/12/2024 23:59"_s);
}

// 21 codes are one more than a page holds, so page 0 gets 20 and page 1 gets one. Each code is a
// second younger than the one before: entity 20 (08:00:20) comes first and entity 0 (08:00:00) is
// left for the second page.
TEST_F(QrManagementScreenTest, PagesOfTwentyWithAPager)
{
    QDir().mkpath(folder());
    QCborArray stored;
    for (int i = 0; i < 21; ++i) {
        const QString path = folder() + u"/qr_Coop_%1_1.png"_s.arg(i);
        QFile file(path);
        // Opened but never written, so the file exists with zero bytes; the picture check at the
        // end of the test depends on that.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        stored.append(SavedQrCode{u"{}"_s, u"Coop"_s, i, u"C%1"_s.arg(i), u"F"_s, path,
                                  QDateTime(QDate(2025, 1, 1), QTime(8, 0)).addSecs(i)}
                          .toJsonText());
    }
    // Stored under the key without a user id, unlike the batch in the first test; the screen of
    // user-1 is expected to list these entries too.
    stack.services.preferences.insert(u"saved_qr_codes"_s, stored);
    open();
    screen->setCurrentTab(QrManagementScreen::SavedTab);
    QCoreApplication::processEvents();
    SavedQrCodesView *view = screen->savedView();
    EXPECT_EQ(view->pageCount(), 2);
    EXPECT_TRUE(view->pagerRow()->isVisible());
    EXPECT_TRUE(showsText(u"1 / 2"_s));
    EXPECT_FALSE(view->previousButton()->isEnabled());
    view->nextButton()->click();
    EXPECT_TRUE(showsText(u"2 / 2"_s));
    EXPECT_FALSE(view->nextButton()->isEnabled());
    EXPECT_EQ(view->cards(1).size(), 1);
    EXPECT_EQ(screen->savedCodes().front().entityId, 20) << "newest first";

    // A picture that cannot be read shows the error icon instead.
    EXPECT_TRUE(view->cards(1).front()->findChild<QLabel *>(u"savedQrPicture"_s)->pixmap().isNull());
}

TEST_F(QrManagementScreenTest, ASavedTabOpenedAfterItWasBuiltHiddenShowsEveryCodeWhole)
{
    // Codes stored before the screen opens: the saved tab is built behind the generate tab, then shown.
    QDir().mkpath(folder());
    QCborArray stored;
    for (int i = 0; i < 3; ++i) {
        const QString path = folder() + u"/qr_Coop_%1_1.png"_s.arg(i);
        QImage square(400, 400, QImage::Format_RGB32);
        square.fill(Qt::black);
        ASSERT_TRUE(square.save(path));
        stored.append(SavedQrCode{u"{}"_s, u"Coop"_s, i, u"A rather long coop name %1"_s.arg(i), u"F"_s, path,
                                  QDateTime(QDate(2025, 1, 1), QTime(8, 0)).addSecs(i)}
                          .toJsonText());
    }
    stack.services.preferences.insert(u"saved_qr_codes"_s, stored);
    open();
    ASSERT_EQ(screen->currentTab(), QrManagementScreen::GenerateTab);
    screen->setCurrentTab(QrManagementScreen::SavedTab);
    QCoreApplication::processEvents();
    SavedQrCodesView *view = screen->savedView();
    auto *strip = view->findChild<QWidget *>(u"savedPages"_s);
    ASSERT_NE(strip, nullptr);
    auto *page = view->findChild<QWidget *>(u"savedPage0"_s);
    ASSERT_NE(page, nullptr);
    // Rules out a strip that was never laid out: two equally narrow widgets would pass the next
    // comparison as well.
    EXPECT_GT(strip->width(), 300);
    EXPECT_GE(page->width(), strip->width() - 2) << "the page kept the width of the hidden strip";
    for (QWidget *card : view->cards(0)) {
        auto *picture = card->findChild<QLabel *>(u"savedQrPicture"_s);
        ASSERT_NE(picture, nullptr);
        const QPixmap shown = picture->pixmap();
        ASSERT_FALSE(shown.isNull());
        // The whole square fits its box: no band of it is cut off at the top and bottom.
        EXPECT_LE(shown.height(), picture->height());
        EXPECT_LE(shown.width(), picture->width());
        // The picture is square, so the shorter side of the label limits it. In a box of 200 by
        // 150, for example, the checks accept heights of 149 and 150; the one pixel allows for
        // rounding.
        EXPECT_GE(shown.height(), std::min(picture->width(), picture->height()) - 1)
            << "the code is drawn as large as its box allows";
    }
}

// `findChild` also finds hidden widgets, so the null result means that the saved view was not
// built at all, not just covered by the panel.
TEST_F(QrManagementScreenTest, WithoutTheFeatureOnlyTheAccessPanelShows)
{
    open({100});
    EXPECT_NE(screen->findChild<access::NoAccessPanel *>(), nullptr);
    EXPECT_EQ(screen->findChild<SavedQrCodesView *>(), nullptr);
}

TEST_F(QrManagementScreenTest, SelectionShowsTenChipsAndHowManyMore)
{
    open();
    QList<ui::SelectableEntity> many;
    for (int i = 1; i <= 12; ++i)
        many.append(ui::SelectableEntity{i, u"Entity %1"_s.arg(i), {}, 0xe4a1, Qt::green, u"Animal"_s, {}});
    screen->setSelection(many);
    EXPECT_EQ(screen->findChildren<QWidget *>(u"qrSelectionChip"_s).size(), 10);
    EXPECT_TRUE(showsText(u"and 2 more"_s));
    // Clearing has to empty the whole selection, including the two entities (12 - 10) that have no
    // chip of their own.
    click(u"Clear"_s);
    EXPECT_TRUE(screen->selection().isEmpty());
}

} // namespace
} // namespace tolvane::qr
