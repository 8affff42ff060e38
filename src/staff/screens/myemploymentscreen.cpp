/*
 * Gives a worker three pages under one tab bar: offers received from farms, applications sent, and
 * a farm search to apply from. Each list page is filled by load, which fetches into a per-tab
 * state, and drawn from that state by showTab; runFarmSearch and showFarms divide the search page
 * the same way. Accepting, rejecting and withdrawing all pass through answer, which marks the
 * request busy, calls the server and loads the list again. These calls are coroutines, so after a
 * wait the code checks that the screen still exists before touching it, and counters drop replies
 * that a newer fetch has overtaken.
 */
#include "staff/screens/myemploymentscreen.h"

#include "access/roles.h"
#include "engine/widgets/look.h"
#include "engine/widgets/navigator.h"
#include "engine/widgets/tapframe.h"
#include "farm/operationcalls.h"
#include "staff/employmentrequest.h"
#include "staff/screens/applytofarmscreen.h"
#include "staff/screens/requestdetailview.h"
#include "staff/screens/staffwidgets.h"
#include "ui/icontabbar.h"
#include "ui/pageswipe.h"
#include "ui/pulltorefresharea.h"
#include "ui/screenpush.h"

#include <QtCore/QPointer>
#include <QtCore/QSignalBlocker>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

namespace tolvane::staff {

namespace look = engine::look;

namespace {

/// The worker side's label of a status: the known ones translated, any other upper-cased.
QString workerStatusLabel(const StaffScreenServices &services, const QString &status)
{
    if (const std::optional<QString> key = statusLabelKey(status))
        return services.tr(*key);
    return status.toUpper();
}

// The `initiated_by` value that puts a request on a tab: "employer" for received offers,
// "employee" otherwise. load compares it exactly, so a request with any other value lands on
// neither list.
const char *initiatorOf(MyEmploymentScreen::Tab tab)
{
    return tab == MyEmploymentScreen::ReceivedOffers ? "employer" : "employee";
}

/// A request card of the worker's lists and the column its rows go in: the icon, the two texts and the
/// status chip, the same for offers and applications.
std::pair<engine::TapFrame *, QVBoxLayout *> requestCard(const StaffScreenServices &services, const QString &name,
                                                         const QString &icon, const QColor &colour,
                                                         const QString &title, const QString &subtitle,
                                                         const QString &status)
{
    // The card is made without a parent; the list column it is later added to takes it over. Its
    // object name has to match the style rule below: labels are QFrames too, so a bare QFrame rule
    // would also paint the background and corners on the texts inside.
    auto *card = new engine::TapFrame;
    card->setObjectName(name);
    card->setCursor(Qt::PointingHandCursor);
    card->setStyleSheet(u"QFrame#%1 { background: %2; border-radius: 12px; }"_s.arg(name, look::Card.name()));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(14, 12, 14, 12);
    auto *top = new QHBoxLayout;
    top->addWidget(widgets::roundIcon(icon, colour, 42, card));
    auto *texts = new QVBoxLayout;
    texts->addWidget(look::textLabel(title, look::font(15, QFont::Bold), look::OnSurface, card));
    texts->addWidget(look::textLabel(subtitle, look::font(13), look::Muted, card));
    // The texts take the spare width, which keeps the status chip at the far edge.
    top->addLayout(texts, 1);
    QLabel *chip = widgets::pill(workerStatusLabel(services, status), widgets::statusColour(status), card);
    chip->setObjectName(u"StatusChip"_s);
    top->addWidget(chip, 0, Qt::AlignTop);
    column->addLayout(top);
    return {card, column};
}

/// The role an offer names, in the language; an offer without one is for a worker.
QString offeredRoleName(const nlohmann::json &request, const locale::Translations &t)
{
    if (const std::optional<QString> role = textOf(request, "offered_role"))
        return access::roleDisplayName(*role, t);
    return t.translate(*access::roleNameKey(access::RoleKind::Worker));
}

} // namespace

// The order of building matters: the tab bar is filled before its signal is connected, and the
// pages are built before selectTab and load run, because those draw into the widgets that
// buildListTab leaves in m_views.
MyEmploymentScreen::MyEmploymentScreen(StaffServicesPtr services, QWidget *parent)
    : QWidget(parent), m_services(std::move(services)), m_pages(new QStackedWidget(this))
{
    const StaffScreenServices &s = *m_services;
    QVBoxLayout *layout = widgets::pageLayout(this, u"MyEmploymentScreen"_s);
    layout->addWidget(widgets::pageBar(this, s.tr(u"myEmployment.title"_s)));
    m_tabs = new ui::IconTabBar(look::Primary, look::Muted, this);
    m_tabs->setObjectName(u"MyEmploymentTabs"_s);
    // In the order of `Tab`.
    m_tabs->addIconTab(u"mail"_s, s.tr(u"myEmployment.tabs.receivedOffers"_s));
    m_tabs->addIconTab(u"send"_s, s.tr(u"myEmployment.tabs.myApplications"_s));
    m_tabs->addIconTab(u"search"_s, s.tr(u"myEmployment.tabs.findFarms"_s));
    // Connected after the tabs are in: a QTabBar makes its first tab current and signals it, which
    // would otherwise reach selectTab before the pages and the widgets in m_views exist.
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) { selectTab(Tab(index)); });
    auto *tabRow = new QHBoxLayout;
    tabRow->setContentsMargins(8, 0, 8, 0);
    tabRow->addWidget(m_tabs);
    layout->addLayout(tabRow);
    // Page index and Tab value are the same number, since selectTab passes int(tab) to both the
    // pages and the bar, so the pages are added in the order of Tab.
    m_pages->addWidget(buildListTab(ReceivedOffers));
    m_pages->addWidget(buildListTab(MyApplications));
    m_pages->addWidget(buildFindFarms());
    layout->addWidget(m_pages, 1);
    // A swipe past either end stays put: from FindFarms, 2 + 1 is clamped back to 2, and selecting
    // the tab already on show loads nothing.
    new ui::PageSwipe(m_pages, [this](int delta) { selectTab(Tab(std::clamp(int(m_tab) + delta, 0, int(FindFarms)))); });
    // The first page is already current and m_tab starts as ReceivedOffers, so this call counts as
    // no change and fetches nothing. The first fetch is done by the two loads below.
    selectTab(ReceivedOffers);
    // Both lists at once.
    load(ReceivedOffers);
    load(MyApplications);
}

