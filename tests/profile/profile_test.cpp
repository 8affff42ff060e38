/*
 * Drives the profile screen, its dialogs and its small widgets as a user would, and checks what is
 * shown, stored and called. Most tests sign in with chosen token claims, open the screen and wait
 * until the claims have arrived, because they load asynchronously. Dialogs run as tasks that end
 * when their sheet closes: a test starts the task, processes events so the sheet appears, acts on
 * it, and then runs the task to its end. Links that lead away from the screen only add to one
 * list, so a test can check which were used and in what order. The role badge and the tile labels
 * are tested without a screen.
 */
#include "profile/screens/profiledialogs.h"
#include "profile/screens/profilescreen.h"
#include "profile/screens/profilewidgets.h"

#include "support/gui/appscreenfixture.h"
#include "ui/adaptivelabel.h"
#include "engine/widgets/tapframe.h"

#include <QtCore/QBuffer>
#include <QtCore/QDir>
#include <QtWidgets/QHBoxLayout>
#include <QtGui/QImage>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>

using namespace Qt::StringLiterals;
using tolvane::profile::ProfileScreen;
using tolvane::test::runTask;
using tolvane::test::waitUntil;

namespace {

class ProfileTest : public tolvane::test::AppScreenFixture {
protected:
    // Pushes a new screen at each call, on top of any opened before. The short spin lets loading
    // begin but does not promise that it is done, so tests that need claims wait for them.
    ProfileScreen *open()
    {
        tolvane::profile::ProfileLinks links;
        // Only the feature's key is recorded; the other arguments do not matter to these tests.
        links.comingSoon = [this](QWidget *, const QString &feature, const QString &, const QColor &) {
            comingSoon << feature;
        };
        // This link goes into the same list under a text of its own, so that a test can tell it
        // from an announced feature and still check the order of both.
        links.offlineReports = [this](QWidget *) { comingSoon << u"offline reports screen"_s; };
        auto *screen = push(new ProfileScreen({auth, secure, t, links}));
        tolvane::test::spin(std::chrono::milliseconds(20));
        return screen;
    }
    // Finds the label by its object name, which must exist: a null result is not caught here.
    static QString labelText(QWidget *screen, const QString &name)
    {
        return screen->findChild<QLabel *>(name)->text();
    }
    // Finds a tile by its translated label, since the tiles are told apart by what they show.
    // Gives null when no tile has that label.
    tolvane::profile::ProfileServiceTile *tile(QWidget *screen, const QString &key) const
    {
        for (auto *tile : screen->findChildren<tolvane::profile::ProfileServiceTile *>()) {
            if (tile->label() == tr(key))
                return tile;
        }
        return nullptr;
    }
    // A valid PNG as base64 text, the form the claim has. It is a plain white square and no
    // readable code, which is enough because the card is only asked whether it shows an image.
    static QString qrClaim()
    {
        QImage image(21, 21, QImage::Format_RGB32);
        image.fill(Qt::white);
        QByteArray png;
        // Writes straight into `png`, so no file is needed.
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return QString::fromLatin1(png.toBase64());
    }
    // What the links were called with, in the order of the clicks.
    QStringList comingSoon;
};

} // namespace

TEST(RoleBadge, KnownRolesShowTheirLabelOthersTheirTextInGrey)
{
    const auto t = tolvane::locale::Translations::load(u"en"_s);
    struct Case {
        QString role;
        QString label;
        QColor colour;
    };
    // Known roles are matched after blanks, underscores and case are taken out, so "farm_manager"
    // and " manager" both end as Manager. An unmatched role keeps its words in upper case, as
    // "Buyer" becomes "BUYER", and gets the grey.
    const Case cases[] = {
        {u"Manager"_s, u"Manager"_s, QColor(0x21, 0x96, 0xf3)},
        {u"owner"_s, u"Owner"_s, QColor(0x9c, 0x27, 0xb0)},
        {u"WORKER"_s, u"Worker"_s, QColor(0x4c, 0xaf, 0x50)},
        {u"Veterinarian"_s, u"Veterinarian"_s, QColor(0xf4, 0x43, 0x36)},
        {u"consultant"_s, u"Consultant"_s, QColor(0xff, 0x98, 0x00)},
        {u"FarmOwner"_s, u"Owner"_s, QColor(0x9c, 0x27, 0xb0)},       // the server's own spelling
        {u"farm_manager"_s, u"Manager"_s, QColor(0x21, 0x96, 0xf3)},
        {u"Vet"_s, u"Veterinarian"_s, QColor(0xf4, 0x43, 0x36)},
        // By the one role rule: blanks, underscores and case aside, but whole, never by part.
        {u"Farm Owner"_s, u"Owner"_s, QColor(0x9c, 0x27, 0xb0)},
        {u" manager"_s, u"Manager"_s, QColor(0x21, 0x96, 0xf3)},
        {u"Owner's helper"_s, u"OWNER'S HELPER"_s, QColor(0x9e, 0x9e, 0x9e)},
        {u"Buyer"_s, u"BUYER"_s, QColor(0x9e, 0x9e, 0x9e)},
    };
    // One badge serves all cases, so each role must also replace the label and the colour left by
    // the one before.
    tolvane::profile::RoleBadge badge;
    for (const Case &c : cases) {
        badge.setRole(c.role, *t);
        EXPECT_EQ(badge.label(), c.label) << c.role.toStdString();
        EXPECT_EQ(badge.colour(), c.colour) << c.role.toStdString();
    }
}

