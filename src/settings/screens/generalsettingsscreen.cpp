/*
 * Shows the user's settings as a scrolling column of sections and carries out the changes made
 * there. The constructor builds the app bar and a progress page and starts load(), which awaits
 * the stored values and the biometrics check, keeps them in m_values and has buildSections create
 * the controls. Those controls start from m_values and write back to it, and store() sends a
 * change on as a write that nobody waits for; theme and language go through the settings
 * controller instead. The coroutines hold a QPointer to the screen and test it after awaiting,
 * because the screen may be destroyed in the meantime.
 */
#include "settings/screens/generalsettingsscreen.h"

#include "settings/biometricauth.h"
#include "settings/screens/languagechooserdialog.h"
#include "settings/screens/settingsrows.h"
#include "settings/settingscontroller.h"
#include "settings/settingsstore.h"
#include "locale/languagenames.h"
#include "locale/translations.h"
#include "engine/channels.h"
#include "engine/widgets/navigator.h"
#include "engine/widgets/dialoghost.h"
#include "engine/widgets/look.h"
#include "engine/widgets/tapframe.h"

#include <QtCore/QLoggingCategory>
#include <QtCore/QPointer>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QVBoxLayout>

#include <exception>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace tolvane::settings {

namespace look = engine::look;

namespace {

Q_LOGGING_CATEGORY(lcGeneralSettingsScreen, "tolvane.settings.screen")

const QString AppVersion = u"1.0.0 (build 100)"_s;

/// The theme picker: three rows, the current one checked; closes with the picked theme name.
class ThemeDialog final : public QWidget {
public:
    // A tap hands the theme name to the navigator, which closes the dialog and makes that name the
    // result chooseTheme is waiting for.
    ThemeDialog(const locale::Translations &t, const QString &current, QWidget *parent) : QWidget(parent)
    {
        setObjectName(u"ThemeDialog"_s);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(16, 20, 16, 16);
        layout->setSpacing(6);
        auto *title = engine::look::textLabel(t.translate(u"generalSettings.theme.select"_s), engine::look::font(18, QFont::Bold),
                                      engine::look::OnSurface, this);
        layout->addWidget(title);
        // The first string is the theme's value, not its label: it is compared with the current
        // theme, returned on a tap and mapped to a text key by themeNameKey. With "dark" as the
        // current theme only the second row gets the check mark; a value outside these three
        // leaves all rows without one.
        const std::pair<QString, QString> themes[] = {
            {u"light"_s, u"light_mode"_s}, {u"dark"_s, u"dark_mode"_s}, {u"system"_s, u"settings_suggest"_s}};
        for (const auto &[theme, icon] : themes) {
            auto *row = new engine::TapFrame(this);
            row->setObjectName(u"ThemeRow_"_s + theme);
            row->setCursor(Qt::PointingHandCursor);
            auto *line = new QHBoxLayout(row);
            line->setContentsMargins(8, 10, 8, 10);
            line->setSpacing(12);
            line->addWidget(engine::look::iconLabel(icon, 22, engine::look::Primary, row));
            line->addWidget(engine::look::textLabel(t.translate(themeNameKey(theme)), engine::look::font(15), engine::look::OnSurface, row), 1);
            if (theme == current) {
                auto *check = engine::look::iconLabel(u"check"_s, 22, engine::look::Primary, row);
                check->setObjectName(u"ThemeCheck"_s);
                line->addWidget(check);
            }
            // The theme name is captured by copy because the array it comes from is gone once the
            // constructor returns.
            connect(row, &engine::TapFrame::tapped, this, [this, theme] {
                if (auto *navigator = engine::Navigator::of(this))
                    navigator->finish(this, theme);
            });
            layout->addWidget(row);
        }
    }
};

} // namespace

