/*
 * Shows the page for taking on staff: a header, tappable ways to find someone, and a card with the
 * number of pending applications. build() creates the whole page from the current access answer
 * and runs again when followAccess() sees that answer change. The count is fetched once by
 * loadPendingApplications(), which may finish after a rebuild or after the screen is gone. The
 * count and the loading flag belong to the screen, not the page, so showPending() can fill a fresh
 * card from them.
 */
#include "staff/screens/addstaffscreen.h"

#include "access/accesscontroller.h"
#include "access/screens/noaccesspanel.h"
#include "engine/stateholder.h"
#include "engine/widgets/dialoghost.h"
#include "engine/widgets/look.h"
#include "engine/widgets/navigator.h"
#include "engine/widgets/tapframe.h"
#include "staff/employmentrequest.h"
#include "staff/sessionfarm.h"
#include "staff/screens/employmentrequestsscreen.h"
#include "staff/screens/searchuserscreen.h"
#include "staff/screens/staffwidgets.h"
#include "ui/screenpush.h"

#include <QtCore/QPointer>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tolvane::staff {

namespace look = engine::look;

namespace {

} // namespace

void AddStaffScreen::open(QWidget *context, StaffServicesPtr services)
{
    // Without a context or a navigator nothing is constructed and the call has no effect.
    if (engine::Navigator *navigator = context ? engine::navigatorFor(context) : nullptr)
        navigator->pushPage(new AddStaffScreen(std::move(services)), QString::fromUtf16(RouteName));
}

AddStaffScreen::AddStaffScreen(StaffServicesPtr services, QWidget *parent) : QWidget(parent), m_services(std::move(services))
{
    // This layout stays for the life of the screen while build() swaps the page inside it, so it
    // must exist before the first build().
    m_layout = widgets::pageLayout(this, u"AddStaffScreen"_s);
    build();
    // The feature is asked again whenever the access map or the session's role changes while the page is open.
    connect(&m_services->access, &engine::StateHolderBase::stateChanged, this, &AddStaffScreen::followAccess);
    connect(&m_services->auth, &engine::StateHolderBase::stateChanged, this, &AddStaffScreen::followAccess);
}

void AddStaffScreen::followAccess()
{
    // Both signals also fire for changes that leave this answer alone; comparing first avoids
    // throwing away the page, and its scroll position, for nothing.
    if (m_services->access.hasFeatureAccess(113) != m_granted)
        build();
}