TEST_F(ProfileTest, TheHeaderShowsTheTokensClaimsAndTheRole)
{
    // Both role claims are set, and differently, to show that the farm role comes before the user
    // role.
    signIn(u"u1"_s, {{"userAlias", "Amélie"}, {"username", "amelie42"}, {"farmRole", "Manager"}, {"role", "owner"}});
    auto *screen = open();
    ASSERT_TRUE(waitUntil([&] { return labelText(screen, u"ProfileAlias"_s) == u"Amélie"_s; }));
    EXPECT_EQ(labelText(screen, u"ProfileUsername"_s), u"tolvaneId: amelie42"_s);
    EXPECT_EQ(screen->findChild<tolvane::profile::RoleBadge *>()->label(), u"Manager"_s);

    // Without a farm role the user role shows; signed out, the badge reads "owner".
    EXPECT_EQ(ProfileScreen::roleText(auth), u"Manager"_s);
    // The screen stays open: the badge has to follow the change of sign-in state by itself.
    ASSERT_TRUE(runTask(auth.add(tolvane::net::SignOutRequested{})));
    EXPECT_EQ(screen->findChild<tolvane::profile::RoleBadge *>()->label(), u"Owner"_s);
    // Only the user role is given here. Worker also differs from the signed-out "Owner", so the
    // badge must really have changed.
    signIn(u"u2"_s, {{"role", "worker"}});
    EXPECT_EQ(screen->findChild<tolvane::profile::RoleBadge *>()->label(), u"Worker"_s);
}

TEST_F(ProfileTest, WithoutATokenTheNameIsEmptyAndTheFirstAvatarShows)
{
    // Nobody is signed in, yet the screen must open and fall back to its defaults.
    auto *screen = open();
    EXPECT_EQ(labelText(screen, u"ProfileAlias"_s), QString());
    EXPECT_EQ(labelText(screen, u"ProfileUsername"_s), u"tolvaneId: "_s);
    EXPECT_EQ(screen->identity().avatarPath, u"assets/avatars/avatar1.png"_s);
    // The default path must also lead to an image that can be loaded, not just be the expected
    // text.
    EXPECT_FALSE(tolvane::profile::avatarPixmap(screen->identity().avatarPath, 60).isNull());
}

TEST_F(ProfileTest, TheChosenAvatarIsStoredAtOnceForThatUserOnly)
{
    signIn(u"u1"_s);
    auto *screen = open();
    // The task is kept because it runs until the picker closes; it is completed at the end of this
    // part.
    auto picker = screen->openAvatarPicker();
    QCoreApplication::processEvents();
    auto *dialog = topSheet<tolvane::profile::AvatarPicker>();
    ASSERT_NE(dialog, nullptr);
    for (int i = 1; i <= 6; ++i)
        EXPECT_NE(dialog->findChild<QWidget *>(u"AvatarChoice"_s + QString::number(i)), nullptr);
    QTest::mouseClick(dialog->findChild<QWidget *>(u"AvatarChoice4"_s), Qt::LeftButton);
    // The screen behind the picker changes while the picker is still open, so the choice does not
    // wait for the sheet to close.
    ASSERT_TRUE(waitUntil([&] { return screen->identity().avatarPath == u"assets/avatars/avatar4.png"_s; }));
    // The key begins with the user's id, which is what keeps one user's choice from another.
    EXPECT_EQ(stack.services.secureStore.value(u"u1_avatarPath"_s), u"assets/avatars/avatar4.png"_s);
    EXPECT_EQ(topSheet<tolvane::profile::AvatarPicker>(), dialog) << "the picker stays open to try several";
    click(tr(u"common.close"_s));
    ASSERT_TRUE(runTask(std::move(picker)));

    ASSERT_TRUE(runTask(auth.add(tolvane::net::SignOutRequested{})));
    signIn(u"someone-else"_s, {{"userAlias", "Bo"}});
    auto *next = open();
    // Waits for the alias first. The first avatar is also the default, so checking it at once
    // would pass before the new user's data had loaded.
    ASSERT_TRUE(waitUntil([&] { return next->identity().alias == u"Bo"_s; }));
    EXPECT_EQ(next->identity().avatarPath, u"assets/avatars/avatar1.png"_s) << "another user's choice is not shown";

    ASSERT_TRUE(runTask(auth.add(tolvane::net::SignOutRequested{})));
    signIn(u"u1"_s);
    auto *again = open();
    // Here the avatar itself can be waited for, because avatar 4 differs from the default.
    ASSERT_TRUE(waitUntil([&] { return again->identity().avatarPath == u"assets/avatars/avatar4.png"_s; }))
        << "the choice outlives the sign-out";
}