GeneralSettingsScreen::GeneralSettingsScreen(GeneralSettingsServices services, QWidget *parent)
    : QWidget(parent), m_services(std::move(services))
{
    setObjectName(u"GeneralSettingsScreen"_s);
    // A plain child widget does not paint its own background; this flag makes it fill itself with
    // the palette's Window colour set below.
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, engine::look::Background);
    setPalette(palette);

    auto *appBar = new QWidget(this);
    auto *bar = new QHBoxLayout(appBar);
    bar->setContentsMargins(8, 8, 8, 8);
    auto *back = new QPushButton(engine::look::iconGlyph(u"arrow_back"_s), appBar);
    back->setObjectName(u"BackButton"_s);
    back->setFont(engine::look::iconFont(24));
    back->setFlat(true);
    back->setStyleSheet(engine::look::textButtonStyle(engine::look::OnSurface));
    connect(back, &QPushButton::clicked, this, [this] {
        if (auto *navigator = engine::Navigator::of(this))
            navigator->finish(this);
    });
    bar->addWidget(back);
    auto *title = engine::look::textLabel(translate(u"generalSettings.title"_s), engine::look::font(20, QFont::Bold), engine::look::OnSurface, appBar);
    title->setObjectName(u"ScreenTitle"_s);
    bar->addWidget(title, 1);
    if (m_services.openAssistant) {
        auto *assistant = new QPushButton(engine::look::iconGlyph(u"support_agent"_s), appBar);
        assistant->setObjectName(u"AssistantButton"_s);
        assistant->setFont(engine::look::iconFont(24));
        assistant->setFlat(true);
        assistant->setStyleSheet(engine::look::textButtonStyle(engine::look::OnSurface));
        assistant->setVisible(false); // shown once loaded: the title stands alone while loading
        connect(assistant, &QPushButton::clicked, this, [this] { m_services.openAssistant(this); });
        bar->addWidget(assistant);
    }

    m_body = new QStackedWidget(this);
    auto *progressPage = new QWidget(m_body);
    auto *progressLayout = new QVBoxLayout(progressPage);
    auto *progress = new QProgressBar(progressPage);
    progress->setObjectName(u"LoadingIndicator"_s);
    // Equal minimum and maximum turn the bar into a busy indicator, since the loading time is
    // unknown.
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    progress->setMaximumWidth(120);
    progressLayout->addStretch(1);
    progressLayout->addWidget(progress, 0, Qt::AlignCenter);
    progressLayout->addStretch(1);
    m_body->addWidget(progressPage);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(appBar);
    layout->addWidget(m_body, 1);

    // Must stay last: a QCoro task starts running at the call, so if nothing in load() has to
    // suspend, buildSections already runs inside this constructor and needs m_body and the app bar
    // in place.
    load();
}

QString GeneralSettingsScreen::translate(const QString &key) const
{
    return m_services.translations->translate(key);
}

// Fills the members only after both awaits are done, so the screen changes from loading to
// complete in one step and isLoading() turns false only when m_values holds the loaded values.
QCoro::Task<> GeneralSettingsScreen::load()
{
    QPointer<GeneralSettingsScreen> self(this);
    // An unset callback counts as signed out. The id is read once here and kept for later writes,
    // so a change of user while the screen is open is not followed.
    const std::optional<QString> userId = m_services.signedInUserId ? m_services.signedInUserId() : std::nullopt;
    GeneralSettings values = co_await GeneralSettings::load(m_services.store, m_services.settings, userId);
    const bool biometrics = co_await m_services.biometrics.isAvailable();
    if (!self)
        co_return;
    m_userId = userId;
    m_values = values;
    m_biometricsAvailable = biometrics;
    m_loading = false;
    buildSections();
    // The lookup gives null when the constructor left the button out for want of an openAssistant
    // callback.
    if (auto *assistant = findChild<QPushButton *>(u"AssistantButton"_s))
        assistant->setVisible(true);
}