void AddStaffScreen::build()
{
    const StaffScreenServices &s = *m_services;
    // Must ask about the same feature number as followAccess(), which compares its answer with the
    // one kept here.
    m_granted = s.access.hasFeatureAccess(113);
    // Takes the old card, spinner, badge, line and button with it, as they are all descendants of
    // the page.
    delete m_page;
    // Marks the card as gone for showPending(). The pointers to the widgets inside the card are
    // not reset, so this is the one to test before using them.
    m_pendingCard = nullptr;
    m_page = new QWidget(this);
    m_page->setObjectName(u"AddStaffPage"_s);
    m_layout->addWidget(m_page, 1);
    auto *layout = new QVBoxLayout(m_page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Without the grant the build stops at the panel and the card stays null. A load already under
    // way keeps its loading flag, so if the grant returns before the answer does, the new card
    // shows the spinner.
    if (!m_granted) {
        // Nothing is asked of the server for a user who may not employ.
        if (!m_loadStarted)
            m_loadingPending = false;
        layout->addWidget(new access::NoAccessPanel(s.access, s.translations, 113, s.tr(u"privy.features.employNewStaff"_s),
                                                    s.tr(u"privy.messages.employNewStaffDesc"_s)));
        return;
    }
    layout->addWidget(widgets::pageBar(this, s.tr(u"staff.employNew.title"_s)));
    auto *host = new QWidget(m_page);
    QWidget *content = look::scrollContent(host);
    layout->addWidget(host, 1);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 8, 16, 24);
    column->setSpacing(14);

    QVBoxLayout *rows = nullptr;
    QFrame *header = widgets::card(content, &rows, look::Primary);
    QLabel *icon = look::iconLabel(u"group_add"_s, 56, look::Primary, header);
    icon->setAlignment(Qt::AlignCenter);
    rows->addWidget(icon);
    QLabel *title = look::textLabel(s.tr(u"staff.employNew.headerTitle"_s), look::font(18, QFont::Bold), look::OnSurface, header);
    title->setAlignment(Qt::AlignCenter);
    rows->addWidget(title);
    QLabel *subtitle = look::textLabel(s.tr(u"staff.employNew.headerSubtitle"_s), look::font(14), look::Muted, header);
    subtitle->setAlignment(Qt::AlignCenter);
    rows->addWidget(subtitle);
    column->addWidget(header);

    // The title and description are translation keys, looked up in the loop below. The tap
    // handlers use m_services through `this`, not the local `s`, because they run long after
    // build() has returned.
    const struct {
        QString title, description, icon, name;
        QColor tint;
        std::function<void()> tap;
    } options[] = {
        {u"staff.employNew.searchByUserId"_s, u"staff.employNew.searchDesc"_s, u"person_search"_s, u"SearchOption"_s,
         look::Blue,
         [this] {
             // Nothing waits for the pushed screen's result, so this page does nothing when it
             // closes.
             QCoro::Task<std::any> pushed = ui::pushScreenDynamic(this, new SearchUserScreen(m_services));
             Q_UNUSED(pushed);
         }},
        {u"staff.employNew.scanQR"_s, u"staff.employNew.scanQRDesc"_s, u"qr_code_scanner"_s, u"ScanOption"_s,
         look::Purple,
         [this] {
             widgets::notify(this, *m_services, m_services->tr(u"staff.employNew.qrScannerComing"_s), look::Purple);
         }},
        {u"staff.employNew.browseJobMarket"_s, u"staff.employNew.jobMarketDesc"_s, u"storefront"_s,
         u"JobMarketOption"_s, look::Orange,
         [this] {
             // The callback is optional; where none is set, the tap does nothing.
             if (m_services->comingSoon)
                 m_services->comingSoon(this, u"jobs"_s);
         }},
    };
    for (const auto &option : options) {
        auto *card = new engine::TapFrame(content);
        card->setObjectName(option.name);
        card->setCursor(Qt::PointingHandCursor);
        // The name in the selector keeps the rule to this frame. Labels are QFrames too, so a
        // plain QFrame rule would also give the background and rounded corners to the ones inside.
        card->setStyleSheet(u"QFrame#%1 { background: %2; border-radius: 12px; }"_s.arg(option.name, look::Card.name()));
        auto *line = new QHBoxLayout(card);
        line->setContentsMargins(16, 14, 12, 14);
        line->setSpacing(14);
        line->addWidget(widgets::roundIcon(option.icon, option.tint, 46, card));
        auto *texts = new QVBoxLayout;
        texts->addWidget(look::textLabel(s.tr(option.title), look::font(15, QFont::Bold), look::OnSurface, card));
        texts->addWidget(look::textLabel(s.tr(option.description), look::font(13), look::Muted, card));
        line->addLayout(texts, 1);
        line->addWidget(look::iconLabel(u"chevron_right"_s, 22, look::Muted, card));
        connect(card, &engine::TapFrame::tapped, this, option.tap);
        column->addWidget(card);
    }

    // From here on showPending() takes the card as complete and uses its spinner, badge, line and
    // button unchecked. They must all be created before anything below calls it.
    m_pendingCard = new QFrame(content);
    m_pendingCard->setObjectName(u"PendingCard"_s);
    auto *pending = new QVBoxLayout(m_pendingCard);
    pending->setContentsMargins(16, 14, 16, 14);
    pending->setSpacing(10);
    auto *top = new QHBoxLayout;
    top->addWidget(look::iconLabel(u"pending_actions"_s, 24, look::Amber, m_pendingCard));
    top->addWidget(look::textLabel(s.tr(u"staff.employNew.pendingApplications"_s), look::font(15, QFont::Bold),
                                   look::OnSurface, m_pendingCard), 1);
    m_spinner = widgets::progressView(m_pendingCard);
    m_spinner->setFixedSize(60, 20);
    top->addWidget(m_spinner);
    m_badge = look::textLabel(QString(), look::font(13, QFont::Bold), look::OnSurface, m_pendingCard);
    m_badge->setObjectName(u"PendingBadge"_s);
    m_badge->setAlignment(Qt::AlignCenter);
    m_badge->setMinimumSize(26, 26);
    m_badge->setStyleSheet(u"QLabel { background: %1; color: white; border-radius: 13px; padding: 0 6px; }"_s.arg(
        look::Amber.darker(120).name()));
    top->addWidget(m_badge);
    pending->addLayout(top);
    m_pendingLine = look::textLabel(QString(), look::font(13), look::Muted, m_pendingCard);
    m_pendingLine->setObjectName(u"PendingLine"_s);
    pending->addWidget(m_pendingLine);
    m_view = widgets::button(s.tr(u"staff.employNew.viewApplications"_s), look::Amber.darker(130), true, m_pendingCard);
    m_view->setObjectName(u"ViewApplicationsButton"_s);
    connect(m_view, &QPushButton::clicked, this, [this] {
        QCoro::Task<std::any> pushed = ui::pushScreenDynamic(this, new EmploymentRequestsScreen(m_services));
        Q_UNUSED(pushed);
    });
    pending->addWidget(m_view);
    column->addWidget(m_pendingCard);
    column->addStretch(1);
    // The count is loaded once, when the page first offers the feature.
    if (!m_loadStarted) {
        m_loadStarted = true;
        // Set before the call because the task starts running at once. With no farm id it finishes
        // inside the call and clears the flag itself; setting the flag afterwards would leave the
        // spinner showing for good.
        m_loadingPending = true;
        loadPendingApplications();
    }
    // Needed on a rebuild, where no load is started and the new card has to be filled from the
    // kept count and flag.
    showPending();
}

