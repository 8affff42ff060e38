/*
 * Exercises the general settings screen as a signed-in or anonymous user would, against fake
 * platform services. Tests seed the fake stores and sign in first, then open the screen, work its
 * controls, and compare both what it shows and what landed in the stores. Per-user values are kept
 * under the user's id and an underscore, while theme and language have plain keys. Writes are
 * asynchronous, so the tests wait for an expected value, or let the event loop run briefly where
 * nothing should arrive.
 */
#include "settings/screens/generalsettingsscreen.h"
#include "settings/screens/languagechooserdialog.h"
#include "settings/screens/settingsrows.h"
#include "engine/servicechannels.h"
#include "engine/widgets/tapframe.h"

#include "support/gui/appscreenfixture.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>

using namespace Qt::StringLiterals;
using tolvane::settings::GeneralSettingsScreen;
using tolvane::test::runTask;
using tolvane::test::waitUntil;
namespace ch = tolvane::engine::services;

namespace {

class GeneralSettingsTest : public tolvane::test::AppScreenFixture {
protected:
    // The user is read when the screen is built, so signIn() and any seeded preferences must come
    // before this call. Sections are expanded once loading is over, and the events are then
    // processed so that the rows are in their opened state when a test looks at them.
    GeneralSettingsScreen *open()
    {
        auto *screen = push(new GeneralSettingsScreen({signedInUser(), store, settings, biometrics, t, {}}));
        EXPECT_TRUE(waitUntil([screen] { return !screen->isLoading(); }));
        for (auto *section : screen->findChildren<tolvane::settings::SettingsSection *>())
            section->setExpanded(true);
        QCoreApplication::processEvents();
        return screen;
    }
    /// The control of the row titled with `key` (a switch or a drop-down).
    template<typename Control>
    static Control *control(QWidget *screen, const QString &title)
    {
        // Controls are told apart by their accessible name, which has to equal the translated
        // title. Without a match the result is nullptr, so callers must name a control the screen
        // really has.
        for (auto *c : screen->findChildren<Control *>()) {
            if (c->accessibleName() == title)
                return c;
        }
        return nullptr;
    }
    // These two take a translation key and translate it themselves; subtitle() and tapRow() expect
    // text that is already translated.
    QCheckBox *toggle(QWidget *screen, const QString &key) { return control<QCheckBox>(screen, tr(key)); }
    QComboBox *choice(QWidget *screen, const QString &key) { return control<QComboBox>(screen, tr(key)); }
    /// The subtitle of the row whose title is `title`.
    static QString subtitle(QWidget *screen, const QString &title)
    {
        for (auto *row : screen->findChildren<QWidget *>(u"SettingsRow"_s)) {
            auto *t = row->findChild<QLabel *>(u"RowTitle"_s);
            auto *s = row->findChild<QLabel *>(u"RowSubtitle"_s);
            if (t && s && t->text() == title)
                return s->text();
        }
        // A marker no real subtitle uses, so a mistyped title shows up as such in the failure
        // message instead of looking like an empty subtitle.
        return u"(no row)"_s;
    }
    void tapRow(QWidget *screen, const QString &title)
    {
        // Looks for TapFrame rows, which take clicks, whereas subtitle() accepts any widget with
        // that object name. It stops at the first match, since the click may open a sheet or
        // change the rows.
        for (auto *row : screen->findChildren<tolvane::engine::TapFrame *>(u"SettingsRow"_s)) {
            if (row->findChild<QLabel *>(u"RowTitle"_s)->text() == title) {
                QTest::mouseClick(row, Qt::LeftButton);
                return;
            }
        }
        ADD_FAILURE() << "no row " << title.toStdString();
    }
    // Reads the fake's storage directly, so a check on it doesn't depend on the screen or the
    // settings store.
    QCborValue pref(const QString &key) const { return stack.services.preferences.value(key); }
    void biometricsAnswer(bool available, std::function<QCborValue()> authenticate)
    {
        // The handler outlives this call, so it captures the answers by value. Every method other
        // than Authenticate gets the availability answer.
        stack.channels.registerSyncChannel(ch::localAuth::Channel, [=](const QString &method, const QCborValue &) {
            if (method == ch::localAuth::Authenticate)
                return authenticate();
            return QCborValue(available);
        });
    }
};

} // namespace