// Needs m_values, m_userId and m_biometricsAvailable to be set, as the controls take their
// starting state from them. Several handlers keep pointers or references to fields of m_values, so
// that member must stay in place for as long as the controls exist.
void GeneralSettingsScreen::buildSections()
{
    auto *page = new QWidget(m_body);
    QWidget *column = engine::look::scrollContent(page);
    auto *sections = new QVBoxLayout(column);
    sections->setContentsMargins(16, 8, 16, 24);
    sections->setSpacing(16);

    // Appearance.
    auto *appearance = new SettingsSection(u"palette"_s, translate(u"generalSettings.appearance.title"_s), column);
    // The subtitle given here is only a placeholder: refreshTexts fills it at the end of this
    // method and again after each pick, through the label pointer fetched below.
    auto *themeRow = appearance->addTapRow(u"dark_mode"_s, translate(u"generalSettings.appearance.theme"_s), u""_s);
    m_themeSubtitle = themeRow->findChild<QLabel *>(u"RowSubtitle"_s);
    connect(themeRow, &engine::TapFrame::tapped, this, [this] { chooseTheme(); });
    auto *languageRow =
        appearance->addTapRow(u"language"_s, translate(u"generalSettings.appearance.language"_s), u""_s);
    m_languageSubtitle = languageRow->findChild<QLabel *>(u"RowSubtitle"_s);
    connect(languageRow, &engine::TapFrame::tapped, this, [this] { chooseLanguage(); });
    sections->addWidget(appearance);

    // Display formats.
    auto *display = new SettingsSection(u"calendar_today"_s, translate(u"generalSettings.display.title"_s), column);
    addChoice(display->addChoiceRow(u"date_range"_s, translate(u"generalSettings.display.date_format"_s)),
              dateFormatChoices(), &dateFormatLabel, m_values.dateFormat, u"dateFormat"_s);
    addChoice(display->addChoiceRow(u"schedule"_s, translate(u"generalSettings.display.time_format"_s)),
              timeFormatChoices(), [this](const QString &p) { return translate(timeFormatKey(p)); },
              m_values.timeFormat, u"timeFormat"_s);
    sections->addWidget(display);

    // Notifications.
    auto *notifications =
        new SettingsSection(u"notifications"_s, translate(u"generalSettings.notifications.title"_s), column);
    // Ties a switch to its setting: `key` is the name it is stored under and `field` points at the
    // value in m_values that the switch shows and changes. `title` and `subtitle` are text keys,
    // translated when the row is made.
    struct Toggle {
        QString icon, title, subtitle, key;
        bool *field;
    };
    const Toggle toggles[] = {
        {u"notifications_active"_s, u"generalSettings.notifications.push"_s, u"generalSettings.notifications.push_desc"_s,
         u"pushNotifications"_s, &m_values.pushNotifications},
        {u"email"_s, u"generalSettings.notifications.email"_s, u"generalSettings.notifications.email_desc"_s,
         u"emailNotifications"_s, &m_values.emailNotifications},
        {u"warning"_s, u"generalSettings.notifications.critical"_s, u"generalSettings.notifications.critical_desc"_s,
         u"criticalAlerts"_s, &m_values.criticalAlerts},
    };
    for (const Toggle &toggle : toggles) {
        auto *box = notifications->addSwitchRow(toggle.icon, translate(toggle.title), translate(toggle.subtitle));
        // Set before the signal is connected; the other way round, showing a stored "on" would
        // emit toggled and write the same value back.
        box->setChecked(*toggle.field);
        connect(box, &QCheckBox::toggled, this, [this, field = toggle.field, key = toggle.key](bool on) {
            *field = on;
            store(key, on);
        });
    }
    sections->addWidget(notifications);

    // Security. Nothing on this system locks the app, and biometric unlock needs biometrics: such switches
    // are shown disabled with the reason instead of posing as protections.
    auto *security = new SettingsSection(u"security"_s, translate(u"generalSettings.security.title"_s), column);
    const QString biometricSubtitle = m_biometricsAvailable ? translate(u"generalSettings.security.biometric_desc"_s)
                                                            : translate(u"generalSettings.security.biometric_unavailable"_s);
    m_biometric = security->addSwitchRow(u"fingerprint"_s, translate(u"generalSettings.security.biometric"_s),
                                         biometricSubtitle);
    m_biometric->setObjectName(u"BiometricSwitch"_s);
    m_biometric->setChecked(m_values.biometricEnabled);
    m_biometric->setEnabled(m_biometricsAvailable);
    // Uses clicked rather than toggled because setChecked emits toggled but not clicked, so the
    // code can move the switch without starting this handler again. With a stored value of false,
    // a click flips the box to on, the handler puts it back to off, and setBiometricEnabled turns
    // it on only after authentication succeeds.
    connect(m_biometric, &QCheckBox::clicked, this, [this](bool on) {
        // The switch follows the outcome, not the click.
        m_biometric->setChecked(m_values.biometricEnabled);
        setBiometricEnabled(on);
    });
    auto *autoLock = security->addSwitchRow(u"lock_clock"_s, translate(u"generalSettings.security.auto_lock"_s),
                                            translate(u"generalSettings.security.auto_lock_unavailable"_s));
    autoLock->setObjectName(u"AutoLockSwitch"_s);
    autoLock->setChecked(m_values.autoLockEnabled);
    autoLock->setEnabled(false);
    // The last argument receives the widget of the whole row, so that label and drop-down can be
    // hidden together below.
    auto *timeoutChoice = security->addChoiceRow(
        u"timer"_s, translate(u"generalSettings.security.auto_lock_timeout"_s), &m_timeoutRow);
    addChoice(timeoutChoice, autoLockTimeoutChoices(), [this](const QString &t) { return translate(autoLockTimeoutKey(t)); },
              m_values.autoLockTimeout, u"autoLockTimeout"_s);
    timeoutChoice->setEnabled(false);
    // Deciding this once is enough, because the auto-lock switch above is disabled and cannot
    // change the value while the screen is open.
    m_timeoutRow->setVisible(m_values.autoLockEnabled);
    sections->addWidget(security);

    // Data.
    auto *data = new SettingsSection(u"storage"_s, translate(u"generalSettings.data.title"_s), column);
    auto *exportRow = data->addTapRow(u"file_download"_s, translate(u"generalSettings.data.export"_s),
                                      translate(u"generalSettings.data.export_desc"_s));
    connect(exportRow, &engine::TapFrame::tapped, this,
            [this] { snack(translate(u"generalSettings.data.export_coming_soon"_s)); });
    auto *clearRow = data->addTapRow(u"delete_sweep"_s, translate(u"generalSettings.data.clear_cache"_s),
                                     translate(u"generalSettings.data.clear_cache_desc"_s));
    connect(clearRow, &engine::TapFrame::tapped, this, [this] { clearCache(); });
    sections->addWidget(data);

    // Support.
    auto *support = new SettingsSection(u"help"_s, translate(u"generalSettings.support.title"_s), column);
    support->addTapRow(u"help_outline"_s, translate(u"generalSettings.support.help_center"_s),
                       translate(u"generalSettings.support.help_center_desc"_s));
    auto *versionRow = support->addTapRow(u"info"_s, translate(u"generalSettings.support.app_version"_s), AppVersion);
    connect(versionRow, &engine::TapFrame::tapped, this,
            [this] { snack(translate(u"generalSettings.support.latest_version"_s)); });
    sections->addWidget(support);
    sections->addStretch(1);

    // The stack goes on showing the progress page after a second page is added, so the new page
    // has to be made current explicitly.
    m_body->addWidget(page);
    m_body->setCurrentWidget(page);
    refreshTexts();
}

