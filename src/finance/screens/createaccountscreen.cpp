/*
 * Shows a form for a new finance account, gathers the answers in one draft and sends them off as a
 * create request. The input handlers write into the draft, and the refresh methods copy it back
 * into the tiles and the rate section, so a picked value reaches the screen through the draft.
 * Saving checks the fields, asks whether the farm data state allows the account, then waits for
 * the outcome and closes with true on success. Pickers and saving are coroutines during which the
 * screen may disappear, so they test a QPointer before touching it again. Two quick taps beside
 * the form also close it.
 */
#include "finance/screens/createaccountscreen.h"

#include "access/accesscontroller.h"
#include "access/screens/noaccesspanel.h"
#include "engine/widgets/navigator.h"
#include "finance/financeoperationscontroller.h"
#include "finance/screens/financesheets.h"
#include "finance/screens/financeicons.h"
#include "finance/screens/financewidgets.h"
#include "locale/numberforms.h"
#include "locale/translations.h"
#include "locale/typenames.h"
#include "ui/appdialogs.h"
#include "engine/widgets/look.h"
#include "ui/screenstarts.h"

#include <QtCore/QPointer>
#include <QtCore/QRegularExpression>
#include <QtCore/QTimer>
#include <QtGui/QMouseEvent>
#include <QtGui/QRegularExpressionValidator>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tolvane::finance {

namespace look = engine::look;
using widgets::Tile;

namespace {

QLabel *fieldLabel(const QString &text, QWidget *parent)
{
    auto *label = engine::look::textLabel(text, engine::look::font(13, QFont::Medium), engine::look::Muted, parent);
    return label;
}

// Starts empty and hidden, so a field without an error shows no message; showError() fills and
// reveals it.
QLabel *errorLabel(QWidget *parent)
{
    auto *label = engine::look::textLabel(QString(), engine::look::font(12), engine::look::Error, parent);
    label->setObjectName(u"FieldError"_s);
    label->hide();
    return label;
}

// Empty text hides the label, so the same call both reports an error and clears it. The edit
// handlers pass an empty string as soon as the user changes the field.
void showError(QLabel *label, const QString &text)
{
    label->setText(text);
    label->setVisible(!text.isEmpty());
}

} // namespace

// Fills the draft first, then builds the widgets from it, then runs both refreshes. The order
// matters: buildRateSection() reads the draft's rate text, and the refreshes need the widgets to
// exist.
CreateAccountScreen::CreateAccountScreen(FinanceServicesPtr services, QWidget *parent)
    : QWidget(parent), m_services(std::move(services)), m_tapReset(new QTimer(this))
{
    setObjectName(u"CreateAccountScreen"_s);
    widgets::paintBackground(this, engine::look::Background);
    const ui::starts::CreateAccountStart start;
    m_draft.currencyCode = start.currency;
    m_draft.exchangeRate = start.exchangeRate;
    // The rate is held both as a number and as text. This text is what the rate field opens with.
    m_draft.exchangeRateText = u"1.0"_s;
    m_draft.colour = start.colour.rgba();
    m_draft.balance = start.balance;
    m_draft.defaultCurrency = defaultCurrencyOf(m_services->farmData.state());

    // Single-shot, and started again by each counted backdrop tap, so the count drops to zero once
    // a full interval passes without another one.
    m_tapReset->setSingleShot(true);
    m_tapReset->setInterval(std::chrono::duration_cast<std::chrono::milliseconds>(m_services->timings.backdropTapReset));
    connect(m_tapReset, &QTimer::timeout, this, [this] { m_backdropTaps = 0; });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Without access the panel replaces the form and the constructor stops here, so no form
    // widgets are built. The checks for a missing form, tile, rate section or save button in the
    // other methods cover this state. The check and the panel must be given the same feature
    // number.
    if (!m_services->access.hasFeatureAccess(502)) {
        layout->addWidget(new access::NoAccessPanel(m_services->access, m_services->translations, 502,
                                                    tr(u"privy.features.accountCreation"_s),
                                                    tr(u"privy.messages.accountCreationDesc"_s)));
        return;
    }
    layout->setContentsMargins(16, 8, 16, 16);
    layout->addWidget(buildForm(), 1);
    widgets::keepReadableWidth(this);
    refreshSelectors();
    refreshRateSection();
}