TEST_F(GeneralSettingsTest, AUserWithoutStoredSettingsSeesTheDefaults)
{
    signIn(u"u7"_s);
    auto *screen = open();
    EXPECT_EQ(choice(screen, u"generalSettings.display.date_format"_s)->currentText(), u"MM/DD/YYYY"_s);
    EXPECT_EQ(choice(screen, u"generalSettings.display.time_format"_s)->currentText(), tr(u"generalSettings.time_format.24_hour"_s));
    for (const QString &key : {u"generalSettings.notifications.push"_s, u"generalSettings.notifications.email"_s,
                               u"generalSettings.notifications.critical"_s}) {
        // Checked and enabled are separate matters: auto lock below is also checked by default,
        // yet the next test finds it disabled.
        EXPECT_TRUE(toggle(screen, key)->isChecked()) << key.toStdString();
        EXPECT_TRUE(toggle(screen, key)->isEnabled()) << key.toStdString();
    }
    EXPECT_FALSE(toggle(screen, u"generalSettings.security.biometric"_s)->isChecked());
    EXPECT_TRUE(toggle(screen, u"generalSettings.security.auto_lock"_s)->isChecked());
    EXPECT_EQ(choice(screen, u"generalSettings.security.auto_lock_timeout"_s)->currentText(),
              tr(u"generalSettings.auto_lock.5_minutes"_s));
    EXPECT_EQ(subtitle(screen, tr(u"generalSettings.support.app_version"_s)), u"1.0.0 (build 100)"_s);
    EXPECT_EQ(subtitle(screen, tr(u"generalSettings.appearance.theme"_s)), tr(u"generalSettings.theme.dark"_s));
    EXPECT_EQ(subtitle(screen, tr(u"generalSettings.appearance.language"_s)), tr(u"generalSettings.language.english"_s));
}

TEST_F(GeneralSettingsTest, SwitchesThatNothingCarriesOutAreDisabledWithTheReason)
{
    signIn(u"u7"_s);
    auto *screen = open();
    // No biometrics on this system, and nothing locks the app.
    auto *biometric = toggle(screen, u"generalSettings.security.biometric"_s);
    // click() does nothing on a disabled check box, so the refusal further down is triggered
    // through setBiometricEnabled() instead.
    EXPECT_FALSE(biometric->isEnabled());
    EXPECT_EQ(subtitle(screen, tr(u"generalSettings.security.biometric"_s)),
              tr(u"generalSettings.security.biometric_unavailable"_s));
    EXPECT_FALSE(toggle(screen, u"generalSettings.security.auto_lock"_s)->isEnabled());
    EXPECT_FALSE(choice(screen, u"generalSettings.security.auto_lock_timeout"_s)->isEnabled());
    EXPECT_EQ(subtitle(screen, tr(u"generalSettings.security.auto_lock"_s)),
              tr(u"generalSettings.security.auto_lock_unavailable"_s));

    // Asked to switch on anyway, biometric unlock says why not and stores nothing.
    ASSERT_TRUE(runTask(screen->setBiometricEnabled(true)));
    EXPECT_EQ(navigator->snackBarText(), tr(u"generalSettings.security.biometric_unavailable"_s));
    // The key must be absent altogether; a stored false would also count as a write.
    EXPECT_FALSE(stack.services.preferences.contains(u"u7_biometricEnabled"_s));
    EXPECT_FALSE(biometric->isChecked());
}

TEST_F(GeneralSettingsTest, ChangesAreStoredForTheSignedInUserAndShownNextTime)
{
    signIn(u"u7"_s);
    // Belongs to another user: the screen for u7 must neither show this value nor change it.
    stack.services.preferences.insert(u"u8_dateFormat"_s, u"yyyy-MM-dd"_s);
    stack.services.preferences.insert(u"u7_autoLockEnabled"_s, false);
    // The timeout is stored as text, not as a number.
    stack.services.preferences.insert(u"u7_autoLockTimeout"_s, u"30"_s);
    auto *screen = open();
    EXPECT_EQ(choice(screen, u"generalSettings.display.date_format"_s)->currentText(), u"MM/DD/YYYY"_s)
        << "another user's settings do not show";
    EXPECT_FALSE(toggle(screen, u"generalSettings.security.auto_lock"_s)->isChecked());
    // isVisibleTo() asks whether the control would show if the screen did, so the answer doesn't
    // depend on the window being on display.
    EXPECT_FALSE(choice(screen, u"generalSettings.security.auto_lock_timeout"_s)->isVisibleTo(screen))
        << "the timeout shows only while auto lock is on";

    auto *date = choice(screen, u"generalSettings.display.date_format"_s);
    // setCurrentIndex() doesn't emit activated(), which Qt reserves for a user's choice, so the
    // signal is sent by hand. Index 1 is shown as "DD/MM/YYYY" but stored as "dd/MM/yyyy".
    date->setCurrentIndex(1);
    Q_EMIT date->activated(1);
    toggle(screen, u"generalSettings.notifications.email"_s)->click();
    // The e-mail switch was changed last, so the date format is expected to be stored by the time
    // this value arrives.
    ASSERT_TRUE(waitUntil([&] { return pref(u"u7_emailNotifications"_s) == QCborValue(false); }));
    EXPECT_EQ(pref(u"u7_dateFormat"_s), QCborValue(u"dd/MM/yyyy"_s));
    EXPECT_EQ(pref(u"u8_dateFormat"_s), QCborValue(u"yyyy-MM-dd"_s));

    // A new screen has to load its values from the store, which shows that the changes were saved
    // and not just displayed.
    navigator->pop();
    auto *again = open();
    EXPECT_EQ(choice(again, u"generalSettings.display.date_format"_s)->currentText(), u"DD/MM/YYYY"_s);
    EXPECT_FALSE(toggle(again, u"generalSettings.notifications.email"_s)->isChecked());
    // The drop-down is hidden while auto lock is off, but it still holds the stored "30".
    EXPECT_EQ(choice(again, u"generalSettings.security.auto_lock_timeout"_s)->currentText(),
              tr(u"generalSettings.auto_lock.30_minutes"_s));
}