// `field` is captured by reference and written on later picks, so it must live as long as the
// drop-down; the callers pass members of m_values. `label` is used only while the items are filled
// in and may be a temporary.
void GeneralSettingsScreen::addChoice(QComboBox *box, const QStringList &choices,
                                      const std::function<QString(const QString &)> &label, QString &field,
                                      const QString &key)
{
    // The visible text is the label and the item data is the raw choice, so what gets stored does
    // not depend on the language of the screen.
    for (const QString &choice : choices)
        box->addItem(label(choice), choice);
    // A stored value that is not among the choices gives index -1, which leaves the drop-down with
    // no selection instead of suggesting the first entry. Nothing is written here, since activated
    // fires only when the user picks an item.
    box->setCurrentIndex(static_cast<int>(choices.indexOf(field)));
    connect(box, &QComboBox::activated, this, [this, box, &field, key](int index) {
        // A drop-down that reports no selection changes nothing.
        if (index < 0)
            return;
        field = box->itemData(index).toString();
        // Converted to a UTF-8 std::string because that is a type the JSON value takes directly.
        store(key, field.toStdString());
    });
}

// Called after the sections are built and after each theme or language pick, to bring the two
// subtitles in line with m_values. The pointers are tested because they stay null if a row has no
// label named RowSubtitle.
void GeneralSettingsScreen::refreshTexts()
{
    if (m_themeSubtitle)
        m_themeSubtitle->setText(translate(themeNameKey(m_values.theme)));
    if (m_languageSubtitle) {
        const std::optional<QString> key = languageNameKey(m_values.language);
        // A language without a text of its own is named as the chooser names it ("العربية", not "AR").
        m_languageSubtitle->setText(key ? translate(*key) : locale::languageName(m_values.language).nativeName);
    }
}

void GeneralSettingsScreen::store(const QString &key, nlohmann::json value)
{
    // Nothing is stored while nobody is signed in. A failing write is not reported: the screen keeps
    // showing the new value, as it would after the write.
    if (!m_userId)
        return;
    // The lambda captures nothing and takes everything as parameters, because a coroutine's frame
    // keeps its parameters while a temporary lambda's captures vanish at the end of this
    // statement. Dropping the returned task does not stop the write, and as the body never touches
    // the screen it may finish after the screen is gone. The settings store itself must outlive
    // it.
    [](SettingsStore &store, QString userId, QString key, nlohmann::json value) -> QCoro::Task<> {
        try {
            co_await store.setUserSetting(userId, key, std::move(value));
        } catch (const std::exception &e) {
            qCWarning(lcGeneralSettingsScreen) << "storing" << key << "failed:" << e.what();
        }
    }(m_services.store, *m_userId, key, std::move(value));
}

