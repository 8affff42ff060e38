/*
 * Decides what an accepted request's person may reach on the farm and sends that admission to the
 * server. The page is a fixed frame whose middle is thrown away and redrawn by rebuild() after
 * each change of state, so handlers set a member first and then call it. An offer to a manager
 * waits for a server check for an existing manager; other offers skip it and choose the whole farm
 * or single places and animals. canAdmit() gates both the button and submitAdmission(), and
 * admissionBody() turns the same members into the message. Each coroutine checks that the screen
 * still exists before touching it after a wait.
 */
#include "staff/screens/admitemployeescreen.h"

#include "access/roles.h"
#include "engine/widgets/look.h"
#include "engine/widgets/navigator.h"
#include "farm/operationcalls.h"
#include "staff/employmentclient.h"
#include "staff/employmentrequest.h"
#include "staff/sessionfarm.h"
#include "staff/screens/staffwidgets.h"
#include "sync/syncresultreply.h"
#include "ui/selectors/entityicons.h"
#include "ui/selectors/entitypickers.h"

#include <QtCore/QPointer>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tolvane::staff {

namespace look = engine::look;

namespace {

// The local rows pointer matters: widgets::card() writes the new card's layout into the pointer it
// is given, so the box can be built halfway through a caller's card without moving the caller's
// own rows.
QFrame *infoBox(const QString &text, const QColor &colour, QWidget *parent, bool italic = false)
{
    QVBoxLayout *rows = nullptr;
    QFrame *box = widgets::card(parent, &rows, colour);
    rows->addWidget(look::textLabel(text, look::font(13, QFont::Normal, italic), look::OnSurface, box));
    return box;
}

} // namespace

// The frame comes first and the calls to rebuild() and checkExistingManager() last, because
// rebuild() uses the two buttons, the progress view and the form's rows without testing them for
// null.
AdmitEmployeeScreen::AdmitEmployeeScreen(StaffServicesPtr services, nlohmann::json request, QWidget *parent)
    : QWidget(parent), m_services(std::move(services)), m_request(std::move(request)), m_body(new QStackedWidget(this))
{
    // The services argument has already been moved into the member, so from here on it has to be
    // read through m_services.
    const StaffScreenServices &s = *m_services;
    QVBoxLayout *layout = widgets::pageLayout(this, u"AdmitEmployeeScreen"_s);
    layout->addWidget(widgets::pageBar(this, s.tr(u"employment.admit.title"_s)));
    m_progress = widgets::progressView(m_body);
    m_body->addWidget(m_progress);
    m_form = new QWidget(m_body);
    m_rows = new QVBoxLayout(look::scrollContent(m_form));
    m_rows->setContentsMargins(16, 8, 16, 16);
    m_rows->setSpacing(14);
    m_body->addWidget(m_form);
    layout->addWidget(m_body, 1);

    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(16, 8, 16, 16);
    bar->setSpacing(12);
    m_cancel = widgets::button(s.tr(u"general.cancel"_s), look::Muted, false, this);
    m_cancel->setObjectName(u"CancelButton"_s);
    // Closes without a result, unlike a successful admission, which finishes with true; the caller
    // can tell the two apart by that.
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        if (auto *navigator = engine::Navigator::of(this))
            navigator->finish(this);
    });
    bar->addWidget(m_cancel, 1);
    m_admit = widgets::button(s.tr(u"employment.admit.admitButton"_s), look::Green, true, this);
    m_admit->setObjectName(u"AdmitButton"_s);
    connect(m_admit, &QPushButton::clicked, this, [this] { submitAdmission(); });
    bar->addWidget(m_admit, 2);
    layout->addLayout(bar);
    rebuild();
    // The task is not awaited: it starts at once and goes on by itself. For an offer that is not
    // for a manager it ends before the constructor returns, so such a screen goes straight to its
    // form.
    checkExistingManager();
}

// The answer comes from m_request, which does not change after construction, so rebuild(),
// canAdmit() and admissionBody() take the same branch for the life of the screen.
bool AdmitEmployeeScreen::isManagerOffer() const
{
    return isManagerRequest(m_request);
}

std::optional<QString> AdmitEmployeeScreen::refusalKey() const
{
    // What the server would refuse, said before Admit is pressed: the same role rule holds on both sides.
    if (isOwnerRole(textOr(m_request, "offered_role", QString())))
        return u"employment.admit.ownerRole"_s;
    // The viewer's role is read from the session state at each call and not kept, so a redraw or a
    // press of Admit is judged by the role held at that moment.
    if (isManagerOffer() && !isOwnerRole(viewerRole(m_services->auth.state())))
        return u"employment.admit.ownerAdmitsManager"_s;
    return std::nullopt;
}