CreateAccountScreen::~CreateAccountScreen() = default;

// Hides QObject::tr() inside this class, so keys are looked up in the app's own translations and
// not in Qt's translator.
QString CreateAccountScreen::tr(const QString &key) const
{
    return m_services->translations->translate(key);
}

// Fills argument "0" with the draft's currency and "1" with the farm's default currency, or with
// the fallback if there is none. With a draft in EUR, no default and the fallback USD, the text
// gets EUR and USD.
QString CreateAccountScreen::withCurrencies(const QString &key, const QString &fallbackDefault) const
{
    return m_services->translations->translate(
        key, {{u"0"_s, m_draft.currencyCode}, {u"1"_s, m_draft.defaultCurrency.value_or(fallbackDefault)}});
}

// Builds the header, the scrolling fields and the save button. The header and the button sit
// outside the scroll area, so they stay in view while the fields scroll. Tile subtitles and the
// rate texts are left blank here, because the constructor runs the refreshes right afterwards.
QWidget *CreateAccountScreen::buildForm()
{
    // Taps on the form are not taps beside it.
    m_form = new widgets::FocusDropArea(this);
    m_form->setObjectName(u"CreateAccountForm"_s);
    auto *outer = new QVBoxLayout(m_form);
    outer->setContentsMargins(0, 0, 0, 0);

    auto *header = new QWidget(m_form);
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    m_cancel = new QPushButton(tr(u"createAccount.cancel"_s), header);
    m_cancel->setObjectName(u"CancelButton"_s);
    m_cancel->setFlat(true);
    m_cancel->setCursor(Qt::PointingHandCursor);
    m_cancel->setStyleSheet(engine::look::textButtonStyle(engine::look::Primary));
    // Finishes without a value, unlike a successful save, which finishes with true.
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        if (auto *navigator = engine::Navigator::of(this))
            navigator->finish(this);
    });
    headerRow->addWidget(m_cancel, 1, Qt::AlignLeft);
    auto *title = engine::look::textLabel(tr(u"createAccount.title"_s), engine::look::font(18, QFont::Bold), engine::look::OnSurface, header);
    title->setObjectName(u"ScreenTitle"_s);
    title->setAlignment(Qt::AlignCenter);
    title->setWordWrap(false);
    headerRow->addWidget(title, 0, Qt::AlignCenter);
    // Balances the stretch of 1 given to the cancel button on the left, which keeps the title near
    // the middle of the row.
    headerRow->addStretch(1);
    outer->addWidget(header);

    auto *scroll = new QWidget(m_form);
    QWidget *content = engine::look::scrollContent(scroll);
    outer->addWidget(scroll, 1);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 12, 0, 12);
    column->setSpacing(10);

    column->addWidget(fieldLabel(tr(u"createAccount.accountName"_s), content));
    m_name = new QLineEdit(content);
    m_name->setObjectName(u"AccountNameField"_s);
    m_name->setMaxLength(100);
    m_name->setPlaceholderText(u"e.g. Feed store"_s);
    widgets::styleField(m_name);
    // Lets eventFilter() see the field lose focus, which resets the backdrop tap count.
    m_name->installEventFilter(this);
    connect(m_name, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_draft.name = text;
        showError(m_nameError, QString());
    });
    column->addWidget(m_name);
    m_nameError = errorLabel(content);
    column->addWidget(m_nameError);

    auto *selectors = new widgets::Card(content);
    m_currencyTile = new Tile(u"payments"_s, tr(u"createAccount.currency"_s), selectors);
    m_currencyTile->setObjectName(u"CurrencySelector"_s);
    connect(m_currencyTile, &Tile::tapped, this, [this] { openTypePicker(true); });
    selectors->addRow(m_currencyTile);
    column->addWidget(selectors);

    m_rateSection = buildRateSection(content);
    column->addWidget(m_rateSection);

    auto *more = new widgets::Card(content);
    m_typeTile = new Tile(u"account_balance"_s, tr(u"createAccount.accountType"_s), more);
    m_typeTile->setObjectName(u"AccountTypeSelector"_s);
    connect(m_typeTile, &Tile::tapped, this, [this] { openTypePicker(false); });
    more->addRow(m_typeTile);
    m_colourTile = new Tile(u"palette"_s, tr(u"createAccount.colour"_s), more);
    m_colourTile->setObjectName(u"ColourSelector"_s);
    m_colourBadge = new QLabel(m_colourTile);
    m_colourBadge->setObjectName(u"ColourCircle"_s);
    // Inserts before the row's last item, which stays at the end. In a row of three items the
    // badge takes index 2 and the last item moves to index 3. The row must already hold an item,
    // or the index would be -1.
    m_colourTile->rowLayout()->insertWidget(m_colourTile->rowLayout()->count() - 1, m_colourBadge);
    connect(m_colourTile, &Tile::tapped, this, [this] { openColourPicker(); });
    more->addRow(m_colourTile);
    column->addWidget(more);

    auto *statistics = new widgets::Card(content);
    m_exclude = new QCheckBox(tr(u"createAccount.excludeFromStats"_s), statistics);
    m_exclude->setObjectName(u"ExcludeFromStats"_s);
    m_exclude->setCursor(Qt::PointingHandCursor);
    m_exclude->setFont(engine::look::font(14, QFont::Medium));
    m_exclude->setStyleSheet(u"QCheckBox { padding: 12px 16px; spacing: 14px; }"
                             " QCheckBox::indicator { width: 20px; height: 20px; }"_s);
    connect(m_exclude, &QCheckBox::toggled, this, [this](bool on) { m_draft.excludeFromStats = on; });
    statistics->addRow(m_exclude);
    column->addWidget(statistics);
    column->addStretch(1);

    m_save = widgets::filledButton(tr(u"createAccount.save"_s), engine::look::Primary, m_form);
    m_save->setObjectName(u"SaveButton"_s);
    m_save->setMinimumHeight(50);
    // setStyleSheet() replaces the sheet a widget already has, so the filled look is given again
    // in full with the larger text and rounder corners appended.
    m_save->setStyleSheet(engine::look::filledButtonStyle(engine::look::Primary)
                          + u" QPushButton { font-size: 16px; font-weight: 700; border-radius: 20px; }"_s);
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
    outer->addWidget(m_save);
    return m_form;
}