// Taps on the bar, swipes and outside callers all come through here, which keeps m_tab, the pages
// and the bar on the same tab.
void MyEmploymentScreen::selectTab(Tab tab)
{
    // Compared before m_tab and the page are set; afterwards both would match the new tab and a
    // switch could not be told from a repeated tap.
    const bool changed = tab != m_tab || m_pages->currentIndex() != int(tab);
    m_tab = tab;
    m_pages->setCurrentIndex(int(tab));
    {
        const QSignalBlocker quiet(m_tabs); // the bar follows a tab chosen elsewhere without choosing it again
        m_tabs->setCurrentIndex(int(tab));
    }
    // A switch to one of the lists reloads it; a tap on the tab on show does nothing.
    if (changed && tab != FindFarms)
        load(tab);
}

// The filter is stored first because load reads it to form the request and showTab reads it to
// mark the chosen chip. `tab` has to be one of the two lists, as m_views has no entry for
// FindFarms.
void MyEmploymentScreen::setFilter(Tab tab, const QString &filter)
{
    state(tab).filter = filter;
    load(tab);
}

// Builds the page of one list and leaves its widgets in m_views[tab], where showTab finds them.
// The body stack keeps the progress view and the list for good, while the error and empty views
// are added and removed by showTab.
QWidget *MyEmploymentScreen::buildListTab(Tab tab)
{
    const StaffScreenServices &s = *m_services;
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 8, 0, 0);
    auto *chips = new QHBoxLayout;
    chips->setContentsMargins(16, 0, 16, 0);
    TabView &view = m_views[tab];
    for (const auto &[value, key] : {std::pair{u"all"_s, u"myEmployment.filters.all"_s},
                                     std::pair{u"pending"_s, u"myEmployment.filters.pending"_s},
                                     std::pair{u"accepted"_s, u"myEmployment.filters.accepted"_s}}) {
        auto *chip = new QPushButton(s.tr(key), page);
        chip->setObjectName(u"Filter_"_s + value);
        // showTab compares this property with the state's filter to colour the chip, so it has to
        // hold the same value that the click passes to setFilter.
        chip->setProperty("filter", value);
        chip->setCursor(Qt::PointingHandCursor);
        connect(chip, &QPushButton::clicked, this, [this, tab, value] { setFilter(tab, value); });
        chips->addWidget(chip);
        view.chips.push_back(chip);
    }
    chips->addStretch(1);
    column->addLayout(chips);
    view.body = new QStackedWidget(page);
    view.progress = widgets::progressView(view.body);
    // The first widget added to a stack becomes its current one, so a new page starts on progress,
    // in line with TabState starting as loading.
    view.body->addWidget(view.progress);
    // Pulled down at its top (a drag, the wheel, F5) the list loads again.
    auto *list = new ui::PullToRefreshArea([this, tab]() { return load(tab); }, view.body);
    view.list = list;
    view.rows = list->column();
    view.rows->setContentsMargins(16, 8, 16, 16);
    view.rows->setSpacing(10);
    view.body->addWidget(view.list);
    column->addWidget(view.body, 1);
    return page;
}

