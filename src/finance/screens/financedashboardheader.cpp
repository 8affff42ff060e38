/*
 * Shows the head of the finance dashboard: a shortcut for recording a transaction, the assistant's
 * avatar, the balance with the month's income and expenses, and today's two figures. The
 * constructor builds the widgets once and finishes with render(), which later just rewrites texts
 * and arrows. render() reads five entries of the dashboard store, ignores those that do not belong
 * to the selected farm, and passes the rest through small JSON readers and money formatters. A
 * missing entry travels as a null pointer, which the readers turn into their fallback, so no step
 * needs its own check for absent data.
 */
#include "finance/screens/financedashboardheader.h"

#include "locale/numberforms.h"

#include "finance/screens/financewidgets.h"
#include "ui/adaptivelabel.h"

#include "dashboard/data/cardformat.h"
#include "dashboard/data/cardrefreshprotocol.h"
#include "dashboard/data/cardrequests.h"
#include "engine/widgets/look.h"
#include "finance/screens/financeicons.h"
#include "finance/screens/recordtransactionscreen.h"
#include "locale/translations.h"
#include "ui/cards/dashboardheader.h"

#include <QtCore/QLocale>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <cmath>

using namespace Qt::StringLiterals;

namespace tolvane::finance {

namespace look = engine::look;

namespace {

// These five names are used for watching as well as reading; an entry added to render() has to be
// added to watchedKeys() too.
const QString BalanceKey = u"balanceData"_s;
const QString MonthlyIncomeKey = u"monthlyIncomeData"_s;
const QString MonthlyExpensesKey = u"monthlyExpensesData"_s;
const QString DailyIncomeKey = u"dailyIncomeData"_s;
const QString DailyExpensesKey = u"dailyExpensesData"_s;

// QColor::name() leaves the opacity out, so translucent colours are spelled out for the style
// sheets. The blue #2196f3 at 0.2 becomes "rgba(33, 150, 243, 0.2)".
QString rgba(QColor colour, double alpha)
{
    return u"rgba(%1, %2, %3, %4)"_s.arg(colour.red()).arg(colour.green()).arg(colour.blue()).arg(alpha);
}

/// An icon in a box tinted with its colour, then a label over a bold figure.
QWidget *monthlyItem(const QString &icon, const QColor &colour, const QString &label, QLabel *figure, QWidget *parent)
{
    auto *item = new QWidget(parent);
    auto *row = new QHBoxLayout(item);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    QLabel *box = icons::label(icon, 18, colour, item);
    box->setFixedSize(32, 32);
    box->setAlignment(Qt::AlignCenter);
    box->setStyleSheet(u"color: %1; background: %2; border-radius: 8px;"_s.arg(colour.name(), rgba(colour, 0.2)));
    row->addWidget(box);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    texts->addWidget(look::textLabel(label, look::font(11), look::OnSurface, item));
    // The figure is a member label created without a parent. From here on the item owns it, while
    // the header keeps its pointer to change the text.
    figure->setParent(item);
    texts->addWidget(figure);
    row->addLayout(texts);
    return item;
}

} // namespace

// A code outside the table stands for itself, so "CHF" is put in front of the amount as it is. JPY
// and CNY share one sign and cannot be told apart in the header.
QString headerCurrencySymbol(const QString &code)
{
    static const QHash<QString, QString> symbols{{u"USD"_s, u"$"_s}, {u"EUR"_s, u"€"_s}, {u"GBP"_s, u"£"_s},
                                                 {u"JPY"_s, u"¥"_s}, {u"CNY"_s, u"¥"_s}, {u"INR"_s, u"₹"_s}};
    return symbols.value(code, code);
}

QString compactMoneyText(double amount, const QString &symbol)
{
    // Infinity and NaN cannot be shortened to an amount, so a placeholder without a symbol is
    // shown.
    if (!std::isfinite(amount))
        return QString::fromUtf16(dashboard::NoFigure);
    // The sign is split off and the absolute value formatted, which puts the minus before the
    // symbol: -1500 in dollars starts with "-$", not "$-".
    return locale::figure((amount < 0 ? u"-"_s : QString()) + symbol + dashboard::formatCompactMoney(std::abs(amount)));
}

// Returns the fallback for a null pointer, a value that is no object, a missing field and a field
// of another type. Numbers sent as text are not converted: "12.5" in quotes gives the fallback,
// while the integer 12 gives 12.0.
double figureOf(const nlohmann::json *value, const char *field, double fallback)
{
    if (!value || !value->is_object())
        return fallback;
    const auto it = value->find(field);
    return it != value->end() && it->is_number() ? it->get<double>() : fallback;
}

// The counterpart of figureOf() for text. An empty string counts as present and is returned; a
// JSON null gives the fallback.
QString figureText(const nlohmann::json *value, const char *field, const QString &fallback)
{
    if (!value || !value->is_object())
        return fallback;
    const auto it = value->find(field);
    return it != value->end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : fallback;
}

// The figure and arrow labels are created here without a parent because the boxes that hold them
// do not exist yet. Each is given its parent further down, which also settles who deletes it.
FinanceDashboardHeader::FinanceDashboardHeader(ui::DashboardContextPtr context, FinanceServicesPtr services,
                                               QWidget *parent)
    : DashboardCard(std::move(context), u"RequestFinanceDashboardData"_s, dashboard::FinanceScreen, parent),
      m_services(std::move(services)), m_record(new QToolButton(this)), m_avatar(new QToolButton(this)),
      m_balance(widgets::amountLabel(QString(), QString(), look::font(30, QFont::Bold), look::OnSurface)),
      m_monthlyIncome(look::textLabel(QString(), look::font(14, QFont::Bold), look::OnSurface)),
      m_monthlyExpenses(look::textLabel(QString(), look::font(14, QFont::Bold), look::OnSurface)),
      m_dailyIncome(look::textLabel(QString(), look::font(16, QFont::Bold), look::OnSurface)),
      m_dailyExpenses(look::textLabel(QString(), look::font(16, QFont::Bold), look::OnSurface)),
      m_dailyIncomeArrow(new QLabel), m_dailyExpensesArrow(new QLabel)
{
    setObjectName(u"FinanceDashboardHeader"_s);
    // Qt paints a style sheet background on a custom QWidget subclass when this attribute is set
    // or the class paints it itself; without either, the dark rounded block would be missing.
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(u"#FinanceDashboardHeader { background: #1e1e1e; border-bottom-left-radius: 24px; "
                  "border-bottom-right-radius: 24px; }"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 8, 16, 16);
    column->setSpacing(12);

    // The top row: record a transaction, the title, the assistant.
    auto *top = new QHBoxLayout;
    m_record->setObjectName(u"RecordTransactionShortcut"_s);
    m_record->setIcon(icons::icon(u"add"_s, 20, Qt::white));
    m_record->setIconSize(QSize(20, 20));
    m_record->setText(tr(u"financeDashboard.transaction"_s));
    m_record->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_record->setCursor(Qt::PointingHandCursor);
    m_record->setStyleSheet(u"QToolButton { color: #2196f3; border: none; font-size: 11px; }"_s);
    // The coroutine goes on running after its Task is dropped, so the handler does not wait for
    // the screen to close. The result is not used here.
    connect(m_record, &QToolButton::clicked, this, [this] {
        QCoro::Task<std::optional<bool>> opened = showRecordTransactionScreen(this, m_services);
        Q_UNUSED(opened);
    });
    top->addWidget(m_record);
    // Equal stretches on both sides centre the title between the two buttons, not in the header as
    // a whole, when the buttons differ in width.
    top->addStretch(1);
    top->addWidget(look::textLabel(tr(u"financeDashboard.title"_s), look::font(20, QFont::Bold), look::OnSurface, this));
    top->addStretch(1);
    m_avatar->setObjectName(u"financeDashboardAvatar"_s);
    m_avatar->setIcon(QIcon(ui::roundAvatar(32)));
    m_avatar->setIconSize(QSize(32, 32));
    m_avatar->setAutoRaise(true);
    m_avatar->setCursor(Qt::PointingHandCursor);
    m_avatar->setStyleSheet(u"QToolButton { border: none; }"_s);
    // The assistant hook is optional; without one the tap does nothing.
    connect(m_avatar, &QToolButton::clicked, this, [this] {
        if (this->context().openAssistant)
            this->context().openAssistant(this);
    });
    top->addWidget(m_avatar);
    column->addLayout(top);

    // The balance card.
    auto *balance = new QWidget(this);
    balance->setObjectName(u"BalanceCard"_s);
    balance->setAttribute(Qt::WA_StyledBackground, true);
    // The gradient runs from the top left corner to the bottom right, fading the primary colour
    // from 0.6 to 0.2 opacity over the header's background.
    balance->setStyleSheet(u"#BalanceCard { border-radius: 16px; background: qlineargradient(x1:0, y1:0, x2:1, y2:1, "
                           "stop:0 %1, stop:1 %2); }"_s.arg(rgba(look::Primary, 0.6), rgba(look::Primary, 0.2)));
    auto *inside = new QVBoxLayout(balance);
    inside->setContentsMargins(18, 16, 18, 16);
    inside->setSpacing(6);
    inside->addWidget(look::textLabel(tr(u"financeDashboard.totalBalance"_s), look::font(13), look::OnSurface, balance));
    m_balance->setParent(balance);
    m_balance->setObjectName(u"TotalBalance"_s);
    // Leading alignment is left in left-to-right languages and right in right-to-left ones.
    m_balance->setAlignment(Qt::AlignVCenter | Qt::AlignLeading);
    inside->addWidget(m_balance);
    auto *monthly = new QHBoxLayout;
    monthly->addWidget(monthlyItem(u"trending_up"_s, look::Green, tr(u"financeDashboard.monthlyIncome"_s),
                                   m_monthlyIncome, balance));
    monthly->addStretch(1);
    monthly->addWidget(monthlyItem(u"trending_down"_s, look::Red, tr(u"financeDashboard.monthlyExpenses"_s),
                                   m_monthlyExpenses, balance));
    inside->addLayout(monthly);
    column->addWidget(balance);

    // Today's two cards.
    auto *daily = new QHBoxLayout;
    daily->setSpacing(12);
    // Builds one of today's cards around a figure and an arrow label that already exist; the card
    // becomes their parent. The title and the tint are fixed here, the texts of both labels are
    // left to render().
    const auto dailyCard = [this](const QString &title, QLabel *figure, QLabel *arrow, const QColor &colour) {
        auto *card = new QWidget(this);
        card->setObjectName(u"DailyCard"_s);
        card->setAttribute(Qt::WA_StyledBackground, true);
        card->setStyleSheet(u"#DailyCard { background: #262626; border-radius: 14px; }"_s);
        auto *row = new QHBoxLayout(card);
        row->setContentsMargins(14, 12, 14, 12);
        auto *texts = new QVBoxLayout;
        texts->addWidget(look::textLabel(title, look::font(12), look::Muted, card));
        figure->setParent(card);
        figure->setWordWrap(false);
        texts->addWidget(figure);
        row->addLayout(texts, 1);
        arrow->setParent(card);
        arrow->setFixedSize(32, 32);
        arrow->setAlignment(Qt::AlignCenter);
        // render() sets the arrow as a glyph of the icon font. In an ordinary font the same
        // character would not show as an arrow.
        arrow->setFont(look::iconFont(18));
        arrow->setStyleSheet(u"color: %1; background: %2; border-radius: 16px;"_s.arg(colour.name(), rgba(colour, 0.1)));
        row->addWidget(arrow);
        return card;
    };
    m_dailyIncome->setObjectName(u"DailyIncome"_s);
    m_dailyExpenses->setObjectName(u"DailyExpenses"_s);
    // The same stretch factor on both cards divides the width evenly between them.
    daily->addWidget(dailyCard(tr(u"financeDashboard.dailyIncome"_s), m_dailyIncome, m_dailyIncomeArrow, look::Green), 1);
    daily->addWidget(dailyCard(tr(u"financeDashboard.dailyExpenses"_s), m_dailyExpenses, m_dailyExpensesArrow, look::Red), 1);
    column->addLayout(daily);
    // Fills the still empty labels from whatever the store holds now, before any request has been
    // answered.
    render();
}

// Hides QObject::tr(): the argument is a translation key looked up in the services' translations,
// not a source text. The constructor calls it, so m_services has to be set in the initialiser
// list.
QString FinanceDashboardHeader::tr(const QString &key) const
{
    return m_services->translations->translate(key);
}

QStringList FinanceDashboardHeader::watchedKeys() const
{
    return {BalanceKey, MonthlyIncomeKey, MonthlyExpensesKey, DailyIncomeKey, DailyExpensesKey};
}

void FinanceDashboardHeader::requestData()
{
    send(dashboard::financeHeaderRequests(requestContext()));
}

void FinanceDashboardHeader::render()
{
    const dashboard::DashboardDataState &state = context().dashboard.state();
    const std::optional<qint64> farmId = farm::farmData(context().farmData.state()).selectedFarmId;
    // A value of another farm (before the switch's reset reached the store) counts as absent.
    const auto read = [&](const QString &key) -> const nlohmann::json * {
        const auto it = state.entries.constFind(key);
        // The tests run from left to right, so neither the entry nor the farm id is dereferenced
        // when it is absent. With no farm selected all five reads give null.
        if (it == state.entries.cend() || !farmId || it->farmId != *farmId)
            return nullptr;
        return dashboard::readComputedData(state, key);
    };
    const nlohmann::json *balance = read(BalanceKey);
    // The balance entry sets the currency for the monthly figures as well, since only their
    // amounts are read. Without it the symbol falls back to "$".
    const QString symbol = headerCurrencySymbol(figureText(balance, "defaultCurrency", u"USD"_s));
    // The symbol in front and the locale's digit grouping, whatever the locale's own currency layout.
    const double total = figureOf(balance, "totalBalance");
    // The label gets the same amount in full and shortened, with the same symbol; both have to be
    // updated together or they would show different balances.
    m_balance->setLabelText(locale::amountText(total, symbol));
    m_balance->setCompactText(compactMoneyText(total, symbol));
    m_monthlyIncome->setText(compactMoneyText(figureOf(read(MonthlyIncomeKey), "monthlyIncome"), symbol));
    m_monthlyExpenses->setText(compactMoneyText(figureOf(read(MonthlyExpensesKey), "monthlyExpenses"), symbol));
    // Today's entries carry their own currency field, so their symbol is worked out per figure
    // instead of taken from the balance.
    const auto showDaily = [&](const QString &key, const char *field, QLabel *figure, QLabel *arrow) {
        const nlohmann::json *value = read(key);
        const double amount = figureOf(value, field);
        figure->setText(compactMoneyText(amount, headerCurrencySymbol(figureText(value, "currency", u"USD"_s))));
        // The direction depends on the sign of the amount alone, and zero counts as up.
        const QString name = amount >= 0 ? u"arrow_upward"_s : u"arrow_downward"_s;
        arrow->setText(icons::glyph(name));
        // The glyph text does not tell which icon it is, so the name is stored beside it for the
        // arrow accessors below.
        arrow->setProperty("iconName", name);
    };
    showDaily(DailyIncomeKey, "todayIncome", m_dailyIncome, m_dailyIncomeArrow);
    showDaily(DailyExpensesKey, "todayExpenses", m_dailyExpenses, m_dailyExpensesArrow);
}

QString FinanceDashboardHeader::balanceText() const { return m_balance->text(); }
QString FinanceDashboardHeader::monthlyIncomeText() const { return m_monthlyIncome->text(); }
QString FinanceDashboardHeader::monthlyExpensesText() const { return m_monthlyExpenses->text(); }
QString FinanceDashboardHeader::dailyIncomeText() const { return m_dailyIncome->text(); }
QString FinanceDashboardHeader::dailyExpensesText() const { return m_dailyExpenses->text(); }
// Gives the icon name, such as "arrow_upward", rather than the glyph shown. The constructor's
// render() has already set the property, so it is filled from the start.
QString FinanceDashboardHeader::dailyIncomeArrow() const { return m_dailyIncomeArrow->property("iconName").toString(); }
QString FinanceDashboardHeader::dailyExpensesArrow() const { return m_dailyExpensesArrow->property("iconName").toString(); }

} // namespace tolvane::finance