// Builds the rate field with its error, helper and notice labels. Visibility and the
// currency-dependent texts are set by refreshRateSection(), which has to run again whenever the
// draft's currency changes.
QWidget *CreateAccountScreen::buildRateSection(QWidget *parent)
{
    auto *section = new QWidget(parent);
    section->setObjectName(u"ExchangeRateSection"_s);
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(fieldLabel(tr(u"createAccount.exchangeRate.title"_s), section));
    auto *line = new QHBoxLayout;
    m_rate = new QLineEdit(m_draft.exchangeRateText, section);
    m_rate->setObjectName(u"ExchangeRateField"_s);
    widgets::styleField(m_rate);
    // Allows digits with at most one dot or comma: "12,5" can be typed, "1.2.3" and "-1" cannot.
    // An empty field or a lone "." also matches the pattern, so validate() still has to check the
    // text on saving.
    m_rate->setValidator(new QRegularExpressionValidator(QRegularExpression(u"^[0-9]*[.,]?[0-9]*$"_s), m_rate));
    m_rate->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // textEdited is emitted for the user's edits but not for setText(), so refreshRateSection()
    // can write the draft's text into the field without it being parsed back into the draft.
    connect(m_rate, &QLineEdit::textEdited, this, [this](const QString &text) {
        m_draft.setExchangeRateText(text);
        showError(m_rateError, QString());
    });
    line->addWidget(m_rate, 1);
    QPushButton *help = widgets::iconButton(u"info_outline"_s, engine::look::Primary, 22, section);
    help->setObjectName(u"ExchangeRateHelp"_s);
    connect(help, &QPushButton::clicked, this, [this] { showRateHelp(); });
    line->addWidget(help);
    column->addLayout(line);
    m_rateError = errorLabel(section);
    column->addWidget(m_rateError);
    m_rateHelper = engine::look::textLabel(QString(), engine::look::font(12), engine::look::Muted, section);
    m_rateHelper->setObjectName(u"ExchangeRateHelper"_s);
    column->addWidget(m_rateHelper);
    auto *box = widgets::noticeBox(engine::look::Blue, QString(), nullptr, section);
    // The object name has to match the one noticeBox() gives its label, since refreshRateSection()
    // uses this pointer without a check.
    m_rateInfo = box->findChild<QLabel *>(u"NoticeText"_s);
    column->addWidget(box);
    return section;
}

