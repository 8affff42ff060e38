/*
 * Shows one employment request in a panel at the bottom of a dimmed view, with optional buttons to
 * answer it. showRequestDetail creates the view, hands it to the navigator as a sheet and waits
 * until it is finished. The constructor builds the content once from the request's JSON, leaving
 * out several parts whose fields are absent, and the callbacks in the actions carry the user's
 * choice back to the caller. No layout holds the panel: its height is m_share of the view's
 * height, which dragging the handle changes and placePanel applies.
 */
#include "staff/screens/requestdetailview.h"

#include "access/roles.h"
#include "locale/numberforms.h"
#include "locale/translations.h"

#include "engine/completion.h"
#include "engine/widgets/look.h"
#include "engine/widgets/navigator.h"
#include "staff/employmentrequest.h"
#include "staff/screens/staffwidgets.h"

#include <QtGui/QMouseEvent>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tolvane::staff {

namespace look = engine::look;

namespace {

// Bounds of the panel's height as a share of the view's: in a view 800 pixels high, from 400 to
// 760. A drag step that ends more than 0.05 below the lower bound closes the view.
constexpr double LeastShare = 0.5;
constexpr double MostShare = 0.95;

const QColor AmberChip{0xff, 0xc1, 0x07};

QLabel *heading(const QString &text, QWidget *parent)
{
    return look::textLabel(text, look::font(15, QFont::Bold), look::OnSurface, parent);
}

/// A section of chips under its heading, or nothing when the list is empty.
void addChipSection(QVBoxLayout *column, QWidget *parent, const QString &title, const QStringList &items,
                    const QColor &colour, const QString &name, QWidget *after = nullptr)
{
    // On this path `after` is neither shown nor deleted, so it stays with the caller, who has to
    // delete it.
    if (items.isEmpty())
        return;
    QVBoxLayout *rows = nullptr;
    QFrame *section = widgets::card(parent, &rows);
    section->setObjectName(name);
    rows->addWidget(heading(title, section));
    rows->addWidget(widgets::chipFlow(items, colour, section));
    // Adding it to the column gives it a parent, and with that an owner.
    if (after)
        rows->addWidget(after);
    column->addWidget(section);
}

} // namespace

