/*
 * Lists the staff of the loaded farm with a search field, three totals and an empty state. The
 * screen fetches nothing itself: it reads the shared farm data state, and both a change of that
 * state and a change of the search text run rebuild(), which filters the staff and redraws totals
 * and cards. A tapped card opens the member's own screen. Without the needed feature access only a
 * notice panel is built, and the methods that read the widgets test for that case.
 */
#include "staff/screens/managestaffscreen.h"

#include "access/accesscontroller.h"
#include "access/roles.h"
#include "access/screens/noaccesspanel.h"
#include "engine/widgets/look.h"
#include "engine/widgets/navigator.h"
#include "staff/staffmember.h"
#include "staff/screens/staffmemberscreen.h"
#include "staff/screens/staffwidgets.h"
#include "ui/screenpush.h"

#include <QtGui/QMouseEvent>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tolvane::staff {

namespace look = engine::look;

namespace {

} // namespace

StaffCard::StaffCard(const StaffScreenServices &services, const farm::StaffSummary &member, std::function<void()> onTap,
                     QWidget *parent)
    : widgets::TapCard(u"StaffCard"_s, std::move(onTap), parent), m_staffId(member.staffId)
{
    QVBoxLayout *rows = this->rows();
    QFrame *frame = this->frame();
    auto *line = new QHBoxLayout;
    line->setSpacing(12);
    rows->addLayout(line);
    // This flag alone picks the icon colour, the badge text and the badge colour, so a member who
    // is not active is shown as suspended.
    const bool active = member.isActive;
    line->addWidget(widgets::roundIcon(u"person"_s, active ? look::Purple : look::Grey, 44, frame));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    auto *top = new QHBoxLayout;
    // An empty name is replaced by a translated placeholder, so the card never has a blank title;
    // the role below is handled the same way.
    QLabel *name = look::textLabel(member.name.isEmpty() ? services.tr(u"staff.currentStaff.unknownStaff"_s) : member.name,
                                   look::font(15, QFont::Bold), look::OnSurface, frame);
    name->setObjectName(u"StaffName"_s);
    top->addWidget(name, 1);
    QLabel *badge = widgets::pill(services.tr(active ? u"staff.currentStaff.activeStatus"_s
                                                     : u"staff.currentStaff.suspendedStatus"_s),
                                  active ? look::Green : look::Red, frame, 10);
    badge->setObjectName(u"StaffStatus"_s);
    top->addWidget(badge);
    texts->addLayout(top);
    // The server's role names ("FarmManager") are shown by their texts.
    QLabel *role = look::textLabel(member.role.isEmpty() ? services.tr(u"staff.currentStaff.noRole"_s)
                                                         : access::roleDisplayName(member.role, *services.translations),
                                   look::font(13), look::Muted, frame);
    role->setObjectName(u"StaffRole"_s);
    texts->addWidget(role);
    texts->addWidget(look::textLabel(services.tr(u"staff.currentStaff.idLabel"_s, {{u"id"_s, QString::number(member.staffId)}}),
                                     look::font(12), look::Muted, frame));
    line->addLayout(texts, 1);
    line->addWidget(look::iconLabel(u"arrow_forward_ios"_s, 16, look::Muted, frame));
}

