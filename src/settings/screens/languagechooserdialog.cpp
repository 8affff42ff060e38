/*
 * Lets the user pick one of the offered languages and turns the choice into a request to the
 * settings controller. showLanguageChooser creates the dialog and waits for it, either in a frame
 * supplied by the caller or in the navigator's sheet. Taps on rows change only m_selected and the
 * look of the rows; confirm() sends the request and finishes with the language code, while skip()
 * reports the dismissal and finishes without one. The caller therefore receives a code only for a
 * language that has already been requested.
 */
#include "settings/screens/languagechooserdialog.h"

#include "locale/languagenames.h"
#include "locale/translations.h"
#include "settings/settingscontroller.h"
#include "engine/widgets/navigator.h"
#include "engine/widgets/dialoghost.h"
#include "engine/widgets/look.h"
#include "engine/widgets/tapframe.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tolvane::settings {

namespace look = engine::look;

// Chooses the language of the dialog's own texts from the desktop locale; a locale whose language
// is not offered gives "en".
QString chooserTextLanguage(const QLocale &desktop)
{
    // Only the offered languages have tables of their own; another one would show English anyway.
    const QString code = locale::Translations::canonicalLanguageCode(desktop.name());
    return locale::offeredLanguages().contains(code) ? code : u"en"_s;
}

// The selection starts at the current language, so pressing Continue without tapping a row
// confirms that one. The texts follow the desktop's language, not `currentLanguage`, and do not
// change when another row is tapped.
LanguageChooserDialog::LanguageChooserDialog(SettingsController &settings, const QString &currentLanguage,
                                             bool isFirstRun, QWidget *parent)
    : QWidget(parent), m_settings(settings), m_selected(currentLanguage)
{
    const std::shared_ptr<const locale::Translations> t = locale::Translations::load(chooserTextLanguage());
    // Puts the common prefix before the key, so "title" looks up "languageChooser.title". It holds
    // `t` by reference and is meant for use inside this constructor only.
    const auto text = [&t](const char *key) { return t->translate(u"languageChooser."_s + QLatin1StringView(key)); };
    setObjectName(u"LanguageChooserDialog"_s);

    auto *icon = engine::look::iconLabel(u"language"_s, 40, engine::look::Primary, this);
    icon->setAlignment(Qt::AlignCenter);
    auto *title = engine::look::textLabel(text("title"), engine::look::font(20, QFont::Bold), engine::look::OnSurface, this);
    title->setAlignment(Qt::AlignCenter);
    auto *subtitle = engine::look::textLabel(text("subtitle"), engine::look::font(14), engine::look::Muted, this);
    subtitle->setAlignment(Qt::AlignCenter);

    // The list takes at most 60 % of the window's height.
    auto *listHost = new QWidget(this);
    listHost->setObjectName(u"LanguageScroll"_s);
    // Without a parent there is no window to measure, so 900 is assumed.
    const int windowHeight = parent && parent->window() ? parent->window()->height() : 900;
    // The two bounds cannot cross, as the minimum is never above 60 % of the height and the
    // maximum never below it. A height of 900 gives 540 as maximum and 360 as minimum; a height of
    // 300 gives 180, so the maximum is raised to 200 and the minimum drops to 180.
    listHost->setMaximumHeight(std::max(200, windowHeight * 6 / 10));
    listHost->setMinimumHeight(std::min(360, windowHeight * 6 / 10));
    QWidget *list = engine::look::scrollContent(listHost);
    list->setObjectName(u"LanguageList"_s);
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(16, 4, 16, 4);
    rows->setSpacing(8);
    for (const QString &code : locale::offeredLanguages()) {
        const locale::LanguageName name = locale::languageName(code);
        auto *row = new engine::TapFrame(list);
        // Besides identifying the row, this name is the selector in the style sheet that
        // refreshRows sets, so the two must agree.
        row->setObjectName(u"LanguageRow_"_s + code);
        row->setCursor(Qt::PointingHandCursor);
        auto *flag = new QLabel(name.flag, row);
        flag->setTextFormat(Qt::PlainText);
        flag->setFixedSize(40, 32);
        flag->setAlignment(Qt::AlignCenter);
        flag->setStyleSheet(u"background: rgba(255,255,255,0.08); border-radius: 6px; font-size: 20px;"_s);
        auto *label = new QLabel(name.nativeName, row);
        label->setObjectName(u"LanguageName"_s);
        label->setTextFormat(Qt::PlainText);
        // Names in right-to-left scripts line up with the others.
        label->setAlignment(Qt::AlignAbsolute | Qt::AlignLeft | Qt::AlignVCenter);
        // Left blank here; refreshRows draws it as a filled or an outlined circle, the radius of
        // 11 being half of the 22 pixel side.
        auto *mark = new QLabel(row);
        mark->setObjectName(u"SelectionMark"_s);
        mark->setFixedSize(22, 22);
        mark->setAlignment(Qt::AlignCenter);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(12, 8, 12, 8);
        line->setSpacing(12);
        line->addWidget(flag);
        line->addWidget(label, 1);
        line->addWidget(mark);
        connect(row, &engine::TapFrame::tapped, this, [this, code] { select(code); });
        rows->addWidget(row);
        // Keeps the code beside its row, so refreshRows can tell which row matches the selection.
        m_rows.append({code, row});
    }
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 16, 0, 16);
    layout->setSpacing(8);
    layout->addWidget(icon);
    layout->addWidget(title);
    layout->addWidget(subtitle);
    layout->addWidget(listHost, 1);

    m_continue = new QPushButton(text("continue"), this);
    m_continue->setObjectName(u"LanguageContinue"_s);
    m_continue->setStyleSheet(engine::look::filledButtonStyle(engine::look::Primary));
    connect(m_continue, &QPushButton::clicked, this, &LanguageChooserDialog::confirm);
    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(16, 8, 16, 0);
    buttons->setSpacing(12);
    // Only the first run offers a way to put the choice off. Skip and Continue then share the
    // width 2 to 3; otherwise Continue takes the full width.
    if (isFirstRun) {
        auto *note = engine::look::textLabel(text("laterNote"), engine::look::font(12, QFont::Normal, true),
                                     engine::look::Muted, this);
        note->setAlignment(Qt::AlignCenter);
        layout->addWidget(note);
        auto *skipButton = new QPushButton(text("skip"), this);
        skipButton->setObjectName(u"LanguageSkip"_s);
        skipButton->setStyleSheet(engine::look::outlinedButtonStyle(engine::look::Muted));
        connect(skipButton, &QPushButton::clicked, this, &LanguageChooserDialog::skip);
        buttons->addWidget(skipButton, 2);
        buttons->addWidget(m_continue, 3);
    } else {
        buttons->addWidget(m_continue, 1);
    }
    layout->addLayout(buttons);
    // Comes last because it also sets the state of m_continue, which must exist by then.
    refreshRows();
}