// The request is read here and not stored, so an open view does not follow later changes to it.
// The translations are set in the initialiser list because text(), which the body uses for its
// labels, reads them.
EmploymentRequestDetailView::EmploymentRequestDetailView(nlohmann::json request, bool isApplication,
                                                         RequestActions actions,
                                                         std::shared_ptr<const locale::Translations> translations,
                                                         QWidget *parent)
    : QWidget(parent), m_panel(new QWidget(this)), m_translations(std::move(translations))
{
    const auto tx = [this](const char16_t *key) { return text(key); };
    setObjectName(u"EmploymentRequestDetailView"_s);
    // The view covers the navigator: it draws the dim layer itself.
    setAttribute(Qt::WA_StyledBackground);
    // The rule names the object so that child widgets do not take on the dim background too. The
    // attribute set above is what makes a plain QWidget subclass paint a style sheet background.
    setStyleSheet(u"QWidget#EmploymentRequestDetailView { background: rgba(0, 0, 0, 0.45); }"_s);
    m_panel->setObjectName(u"DetailPanel"_s);
    m_panel->setAttribute(Qt::WA_StyledBackground);
    m_panel->setStyleSheet(u"QWidget#DetailPanel { background: %1; border-top-left-radius: 20px;"
                           " border-top-right-radius: 20px; }"_s.arg(look::Surface.name()));
    auto *column = new QVBoxLayout(m_panel);
    column->setContentsMargins(0, 8, 0, 12);
    column->setSpacing(0);

    m_handle = new QWidget(m_panel);
    m_handle->setObjectName(u"DragHandle"_s);
    m_handle->setFixedHeight(20);
    m_handle->setCursor(Qt::SizeVerCursor);
    auto *handleRow = new QHBoxLayout(m_handle);
    auto *bar = new QFrame(m_handle);
    bar->setFixedSize(40, 4);
    bar->setStyleSheet(u"background: %1; border-radius: 2px;"_s.arg(look::Muted.name()));
    handleRow->addWidget(bar, 0, Qt::AlignCenter);
    // The handle is a plain widget, so its mouse events are read in this view's eventFilter, which
    // turns them into drag steps.
    m_handle->installEventFilter(this);
    column->addWidget(m_handle);

    // Header: the title over the status badge, and the close button.
    auto *header = new QWidget(m_panel);
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(20, 4, 8, 8);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(6);
    QLabel *title = look::textLabel(tx(isApplication ? u"application" : u"offer"),
                                    look::font(19, QFont::Bold), look::OnSurface, header);
    title->setObjectName(u"DetailTitle"_s);
    titles->addWidget(title);
    const QString status = requestStatus(request);
    QLabel *badge = widgets::pill(status.toUpper(), widgets::statusColour(status), header);
    badge->setObjectName(u"StatusBadge"_s);
    titles->addWidget(badge, 0, Qt::AlignLeft);
    headerRow->addLayout(titles, 1);
    QPushButton *closeButton = widgets::iconButton(u"close"_s, header);
    closeButton->setObjectName(u"CloseButton"_s);
    connect(closeButton, &QPushButton::clicked, this, &EmploymentRequestDetailView::close);
    headerRow->addWidget(closeButton, 0, Qt::AlignTop);
    column->addWidget(header);

    auto *host = new QWidget(m_panel);
    QWidget *content = look::scrollContent(host);
    auto *bodyColumn = new QVBoxLayout(content);
    bodyColumn->setContentsMargins(16, 4, 16, 16);
    bodyColumn->addWidget(buildBody(request));
    bodyColumn->addStretch(1);
    // The body gets the stretch and scrolls, so the handle, the header and the action bar keep
    // their heights when the panel is made smaller.
    column->addWidget(host, 1);

    // The actions: Reject beside one filled button shares the row equally; a single button fills it.
    if (actions.onAccept || actions.onReject || actions.onAdmit) {
        auto *actionBar = new QWidget(m_panel);
        actionBar->setObjectName(u"ActionBar"_s);
        auto *row = new QHBoxLayout(actionBar);
        row->setContentsMargins(16, 8, 16, 0);
        row->setSpacing(12);
        // Adds one button if its callback is set. `slot` refers to a member of the view, which is
        // left as it was when there is no callback.
        const auto add = [&](QPushButton *&slot, const QString &text, const QColor &colour, bool filled,
                             std::function<void()> run, const QString &name) {
            if (!run)
                return;
            slot = widgets::button(text, colour, filled, actionBar);
            slot->setObjectName(name);
            // The callback is moved into the handler because `actions` ends with the constructor.
            // A click runs the callback and nothing else, so one that should also close the sheet
            // has to do so itself, as those of MyEmploymentScreen do.
            connect(slot, &QPushButton::clicked, this, [run = std::move(run)] { run(); });
            row->addWidget(slot, 1);
        };
        add(m_reject, tx(u"reject"), look::Red, false, std::move(actions.onReject), u"RejectButton"_s);
        add(m_accept, tx(u"accept"), look::Green, true, std::move(actions.onAccept), u"AcceptButton"_s);
        add(m_admit, tx(u"admit"), look::Blue, true, std::move(actions.onAdmit), u"AdmitButton"_s);
        column->addWidget(actionBar);
    }
}

// Keys are given without their common prefix: "offer" looks up employmentRequestDetail.offer. A
// key from another group has to go to m_translations directly, as buildBody does for
// common.unknown.
QString EmploymentRequestDetailView::text(const char16_t *key) const
{
    return m_translations->translate(u"employmentRequestDetail."_s + QString::fromUtf16(key));
}