// Checks access first, then builds the page, and connects the farm data and fills the widgets
// last. That order matters because rebuild() uses the search field, the totals, the list and the
// empty view without testing each one.
ManageStaffScreen::ManageStaffScreen(StaffServicesPtr services, QWidget *parent)
    : QWidget(parent), m_services(std::move(services))
{
    const StaffScreenServices &s = *m_services;
    QVBoxLayout *layout = widgets::pageLayout(this, u"ManageStaffScreen"_s);
    // Returns before m_body and the other widgets are made and before any signal is connected.
    // rebuild(), cards(), totals(), showsEmptyState() and showsProgress() check their pointers
    // because of this exit.
    if (!s.access.hasFeatureAccess(113)) {
        layout->addWidget(new access::NoAccessPanel(s.access, s.translations, 113, s.tr(u"privy.features.staffManagement"_s),
                                                    s.tr(u"privy.messages.staffManagementDesc"_s)));
        return;
    }
    QPushButton *scan = widgets::iconButton(u"qr_code_scanner"_s, nullptr);
    scan->setObjectName(u"ScanButton"_s);
    scan->setToolTip(s.tr(u"staff.currentStaff.scanQR"_s).toHtmlEscaped());
    connect(scan, &QPushButton::clicked, this, [this] {
        widgets::notify(this, *m_services, m_services->tr(u"staff.currentStaff.qrScannerComing"_s), look::Primary);
    });
    layout->addWidget(widgets::pageBar(this, s.tr(u"staff.currentStaff.title"_s), scan));

    m_body = new QStackedWidget(this);
    m_progress = widgets::progressView(m_body);
    m_body->addWidget(m_progress);
    m_content = new QWidget(m_body);
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(16, 8, 16, 0);
    column->setSpacing(12);

    auto *searchRow = new QHBoxLayout;
    m_search = new QLineEdit(m_content);
    m_search->setObjectName(u"StaffSearch"_s);
    m_search->setPlaceholderText(s.tr(u"staff.currentStaff.searchPlaceholder"_s));
    m_search->addAction(look::icon(u"search"_s, 20, look::Muted), QLineEdit::LeadingPosition);
    m_search->setMinimumHeight(44);
    searchRow->addWidget(m_search, 1);
    m_clear = widgets::iconButton(u"clear"_s, m_content);
    m_clear->setObjectName(u"ClearSearch"_s);
    searchRow->addWidget(m_clear);
    column->addLayout(searchRow);
    connect(m_search, &QLineEdit::textChanged, this, [this] { rebuild(); });
    // Clearing a field that has text emits textChanged, which already runs rebuild(), so no second
    // call is needed here.
    connect(m_clear, &QPushButton::clicked, this, [this] { m_search->clear(); });

    auto *totals = new QHBoxLayout;
    totals->setSpacing(10);
    // The order of the boxes fixes the meaning of the indexes in m_totals: 0 is the total, 1
    // active and 2 suspended. rebuild() writes and totals() reads by the same indexes, so a new
    // order must be carried through both.
    const std::pair<QString, QColor> boxes[] = {{u"staff.currentStaff.total"_s, look::Purple},
                                                {u"staff.currentStaff.active"_s, look::Green},
                                                {u"staff.currentStaff.suspended"_s, look::Red}};
    for (int i = 0; i < 3; ++i) {
        QVBoxLayout *rows = nullptr;
        QFrame *box = widgets::card(m_content, &rows, boxes[i].second);
        m_totals[i] = look::textLabel(u"0"_s, look::font(22, QFont::Bold), boxes[i].second, box);
        m_totals[i]->setObjectName(u"Total"_s + QString::number(i));
        m_totals[i]->setAlignment(Qt::AlignCenter);
        rows->addWidget(m_totals[i]);
        QLabel *label = look::textLabel(s.tr(boxes[i].first), look::font(12), look::Muted, box);
        label->setAlignment(Qt::AlignCenter);
        rows->addWidget(label);
        totals->addWidget(box, 1);
    }
    column->addLayout(totals);

    m_listHost = new QWidget(m_content);
    QWidget *listContent = look::scrollContent(m_listHost);
    m_list = new QVBoxLayout(listContent);
    m_list->setContentsMargins(0, 0, 0, 16);
    m_list->setSpacing(10);
    column->addWidget(m_listHost, 1);
    m_empty = widgets::messageView(m_content, u"people_outline"_s, look::Grey, s.tr(u"staff.currentStaff.noStaffFound"_s),
                                   QString());
    m_empty->setObjectName(u"StaffEmptyState"_s);
    // The view is created with an empty message and its label looked up by name, because the
    // wording depends on the search. rebuild() writes through this pointer, so the view has to
    // contain a label of that name.
    m_emptyText = m_empty->findChild<QLabel *>(u"MessageText"_s);
    column->addWidget(m_empty, 1);
    m_body->addWidget(m_content);
    layout->addWidget(m_body, 1);

    connect(&s.farmData, &engine::StateHolderBase::stateChanged, this, [this] { rebuild(); });
    // The signal reports later changes only, so data that is already loaded when the screen opens
    // is drawn by this call.
    rebuild();
}