TEST_F(ProfileTest, TheQrCardShowsTheClaimsImageOrSaysItIsInvalid)
{
    struct Case {
        const char *name;
        QString claim;
        bool image;
    };
    // The claim may be bare base64 or carry a data prefix. The last case is valid base64 whose
    // bytes are no image, so decoding the text is not enough to pass.
    const Case cases[] = {
        {"bare", qrClaim(), true},
        {"behind a prefix", u"data:image/png;base64,"_s + qrClaim(), true},
        {"empty", QString(), false},
        {"not an image", QString::fromLatin1(QByteArray("plain text").toBase64()), false},
    };
    for (const Case &c : cases) {
        signIn(u"u1"_s, {{"userAlias", "Ada"}, {"qr", c.claim.toStdString()}});
        auto *screen = open();
        // The alias comes from the same token as the code, so once it shows, the claim under test
        // is there as well.
        ASSERT_TRUE(waitUntil([&] { return screen->identity().alias == u"Ada"_s; })) << c.name;
        auto card = screen->openQrCard();
        QCoreApplication::processEvents();
        auto *dialog = topSheet<tolvane::profile::UserIdQrCard>();
        ASSERT_NE(dialog, nullptr) << c.name;
        EXPECT_EQ(dialog->showsImage(), c.image) << c.name;
        // Exactly one of the two shows: either the image or the message.
        EXPECT_EQ(showsText(u"QR code URL is invalid"_s), !c.image) << c.name;
        EXPECT_TRUE(showsText(u"Ada"_s)) << c.name;
        // A dismissal that gives no result counts as refused, hence value_or(false).
        EXPECT_TRUE(runTask(navigator->requestDismissTopSheet()).value_or(false)) << c.name;
        // The card's task can finish only now that its sheet is gone.
        ASSERT_TRUE(runTask(std::move(card))) << c.name;
        // Takes this case's screen away before the next one pushes its own.
        navigator->pop();
    }
}

TEST_F(ProfileTest, ServiceTilesShowTheirCountsAndRunTheirActions)
{
    auto *screen = open();
    EXPECT_EQ(screen->findChildren<tolvane::profile::ProfileServiceTile *>().size(), 8);
    EXPECT_EQ(tile(screen, u"profile.services.marketplace"_s)->count(), 3);
    EXPECT_EQ(tile(screen, u"profile.services.channels"_s)->count(), 5);
    auto *offline = tile(screen, u"profile.services.offline_reports"_s);
    EXPECT_EQ(offline->count(), 0);
    screen->setOfflineReportCount(2 + 1);
    EXPECT_EQ(offline->count(), 3);
    // isVisibleTo() asks whether the label would show if the tile did, so the answer does not
    // depend on the tile being in view.
    EXPECT_TRUE(offline->findChild<QLabel *>(u"TileCount"_s)->isVisibleTo(offline));
    // A count of zero hides the number instead of showing "0".
    screen->setOfflineReportCount(0);
    EXPECT_FALSE(offline->findChild<QLabel *>(u"TileCount"_s)->isVisibleTo(offline));

    QTest::mouseClick(tile(screen, u"profile.services.marketplace"_s), Qt::LeftButton);
    QTest::mouseClick(tile(screen, u"profile.services.channels"_s), Qt::LeftButton);
    QTest::mouseClick(offline, Qt::LeftButton);
    // Without a screen of its own a tile announces its feature.
    QTest::mouseClick(tile(screen, u"profile.services.affiliate"_s), Qt::LeftButton);
    // The order matters too: the list must match the four clicks one by one. Offline reports went
    // through its own link, the other three through the shared one.
    EXPECT_EQ(comingSoon,
              (QStringList{u"marketplace"_s, u"channels"_s, u"offline reports screen"_s, u"affiliate"_s}));
}