TEST_F(GeneralSettingsTest, NotSignedInShowsTheDefaultsAndStoresNothing)
{
    // No signIn() here, so the screen is built without a user.
    auto *screen = open();
    toggle(screen, u"generalSettings.notifications.push"_s)->click();
    ASSERT_TRUE(runTask(screen->clearCache()));
    // There is no event to wait for when nothing should be written, so a stray write gets 20 ms to
    // show itself.
    tolvane::test::spin(std::chrono::milliseconds(20));
    EXPECT_TRUE(stack.services.preferences.isEmpty());
}

TEST_F(GeneralSettingsTest, ThemeAndLanguageNamesAndTheirDialogs)
{
    stack.services.preferences.insert(u"theme"_s, u"blue"_s);
    stack.services.preferences.insert(u"language"_s, u"de"_s);
    // Loads the theme and language inserted just above, so it has to follow them.
    loadSettings();
    signIn(u"u7"_s);
    auto *screen = open();
    // A language without a text of its own is named by its own name, as the chooser names it (it read "DE").
    EXPECT_EQ(subtitle(screen, tr(u"generalSettings.appearance.language"_s)), u"Deutsch"_s);
    // "blue" is no known theme, and the row falls back to the name of the dark one.
    EXPECT_EQ(subtitle(screen, tr(u"generalSettings.appearance.theme"_s)), tr(u"generalSettings.theme.dark"_s));

    // An unknown theme checks no row of the theme dialog; a tap on "light" applies it.
    tapRow(screen, tr(u"generalSettings.appearance.theme"_s));
    QWidget *themes = navigator->topSheetContent();
    ASSERT_NE(themes, nullptr);
    EXPECT_EQ(themes->findChild<QLabel *>(u"ThemeCheck"_s), nullptr);
    QTest::mouseClick(themes->findChild<QWidget *>(u"ThemeRow_light"_s), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return pref(u"theme"_s) == QCborValue(u"light"_s); }));
    EXPECT_EQ(subtitle(screen, tr(u"generalSettings.appearance.theme"_s)), tr(u"generalSettings.theme.light"_s));
    EXPECT_EQ(std::get<tolvane::settings::SettingsLoaded>(settings.state()).themeMode, tolvane::settings::ThemeMode::Light);

    tapRow(screen, tr(u"generalSettings.appearance.theme"_s));
    // The sheet was opened anew, so its content is fetched again instead of using the earlier
    // pointer.
    themes = navigator->topSheetContent();
    // Searching inside the "light" row proves that the mark sits on that row and not merely
    // somewhere in the sheet.
    EXPECT_NE(themes->findChild<QWidget *>(u"ThemeRow_light"_s)->findChild<QLabel *>(u"ThemeCheck"_s), nullptr);
    // Closes the theme sheet so that the chooser opened next is the top one. An empty result
    // counts as a refusal.
    EXPECT_TRUE(runTask(navigator->requestDismissTopSheet()).value_or(false));

    // The language row opens the chooser without its first-run parts.
    tapRow(screen, tr(u"generalSettings.appearance.language"_s));
    auto *chooser = topSheet<tolvane::settings::LanguageChooserDialog>();
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(button(u"Skip for now"_s), nullptr);
    chooser->select(u"fr"_s);
    click(u"Continue"_s);
    ASSERT_TRUE(waitUntil([&] { return pref(u"language"_s) == QCborValue(u"fr"_s); }));
    // French has a translated name of its own, unlike German above, which is shown as "Deutsch".
    EXPECT_EQ(subtitle(screen, tr(u"generalSettings.appearance.language"_s)), tr(u"generalSettings.language.french"_s));
}