// Fetches one tab's requests and shows them. A QCoro task starts running at once, so the progress
// view goes up before this call returns, even for callers that drop the task. Loads of one tab may
// overlap: with "all" running as number 1, a tap on "pending" starts number 2, and reply 1 then
// finds seq at 2 and is dropped.
QCoro::Task<> MyEmploymentScreen::load(Tab tab)
{
    QPointer<MyEmploymentScreen> self(this);
    // The coroutine holds its own pointer, because the error text is made from the services before
    // it is known whether the screen, and m_services with it, still exists.
    const StaffServicesPtr services = m_services;
    TabState &tabState = state(tab);
    const quint64 seq = ++tabState.seq;
    tabState.loading = true;
    // A retry starts without the old error. The old items stay in the state, hidden behind the
    // progress view.
    tabState.error.reset();
    showTab(tab);
    // "all" is a word of this screen and goes out as no status at all; "pending" and "accepted"
    // are sent as they are.
    const std::optional<QString> status = tabState.filter == u"all"_s ? std::nullopt : std::optional(tabState.filter);
    std::vector<nlohmann::json> kept;
    // Filled in the catch block but acted on after the checks below, so a failure that arrives
    // late is dropped just like a late reply.
    std::optional<QString> failure;
    try {
        const nlohmann::json reply = co_await services->client().fetchUserEmploymentRequests(status);
        // Both tabs read the same list and keep the requests of their side.
        for (nlohmann::json &request : mapsOfReply(reply, "requests"))
            if (textOr(request, "initiated_by", QString()) == QString::fromLatin1(initiatorOf(tab)))
                kept.push_back(std::move(request));
    } catch (const std::exception &e) {
        failure = farm::shownErrorText(e, *services->translations);
    }
    // Has to come before state(tab), which reads a member of the screen.
    if (!self)
        co_return;
    TabState &now = state(tab);
    // An overtaken load leaves `loading`, the items and the view alone, because they now belong to
    // the newer one.
    if (seq != now.seq)
        co_return;
    now.loading = false;
    // A failure keeps the earlier items, but showTab tests the error first, so they are not
    // presented as current.
    if (failure)
        now.error = failure;
    else
        now.items = std::move(kept);
    showTab(tab);
}

// Reads the answer from the widget on show, not from the loading flag. One message view serves
// both errors and empty lists, so the state's error tells those two apart.
QString MyEmploymentScreen::shownView(Tab tab) const
{
    const TabView &view = m_views[tab];
    if (view.body->currentWidget() == view.progress)
        return u"loading"_s;
    if (view.body->currentWidget() == view.list)
        return u"list"_s;
    return tabState(tab).error ? u"error"_s : u"empty"_s;
}