// Keeps the members whose name, user id or role contains the query, ignoring case and preserving
// their order. The role is compared as the server names it, not as the card words it: "MAN"
// becomes "man" and matches "FarmManager" in every language. An empty query returns the whole
// list.
std::vector<farm::StaffSummary> ManageStaffScreen::filtered(const std::vector<farm::StaffSummary> &staff,
                                                            const QString &query)
{
    if (query.isEmpty())
        return staff;
    const QString lower = query.toLower();
    std::vector<farm::StaffSummary> kept;
    for (const farm::StaffSummary &member : staff)
        if (member.name.toLower().contains(lower) || member.userId.toLower().contains(lower)
            || member.role.toLower().contains(lower))
            kept.push_back(member);
    return kept;
}

void ManageStaffScreen::rebuild()
{
    if (!m_body)
        return;
    const farm::FarmDataLoadedState *loaded = farm::loadedFarmData(m_services->farmData.state());
    // Without loaded farm data the progress view is shown, also when data was there before; the
    // search text stays in its field and applies again once data arrives.
    if (!loaded) {
        m_body->setCurrentWidget(m_progress);
        return;
    }
    m_body->setCurrentWidget(m_content);
    const QString query = m_search->text();
    m_clear->setVisible(!query.isEmpty());
    // The totals are counted from the filtered members, so they follow the search. With three
    // matches of which two are active, the boxes show 3, 2 and 1.
    const std::vector<farm::StaffSummary> shown = filtered(*loaded->staff, query);
    const auto active = std::count_if(shown.begin(), shown.end(), [](const auto &m) { return m.isActive; });
    m_totals[0]->setText(QString::number(shown.size()));
    m_totals[1]->setText(QString::number(active));
    // The size is unsigned, so it is cast to keep the subtraction in signed numbers, like the
    // count it is combined with.
    m_totals[2]->setText(QString::number(qsizetype(shown.size()) - active));
    widgets::clear(m_list);
    // Each callback captures its member by value, because the filtered vector is local and gone by
    // the time a card is tapped.
    for (const farm::StaffSummary &member : shown)
        m_list->addWidget(new StaffCard(*m_services, member, [this, member] { openMember(member); }));
    m_list->addStretch(1);
    // The list and the empty view share the same column, and these two opposite conditions leave
    // exactly one of them showing.
    m_listHost->setVisible(!shown.empty());
    m_empty->setVisible(shown.empty());
    // An empty result without a query means the farm has no staff, while with a query it only
    // means that nothing matched, so the text then suggests changing the search.
    m_emptyText->setText(m_services->tr(query.isEmpty() ? u"staff.currentStaff.noStaffMessage"_s
                                                        : u"staff.currentStaff.adjustSearch"_s));
}

void ManageStaffScreen::openMember(const farm::StaffSummary &member)
{
    // The result of the pushed screen is not used, so the task handle is dropped. Changes to the
    // member reach this list through the farm data signal.
    QCoro::Task<std::any> pushed = ui::pushScreenDynamic(this, new StaffMemberScreen(m_services, member));
    Q_UNUSED(pushed);
}

QList<StaffCard *> ManageStaffScreen::cards() const
{
    QList<StaffCard *> all;
    if (m_list)
        for (int i = 0; i < m_list->count(); ++i)
            if (auto *card = qobject_cast<StaffCard *>(m_list->itemAt(i)->widget()))
                all << card;
    return all;
}

QList<int> ManageStaffScreen::totals() const
{
    // Gives an empty list when the page was not built for lack of access. Otherwise the numbers
    // are read back from the labels, which show 0 until the first data is drawn.
    if (!m_body)
        return {};
    return {m_totals[0]->text().toInt(), m_totals[1]->text().toInt(), m_totals[2]->text().toInt()};
}

bool ManageStaffScreen::showsEmptyState() const
{
    // isHidden() reflects what rebuild() set on the view itself, whereas isVisible() would also be
    // false whenever the screen around it is not on display.
    return m_empty && !m_empty->isHidden();
}

bool ManageStaffScreen::showsProgress() const
{
    return m_body && m_body->currentWidget() == m_progress;
}

} // namespace tolvane::staff