TEST_F(GeneralSettingsTest, BiometricUnlockFollowsThePlatformsAnswer)
{
    signIn(u"u7"_s);
    struct Case {
        const char *name;
        std::function<QCborValue()> authenticate;
        bool stored;
        // A null string means that the snack bar isn't checked for that case.
        QString snack;
    };
    // Only a true answer stores true. In the failing case the exception's message, "Too many
    // attempts", goes into the snack bar after a fixed prefix, while its code "lockout" doesn't
    // appear.
    const Case cases[] = {
        {"recognised", [] { return QCborValue(true); }, true, QString()},
        {"cancelled", [] { return QCborValue(false); }, false, QString()},
        {"failing",
         []() -> QCborValue { throw tolvane::engine::ChannelError(u"lockout"_s, u"Too many attempts"_s); },
         false, u"Authentication failed: Too many attempts"_s},
    };
    for (const Case &c : cases) {
        // Undoes the true stored by the "recognised" case and makes sure the key exists, so the
        // refused cases compare against a stored false.
        ASSERT_TRUE(runTask(store.setUserSetting(u"u7"_s, u"biometricEnabled"_s, false)));
        biometricsAnswer(true, c.authenticate);
        // Clears the previous text, so the message checked below must come from this case.
        navigator->showSnackBar(QString());
        auto *screen = open();
        auto *biometric = toggle(screen, u"generalSettings.security.biometric"_s);
        EXPECT_TRUE(biometric->isEnabled()) << c.name;
        ASSERT_TRUE(runTask(screen->setBiometricEnabled(true))) << c.name;
        // A refused attempt may store nothing at all, so there is no change to wait for.
        tolvane::test::spin(std::chrono::milliseconds(20));
        EXPECT_EQ(pref(u"u7_biometricEnabled"_s), QCborValue(c.stored)) << c.name;
        EXPECT_EQ(biometric->isChecked(), c.stored) << c.name;
        if (!c.snack.isNull()) {
            EXPECT_EQ(navigator->snackBarText(), c.snack) << c.name;
        }
        // Each case gets a screen of its own, loaded with that case's answer in place.
        navigator->pop();
    }
    auto *screen = open();
    ASSERT_TRUE(runTask(screen->setBiometricEnabled(false)));
    ASSERT_TRUE(waitUntil([&] { return pref(u"u7_biometricEnabled"_s) == QCborValue(false); }));
}

TEST_F(GeneralSettingsTest, ClearCacheRemovesOnlyThisUsersEntries)
{
    signIn(u"12"_s);
    // A reference, so the checks after the clearing see the live store and not an earlier copy.
    auto &prefs = stack.services.preferences;
    prefs.insert(u"12_dateFormat"_s, u"dd/MM/yyyy"_s);
    // User 123 shares the first digits of user 12. The entry survives only if the match includes
    // the underscore: "12_" is no prefix of "123_dateFormat", but "12" would be.
    prefs.insert(u"123_dateFormat"_s, u"yyyy-MM-dd"_s);
    prefs.insert(u"theme"_s, u"light"_s);
    prefs.insert(u"language"_s, u"fr"_s);
    stack.services.secureStore.insert(u"12_finance_dashboard_widgets"_s, u"[]"_s);
    stack.services.secureStore.insert(u"avatarPath"_s, u"assets/avatars/avatar2.png"_s);
    auto *screen = open();
    tapRow(screen, tr(u"generalSettings.data.clear_cache"_s));
    ASSERT_TRUE(waitUntil([&] { return navigator->snackBarText() == tr(u"generalSettings.data.cache_cleared"_s); }));
    EXPECT_FALSE(prefs.contains(u"12_dateFormat"_s));
    EXPECT_FALSE(stack.services.secureStore.contains(u"12_finance_dashboard_widgets"_s));
    for (const QString &kept : {u"123_dateFormat"_s, u"theme"_s, u"language"_s})
        EXPECT_TRUE(prefs.contains(kept)) << kept.toStdString();
    // This test never inserts "jwt", so it has to be there from the fixture's set-up; clearing the
    // cache must not sign the user out.
    EXPECT_TRUE(stack.services.secureStore.contains(u"jwt"_s));
    EXPECT_TRUE(stack.services.secureStore.contains(u"avatarPath"_s));

    stack.services.secureStoreFailure = u"keychain_locked"_s;
    ASSERT_TRUE(runTask(screen->clearCache()));
    // Just the fixed start is compared, as the rest carries the details of the error. The task
    // itself still finishes normally.
    EXPECT_TRUE(navigator->snackBarText().startsWith(u"Could not clear the cache: "_s)) << navigator->snackBarText().toStdString();
}