bool AdmitEmployeeScreen::canAdmit() const
{
    // The check's answer decides a manager offer; the server refuses a second manager in any case.
    if (m_checking || m_hasManager || refusalKey())
        return false;
    // A role below manager needs either the whole farm or at least one scope. With the switch off
    // and no scopes the result is false; picking one flock makes it true, and removing that
    // flock's chip makes it false again.
    return isManagerOffer() || m_wholeFarm || !m_scopes.isEmpty();
}

// Replaces the whole selection instead of adding to it. The whole-farm switch is left as it is,
// and while it is on admissionBody() leaves these scopes out.
void AdmitEmployeeScreen::setChosenScopes(QList<ui::SelectableEntity> scopes)
{
    m_scopes = std::move(scopes);
    rebuild();
}

// Ends the checking state in which the screen starts. Until m_checking is false, rebuild() shows
// the progress view and canAdmit() refuses.
QCoro::Task<> AdmitEmployeeScreen::checkExistingManager()
{
    // The screen can be closed while the reply is awaited. The guarded pointer turns null then,
    // and the local copy of the services pointer keeps them alive for the rest of the coroutine.
    QPointer<AdmitEmployeeScreen> self(this);
    const StaffServicesPtr services = m_services;
    if (!isManagerOffer()) {
        m_checking = false;
        rebuild();
        co_return;
    }
    const std::optional<qint64> farmId = sessionFarmId(services->auth.state());
    // Starts as an empty object so that a session without a farm id skips the call and still
    // passes through the reading below: no manager is found, the name stays empty and the form
    // opens.
    nlohmann::json reply = nlohmann::json::object();
    if (farmId)
        reply = co_await services->client().checkFarmManager(*farmId);
    if (!self)
        co_return;
    m_checking = false;
    // The key is tested before it is indexed, and only a JSON boolean true counts; a text "true"
    // or the number 1 compares unequal and reads as no manager.
    m_hasManager = presentValue(reply, "hasManager") && reply["hasManager"] == true;
    m_managerName = textOf(reply, "managerName");
    rebuild();
}