// Builds the scrolled content from top to bottom. The widget is returned without a parent and gets
// one when the constructor adds it to the scrolled column.
QWidget *EmploymentRequestDetailView::buildBody(const nlohmann::json &request)
{
    const auto tx = [this](const char16_t *key) { return text(key); };
    const QString notSpecified = tx(u"notSpecified");
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    // The person and the farm.
    QVBoxLayout *rows = nullptr;
    // `rows` is reused throughout: widgets::card points it at the new card's column, so a card has
    // to be filled before the next one is made with it.
    QFrame *person = widgets::card(body, &rows);
    person->setObjectName(u"PersonCard"_s);
    auto *top = new QHBoxLayout;
    const QString name = employeeName(request, m_translations->translate(u"common.unknown"_s));
    // The letter comes from the alias, then the username, then a fixed "U": with no alias and the
    // username "maria" it is taken from "maria". The name beside it has a different last resort,
    // the translated word for unknown.
    const QString letterSource = textOf(request, "employee_user_alias").value_or(textOf(request, "employee_username").value_or(u"U"_s));
    auto *avatar = look::textLabel(look::initialOf(letterSource),
                                   look::font(20, QFont::Bold), look::OnSurface, person);
    avatar->setObjectName(u"AvatarLetter"_s);
    avatar->setAlignment(Qt::AlignCenter);
    avatar->setFixedSize(52, 52);
    // A radius of 26, half of the fixed 52, turns the square label into a circle.
    avatar->setStyleSheet(u"QLabel { background: %1; border-radius: 26px; }"_s.arg(look::Primary.name()));
    top->addWidget(avatar);
    auto *names = new QVBoxLayout;
    QLabel *nameLabel = look::textLabel(name, look::font(18, QFont::Bold), look::OnSurface, person);
    nameLabel->setObjectName(u"PersonName"_s);
    names->addWidget(nameLabel);
    QLabel *idChip = look::textLabel(m_translations->translate(u"employmentRequestDetail.idLine"_s,
                                                              {{u"id"_s, locale::isolated(textOr(request, "employee_username", QString()))}}),
                                     QFont(u"monospace"_s, 11), look::Muted, person);
    idChip->setObjectName(u"PersonId"_s);
    names->addWidget(idChip);
    top->addLayout(names, 1);
    rows->addLayout(top);
    QLabel *farm = look::textLabel(textOr(request, "farm_name", tx(u"unknownFarm")), look::font(14, QFont::Medium),
                                   look::OnSurface, person);
    farm->setObjectName(u"FarmName"_s);
    rows->addWidget(farm);
    auto *divider = new QFrame(person);
    divider->setFixedHeight(1);
    divider->setStyleSheet(u"background: %1;"_s.arg(look::Outline.name()));
    rows->addWidget(divider);
    QLabel *location = look::textLabel(locationText(presentValue(request, "farm_location"), notSpecified),
                                       look::font(13), look::Muted, person);
    location->setObjectName(u"FarmLocation"_s);
    rows->addWidget(location);
    column->addWidget(person);

    // The terms.
    QFrame *details = widgets::card(body, &rows);
    details->setObjectName(u"DetailsCard"_s);
    rows->addWidget(heading(tx(u"details"), details));
    // Captures `rows` by reference and parents its row to `details`, so it is for use only until
    // the next card takes `rows` over.
    const auto detailRow = [&](const QString &label, const QString &value, const QString &name) {
        QWidget *row = widgets::labelledValue(label, value, details);
        row->setObjectName(name);
        rows->addWidget(row);
    };
    // The server's word for the role, shown in the language.
    const std::optional<QString> role = textOf(request, "offered_role");
    // A missing role reads as not specified here, whereas the cards of MyEmploymentScreen name the
    // worker role in its place.
    detailRow(tx(u"role"), role ? access::roleDisplayName(*role, *m_translations) : notSpecified, u"RoleRow"_s);
    detailRow(tx(u"salary"), salaryText(request, notSpecified, true, m_translations.get()), u"SalaryRow"_s);
    // The row depends on the shift type alone. The hours in brackets have their own fallback text,
    // so a request with a type but no hours still gets the row.
    if (auto shift = textOf(request, "shift_type"))
        detailRow(tx(u"shift"), locale::isolated(shiftTypeText(*shift, *m_translations)) + u" ("_s + locale::figure(shiftRangeText(request, notSpecified)) + u")"_s, u"ShiftRow"_s);
    // Requires a JSON true: the comparison also looks at the type, so 1 or "true" gives no notice.
    if (const nlohmann::json *finance = presentValue(request, "has_finance_access"); finance && *finance == true) {
        // The notice has a column of its own, because `rows` must keep pointing at the details
        // card that the notice is added to.
        QVBoxLayout *noticeRows = nullptr;
        QFrame *notice = widgets::card(details, &noticeRows, look::Purple);
        notice->setObjectName(u"FinanceNotice"_s);
        noticeRows->addWidget(look::textLabel(tx(u"financeAccess"), look::font(14, QFont::Bold), look::Purple, notice));
        noticeRows->addWidget(look::textLabel(tx(u"financeAccessNote"), look::font(13),
                                              look::OnSurface, notice));
        rows->addWidget(notice);
    }
    column->addWidget(details);

    // The request carries its choices' codes; the chips read them in the language.
    const auto worded = [this](QStringList items, QString (*word)(const QString &, const locale::Translations &)) {
        // `items` is a copy, so the codes can be replaced in place without changing the request.
        for (QString &item : items)
            item = word(item, *m_translations);
        return items;
    };
    addChipSection(column, body, tx(u"tasks"), worded(listField(request, "tasks"), &employmentTaskText), look::Blue,
                   u"TasksSection"_s);
    // Made without a parent at first, because whether there is a section to hold it depends on the
    // work days, which are read further down.
    QWidget *timeRow = nullptr;
    if (presentValue(request, "shift_start_time") && presentValue(request, "shift_end_time")) {
        timeRow = new QWidget;
        auto *line = new QHBoxLayout(timeRow);
        line->setContentsMargins(0, 0, 0, 0);
        line->addWidget(look::iconLabel(u"schedule"_s, 18, look::Muted, timeRow));
        QLabel *range = look::textLabel(shiftRangeText(request, tx(u"notSpecified")), look::font(13), look::OnSurface, timeRow);
        range->setObjectName(u"ShiftTimes"_s);
        line->addWidget(range, 1);
    }
    const QStringList days = listField(request, "work_days");
    addChipSection(column, body, tx(u"workSchedule"), worded(days, &workDayText), look::Teal, u"WorkScheduleSection"_s,
                   timeRow);
    // Without days addChipSection made no section, so the row still has no owner and would leak.
    // If there was no row either, deleting a null pointer does nothing.
    if (days.isEmpty())
        delete timeRow;
    if (auto message = textOf(request, "application_message")) {
        QFrame *section = widgets::card(body, &rows);
        section->setObjectName(u"MessageSection"_s);
        rows->addWidget(heading(tx(u"applicationMessage"), section));
        rows->addWidget(look::textLabel(*message, look::font(14), look::OnSurface, section));
        column->addWidget(section);
    }
    // Skills are shown as the request has them, without a pass through `worded`.
    addChipSection(column, body, tx(u"skills"), listField(request, "employee_skills"), AmberChip, u"SkillsSection"_s);

    // The timeline: each present stamp, with a connector above every entry after the first.
    QFrame *timeline = widgets::card(body, &rows);
    timeline->setObjectName(u"TimelineCard"_s);
    rows->addWidget(heading(tx(u"timeline"), timeline));
    const struct {
        const char *key;
        QString label;
        QColor colour;
        QString icon;
    } stamps[] = {
        {"requested_at", tx(u"requested"), look::Blue, u"send"_s},
        {"responded_at", tx(u"responded"), look::Orange, u"reply"_s},
        {"admitted_at", tx(u"admitted"), look::Green, u"check_circle"_s},
    };
    // Counts the entries shown and not the stamps tried: with requested_at and admitted_at but no
    // responded_at there are two entries and one connector between them.
    int entries = 0;
    for (const auto &stamp : stamps) {
        const nlohmann::json *value = presentValue(request, stamp.key);
        if (!value)
            continue;
        // Tested before it is raised, so the first entry gets no connector whichever stamp it
        // comes from.
        if (entries++ > 0) {
            auto *connector = new QFrame(timeline);
            connector->setObjectName(u"TimelineConnector"_s);
            connector->setFixedSize(2, 14);
            connector->setStyleSheet(u"background: %1;"_s.arg(look::Outline.name()));
            rows->addWidget(connector, 0, Qt::AlignLeft);
        }
        auto *entry = new QWidget(timeline);
        entry->setObjectName(u"TimelineEntry"_s);
        auto *line = new QHBoxLayout(entry);
        line->setContentsMargins(0, 0, 0, 0);
        line->addWidget(widgets::roundIcon(stamp.icon, stamp.colour, 30, entry));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        texts->addWidget(look::textLabel(stamp.label, look::font(13, QFont::Bold), look::OnSurface, entry));
        QLabel *when = look::textLabel(formatDateTimeOrNA(*value, *m_translations), look::font(12), look::Muted, entry);
        when->setObjectName(u"TimelineTime"_s);
        texts->addWidget(when);
        line->addLayout(texts, 1);
        rows->addWidget(entry);
    }
    // Added even when no stamp is present, in which case the card holds just its heading.
    column->addWidget(timeline);
    return body;
}