TEST_F(ProfileTest, SignOutAsksFirst)
{
    signIn(u"u1"_s);
    // Two settings of this user, one in each store, which signing out must leave alone.
    stack.services.secureStore.insert(u"u1_avatarPath"_s, u"assets/avatars/avatar3.png"_s);
    stack.services.preferences.insert(u"u1_dateFormat"_s, u"dd/MM/yyyy"_s);
    auto *screen = open();

    // Starts the question and holds the task; nothing is signed out until the dialog is answered.
    auto cancelled = screen->signOut();
    QCoreApplication::processEvents();
    EXPECT_TRUE(showsText(tr(u"generalSettings.logout_confirm_message"_s)));
    click(tr(u"common.cancel"_s));
    ASSERT_TRUE(runTask(std::move(cancelled)));
    // Gives a sign-out that was started by mistake the time to take effect, so that the check
    // below would notice it.
    tolvane::test::spin(std::chrono::milliseconds(20));
    EXPECT_TRUE(std::holds_alternative<tolvane::net::Authenticated>(auth.state()));

    auto confirmed = screen->signOut();
    QCoreApplication::processEvents();
    // Looked up within the sheet, so the click goes to the dialog's button and not to the one on
    // the screen that opened it.
    QTest::mouseClick(navigator->topSheetContent()->findChild<QPushButton *>(u"ConfirmSignOut"_s), Qt::LeftButton);
    ASSERT_TRUE(runTask(std::move(confirmed)));
    ASSERT_TRUE(waitUntil([&] { return std::holds_alternative<tolvane::net::Unauthenticated>(auth.state()); }));
    // The session's token goes, while what belongs to the user stays for the next sign-in.
    EXPECT_FALSE(stack.services.secureStore.contains(u"jwt"_s));
    EXPECT_EQ(stack.services.secureStore.value(u"u1_avatarPath"_s), u"assets/avatars/avatar3.png"_s);
    EXPECT_TRUE(stack.services.preferences.contains(u"u1_dateFormat"_s));
}

TEST_F(ProfileTest, ALongNameIsCutAndThePageNeverScrollsSideways)
{
    // Without a space, wrapping cannot make it fit, so the label has to cut it.
    const QString longName = u"BartholomewFitzwilliamsonSmythe"_s; // no space to wrap at
    signIn(u"u1"_s, {{"userAlias", longName.toStdString()}, {"username", "abcdefghij"}});
    auto *screen = open();
    ASSERT_TRUE(waitUntil([&] { return screen->identity().alias == longName; }));
    QCoreApplication::processEvents();

    auto *alias = screen->findChild<tolvane::ui::AdaptiveLabel *>(u"ProfileAlias"_s);
    ASSERT_NE(alias, nullptr);
    // text() keeps the full name while shownText() is what was drawn. Only the second may end in
    // an ellipsis.
    EXPECT_EQ(alias->text(), longName) << "the whole name is kept";
    EXPECT_TRUE(alias->shownText().endsWith(u"…"_s)) << alias->shownText().toStdString();
    for (auto *scroll : screen->findChildren<QScrollArea *>()) {
        EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible());
        // A hidden scroll bar alone proves little, because a scroll area can hide its bar and
        // still hold content that is too wide. So the widths are compared as well.
        EXPECT_LE(scroll->widget()->width(), scroll->viewport()->width());
    }
    auto *signOut = screen->findChild<QPushButton *>(u"SignOutButton"_s);
    // The button's rectangle in window coordinates; its own geometry is relative to its parent and
    // could not be compared with the window.
    const QRect onScreen(signOut->mapTo(window(), QPoint(0, 0)), signOut->size());
    EXPECT_TRUE(window()->rect().contains(onScreen)) << "Sign Out stays in the window";
}

TEST_F(ProfileTest, AccountEntriesWithoutTheirScreensAnnounceThem)
{
    auto *screen = open();
    // The entries share one object name and are clicked in the order found, so the expected list
    // also fixes which comes first.
    const auto entries = screen->findChildren<tolvane::engine::TapFrame *>(u"AccountEntry"_s);
    ASSERT_EQ(entries.size(), 2);
    for (auto *entry : entries)
        QTest::mouseClick(entry, Qt::LeftButton);
    EXPECT_EQ(comingSoon, (QStringList{u"settings"_s, u"switch_farm"_s}));
}