// Draws the page from the members alone. Anything the user has set must therefore live in a
// member, since widgets made by the previous call are replaced.
void AdmitEmployeeScreen::rebuild()
{
    const StaffScreenServices &s = *m_services;
    // The buttons are set before the early return for the running check, so Admit is disabled
    // during that time too and both are locked while a submission is under way.
    m_admit->setEnabled(!m_submitting && canAdmit());
    m_cancel->setEnabled(!m_submitting);
    m_admit->setText(m_submitting ? s.tr(u"general.loading"_s) : s.tr(u"employment.admit.admitButton"_s));
    if (m_checking) {
        m_body->setCurrentWidget(m_progress);
        return;
    }
    m_body->setCurrentWidget(m_form);
    widgets::clear(m_rows);
    // Both switches belong to the content just cleared, so the pointers are reset before a branch
    // sets its own. A worker's offer leaves m_financeSwitch null, a manager's leaves
    // m_wholeFarmSwitch null, and a refusal leaves both null; users of the accessors must expect
    // that.
    m_wholeFarmSwitch = nullptr;
    m_financeSwitch = nullptr;
    const bool manager = isManagerOffer();
    const QString name = employeeName(m_request, s.tr(u"roles.staff"_s));
    const QString role = textOr(m_request, "offered_role", roleCodes::Worker);

    // One pointer serves the cards in turn: each widgets::card() call below aims it at the newest
    // card, so a card's rows must be added before the next card is made.
    QVBoxLayout *rows = nullptr;
    QFrame *employee = widgets::card(nullptr, &rows);
    auto *line = new QHBoxLayout;
    line->addWidget(widgets::roundIcon(u"person"_s, look::Primary, 48, employee));
    auto *texts = new QVBoxLayout;
    QLabel *shown = look::textLabel(name, look::font(17, QFont::Bold), look::OnSurface, employee);
    shown->setObjectName(u"EmployeeName"_s);
    texts->addWidget(shown);
    // The server's role names ("FarmManager") are shown by their texts, here and in the summary.
    const QString roleText = access::roleDisplayName(role, *s.translations);
    QLabel *badge = widgets::pill(roleText, manager ? look::Blue : look::Orange, employee);
    badge->setObjectName(u"EmployeeRole"_s);
    texts->addWidget(badge, 0, Qt::AlignLeft);
    line->addLayout(texts, 1);
    rows->addLayout(line);
    m_rows->addWidget(employee);

    // A refusal replaces both the access choices and the summary, as no choice could make the
    // admission go through.
    if (const std::optional<QString> refusal = refusalKey()) {
        QFrame *card = widgets::card(nullptr, &rows);
        card->setObjectName(u"AdmitRefusalCard"_s);
        // Setting a style sheet replaces the old one, so the card's own is put in front. The
        // object name in the selector keeps the border off the labels inside, which are QFrames as
        // well.
        card->setStyleSheet(card->styleSheet() + u" QFrame#AdmitRefusalCard { border: 1px solid %1; }"_s.arg(look::Red.name()));
        QLabel *text = look::textLabel(s.tr(*refusal), look::font(14, QFont::Medium), look::Red, card);
        text->setObjectName(u"AdmitRefusal"_s);
        rows->addWidget(text);
        m_rows->addWidget(card);
        m_rows->addStretch(1);
        return;
    }

    QFrame *scopeCard = widgets::card(nullptr, &rows);
    if (manager && !m_hasManager) {
        scopeCard->setObjectName(u"ManagerAccessCard"_s);
        rows->addWidget(look::textLabel(s.tr(u"employment.admit.managerAccess.title"_s), look::font(15, QFont::Bold),
                                        look::OnSurface, scopeCard));
        rows->addWidget(infoBox(s.tr(u"employment.admit.managerAccess.info"_s), look::Blue, scopeCard));
        m_financeSwitch = widgets::switchLine(rows, scopeCard, s.tr(u"employment.admit.financeAccess.title"_s),
                                     s.tr(u"employment.admit.financeAccess.subtitle"_s), u"FinanceSwitch"_s);
        // Set before the signal is connected. The other way round, restoring a checked state would
        // emit toggled, whose handler rebuilds the page, which would restore the state again
        // without end.
        m_financeSwitch->setChecked(m_finance);
        connect(m_financeSwitch, &QCheckBox::toggled, this, [this](bool on) {
            m_finance = on;
            rebuild();
        });
        if (m_finance)
            rows->addWidget(infoBox(s.tr(u"employment.admit.financeAccess.warning"_s), look::Amber, scopeCard));
    } else if (manager) {
        scopeCard->setObjectName(u"ManagerExistsCard"_s);
        scopeCard->setStyleSheet(scopeCard->styleSheet() + u" QFrame#ManagerExistsCard { border: 1px solid %1; }"_s.arg(look::Red.name()));
        rows->addWidget(look::textLabel(s.tr(u"employment.admit.managerExists.title"_s), look::font(15, QFont::Bold),
                                        look::Red, scopeCard));
        QLabel *message = look::textLabel(s.tr(u"employment.admit.managerExists.message"_s,
                                               {{u"managerName"_s, m_managerName.value_or(s.tr(u"common.unknown"_s))}}),
                                          look::font(13), look::OnSurface, scopeCard);
        message->setObjectName(u"ManagerExistsMessage"_s);
        rows->addWidget(message);
        rows->addWidget(look::textLabel(s.tr(u"employment.admit.managerExists.instructions"_s), look::font(13, QFont::Normal, true),
                                        look::Muted, scopeCard));
        rows->addWidget(look::textLabel(s.tr(u"employment.admit.managerExists.note"_s), look::font(12), look::Muted, scopeCard));
    } else {
        scopeCard->setObjectName(u"ScopeAssignmentCard"_s);
        rows->addWidget(look::textLabel(s.tr(u"employment.admit.scopeAssignment.title"_s), look::font(15, QFont::Bold),
                                        look::OnSurface, scopeCard));
        rows->addWidget(look::textLabel(s.tr(u"employment.admit.scopeAssignment.description"_s), look::font(13),
                                        look::Muted, scopeCard));
        m_wholeFarmSwitch = widgets::switchLine(rows, scopeCard, s.tr(u"employment.admit.wholeFarm.title"_s),
                                       s.tr(u"employment.admit.wholeFarm.subtitle"_s), u"WholeFarmSwitch"_s);
        m_wholeFarmSwitch->setChecked(m_wholeFarm);
        connect(m_wholeFarmSwitch, &QCheckBox::toggled, this, [this](bool on) {
            m_wholeFarm = on;
            // Whole farm and single scopes exclude each other. Switching on drops the selection,
            // so switching off again starts from none and Admit stays disabled until something is
            // picked.
            if (on)
                m_scopes.clear();
            rebuild();
        });
        if (!m_wholeFarm) {
            rows->addWidget(infoBox(s.tr(u"employment.admit.scopeAssignment.selectInfo"_s), look::Orange, scopeCard));
            rows->addWidget(look::textLabel(s.tr(u"employment.admit.scopeAssignment.note"_s), look::font(12, QFont::Normal, true),
                                            look::Muted, scopeCard));
            if (!m_scopes.isEmpty()) {
                rows->addWidget(look::textLabel(s.tr(u"employment.admit.selectedScopes.title"_s,
                                                     {{u"count"_s, QString::number(m_scopes.size())}}),
                                                look::font(13, QFont::Medium), look::OnSurface, scopeCard));
                auto *chips = new QWidget(scopeCard);
                auto *flow = new widgets::FlowLayout(chips);
                for (const ui::SelectableEntity &entry : m_scopes) {
                    QPushButton *chip = widgets::button(entry.name, entry.colour, false, chips, u"close"_s);
                    chip->setObjectName(u"ScopeChip"_s);
                    // Right-to-left layout puts the close icon after the name instead of before
                    // it.
                    chip->setLayoutDirection(Qt::RightToLeft);
                    chip->setMinimumHeight(30);
                    // The entry is captured by copy, because the click comes long after the loop
                    // and the handler changes the very list the reference points into.
                    connect(chip, &QPushButton::clicked, this, [this, entry] {
                        m_scopes.removeIf([&](const ui::SelectableEntity &e) { return e.sameEntity(entry); });
                        rebuild();
                    });
                    flow->addWidget(chip);
                }
                rows->addWidget(chips);
            }
            QPushButton *select = widgets::button(s.tr(m_scopes.isEmpty() ? u"employment.admit.selectScopes"_s
                                                                          : u"employment.admit.modifyScopes"_s),
                                                  look::Primary, false, scopeCard, u"add_location"_s);
            select->setObjectName(u"SelectScopesButton"_s);
            connect(select, &QPushButton::clicked, this, [this] { selectScopes(); });
            rows->addWidget(select);
        }
    }
    m_rows->addWidget(scopeCard);

    QFrame *summary = widgets::card(nullptr, &rows);
    summary->setObjectName(u"SummaryCard"_s);
    rows->addWidget(look::textLabel(s.tr(u"employment.admit.summary.title"_s), look::font(15, QFont::Bold), look::OnSurface, summary));
    // Captures rows by reference, so its lines go to the card made last, the summary. Calling it
    // after another card was made would fill that card instead.
    const auto row = [&](const QString &labelKey, const QString &value, const QColor &colour, const QString &name) {
        auto *r = new QHBoxLayout;
        r->addWidget(look::textLabel(s.tr(labelKey), look::font(13), look::Muted, summary), 1);
        QLabel *v = look::textLabel(value, look::font(13, QFont::Medium), colour, summary);
        v->setObjectName(name);
        r->addWidget(v);
        rows->addLayout(r);
    };
    row(u"employment.admit.summary.employee"_s, name, look::OnSurface, u"SummaryEmployee"_s);
    row(u"employment.admit.summary.role"_s, roleText, look::OnSurface, u"SummaryRole"_s);
    QString scope;
    // Follows the same cases as admissionBody(): a manager counts as whole farm whatever the
    // switch member says, and otherwise three chosen scopes read as "3" and the translated words.
    if (manager || m_wholeFarm)
        scope = s.tr(u"employment.admit.summary.wholeFarm"_s);
    else if (!m_scopes.isEmpty())
        scope = QString::number(m_scopes.size()) + u' ' + s.tr(u"employment.admit.summary.scopesSelected"_s);
    else
        scope = s.tr(u"employment.admit.summary.noScopeSelected"_s);
    row(u"employment.admit.summary.scope"_s, scope, look::OnSurface, u"SummaryScope"_s);
    if (manager)
        row(u"employment.admit.summary.financeAccess"_s, s.tr(m_finance ? u"general.yes"_s : u"general.no"_s),
            m_finance ? look::Green : look::Red, u"SummaryFinance"_s);
    m_rows->addWidget(summary);
    m_rows->addStretch(1);
}

