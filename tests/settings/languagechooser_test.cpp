/*
 * Tests the language chooser from opening to the stored choice, both as a first-run prompt and as
 * opened from the settings. Opening gives a task that stays pending while the dialog is up; a test
 * then picks, skips or dismisses, and runs the task to obtain the outcome. An empty inner result
 * means that no language was chosen. Continue stores the picked language, Skip records just that
 * the question was asked, and dismissing the first-run dialog stores nothing.
 */
#include "settings/screens/languagechooserdialog.h"

#include "support/gui/appscreenfixture.h"
#include "engine/widgets/look.h"
#include "locale/translations.h"
#include "ui/appdialogs.h"

#include <QtWidgets/QPushButton>

using namespace Qt::StringLiterals;
using tolvane::settings::LanguageChooserDialog;
using tolvane::test::runTask;

namespace {

class LanguageChooserTest : public tolvane::test::AppScreenFixture {
protected:
    // The task starts at once and waits for the dialog to close, so it is returned unfinished. The
    // caller keeps it and runs it after acting on the dialog.
    QCoro::Task<std::optional<QString>> open(const QString &current, bool firstRun)
    {
        auto task = tolvane::settings::showLanguageChooser(navigator, settings, current, firstRun);
        QCoreApplication::processEvents();
        return task;
    }
    LanguageChooserDialog *dialog() const { return topSheet<LanguageChooserDialog>(); }
    /// The codes whose row is marked as picked.
    QStringList highlighted() const
    {
        QStringList codes;
        for (auto *row : dialog()->findChildren<QFrame *>()) {
            // Direct children only: otherwise a frame that encloses the rows would find a mark
            // nested deeper and be reported as well.
            const auto *mark = row->findChild<QLabel *>(u"SelectionMark"_s, Qt::FindDirectChildrenOnly);
            // Takes everything after the first underscore, so "LanguageRow_de" gives "de", and a
            // code with an underscore of its own would stay whole.
            if (mark && mark->property("checked").toBool())
                codes << row->objectName().section(u'_', 1);
        }
        return codes;
    }
    void tapRow(const QString &code)
    {
        auto *row = dialog()->findChild<QWidget *>(u"LanguageRow_"_s + code);
        // In a helper this ASSERT leaves just the helper; the calling test carries on.
        ASSERT_NE(row, nullptr) << code.toStdString();
        QTest::mouseClick(row, Qt::LeftButton);
    }
    QCborValue stored(const QString &key) const { return stack.services.preferences.value(key); }
};

} // namespace

TEST_F(LanguageChooserTest, FirstRunListsTheOfferedLanguagesAndContinueSendsThePick)
{
    loadSettings();
    auto result = open(u"en"_s, true);
    ASSERT_NE(dialog(), nullptr);
    // The caret ties the match to the start of the object name, so each row counts once and its
    // inner widgets don't.
    EXPECT_EQ(dialog()->findChildren<QWidget *>(QRegularExpression(u"^LanguageRow_"_s)).size(), 14);
    EXPECT_TRUE(showsText(u"Choose Your Language"_s));
    EXPECT_TRUE(showsText(u"Deutsch"_s));
    EXPECT_TRUE(showsText(u"You can change this later in Settings"_s));
    EXPECT_NE(button(u"Skip for now"_s), nullptr);
    EXPECT_EQ(highlighted(), QStringList{u"en"_s});

    tapRow(u"de"_s);
    EXPECT_EQ(highlighted(), QStringList{u"de"_s});
    EXPECT_NE(dialog(), nullptr) << "a tap on a row does not close the chooser";
    click(u"Continue"_s);
    EXPECT_EQ(runTask(std::move(result)), std::optional<QString>(u"de"_s));
    // Once the flag has arrived, the language is expected to be stored and applied already, so
    // those checks don't wait.
    ASSERT_TRUE(tolvane::test::waitUntil([&] { return stored(u"language_dialog_shown"_s).toBool(); }));
    EXPECT_EQ(stored(u"language"_s).toString(), u"de"_s);
    EXPECT_EQ(std::get<tolvane::settings::SettingsLoaded>(settings.state()).languageCode, u"de"_s);
}

TEST_F(LanguageChooserTest, ALanguageOutsideTheListIsKeptByContinue)
{
    auto result = open(u"bn"_s, true);
    // "bn" has no row to mark, yet it stays the current pick, and Continue returns it unchanged.
    EXPECT_TRUE(highlighted().isEmpty());
    EXPECT_TRUE(dialog()->continueButton()->isEnabled());
    click(u"Continue"_s);
    EXPECT_EQ(runTask(std::move(result)), std::optional<QString>(u"bn"_s));
    ASSERT_TRUE(tolvane::test::waitUntil([&] { return stored(u"language"_s).toString() == u"bn"_s; }));
}

