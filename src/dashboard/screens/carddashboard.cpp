/*
 * Shows one of three pages, a message, a progress page or the card list, chosen from the farm data
 * state and from whether the card list is still loading. Two paths feed it: farm data changes only
 * choose the page again, while settings changes load the list anew, rebuild the cards and then
 * choose the page. Loading is a coroutine that may overlap with itself, so a counter decides which
 * run may apply its result.
 */
#include "dashboard/screens/carddashboard.h"

#include "dashboard/cards/dashboardsettingsnotifier.h"
#include "ui/cards/cardlook.h"
#include "dashboard/screens/cardregistry.h"
#include "ui/cards/dashboardheader.h"
#include "ui/pulltorefresharea.h"
#include "engine/widgets/look.h"
#include "locale/translations.h"

#include <QtCore/QPointer>
#include <QtWidgets/QLabel>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;
namespace look = tolvane::engine::look;

namespace tolvane::dashboard {

namespace {

QString sourceTag(CardListKind kind)
{
    static const QString activity = u"activity_screen"_s, analytics = u"analytics_screen"_s, finance = u"finance_screen"_s;
    return byListKind(kind, activity, analytics, finance);
}

} // namespace

CardDashboard::CardDashboard(ui::DashboardContextPtr context, CardListKind kind, QWidget *parent)
    : QWidget(parent), m_context(std::move(context)), m_kind(kind), m_stack(new QStackedWidget(this)),
      m_message(look::textLabel(QString(), look::font(14), look::Muted, this)),
      m_list(new ui::PullToRefreshArea(
          [this]() -> QCoro::Task<> {
              if (!m_context->refreshFarmData)
                  co_return;
              // A local of the coroutine lives until the refresh has ended, should the task hold a
              // reference to it.
              const QString source = sourceTag(m_kind);
              QCoro::Task<> refreshing = m_context->refreshFarmData(source);
              co_await std::move(refreshing);
          },
          this))
{
    // Indexed by the kind's numeric value, so the order must follow `CardListKind`, and a new kind
    // needs an entry here.
    static const char16_t *const names[] = {u"ActivityDashboard", u"AnalyticsDashboard", u"FinanceDashboard"};
    setObjectName(QString::fromUtf16(names[int(kind)]));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (kind != CardListKind::finance) {
        m_header = new ui::DashboardHeader(m_context, m_context->translations->translate(kind == CardListKind::activity ? u"navigation.activity"_s
                                                                                                       : u"navigation.analytics"_s),
                                       this);
        column->addWidget(m_header);
    }
    m_message->setObjectName(u"DashboardMessage"_s);
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setContentsMargins(24, 24, 24, 24);
    // The order fixes the page numbers `updateBody` uses: 0 message, 1 progress, 2 list.
    m_stack->addWidget(m_message);
    m_stack->addWidget(ui::progressPage(m_stack));
    m_stack->addWidget(m_list);
    column->addWidget(m_stack, 1);

    if (m_context->cards)
        m_firstItem = m_context->cards->makeFirstItem(kind, m_context, m_list->content());
    // Added once, before any card. `applyCardList` removes only cards and appends them again, so
    // this item stays on top.
    if (m_firstItem)
        m_list->column()->addWidget(m_firstItem);

    connect(&m_context->farmData, &engine::StateHolderBase::stateChanged, this, &CardDashboard::updateBody);
    if (m_context->settingsNotifier)
        connect(m_context->settingsNotifier, &DashboardSettingsNotifier::changed, this, &CardDashboard::reloadCardList);
    // The signals tell only of later changes, so the present state and the first list are taken
    // here.
    updateBody();
    reloadCardList();
}

// Empty unless the message page is up; while finance data loads the body is `progress`, so there
// is no text then either.
QString CardDashboard::message() const
{
    return m_body == Body::message ? m_message->text() : QString();
}

QList<QWidget *> CardDashboard::shownCards() const
{
    return m_shown;
}

void CardDashboard::reloadCardList()
{
    // The callback is empty because the coroutine applies its own result.
    QCoro::connect(loadCardList(), this, [] {});
}

QCoro::Task<> CardDashboard::loadCardList()
{
    // If load 1 is still waiting when the settings change, load 2 raises the counter to 2. Load 1
    // then finds 1 != 2 and leaves both the list and the loading flag to load 2.
    const quint64 load = ++m_loads;
    m_loadingList = true;
    updateBody();
    // The dashboard may be destroyed during the wait below, so this pointer is tested before any
    // member is touched.
    QPointer<CardDashboard> self(this);
    std::vector<CardEntry> list;
    if (m_context->settingsStore) {
        const std::optional<QString> user = m_context->userId ? m_context->userId() : std::nullopt;
        // The namespace is needed: the bare name would find the member function. The user is asked
        // for on each load, not remembered.
        list = co_await dashboard::loadCardList(*m_context->settingsStore, user, m_kind);
    } else {
        list = defaultCardList(m_kind); // no key store: the lists live in memory only
    }
    if (!self || load != m_loads)
        co_return; // a later load started meanwhile: it sets the list
    m_cardList = std::move(list);
    m_loadingList = false;
    // The cards are in place before `updateBody` turns to the list page, and the signal comes
    // last, so its receivers see the finished state.
    applyCardList();
    updateBody();
    Q_EMIT cardListLoaded();
}

// Takes the shown cards out and puts the visible ones back in list order. If A, B becomes B, C,
// then A is deleted, B is the same widget moved up, and C is made.
void CardDashboard::applyCardList()
{
    for (QWidget *card : std::as_const(m_shown)) {
        m_list->column()->removeWidget(card);
        card->hide();
    }
    m_shown.clear();
    const QStringList visible = visibleCardIds(m_cardList);
    // A card switched off is not kept: hidden, it would still follow every change and ask for its figures.
    for (auto it = m_cards.begin(); it != m_cards.end();) {
        if (visible.contains(it.key())) {
            ++it;
            continue;
        }
        // Out of the layout and hidden already; it goes with the dashboard at the latest.
        it.value()->deleteLater();
        // The id leaves the map at once, so switching the card on again before the deferred
        // deletion makes a new widget.
        it = m_cards.erase(it);
    }
    for (const QString &id : visible) {
        // An unknown id gives null, which leads to building the card. A null from `make` is not
        // stored, so the next reload tries again.
        QWidget *card = m_cards.value(id);
        if (!card && m_context->cards) {
            card = m_context->cards->make(m_kind, id, m_context, m_list->content());
            if (card)
                m_cards.insert(id, card);
        }
        if (!card)
            continue; // an id without a card takes its place and builds nothing
        m_list->column()->addWidget(card);
        // A kept card was hidden in the first loop and must be shown again.
        card->show();
        m_shown.append(card);
    }
    // Cards sit 16 apart, and apart from the first item.
    m_list->column()->setSpacing(16);
}

// The first matching case wins: an error beats everything, even a list still loading. Missing farm
// data holds back only finance; the other tabs show their cards while it loads.
void CardDashboard::updateBody()
{
    const farm::FarmDataState &state = m_context->farmData.state();
    const locale::Translations &t = *m_context->translations;
    Body body = Body::list;
    QString text;
    if (const auto *error = std::get_if<farm::FarmDataErrorState>(&state)) {
        body = Body::message;
        // Finance has one fixed error text; the other tabs show the text derived from the error
        // itself.
        text = m_kind == CardListKind::finance ? t.translate(u"financeScreen.error"_s) : farm::shownMessage(*error, t);
    } else if (m_kind == CardListKind::finance && std::holds_alternative<farm::FarmDataLoadingState>(state)) {
        body = Body::progress;
    } else if (m_kind == CardListKind::finance && !farm::isFarmDataLoaded(state)) {
        body = Body::message;
        text = t.translate(u"financeScreen.noDataAvailable"_s);
    } else if (m_loadingList) {
        body = Body::progress;
    }
    m_body = body;
    m_message->setText(text);
    m_stack->setCurrentIndex(body == Body::message ? 0 : body == Body::progress ? 1 : 2);
    // A farm data error on the analytics tab replaces the whole screen, header included.
    if (m_header)
        m_header->setVisible(!(m_kind == CardListKind::analytics && body == Body::message));
}

// With a null parent the caller owns the returned widget; otherwise the parent deletes it. The
// same holds for the two below.
CardDashboard *makeActivityDashboard(ui::DashboardContextPtr context, QWidget *parent)
{
    return new CardDashboard(std::move(context), CardListKind::activity, parent);
}

CardDashboard *makeAnalyticsDashboard(ui::DashboardContextPtr context, QWidget *parent)
{
    return new CardDashboard(std::move(context), CardListKind::analytics, parent);
}

CardDashboard *makeFinanceDashboard(ui::DashboardContextPtr context, QWidget *parent)
{
    return new CardDashboard(std::move(context), CardListKind::finance, parent);
}

} // namespace tolvane::dashboard