// The way out shared by the close button, a press above the panel and a drag downwards. Finishing
// the sheet ends the wait in showRequestDetail; with no navigator above the view, nothing happens.
void EmploymentRequestDetailView::close()
{
    if (auto *navigator = engine::Navigator::of(this))
        navigator->finish(this);
}

void EmploymentRequestDetailView::placePanel()
{
    // The top edge is worked out from the height so that the panel stays on the bottom edge: in a
    // view 600 high, a share of 0.5 gives a panel of 300 that starts at 300.
    const int h = int(height() * m_share);
    m_panel->setGeometry(0, height() - h, width(), h);
}

// Applies one step of a drag, with `dy` positive downwards. In a view 800 high, a step of 100 from
// a share of 0.75 gives 0.625, or 500 pixels; a step of 48 from 0.5 gives 0.44, which is under
// 0.45 and closes the view.
void EmploymentRequestDetailView::dragBy(int dy)
{
    // Keeps a view without height from dividing by zero below.
    if (height() <= 0)
        return;
    const double share = m_share - double(dy) / height();
    // Tested on the unclamped share, since a clamped one can never fall below LeastShare.
    if (share < LeastShare - 0.05) {
        close();
        return;
    }
    m_share = std::clamp(share, LeastShare, MostShare);
    placePanel();
}