void AddStaffScreen::showPending()
{
    // The card is null while the no-access panel is shown, which can be the case when a load ends
    // after the grant was withdrawn.
    if (!m_pendingCard)
        return;
    const bool some = m_pendingCount >= 1;
    const QColor tint = some ? look::Amber : look::Grey;
    // The tint goes in twice: as three numbers for the translucent fill and as a colour name for
    // the border.
    m_pendingCard->setStyleSheet(u"QFrame#PendingCard { background: rgba(%1, %2, %3, 0.12); border: 1px solid %4;"
                                 " border-radius: 12px; }"_s.arg(tint.red()).arg(tint.green()).arg(tint.blue()).arg(tint.name()));
    m_spinner->setVisible(m_loadingPending);
    // Spinner and badge are never shown together, and a count of 0 has no badge. With 3 loaded,
    // the badge reads "3" on an amber card and the button is enabled.
    m_badge->setVisible(!m_loadingPending && some);
    m_badge->setText(QString::number(m_pendingCount));
    m_pendingLine->setText(m_loadingPending ? m_services->tr(u"staff.employNew.loadingPending"_s)
                                            : m_services->tr(u"staff.employNew.pendingCount"_s,
                                                             {{u"count"_s, QString::number(m_pendingCount)}}));
    // Follows the count alone, so after a failed load, which counts as 0, the button is disabled.
    m_view->setEnabled(some);
}

QCoro::Task<> AddStaffScreen::loadPendingApplications()
{
    // The wait below can outlast the screen; this pointer turns null when the screen is destroyed.
    QPointer<AddStaffScreen> self(this);
    // Copied, like the farm id below, so that nothing between here and the check on `self` has to
    // read a member once the wait has begun.
    const StaffServicesPtr services = m_services;
    const std::optional<qint64> farmId = sessionFarmId(services->auth.state());
    int count = 0;
    if (farmId) {
        try {
            const nlohmann::json reply = co_await services->client().fetchFarmEmploymentRequests(*farmId, u"pending"_s);
            // Takes the length of the list as the count and relies on the server for the filter;
            // the items' own status is not read. A "requests" that is not a list leaves 0, where
            // mapsOfReply() would throw.
            if (const nlohmann::json *requests = presentValue(reply, "requests"); requests && requests->is_array())
                count = int(requests->size());
        } catch (const std::exception &) {
            count = 0; // the count shows 0; this screen has no error text
        }
    }
    // Must stay ahead of the first use of a member after the wait.
    if (!self)
        co_return;
    // Stored even when no card is there to show it, so a later build() finds the number without
    // asking again.
    m_pendingCount = count;
    // The page may have been rebuilt without the feature meanwhile: showPending() then has nothing to show.
    m_loadingPending = false;
    showPending();
}

} // namespace tolvane::staff