void LanguageChooserDialog::select(const QString &code)
{
    m_selected = code;
    refreshRows();
}

// Restyles every row on each call and sets both the chosen and the plain look in full, so the row
// that was chosen before loses its highlight without being tracked.
void LanguageChooserDialog::refreshRows()
{
    for (const auto &[code, row] : std::as_const(m_rows)) {
        const bool chosen = m_selected == code;
        // The selector names this one object because QLabel is itself a QFrame: a bare QFrame rule
        // would draw the border around the flag, name and mark as well.
        row->setStyleSheet(chosen ? u"QFrame#%1 { border: 2px solid %2; border-radius: 12px;"
                                    " background: rgba(33,150,243,0.14); }"_s.arg(row->objectName(), engine::look::Primary.name())
                                  : u"QFrame#%1 { border: 1px solid %2; border-radius: 12px;"
                                    " background: rgba(255,255,255,0.03); }"_s.arg(row->objectName(), engine::look::Outline.name()));
        auto *name = row->findChild<QLabel *>(u"LanguageName"_s);
        name->setFont(engine::look::font(15, chosen ? QFont::Bold : QFont::Normal));
        name->setStyleSheet(u"color: %1;"_s.arg(chosen ? engine::look::Primary.name() : engine::look::OnSurface.name()));
        auto *mark = row->findChild<QLabel *>(u"SelectionMark"_s);
        mark->setStyleSheet(chosen ? u"background: %1; border-radius: 11px;"_s.arg(engine::look::Primary.name())
                                   : u"border: 2px solid %1; border-radius: 11px;"_s.arg(engine::look::Muted.name()));
        // An empty pixmap removes the check from a row that is no longer chosen.
        mark->setPixmap(chosen ? engine::look::icon(u"check"_s, 16, Qt::white).pixmap(16, 16) : QPixmap());
        mark->setProperty("checked", chosen);
    }
    m_continue->setEnabled(m_selected.has_value());
}

// Sends the request before closing, so whoever waits for the dialog need not send it again. It is
// sent even if the selection equals the current language, and also when no navigator is found to
// close the dialog.
void LanguageChooserDialog::confirm()
{
    if (!m_selected)
        return;
    const QString code = *m_selected;
    m_settings.add(LanguageChangeRequested{code});
    if (auto *navigator = engine::Navigator::of(this))
        navigator->finish(this, code);
}

void LanguageChooserDialog::skip()
{
    m_settings.add(LanguageDialogDismissed{});
    if (auto *navigator = engine::Navigator::of(this))
        navigator->finish(this);
}

// The language and the frame function are taken by value, so they stay valid in the coroutine
// while it waits. `settings` is held by reference and must outlive the dialog. A missing context
// or navigator gives no value, just as leaving without a choice does.
QCoro::Task<std::optional<QString>> showLanguageChooser(QWidget *context, SettingsController &settings,
                                                        QString currentLanguage, bool isFirstRun, DialogFrameFn frame)
{
    engine::Navigator *navigator = context ? engine::navigatorFor(context) : nullptr;
    if (!navigator)
        co_return std::nullopt;
    auto *dialog = new LanguageChooserDialog(settings, currentLanguage, isFirstRun, navigator);
    if (frame) {
        std::shared_ptr<engine::Completion> shown = frame(dialog, context, LanguageChooserTopOffset, isFirstRun);
        // A null completion means there is nothing to wait for, so the call ends as if no language
        // had been chosen.
        if (!shown)
            co_return std::nullopt;
        // The completion carries an untyped result; valueAs turns it into the optional code that
        // the sheet path returns directly.
        co_return engine::Navigator::valueAs<QString>(co_await engine::Completion::wait(std::move(shown)));
    }
    engine::SheetOptions options;
    options.dismissible = isFirstRun;
    co_return co_await navigator->showSheet<QString>(dialog, std::move(options));
}

} // namespace tolvane::settings