// No layout places the panel, so it has to be placed again at each new size of the view, the first
// one included.
void EmploymentRequestDetailView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placePanel();
}

// A press on the panel that none of its widgets accepts is passed up to the view as well, hence
// the test of its position. Both the position and the panel's geometry are in the view's
// coordinates.
void EmploymentRequestDetailView::mousePressEvent(QMouseEvent *event)
{
    // A tap above the panel closes the view, as a tap on a sheet's backdrop does.
    if (!m_panel->geometry().contains(event->position().toPoint()))
        close();
}

// Follows a drag on the handle from press to release. m_dragFrom holds the pointer's last height;
// a release sets it to -1, after which moves are ignored until the next press.
bool EmploymentRequestDetailView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_handle) {
        if (event->type() == QEvent::MouseButtonPress) {
            // Global coordinates, because the handle moves with the panel: a position relative to
            // it would shift with each step.
            m_dragFrom = int(static_cast<QMouseEvent *>(event)->globalPosition().y());
            return true;
        }
        if (event->type() == QEvent::MouseMove && m_dragFrom >= 0) {
            const int y = int(static_cast<QMouseEvent *>(event)->globalPosition().y());
            const int dy = y - m_dragFrom;
            // Brought up to the pointer before the step, as dragBy changes the current share: a
            // press at 500 and moves to 510 and 515 give steps of 10 and 5, not 10 and 15.
            m_dragFrom = y;
            dragBy(dy);
            return true;
        }
        if (event->type() == QEvent::MouseButtonRelease) {
            m_dragFrom = -1;
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Completes when the navigator is done with the sheet. The choice reaches the caller through the
// callbacks in `actions`, and the sheet's own bool result is dropped. The arguments are taken by
// value, so they do not depend on the caller's objects.
QCoro::Task<> showRequestDetail(QWidget *context, nlohmann::json request, bool isApplication, RequestActions actions,
                                std::shared_ptr<const locale::Translations> translations)
{
    // With a null context, or none of its parents a navigator, the task ends without showing
    // anything or running a callback.
    engine::Navigator *navigator = context ? engine::Navigator::of(context) : nullptr;
    if (!navigator)
        co_return;
    auto *view = new EmploymentRequestDetailView(std::move(request), isApplication, std::move(actions),
                                                 std::move(translations));
    engine::SheetOptions options;
    // The view has to fill the area, because the panel's share and the presses above the panel are
    // measured against the view itself.
    options.placement = engine::SheetPlacement::Fill;
    co_await navigator->showSheet<bool>(view, std::move(options));
}

} // namespace tolvane::staff