// A cancelled selector gives no value and leaves the present selection alone, whereas a returned
// list, even an empty one, takes its place.
QCoro::Task<> AdmitEmployeeScreen::selectScopes()
{
    QPointer<AdmitEmployeeScreen> self(this);
    const StaffServicesPtr services = m_services;
    ui::EntitySelectorOptions options;
    options.multiSelect = true;
    // These five types match the five id lists in admissionBody(). A type added here alone could
    // be picked and counted in the summary, but its ids would not be sent.
    options.allowedTypes = {u"Building"_s, u"Section"_s, u"Coop"_s, u"Flock"_s, u"Animal"_s};
    options.preselectedType = u"All"_s;
    options.context = u"scope_assignment"_s;
    QVariantList initial;
    // The selector takes its starting choice as type and id joined by a colon, so a building with
    // id 7 goes in as "Building:7".
    for (const ui::SelectableEntity &entry : m_scopes)
        initial << QVariant(entry.type + u':' + QString::number(entry.id));
    const std::optional<QList<ui::SelectableEntity>> picked =
        co_await ui::showEntitySelector(this, services->selectors, services->tr(u"employment.admit.selectScopes"_s),
                                        options, initial);
    if (self && picked)
        setChosenScopes(*picked);
}

nlohmann::ordered_json AdmitEmployeeScreen::admissionBody() const
{
    nlohmann::ordered_json body;
    const bool manager = isManagerOffer();
    body["isWholeFarmAssigned"] = manager || m_wholeFarm;
    // The id lists are written only when single scopes apply; with the whole farm the keys are
    // missing altogether, not empty.
    if (!manager && !m_wholeFarm && !m_scopes.isEmpty()) {
        for (const auto &[key, type] : {std::pair{"assignedBuildingIds", u"Building"_s}, std::pair{"assignedSectionIds", u"Section"_s},
                                        std::pair{"assignedCoopIds", u"Coop"_s}, std::pair{"assignedFlockIds", u"Flock"_s},
                                        std::pair{"assignedAnimalIds", u"Animal"_s}}) {
            // Sorts the mixed selection by type. Buildings 3 and 7 with flock 12 give
            // assignedBuildingIds [3, 7], assignedFlockIds [12] and three empty arrays.
            nlohmann::ordered_json ids = nlohmann::ordered_json::array();
            for (const ui::SelectableEntity &entry : m_scopes)
                if (entry.type == type)
                    ids.push_back(entry.id);
            body[key] = ids;
        }
    }
    // Tied to the manager role here as well, so another role is sent false whatever m_finance
    // holds.
    body["hasFinanceAccess"] = manager && m_finance;
    return body;
}