// Draws a tab from its state, testing loading, error, empty and list in that order; the first that
// applies wins. It runs when a load starts, when it ends and when answer marks a request busy, so
// it has to work from whatever view was up before.
void MyEmploymentScreen::showTab(Tab tab)
{
    const StaffScreenServices &s = *m_services;
    TabView &view = m_views[tab];
    const TabState &tabState = state(tab);
    for (QPushButton *chip : view.chips)
        chip->setStyleSheet(look::chipStyle(look::Primary, chip->property("filter").toString() == tabState.filter));
    // Taking a page out of a stack does not delete it. deleteLater is needed because the Retry
    // button belongs to this view: its click runs load, which gets here while the button is still
    // handling that click.
    if (view.other) {
        view.body->removeWidget(view.other);
        view.other->hide();
        view.other->deleteLater();
        view.other = nullptr;
    }
    if (tabState.loading) {
        view.body->setCurrentWidget(view.progress);
        return;
    }
    if (tabState.error) {
        QPushButton *retry = widgets::button(s.tr(u"myEmployment.retry"_s), look::Primary, true, nullptr, u"refresh"_s);
        retry->setObjectName(u"RetryButton"_s);
        connect(retry, &QPushButton::clicked, this, [this, tab] { load(tab); });
        view.other = widgets::messageView(view.body, u"error_outline"_s, look::Red, s.tr(u"myEmployment.errorLoading"_s),
                                          *tabState.error, retry);
    } else if (tabState.items.empty()) {
        const bool offers = tab == ReceivedOffers;
        view.other = widgets::messageView(
            view.body, offers ? u"mail"_s : u"send"_s, look::Grey,
            s.tr(offers ? u"myEmployment.receivedOffers.noOffers"_s : u"myEmployment.myApplications.noApplications"_s),
            s.tr(offers ? u"myEmployment.receivedOffers.noOffersMessage"_s
                        : u"myEmployment.myApplications.noApplicationsMessage"_s));
    }
    if (view.other) {
        view.body->addWidget(view.other);
        view.body->setCurrentWidget(view.other);
        return;
    }
    // The old cards go here and not earlier, so they remain in the hidden list while progress or a
    // message is on show.
    widgets::clear(view.rows);
    for (const nlohmann::json &request : tabState.items) {
        const std::optional<qint64> id = requestIdOf(request);
        // Busy is looked up by id, so a rebuilt card gets the right button state. A request
        // without an id is never busy, and answer ignores it.
        const bool busy = id && m_busy.contains(*id);
        view.rows->addWidget(tab == ReceivedOffers ? offerCard(request, busy) : applicationCard(request, busy));
    }
    // Takes the spare height, so that a short list stays at the top.
    view.rows->addStretch(1);
    view.body->setCurrentWidget(view.list);
}

// Searches the whole widget tree under the list. Cards whose request is not pending have no such
// buttons, and the list can be hidden behind another view, so finding a button does not mean that
// it is visible.
QList<QPushButton *> MyEmploymentScreen::actionButtons(Tab tab, const QString &name) const
{
    return m_views[tab].list->findChildren<QPushButton *>(name);
}