void CreateAccountScreen::refreshRateSection()
{
    if (!m_rateSection)
        return;
    m_rateSection->setVisible(m_draft.showExchangeRate);
    // setText() moves the cursor to the end and clears the undo history, so it is skipped when the
    // field already shows the draft's text.
    if (m_rate->text() != m_draft.exchangeRateText)
        m_rate->setText(m_draft.exchangeRateText);
    // The helper text names both currencies, so it is used only when a default currency is known,
    // and the empty fallback is then not needed. The notice below is shown either way and falls
    // back to USD.
    m_rateHelper->setText(m_draft.defaultCurrency ? withCurrencies(u"createAccount.exchangeRate.helper"_s, {})
                                                  : tr(u"createAccount.exchangeRate.description"_s));
    m_rateInfo->setText(withCurrencies(u"createAccount.exchangeRate.info"_s, u"USD"_s));
}

// Copies the draft's currency, account type and colour into the tiles. Until a currency type has
// been picked, the tile shows the plain currency code the draft started with.
void CreateAccountScreen::refreshSelectors()
{
    if (!m_currencyTile)
        return;
    const locale::Translations &t = *m_services->translations;
    m_currencyTile->setSubtitle(m_draft.currencyType ? locale::localizedTypeName(*m_draft.currencyType, t)
                                                     : m_draft.currencyCode);
    if (m_draft.accountType)
        m_typeTile->setSubtitle(locale::localizedTypeName(*m_draft.accountType, t));
    else
        m_typeTile->setSubtitle(tr(u"createAccount.selectAccountType"_s), true);
    // This badge is a temporary label made only for its picture. The pixmap is copied into the
    // lasting badge, and the temporary must be deleted because it is a child of the tile and would
    // otherwise pile up with each refresh.
    QLabel *badge = widgets::roundBadge(QColor::fromRgba(m_draft.colour), 24, {}, Qt::white, m_colourTile);
    m_colourBadge->setPixmap(badge->pixmap());
    m_colourBadge->setFixedSize(24, 24);
    delete badge;
}

// Both refreshes are needed: the tile shows the currency's name, while the rate section's texts
// contain its code and its visibility follows the draft.
void CreateAccountScreen::chooseCurrency(const db::TypeRow &currency)
{
    m_draft.chooseCurrency(currency);
    refreshSelectors();
    refreshRateSection();
}

void CreateAccountScreen::chooseAccountType(const db::TypeRow &type)
{
    m_draft.accountType = type;
    refreshSelectors();
}

void CreateAccountScreen::chooseColour(Argb colour)
{
    m_draft.colour = colour;
    refreshSelectors();
}

// Serves both selectors; the flag picks the category, the texts, the current value and the setter.
// It is passed by value, so it still holds after the wait. A closed picker without a choice leaves
// the draft as it was.
QCoro::Task<> CreateAccountScreen::openTypePicker(bool currency)
{
    m_name->clearFocus();
    // The screen can be destroyed while the picker is open. The pointer then turns null, and the
    // coroutine ends without touching any member.
    QPointer<CreateAccountScreen> self(this);
    const QString category = currency ? u"currency_type"_s : u"account_type"_s;
    const QString title = tr(currency ? u"createAccount.selectCurrency"_s : u"createAccount.selectAccountType"_s);
    const QString description =
        tr(currency ? u"createAccount.currencyDescription"_s : u"createAccount.accountTypeDescription"_s);
    const std::optional<db::TypeRow> current = currency ? m_draft.currencyType : m_draft.accountType;
    const std::optional<db::TypeRow> picked = co_await pickType(this, m_services, category, title, description, current);
    if (!self || !picked)
        co_return;
    if (currency)
        chooseCurrency(*picked);
    else
        chooseAccountType(*picked);
}