QCoro::Task<> AdmitEmployeeScreen::submitAdmission()
{
    // Tested again and not left to the disabled button, since this method is public and can be
    // called directly.
    if (m_submitting || !canAdmit())
        co_return;
    QPointer<AdmitEmployeeScreen> self(this);
    const StaffServicesPtr services = m_services;
    // Set before the first wait, so a second call returns at the guard above; the redraw then
    // locks both buttons.
    m_submitting = true;
    rebuild();
    std::optional<QString> failure;
    QString message = services->tr(u"employment.admit.success"_s);
    try {
        const std::optional<qint64> id = requestIdOf(m_request);
        // Thrown inside the try block so that a request without an id ends in the same message and
        // reset as a failed call.
        if (!id)
            throw ownFailure(u"employment.failures.noRequestId"_s);
        const nlohmann::json reply = co_await services->client().admitEmployee(*id, admissionBody());
        // The server's own message, when it sends one, takes the place of the translated default.
        if (auto text = textOf(reply, "message"))
            message = *text;
    } catch (const std::exception &e) {
        failure = farm::shownErrorText(e, *services->translations);
    }
    if (!self)
        co_return;
    // Only a failure releases the buttons for another try. After success m_submitting stays true
    // while the screen closes, so the same request is not sent twice.
    if (failure) {
        m_submitting = false;
        rebuild();
        widgets::notify(this, *services, services->tr(u"employment.admit.failed"_s, {{u"error"_s, *failure}}), look::Red);
        co_return;
    }
    widgets::notify(this, *services, message, look::Green);
    if (auto *navigator = engine::Navigator::of(this))
        navigator->finish(this, true);
}

} // namespace tolvane::staff