// Builds the card of one offer. The handlers keep their own copies of the request, because the
// next successful load replaces the state's items.
QWidget *MyEmploymentScreen::offerCard(const nlohmann::json &request, bool busy)
{
    const StaffScreenServices &s = *m_services;
    const QString status = requestStatus(request);
    const auto [card, column] = requestCard(
        s, u"OfferCard"_s, u"business"_s, look::Primary, textOr(request, "farm_name", s.tr(u"employmentRequestDetail.unknownFarm"_s)),
        s.tr(u"myEmployment.receivedOffers.offeredRole"_s, {{u"role"_s, offeredRoleName(request, *s.translations)}}),
        status);
    auto *salary = new QHBoxLayout;
    salary->addWidget(look::iconLabel(u"payments"_s, 16, look::Muted, card));
    salary->addWidget(look::textLabel(s.tr(u"myEmployment.receivedOffers.offeredSalary"_s,
                                           {{u"salary"_s, salaryText(request, s.tr(u"employment.viewRequests.notSpecified"_s))}}),
                                      look::font(12), look::Muted, card), 1);
    column->addLayout(salary);
    const bool pending = status == u"pending"_s;
    if (pending) {
        auto *buttons = new QHBoxLayout;
        buttons->addStretch(1);
        QPushButton *reject = widgets::button(s.tr(u"myEmployment.receivedOffers.reject"_s), look::Red, false, card);
        reject->setObjectName(u"RejectOffer"_s);
        QPushButton *accept = widgets::button(s.tr(u"myEmployment.receivedOffers.accept"_s), look::Green, true, card);
        accept->setObjectName(u"AcceptOffer"_s);
        // Both buttons are disabled while either answer is under way, so one offer cannot be
        // accepted and rejected at the same time from its card.
        for (QPushButton *b : {reject, accept}) {
            b->setEnabled(!busy);
            buttons->addWidget(b);
        }
        connect(reject, &QPushButton::clicked, this, [this, request] { rejectOffer(request); });
        connect(accept, &QPushButton::clicked, this, [this, request] { acceptOffer(request); });
        column->addLayout(buttons);
    }
    connect(card, &engine::TapFrame::tapped, this, [this, request, pending] {
        RequestActions actions;
        const std::optional<qint64> id = requestIdOf(request);
        // Looked up at the moment of the tap and not taken from `busy`, which dates from when the
        // card was built. Without actions the detail view still opens, for reading.
        if (pending && !(id && m_busy.contains(*id))) {
            QPointer<MyEmploymentScreen> self(this);
            // Wraps an action so that the detail sheet is closed before the action runs. The
            // screen may be gone by the time a sheet button is pressed, so it is held through a
            // QPointer and tested first.
            const auto closeThen = [self](std::function<void()> run) {
                return [self, run] {
                    if (!self)
                        return;
                    if (auto *navigator = engine::Navigator::of(self); navigator && navigator->topSheetContent())
                        navigator->finish(navigator->topSheetContent());
                    run();
                };
            };
            // The sheet has been finished since closeThen made its test, so the screen is tested
            // once more before its member is called.
            actions.onAccept = closeThen([self, request] { if (self) self->acceptOffer(request); });
            actions.onReject = closeThen([self, request] { if (self) self->rejectOffer(request); });
        }
        // A QCoro task runs on after its handle is dropped, and nothing here has to wait for the
        // sheet to close. The `false` gives the view the title of an offer.
        QCoro::Task<> shown = showRequestDetail(this, request, false, std::move(actions), m_services->translations);
        Q_UNUSED(shown);
    });
    return card;
}

// Builds the card of one application. Its one action, withdrawing, is there while the application
// is pending and disabled while an answer for it is under way.
QWidget *MyEmploymentScreen::applicationCard(const nlohmann::json &request, bool busy)
{
    const StaffScreenServices &s = *m_services;
    const QString status = requestStatus(request);
    const auto [card, column] = requestCard(
        s, u"ApplicationCard"_s, u"send"_s, look::Orange,
        s.tr(u"myEmployment.myApplications.appliedTo"_s, {{u"farmName"_s, textOr(request, "farm_name", s.tr(u"employmentRequestDetail.unknownFarm"_s))}}),
        offeredRoleName(request, *s.translations), status);
    if (status == u"pending"_s) {
        QPushButton *withdraw = widgets::button(s.tr(u"myEmployment.myApplications.withdrawApplication"_s), look::Orange,
                                                false, card);
        withdraw->setObjectName(u"WithdrawApplication"_s);
        withdraw->setEnabled(!busy);
        connect(withdraw, &QPushButton::clicked, this, [this, request] { withdrawApplication(request); });
        column->addWidget(withdraw, 0, Qt::AlignRight);
    }
    connect(card, &engine::TapFrame::tapped, this, [this, request] {
        // With empty actions the detail view builds no action bar, so withdrawing is done from the
        // card.
        QCoro::Task<> shown = showRequestDetail(this, request, true, {}, m_services->translations);
        Q_UNUSED(shown);
    });
    return card;
}