TEST(ProfileServiceTileLabel, LongWordsBreakWithAHyphenAndNothingIsCut)
{
    // A German tile name is one word wider than the tile: it was centred and cut at both ends ("euchenmonit").
    QFont font;
    // A size in pixels, so that the text width does not vary with the screen's resolution as a
    // size in points would.
    font.setPixelSize(12);
    const QFontMetrics metrics(font);
    const int width = 70;
    struct Case {
        QString text;
        int maxLines;
    };
    for (const Case &c : {Case{u"Seuchenmonitor"_s, 2}, Case{u"Partnerprogramm"_s, 2}, Case{u"Offline reports"_s, 2},
                          Case{u"My Employment"_s, 3}}) {
        SCOPED_TRACE(c.text.toStdString());
        const QStringList lines = tolvane::profile::tileLabelLines(c.text, metrics, width, c.maxLines);
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_LE(lines.size(), c.maxLines);
        for (const QString &line : lines)
            EXPECT_LE(metrics.horizontalAdvance(line), width) << line.toStdString();
        QString rejoined;
        // Undoes the breaking: a hyphen at a line's end is dropped and the next line joined on,
        // and any other line end stands for a space. "Seuchen-" and "monitor" give
        // "Seuchenmonitor" again. This works only for texts without a hyphen of their own, so
        // "Offline-Berichte" is checked separately.
        for (const QString &line : lines)
            rejoined += line.endsWith(u'-') ? line.chopped(1) : line + u' ';
        EXPECT_EQ(rejoined.trimmed(), c.text) << "every letter is shown, in order";
    }
    // A word's own hyphen is where it breaks first.
    EXPECT_EQ(tolvane::profile::tileLabelLines(u"Offline-Berichte"_s, metrics, width, 2),
              (QStringList{u"Offline-"_s, u"Berichte"_s}));
    // A soft hyphen marks a compound's boundary: the word breaks there, and reads whole where it fits.
    EXPECT_EQ(tolvane::profile::tileLabelLines(u"Seuchen\u00admonitor"_s, metrics, width, 2),
              (QStringList{u"Seuchen-"_s, u"monitor"_s}));
    EXPECT_EQ(tolvane::profile::tileLabelLines(u"Partner\u00adprogramm"_s, metrics, width, 2),
              (QStringList{u"Partner-"_s, u"programm"_s}));
    // At 200 px the word fits on one line, and the soft hyphen must then not show up as a
    // character.
    EXPECT_EQ(tolvane::profile::tileLabelLines(u"Live\u00adSupport"_s, metrics, 200, 2), QStringList{u"LiveSupport"_s});
    // Whole words stay whole when they fit, and a text longer than the lines ends in an ellipsis.
    EXPECT_EQ(tolvane::profile::tileLabelLines(u"My Employment"_s, metrics, width, 3).first(), u"My"_s);
    // Seven words do not fit into two lines of 70 px. The label keeps to its line limit and marks
    // the cut at the end of the last line.
    const QStringList cut = tolvane::profile::tileLabelLines(u"One two three four five six seven"_s, metrics, width, 2);
    EXPECT_EQ(cut.size(), 2);
    EXPECT_TRUE(cut.last().endsWith(u"…"_s));
}

// Draws a row of tiles to a picture for people to look at. Without the environment variable it is
// skipped, so an ordinary run writes no files.
TEST(ProfileServiceTileLabel, Screenshot)
{
    const QString shots = qEnvironmentVariable("TOLVANE_SCREENSHOT_DIR");
    if (shots.isEmpty())
        GTEST_SKIP() << "set TOLVANE_SCREENSHOT_DIR to render German service tiles";
    QWidget row;
    auto *layout = new QHBoxLayout(&row);
    for (const QString &name : {u"Seuchenmonitor"_s, u"Partnerprogramm"_s, u"Meine Anstellung"_s, u"Offline-Berichte"_s})
        layout->addWidget(new tolvane::profile::ProfileServiceTile(QColor(0x4c, 0xaf, 0x50), u"coronavirus"_s, name, &row));
    row.setStyleSheet(u"background: #121212;"_s);
    row.resize(430, 140);
    row.show();
    // Leaves time for layout and painting before the row is grabbed.
    tolvane::test::spin(std::chrono::milliseconds(100));
    QDir().mkpath(shots);
    // save() reports false when the picture could not be written, which also catches a folder that
    // could not be created.
    EXPECT_TRUE(row.grab().save(shots + u"/profile-tiles-de.png"_s));
}