QCoro::Task<> CreateAccountScreen::openColourPicker()
{
    m_name->clearFocus();
    QPointer<CreateAccountScreen> self(this);
    const std::optional<Argb> picked = co_await pickAccountColour(this, m_draft.colour, m_services->translations);
    if (self && picked)
        chooseColour(*picked);
}

// Explains the rate in a centred dialog, using the currencies currently in the draft. Nothing of
// the screen is used after the wait, so no guard pointer is needed here.
QCoro::Task<> CreateAccountScreen::showRateHelp()
{
    engine::Navigator *navigator = engine::Navigator::of(this);
    if (!navigator)
        co_return;
    auto *dialog = new QWidget;
    dialog->setObjectName(u"ExchangeRateHelpDialog"_s);
    auto *column = new QVBoxLayout(dialog);
    column->setContentsMargins(20, 20, 20, 16);
    column->setSpacing(10);
    column->addWidget(engine::look::textLabel(tr(u"createAccount.exchangeRate.helpTitle"_s), engine::look::font(18, QFont::Bold),
                                      engine::look::OnSurface, dialog));
    column->addWidget(engine::look::textLabel(withCurrencies(u"createAccount.exchangeRate.helpDescription"_s, u"USD"_s),
                                      engine::look::font(14, QFont::Bold), engine::look::OnSurface, dialog));
    column->addWidget(engine::look::textLabel(tr(u"createAccount.exchangeRate.helpExamples"_s), engine::look::font(14), engine::look::OnSurface,
                                      dialog));
    for (const QString &key : {u"helpExample1"_s, u"helpExample2"_s, u"helpExample3"_s})
        column->addWidget(engine::look::textLabel(tr(u"createAccount.exchangeRate."_s + key), engine::look::font(13), engine::look::Muted, dialog));
    column->addWidget(engine::look::textLabel(withCurrencies(u"createAccount.exchangeRate.helpFormula"_s, u"USD"_s),
                                      engine::look::font(13, QFont::Normal, true), engine::look::OnSurface, dialog));
    auto *gotIt = new QPushButton(tr(u"createAccount.exchangeRate.gotIt"_s), dialog);
    gotIt->setObjectName(u"GotItButton"_s);
    gotIt->setFlat(true);
    gotIt->setStyleSheet(engine::look::textButtonStyle(engine::look::Primary));
    // The dialog is the connection's context and the navigator is looked up from it at the click,
    // so the button does not depend on this screen.
    connect(gotIt, &QPushButton::clicked, dialog, [dialog] {
        if (auto *owner = engine::Navigator::of(dialog))
            owner->finish(dialog);
    });
    column->addWidget(gotIt, 0, Qt::AlignRight);
    dialog->setStyleSheet(u"background: #1e1e1e;"_s);
    engine::SheetOptions options;
    options.placement = engine::SheetPlacement::Centre;
    options.widthShare = widgets::dialogWidthShare(navigator, 520);
    co_await navigator->showSheet<bool>(dialog, std::move(options));
}

// Goes through all checks instead of stopping at the first failure, so a blank name and a bad rate
// are both marked in one pass. A name of three spaces trims to nothing and fails.
bool CreateAccountScreen::validate()
{
    bool valid = true;
    // The server keeps the name trimmed: blanks alone are no name.
    if (m_name->text().trimmed().isEmpty()) {
        showError(m_nameError, tr(u"createAccount.validation.enterAccountName"_s));
        valid = false;
    }
    // A hidden rate section is not checked, as the user could not see or correct an error in it.
    if (m_draft.showExchangeRate) {
        const QString key = exchangeRateErrorKey(m_rate->text());
        showError(m_rateError, key.isEmpty() ? QString() : tr(key));
        // Keeps an earlier failure: a good rate must not make a form with a blank name valid
        // again.
        valid = valid && key.isEmpty();
    }
    return valid;
}

void CreateAccountScreen::setSaving(bool saving)
{
    m_saving = saving;
    if (m_save)
        m_save->setEnabled(!saving);
}