// Sends one answer to the server and reports the outcome, for accepting, rejecting and withdrawing
// alike. The callers supply the texts, the colour and the tab to refresh, and `accept` picks the
// server call. The request is taken by value because the cards are rebuilt while the call is in
// flight.
QCoro::Task<> MyEmploymentScreen::answer(nlohmann::json request, Tab tab, QString successKey, QString failureKey,
                                         QColor successColour, bool accept)
{
    const std::optional<qint64> id = requestIdOf(request);
    // A second tap on a request whose answer is still out ends here, as does a request with no id
    // to send.
    if (!id || m_busy.contains(*id))
        co_return;
    QPointer<MyEmploymentScreen> self(this);
    const StaffServicesPtr services = m_services;
    // Marked before showTab, which reads m_busy to build the card's buttons disabled.
    m_busy.insert(*id);
    showTab(tab);
    std::optional<QString> failure;
    try {
        if (accept)
            co_await services->client().acceptEmploymentOffer(*id);
        else
            co_await services->client().rejectEmploymentOffer(*id);
    } catch (const std::exception &e) {
        failure = farm::shownErrorText(e, *services->translations);
    }
    if (!self)
        co_return;
    // Reached after success and failure alike, since the catch block falls through. An id left in
    // the set would keep that request's buttons disabled for the life of the screen.
    m_busy.remove(*id);
    if (failure)
        widgets::notify(this, *services, services->tr(failureKey, {{u"error"_s, *failure}}), look::Red);
    else
        widgets::notify(this, *services, services->tr(successKey), successColour);
    // After a refusal too: the request may have changed elsewhere.
    load(tab);
}

QCoro::Task<> MyEmploymentScreen::acceptOffer(nlohmann::json request)
{
    return answer(std::move(request), ReceivedOffers, u"myEmployment.receivedOffers.acceptSuccess"_s,
                  u"myEmployment.receivedOffers.acceptFailed"_s, look::Green, true);
}

QCoro::Task<> MyEmploymentScreen::rejectOffer(nlohmann::json request)
{
    return answer(std::move(request), ReceivedOffers, u"myEmployment.receivedOffers.rejectSuccess"_s,
                  u"myEmployment.receivedOffers.rejectFailed"_s, look::Orange, false);
}

// Asks for confirmation, then goes through answer with `accept` false: a withdrawal uses the same
// server call as a rejected offer and differs in its texts and in the tab it reloads.
QCoro::Task<> MyEmploymentScreen::withdrawApplication(nlohmann::json request)
{
    QPointer<MyEmploymentScreen> self(this);
    const StaffServicesPtr services = m_services;
    const QString message = services->tr(u"myEmployment.myApplications.withdrawConfirmMessage"_s,
                                         {{u"farmName"_s, textOr(request, "farm_name", services->tr(u"employmentRequestDetail.unknownFarm"_s))}});
    const widgets::ConfirmTexts texts{services->tr(u"myEmployment.myApplications.withdrawConfirmTitle"_s),
                                      services->tr(u"general.cancel"_s),
                                      services->tr(u"myEmployment.myApplications.withdrawApplication"_s), look::Orange,
                                      u"WithdrawDialog"_s};
    const bool yes = co_await widgets::askToConfirm(this, texts, message);
    // The screen may have gone while the dialog was open, so it is checked before the member
    // function answer is called. A cancelled dialog sends nothing.
    if (!yes || !self)
        co_return;
    co_await answer(std::move(request), MyApplications, u"myEmployment.myApplications.withdrawSuccess"_s,
                    u"myEmployment.myApplications.withdrawFailed"_s, look::Orange, false);
}