// Without a navigator above this widget the message is dropped.
void GeneralSettingsScreen::snack(const QString &text)
{
    if (auto *navigator = engine::Navigator::of(this))
        navigator->showSnackBar(text, engine::Duration(4s));
}

QCoro::Task<> GeneralSettingsScreen::chooseTheme()
{
    QPointer<GeneralSettingsScreen> self(this);
    engine::Navigator *navigator = engine::Navigator::of(this);
    if (!navigator)
        co_return;
    auto *dialog = new ThemeDialog(*m_services.translations, m_values.theme, navigator);
    engine::SheetOptions options;
    options.placement = engine::SheetPlacement::Centre;
    options.widthShare = 0.8;
    // Gives no value when the sheet closes without a pick; the theme then stays as it is.
    const std::optional<QString> theme = co_await navigator->showSheet<QString>(dialog, std::move(options));
    if (!self || !theme)
        co_return;
    m_values.theme = *theme;
    refreshTexts();
    // There is no store() call here: the controller gets the request and carries the change out,
    // while the subtitle already shows the new name.
    m_services.settings.add(ThemeChangeRequested{*theme});
}

QCoro::Task<> GeneralSettingsScreen::chooseLanguage()
{
    QPointer<GeneralSettingsScreen> self(this);
    const std::optional<QString> code =
        co_await showLanguageChooser(this, m_services.settings, m_values.language, /*isFirstRun=*/false,
                                     m_services.dialogFrame);
    if (!self || !code)
        co_return;
    // The chooser has already asked the settings controller for the language.
    m_values.language = *code;
    refreshTexts();
}

// Expects buildSections to have run, since it moves the switch in m_biometric. Switching off takes
// effect at once; switching on has to pass the availability check and then authentication, and
// each early return leaves value, switch and stored setting unchanged.
QCoro::Task<> GeneralSettingsScreen::setBiometricEnabled(bool enabled)
{
    QPointer<GeneralSettingsScreen> self(this);
    if (!enabled) {
        m_values.biometricEnabled = false;
        // The click handler has put the switch back to the old value, so it has to be moved here.
        m_biometric->setChecked(false);
        store(u"biometricEnabled"_s, false);
        co_return;
    }
    BiometricAuth &biometrics = m_services.biometrics;
    // Asked again instead of relying on m_biometricsAvailable, which holds the answer from loading
    // time and may be out of date.
    const bool available = co_await biometrics.isAvailable();
    if (!self)
        co_return;
    if (!available) {
        snack(translate(u"generalSettings.security.biometric_unavailable"_s));
        co_return;
    }
    const QString reason = translate(u"generalSettings.security.authenticate_reason"_s);
    bool authenticated = false;
    QString failure;
    try {
        authenticated = co_await biometrics.authenticate(reason);
    } catch (const engine::ChannelError &e) {
        // Only channel errors become a message for the user; other exception types are not caught
        // here. A null string means that no error occurred.
        failure = e.message();
    }
    if (!self)
        co_return;
    if (!failure.isNull()) {
        snack(m_services.translations->translate(u"generalSettings.security.authentication_failed"_s,
                                                 {{u"error"_s, failure}}));
        co_return;
    }
    // A refusal without an error shows no message; the switch already stands at its old position.
    if (!authenticated)
        co_return;
    m_values.biometricEnabled = true;
    m_biometric->setChecked(true);
    store(u"biometricEnabled"_s, true);
}

// Removes the signed-in user's data from the settings store and reports the outcome in a snack
// bar. While signed out it returns silently.
QCoro::Task<> GeneralSettingsScreen::clearCache()
{
    QPointer<GeneralSettingsScreen> self(this);
    if (!m_userId)
        co_return;
    // Both are taken into locals so that the call does not depend on the screen's members while it
    // is suspended.
    SettingsStore &store = m_services.store;
    const QString userId = *m_userId;
    QString failure;
    try {
        co_await store.clearUserData(userId);
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
        // For a channel error, its own message() replaces the text of what().
        if (const auto *channel = dynamic_cast<const engine::ChannelError *>(&e))
            failure = channel->message();
    }
    if (!self)
        co_return;
    if (failure.isNull())
        snack(translate(u"generalSettings.data.cache_cleared"_s));
    else
        snack(m_services.translations->translate(u"generalSettings.data.cache_clear_failed"_s, {{u"error"_s, failure}}));
}

} // namespace tolvane::settings