// Runs in a fixed order: field checks, the saving flag, the refusal check against the farm data
// state, then the request. Each way out after the flag is set clears it again, unless the screen
// itself is gone; otherwise the save button would stay disabled.
QCoro::Task<> CreateAccountScreen::save()
{
    // The flag stops a second request while one is running, even if save() is reached by something
    // other than the disabled button.
    if (m_saving || !m_form || !validate())
        co_return;
    setSaving(true);
    const farm::FarmDataState state = m_services->farmData.state();
    if (const QString refusal = accountSaveRefusal(state, m_draft, *m_services->translations); !refusal.isEmpty()) {
        widgets::showMessage(this, *m_services, refusal);
        setSaving(false);
        co_return;
    }
    // Reads the farm id through two unchecked dereferences, so it must come after the refusal
    // check and use the same state copy that was checked.
    CreateAccountRequested event{accountMap(*farm::loadedFarmData(state)->selectedFarmId, m_draft)};
    QPointer<CreateAccountScreen> self(this);
    // A local copy lives in the coroutine's frame, so the services passed to the call do not
    // depend on the screen's member during the wait.
    const FinanceServicesPtr services = m_services;
    // Worded before the wait: GCC mishandles braced temporaries inside a co_await expression.
    const QString late = m_services->translations->translate(u"financeMessages.createAccountLate"_s,
                                                             {{u"seconds"_s, locale::integerText(120)}});
    const farm::OperationOutcome outcome = co_await widgets::runWithNotice(*services, this, std::move(event), late);
    // Cancel and the backdrop taps still work while the request runs. If the screen is gone by
    // now, the outcome is dropped without a message.
    if (!self)
        co_return;
    setSaving(false);
    switch (outcome.kind) {
    case farm::OutcomeKind::Succeeded:
        widgets::showMessage(this, *m_services, m_services->translations->translate(u"financeMessages.accountCreated"_s), engine::look::Green);
        // The value true travels through the navigator to openCreateAccountScreen(), whose caller
        // can tell a created account from a cancelled form.
        if (auto *navigator = engine::Navigator::of(this))
            navigator->finish(this, true);
        break;
    case farm::OutcomeKind::AccessDenied:
        break; // the shared deny dialog says why
    case farm::OutcomeKind::Failed:
    case farm::OutcomeKind::NetworkFailure:
        // The form stays open with its draft intact and the button enabled again, so the user can
        // try once more.
        widgets::showMessage(this, *m_services, m_services->translations->translate(u"financeMessages.error"_s, {{u"error"_s, farm::shownFailureText(outcome, *m_services->translations)}}), engine::look::Red);
        break;
    }
}

// While the name field has focus, a tap just drops that focus and is not counted. After that, two
// taps close the screen if the second comes before the timer runs out: the count goes from 0 to 1,
// then to 2. From a focused name field it therefore takes three taps.
void CreateAccountScreen::backdropTap()
{
    if (m_name && m_name->hasFocus()) {
        m_name->clearFocus();
        return;
    }
    ++m_backdropTaps;
    m_tapReset->start();
    if (m_backdropTaps >= 2) {
        m_backdropTaps = 0;
        if (auto *navigator = engine::Navigator::of(this))
            navigator->finish(this);
    }
}

// The form is a direct child, so its geometry and the event position share this widget's
// coordinates. A press the form passes on to its parent falls inside that rectangle and is not
// counted.
void CreateAccountScreen::mousePressEvent(QMouseEvent *event)
{
    QWidget::mousePressEvent(event);
    if (m_form && !m_form->geometry().contains(event->position().toPoint()))
        backdropTap();
}

// Losing focus restarts the tap count, so taps made before the name was edited do not add up with
// later ones. The event is only observed; the base class result lets it go on to the field.
bool CreateAccountScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_name && event->type() == QEvent::FocusOut)
        m_backdropTaps = 0;
    return QWidget::eventFilter(watched, event);
}

// Opens the screen and waits for it to finish. The navigator's untyped value is turned into an
// optional bool: a successful save supplies true, while cancelling and backdrop taps supply no
// value.
QCoro::Task<std::optional<bool>> openCreateAccountScreen(QWidget *context, FinanceServicesPtr services)
{
    auto *screen = new CreateAccountScreen(std::move(services));
    const std::any value = co_await ui::showCreateAccountScreen(context, screen);
    co_return engine::Navigator::valueAs<bool>(value);
}

} // namespace tolvane::finance