// Builds the search field and a stack for progress, results and messages. The closing showFarms
// uses the button, the stack and both fixed views, so it has to stay after them.
QWidget *MyEmploymentScreen::buildFindFarms()
{
    const StaffScreenServices &s = *m_services;
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(16, 12, 16, 0);
    auto *row = new QHBoxLayout;
    m_farmField = new QLineEdit(page);
    m_farmField->setObjectName(u"FarmSearchField"_s);
    m_farmField->setPlaceholderText(s.tr(u"myEmployment.findFarms.searchPlaceholder"_s));
    m_farmField->setMaxLength(100);
    m_farmField->setMinimumHeight(42);
    m_farmField->setClearButtonEnabled(true);
    m_farmField->addAction(look::icon(u"search"_s, 20, look::Muted), QLineEdit::LeadingPosition);
    row->addWidget(m_farmField, 1);
    m_farmSearch = widgets::button(s.tr(u"myEmployment.findFarms.searchButton"_s), look::Primary, true, page, u"search"_s);
    m_farmSearch->setObjectName(u"FarmSearchButton"_s);
    row->addWidget(m_farmSearch);
    column->addLayout(row);
    auto *info = new QHBoxLayout;
    info->addWidget(look::iconLabel(u"info_outline"_s, 16, look::Muted, page), 0, Qt::AlignTop);
    info->addWidget(look::textLabel(s.tr(u"myEmployment.findFarms.searchInfo"_s), look::font(12), look::Muted, page), 1);
    column->addLayout(info);
    m_farmBody = new QStackedWidget(page);
    m_farmProgress = widgets::progressView(m_farmBody);
    m_farmBody->addWidget(m_farmProgress);
    m_farmList = new QWidget(m_farmBody);
    m_farmRows = new QVBoxLayout(look::scrollContent(m_farmList));
    m_farmRows->setContentsMargins(0, 8, 0, 16);
    m_farmRows->setSpacing(10);
    m_farmBody->addWidget(m_farmList);
    column->addWidget(m_farmBody, 1);
    // Enter works even while the search button is disabled, so a second search can start before
    // the first has ended; m_searchSeq decides which of them counts.
    connect(m_farmField, &QLineEdit::returnPressed, this, [this] { runFarmSearch(); });
    connect(m_farmSearch, &QPushButton::clicked, this, [this] { runFarmSearch(); });
    // Other edits leave the results on show until the next search is run.
    connect(m_farmField, &QLineEdit::textChanged, this, [this](const QString &text) {
        // The clear button empties the results and the message as well.
        if (text.isEmpty()) {
            m_farms.clear();
            m_searchMessage.clear();
            showFarms();
        }
    });
    showFarms();
    return page;
}

QCoro::Task<> MyEmploymentScreen::runFarmSearch()
{
    QPointer<MyEmploymentScreen> self(this);
    const StaffServicesPtr services = m_services;
    const QString query = m_farmField->text().trimmed();
    // Counted after trimming: " a " has one character left and gets the hint without a server
    // call, while "ab" is searched.
    if (query.size() < 2) {
        m_searchMessage = services->tr(u"myEmployment.findFarms.minTwoChars"_s);
        m_farms.clear();
        showFarms();
        co_return;
    }
    const quint64 seq = ++m_searchSeq;
    m_searching = true;
    m_searchMessage.clear();
    showFarms();
    std::vector<nlohmann::json> farms;
    std::optional<QString> failure;
    try {
        farms = mapsOfReply(co_await services->client().searchFarms(query), "farms");
    } catch (const std::exception &e) {
        failure = farm::shownErrorText(e, *services->translations);
    }
    // The screen is tested first, as m_searchSeq is its member. An overtaken search must not clear
    // m_searching, which belongs to the newer one.
    if (!self || seq != m_searchSeq)
        co_return;
    m_searching = false;
    if (failure) {
        m_farms.clear();
        m_searchMessage = services->tr(u"myEmployment.findFarms.errorOccurred"_s) + u": "_s + *failure;
    } else {
        m_farms = std::move(farms);
        // An empty result becomes a message naming the query. That sets it apart from the state
        // before any search, where showFarms has neither farms nor a message and shows its
        // introduction.
        if (m_farms.empty())
            m_searchMessage = services->tr(u"myEmployment.findFarms.noResultsMessage"_s, {{u"query"_s, query}});
    }
    showFarms();
}