TEST_F(LanguageChooserTest, SkipAndOutsideTapCloseWithoutALanguage)
{
    loadSettings();
    // The starting state matters: the last check of this test expects Skip to have turned this
    // flag off.
    ASSERT_TRUE(std::get<tolvane::settings::SettingsLoaded>(settings.state()).showLanguageDialog);

    // A tap outside the first-run chooser stores nothing: it is offered again at the next start.
    auto dismissed = open(u"en"_s, true);
    EXPECT_TRUE(runTask(navigator->requestDismissTopSheet()).value_or(false));
    // Two optionals are nested here: the outer one tells whether the task finished, the inner one
    // holds the language. in_place builds a finished task without a language, while a plain
    // nullopt would stand for one that never finished.
    EXPECT_EQ(runTask(std::move(dismissed)), std::optional<std::optional<QString>>(std::in_place));
    tolvane::test::spin(std::chrono::milliseconds(20));
    EXPECT_FALSE(stack.services.preferences.contains(u"language_dialog_shown"_s));
    EXPECT_FALSE(stack.services.preferences.contains(u"language"_s));

    auto skipped = open(u"en"_s, true);
    click(u"Skip for now"_s);
    EXPECT_EQ(runTask(std::move(skipped)), std::optional<std::optional<QString>>(std::in_place));
    // Skipping stores that the dialog was shown, unlike the dismissal above, but still no
    // language.
    ASSERT_TRUE(tolvane::test::waitUntil([&] { return stored(u"language_dialog_shown"_s).toBool(); }));
    EXPECT_FALSE(stack.services.preferences.contains(u"language"_s));
    EXPECT_FALSE(std::get<tolvane::settings::SettingsLoaded>(settings.state()).showLanguageDialog);
}

TEST_F(LanguageChooserTest, FromTheSettingsItCannotBeDismissedAndHasNoSkip)
{
    auto result = open(u"fr"_s, false);
    EXPECT_EQ(button(u"Skip for now"_s), nullptr);
    EXPECT_FALSE(showsText(u"You can change this later in Settings"_s));
    // The fallback is true here and false in the test above, so that a missing answer fails the
    // check in both.
    EXPECT_FALSE(runTask(navigator->requestDismissTopSheet()).value_or(true));
    ASSERT_NE(dialog(), nullptr);
    EXPECT_EQ(highlighted(), QStringList{u"fr"_s});
    EXPECT_GT(button(u"Continue"_s)->width(), window()->width() / 2) << "Continue spans the row alone";
    click(u"Continue"_s);
    EXPECT_EQ(runTask(std::move(result)), std::optional<QString>(u"fr"_s));
}

TEST_F(LanguageChooserTest, EveryLanguageNameIsDrawnInItsOwnScript)
{
    // The fallback fonts are installed before the dialog is built, so its labels can use them from
    // the start.
    tolvane::engine::look::installScriptFallbacks();
    loadSettings();
    auto result = open(u"en"_s, false);
    ASSERT_NE(dialog(), nullptr);
    // Arabic, Devanagari, Japanese, Korean, Thai and Chinese among them.
    for (const QString &name : {u"العربية"_s, u"हिन्दी"_s, u"日本語"_s, u"한국어"_s, u"ไทย"_s, u"中文"_s})
        EXPECT_TRUE(showsText(name)) << name.toStdString();
    // Comparing with an empty list makes a failure print the texts whose glyphs are missing.
    EXPECT_EQ(textsWithMissingGlyphs(dialog()), QStringList{});
}

TEST_F(LanguageChooserTest, TheShellOpensItInTheSharedDialogFrameAHundredFromTheTop)
{
    loadSettings();
    for (const bool firstRun : {true, false}) {
        SCOPED_TRACE(firstRun ? "first run" : "from the settings");
        auto result = tolvane::settings::showLanguageChooser(navigator, settings, u"en"_s, firstRun,
                                                             &tolvane::ui::AppDialogs::openFramed);
        QCoreApplication::processEvents();
        // Looked up anywhere beneath the navigator, because the chooser sits inside the shared
        // frame.
        auto *chooser = navigator->findChild<LanguageChooserDialog *>();
        ASSERT_NE(chooser, nullptr);
        const tolvane::ui::AppDialogFrame *frame = tolvane::ui::AppDialogFrame::of(chooser);
        ASSERT_NE(frame, nullptr) << "in the shared dialog frame, not a plain sheet";
        EXPECT_EQ(frame->topOffset(), tolvane::settings::LanguageChooserTopOffset);
        // The first-run dialog may be dismissed, the one from the settings may not.
        EXPECT_EQ(frame->options().dismissible, firstRun);
        chooser->select(u"fr"_s);
        QTest::mouseClick(chooser->continueButton(), Qt::LeftButton);
        EXPECT_EQ(runTask(std::move(result)), std::optional<QString>(u"fr"_s));
        ASSERT_TRUE(tolvane::test::waitUntil([&] { return navigator->sheetCount() == 0; }));
        // Widgets released with deleteLater() can outlive their sheet. Unless they are flushed,
        // the second pass could find the chooser of the first.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_TRUE(tolvane::test::waitUntil([&] { return navigator->findChild<LanguageChooserDialog *>() == nullptr; }));
    }
}

TEST(LanguageChooserTexts, FollowTheDesktopsLanguageWhenItIsOffered)
{
    // The region plays no part: "pt_BR" gives "pt". Swahili isn't offered and the "C" locale names
    // no language, so both fall back to English.
    const struct {
        const char *desktop;
        const char *texts;
    } cases[] = {{"de_DE", "de"}, {"ar_EG", "ar"}, {"pt_BR", "pt"}, {"zh_CN", "zh"}, {"sw_KE", "en"}, {"C", "en"}};
    for (const auto &c : cases)
        EXPECT_EQ(tolvane::settings::chooserTextLanguage(QLocale(QString::fromLatin1(c.desktop))), QString::fromLatin1(c.texts))
            << c.desktop;
    // What each offered language shows is its own, never the key.
    const auto german = tolvane::locale::Translations::load(u"de"_s);
    EXPECT_EQ(german->translate(u"languageChooser.title"_s), u"Sprache wählen"_s);
}