// Draws the search page from m_searching, m_searchMessage and m_farms, in that order of
// precedence, so callers set these fields first and then call it.
void MyEmploymentScreen::showFarms()
{
    const StaffScreenServices &s = *m_services;
    m_farmSearch->setEnabled(!m_searching);
    if (m_farmOther) {
        m_farmBody->removeWidget(m_farmOther);
        m_farmOther->hide();
        m_farmOther->deleteLater();
        m_farmOther = nullptr;
    }
    if (m_searching) {
        m_farmBody->setCurrentWidget(m_farmProgress);
        return;
    }
    // A message wins over results, and the list is reached when there is no message and at least
    // one farm.
    if (!m_searchMessage.isEmpty())
        m_farmOther = widgets::messageView(m_farmBody, u"search_off"_s, look::Grey, QString(), m_searchMessage);
    else if (m_farms.empty())
        m_farmOther = widgets::messageView(m_farmBody, u"travel_explore"_s, look::Grey, s.tr(u"myEmployment.findFarms.title"_s),
                                           s.tr(u"myEmployment.findFarms.searchInfo"_s));
    if (m_farmOther) {
        m_farmOther->setObjectName(u"FarmMessageView"_s);
        m_farmBody->addWidget(m_farmOther);
        m_farmBody->setCurrentWidget(m_farmOther);
        return;
    }
    widgets::clear(m_farmRows);
    for (const nlohmann::json &farm : m_farms) {
        QVBoxLayout *rows = nullptr;
        QFrame *card = widgets::card(nullptr, &rows);
        card->setProperty("farmCard", true);
        auto *line = new QHBoxLayout;
        line->addWidget(widgets::roundIcon(u"agriculture"_s, look::Green, 42, card));
        auto *texts = new QVBoxLayout;
        QLabel *name = look::textLabel(textOr(farm, "farm_name", s.tr(u"employmentRequestDetail.unknownFarm"_s)), look::font(15, QFont::Bold),
                                       look::OnSurface, card);
        name->setObjectName(u"FarmResultName"_s);
        texts->addWidget(name);
        texts->addWidget(look::textLabel(s.tr(u"myEmployment.findFarms.farmType"_s, {{u"type"_s, textOr(farm, "farm_type", s.tr(u"entityTypes.farm"_s))}}),
                                         look::font(12), look::Muted, card));
        QLabel *place = look::textLabel(locationText(presentValue(farm, "location"), s.tr(u"common.unknown"_s)), look::font(12),
                                        look::Muted, card);
        place->setObjectName(u"FarmResultLocation"_s);
        // Limits a long address to two lines with two pixels to spare: at a line spacing of 15 the
        // label is at most 32 pixels high.
        place->setMaximumHeight(place->fontMetrics().lineSpacing() * 2 + 2);
        texts->addWidget(place);
        line->addLayout(texts, 1);
        QPushButton *apply = widgets::button(s.tr(u"myEmployment.findFarms.applyNow"_s), look::Primary, true, card);
        apply->setObjectName(u"ApplyNowButton"_s);
        // The button keeps a copy of its farm, since the next search replaces m_farms.
        connect(apply, &QPushButton::clicked, this, [this, farm] { openApply(farm); });
        line->addWidget(apply);
        rows->addLayout(line);
        m_farmRows->addWidget(card);
    }
    m_farmRows->addStretch(1);
    m_farmBody->setCurrentWidget(m_farmList);
}

// Takes the farm by value because the coroutine outlives the click that started it, then moves it
// into the apply screen. The applications are reloaded even though the search page is the one on
// show.
QCoro::Task<> MyEmploymentScreen::openApply(nlohmann::json farm)
{
    QPointer<MyEmploymentScreen> self(this);
    co_await ui::pushScreen<bool>(this, new ApplyToFarmScreen(m_services, std::move(farm)));
    // Whatever the result: the applications may have changed.
    if (self)
        load(MyApplications);
}

} // namespace tolvane::staff
