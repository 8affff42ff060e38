// The pages of a visit report: what happens (a scheduled visitor arrives, a visitor leaves, an unscheduled
// visitor arrives), the scheduled and the present visitors to choose from, and the new visitor's details. The
// lists are read once each time their page is built, in a background job, and the search filters them in
// memory.
#include "reports/screens/reportsteps.h"
#include "reports/screens/steppage.h"

#include "database/daynumbers.h"
#include "engine/widgets/look.h"
#include "engine/widgets/tapframe.h"
#include "farm/farmdatastates.h"
#include "locale/dateforms.h"
#include "locale/translations.h"
#include "locale/typenames.h"
#include "reports/screens/offlinewidgets.h"
#include "ui/progressring.h"
#include "reports/visitoroptions.h"

#include <QtCore/QDateTime>
#include <QtCore/QPointer>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;
namespace look = tolvane::engine::look;

namespace tolvane::reports {

namespace {

// None both while the farm data is not loaded and while no farm is selected. The list pages treat
// the two alike: they start no load and draw their list as loaded and empty.
std::optional<qint64> selectedFarm(const ReportWizardContext &context)
{
    const farm::FarmDataLoadedState *loaded = farm::loadedFarmData(context.services().farmData.state());
    return loaded ? loaded->selectedFarmId : std::nullopt;
}

// Trims the text and turns a blank one into none: "  Ann " gives "Ann", three spaces give none.
// The details page enables its Continue button on `has_value()`, so a field of spaces does not
// count as filled in.
std::optional<QString> textOrNone(const QString &text)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

// The alignment rule is appended behind the filled style, since of two Qt style rules with the
// same selector the later one wins: icon and text start 18 px from the left edge.
QPushButton *actionButton(const QString &icon, const QString &text, const QColor &colour, QWidget *parent)
{
    auto *button = new QPushButton(look::icon(icon, 22, Qt::white), text, parent);
    button->setCursor(Qt::PointingHandCursor);
    button->setMinimumHeight(52);
    button->setStyleSheet(look::filledButtonStyle(colour) + u" QPushButton { text-align:left; padding-left:18px; }"_s);
    return button;
}

// Builds one button per row of a local table. A click stores the row's mode, announces the change
// and then moves on; the mode has to be in the state before `nextStep()`, because which pages
// follow depends on it.
QWidget *visitorActionPage(ReportWizardContext &context)
{
    const locale::Translations &t = context.translations();
    auto *page = stepPage(t.translate(u"dataReporting.visitorActions.title"_s),
                          t.translate(u"dataReporting.visitorActions.chooseAction"_s));
    auto *column = static_cast<QVBoxLayout *>(page->layout());
    // Index 0 puts the icon ahead of what `stepPage()` has already placed in the column; the
    // buttons are appended below.
    column->insertWidget(0, look::iconLabel(u"people"_s, 40, look::Blue, page), 0, Qt::AlignHCenter);
    ReportWizardContext *wizard = &context;
    const struct {
        const char16_t *key;
        const char16_t *icon;
        QColor colour;
        const char16_t *mode;
        // Three-valued: true and false are written to `scheduledVisitorFlow`, none leaves that
        // flag as it stands. Signing out uses none, as it is not an arrival.
        std::optional<bool> scheduled;
        const char16_t *name;
    } actions[] = {
        {u"dataReporting.visitorActions.admitVisitor", u"how_to_reg", look::Green, u"admit_scheduled", true, u"admitVisitor"},
        {u"dataReporting.visitorActions.signOutVisitor", u"logout", look::Orange, u"signout_admitted", std::nullopt,
         u"signOutVisitor"},
        {u"dataReporting.visitorActions.enterNewUnscheduledVisitor", u"person_add", look::Blue, u"create_new", false,
         u"newVisitor"},
    };
    column->addSpacing(12);
    for (const auto &action : actions) {
        auto *button = actionButton(QString::fromUtf16(action.icon), t.translate(QString::fromUtf16(action.key)),
                                    action.colour, page);
        button->setObjectName(QString::fromUtf16(action.name));
        // The click comes long after this function has returned and the `actions` array is gone,
        // so the mode and the flag are copied into locals that the lambda captures by value.
        const QString mode = QString::fromUtf16(action.mode);
        const std::optional<bool> scheduled = action.scheduled;
        QObject::connect(button, &QPushButton::clicked, page, [wizard, mode, scheduled] {
            DataReportWizardState &state = wizard->state();
            state.visitorMode = mode;
            // Tests whether the row has a value, not what the value is: for a new visitor the
            // optional holds false, so the branch runs and clears the flag. Only the sign-out row
            // skips it.
            if (scheduled)
                state.scheduledVisitorFlow = *scheduled;
            wizard->stateChanged();
            wizard->nextStep();
        });
        column->addWidget(button);
    }
    column->addStretch(1);
    return page;
}

/// A search field that reports every change.
QLineEdit *searchField(const QString &hint, const QString &text, QWidget *parent)
{
    // The starting text goes in through the constructor, before a caller can connect to
    // `textChanged`, so restoring an earlier search fires no signal.
    auto *field = new QLineEdit(text, parent);
    field->setObjectName(u"visitorSearch"_s);
    field->setPlaceholderText(hint);
    field->setClearButtonEnabled(true);
    field->addAction(look::icon(u"search"_s, 18, look::Muted), QLineEdit::LeadingPosition);
    return field;
}

/// A visitor card: avatar, name in bold, the lines under it and a trailing mark.
QWidget *visitorCard(const QString &name, const QStringList &lines, bool chosen, std::function<void()> onTap,
                     QWidget *parent)
{
    auto *card = new engine::TapFrame(parent);
    card->setObjectName(u"visitorCard"_s);
    // The rule is bound to the object name because a plain declaration would pass the border and
    // background on to the labels inside the card.
    card->setStyleSheet(u"#visitorCard { background:%1; border:1px solid %2; border-radius:12px; }"_s.arg(
        chosen ? cssColour(lightTint(look::Blue)) : look::Card.name(), chosen ? look::Blue.name() : look::Outline.name()));
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(12);
    auto *avatar = look::iconLabel(u"person"_s, 22, look::Blue, card);
    // A fixed 40 by 40 square with the 20 px radius set below makes a circle; change the size and
    // the radius together.
    avatar->setFixedSize(40, 40);
    avatar->setAlignment(Qt::AlignCenter);
    avatar->setStyleSheet(u"background:%1; border-radius:20px;"_s.arg(cssColour(lightTint(look::Blue))));
    row->addWidget(avatar, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *title = look::textLabel(name, look::font(15, QFont::Bold), look::OnSurface, card);
    title->setObjectName(u"visitorName"_s);
    texts->addWidget(title);
    for (const QString &line : lines)
        texts->addWidget(look::textLabel(line, look::font(12), look::Muted, card));
    row->addLayout(texts, 1);
    row->addWidget(look::iconLabel(chosen ? u"check_circle"_s : u"radio_button_unchecked"_s, 22,
                                   chosen ? look::Green : look::Muted, card));
    // The card is the context object of the connection, so the callback and all it captured go
    // away with the card at the next redraw.
    QObject::connect(card, &engine::TapFrame::tapped, card, [onTap = std::move(onTap)] { onTap(); });
    return card;
}

/// An empty panel: icon, heading and hint, centred.
QWidget *emptyPanel(const QString &icon, const QString &heading, const QString &hint, QWidget *parent)
{
    auto *panel = new QWidget(parent);
    panel->setObjectName(u"visitorsEmpty"_s);
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(16, 24, 16, 16);
    column->addWidget(look::iconLabel(icon, 48, look::Grey, panel), 0, Qt::AlignHCenter);
    auto *title = look::textLabel(heading, look::font(15, QFont::Bold), look::OnSurface, panel);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    // An empty hint adds no label, so the panel has no blank line under its heading; the scheduled
    // list uses it that way.
    if (!hint.isEmpty()) {
        auto *line = look::textLabel(hint, look::font(13), look::Muted, panel);
        line->setAlignment(Qt::AlignCenter);
        column->addWidget(line);
    }
    return panel;
}

/// A list page: the search field over a list that is redrawn from what was loaded at each keystroke.
class VisitorListPage final : public QWidget {
public:
    using Draw = std::function<void(QVBoxLayout &rows, const QString &search)>;

    // Starts with a progress ring as the only row. `search` belongs to the page, not to this list;
    // its text is read again at each redraw, so the list keeps no copy of the query.
    VisitorListPage(QWidget *frame, QLineEdit *search, Draw draw)
        : QWidget(frame), m_search(search), m_draw(std::move(draw))
    {
        setObjectName(u"visitorList"_s);
        m_rows = new QVBoxLayout(this);
        m_rows->setContentsMargins(0, 0, 0, 0);
        m_rows->setSpacing(8);
        // An ordinary item of `m_rows`, so the first real redraw removes it along with the rest
        // and nothing has to keep track of it.
        m_rows->addWidget(new ui::ProgressRing(28, look::Primary, this), 0, Qt::AlignHCenter);
        QObject::connect(search, &QLineEdit::textChanged, this, [this] { redraw(); });
    }
    // Ends the loading state and draws for the first time. The vector that `m_draw` reads must be
    // filled before this call, otherwise the page shows its "no visitors" panel.
    void loaded()
    {
        m_loaded = true;
        redraw();
    }

private:
    // Empties the layout and lets `m_draw` fill it again for the current search text. Nothing is
    // read from the database here, so it can run at each keystroke.
    void redraw()
    {
        // Typing while the load still runs leaves the ring in place. The text is not lost:
        // `loaded()` redraws with whatever the field holds by then.
        if (!m_loaded)
            return;
        // `takeAt()` hands the item over to the caller, and deleting a layout item does not delete
        // its widget, so both are disposed of here. `deleteLater()` works only once control is
        // back in the event loop; without `hide()` the old cards could still be painted among the
        // new ones. The stretch at the end has no widget and only its item is deleted.
        while (QLayoutItem *item = m_rows->takeAt(0)) {
            if (QWidget *widget = item->widget()) {
                widget->hide();
                widget->deleteLater();
            }
            delete item;
        }
        m_draw(*m_rows, m_search->text());
        // Takes up the height left over, so that a few cards stay at the top instead of spreading
        // out. It has to be added anew because the loop above removed the last one.
        m_rows->addStretch(1);
    }

    QLineEdit *m_search;
    // Adds the rows for a search text to the layout. The widgets may be made with the page as
    // parent: adding them to `m_rows` moves them under this list.
    Draw m_draw;
    QVBoxLayout *m_rows;
    // Tells "still loading" from "loaded, but nothing there"; the vector of visits is empty in
    // both cases.
    bool m_loaded = false;
};

// Waits for the visits, hands them to the page through `out` and has the list draw them. The
// parameters are taken by value because the coroutine outlives the call that started it:
// references to the caller's locals would dangle after the `co_await`.
QCoro::Task<> loadScheduled(QPointer<VisitorListPage> list, std::shared_ptr<std::vector<ScheduledVisit>> out,
                            db::FarmDatabaseOptions options, qint64 farmId, qint64 today)
{
    std::vector<ScheduledVisit> visits = co_await loadActivityMasterOptions(std::move(options), farmId, today);
    // The user may have left the page during the load. The list is then destroyed, the `QPointer`
    // is null, and the result is dropped.
    if (!list)
        co_return;
    *out = std::move(visits);
    // Comes after the assignment to `out`, since the redraw reads that vector at once.
    list->loaded();
}

// The counterpart of `loadScheduled()` for visitors who are present. It takes no day, only the
// farm, and follows the same order: check that the list still exists, fill the vector, then draw.
QCoro::Task<> loadAdmitted(QPointer<VisitorListPage> list, std::shared_ptr<std::vector<AdmittedVisit>> out,
                           db::FarmDatabaseOptions options, qint64 farmId)
{
    std::vector<AdmittedVisit> visits = co_await loadFarmVisitOptions(std::move(options), farmId);
    if (!list)
        co_return;
    *out = std::move(visits);
    list->loaded();
}

// Lists the scheduled visits. A tap copies the visit's name, purpose and type into the wizard
// state and moves on; with no visits at all the page offers to enter a new visitor instead.
QWidget *scheduledVisitorPage(ReportWizardContext &context)
{
    const locale::Translations &t = context.translations();
    DataReportWizardState &state = context.state();
    auto *page = stepPage(t.translate(u"entitySelector.scheduledVisitorsTitle"_s),
                          t.translate(u"entitySelector.selectScheduledVisitor"_s));
    auto *column = static_cast<QVBoxLayout *>(page->layout());
    // Starts with the search kept in the wizard state, so a page that is built again filters as
    // before.
    QLineEdit *search = searchField(t.translate(u"entitySelector.searchVisitorHint"_s), state.scheduledVisitorSearch, page);
    column->addWidget(search);
    ReportWizardContext *wizard = &context;
    // Only stores the text. The list has its own connection to the same signal for the redraw, and
    // reads the field itself, so it does not matter which of the two runs first.
    QObject::connect(search, &QLineEdit::textChanged, page, [wizard](const QString &text) {
        wizard->state().scheduledVisitorSearch = text;
    });
    // Shared by the draw function and the loading coroutine: the one reads what the other fills in
    // later, and the vector lives until both have let go of it.
    auto visits = std::make_shared<std::vector<ScheduledVisit>>();
    const locale::Translations *texts = &t;
    // Runs after this function has returned, so it captures pointers and the shared vector by
    // value and no reference to a local.
    auto *list = new VisitorListPage(page, search, [wizard, visits, texts, page](QVBoxLayout &rows, const QString &query) {
        const locale::Translations &tr = *texts;
        // Nothing is scheduled, whatever the search says. A search that finds nothing among
        // existing visits is handled after the loop, with a different panel and no button.
        if (visits->empty()) {
            rows.addWidget(emptyPanel(u"event_busy"_s, tr.translate(u"entitySelector.noScheduledVisitors"_s), {}, page));
            auto *instead = new QPushButton(tr.translate(u"entitySelector.enterNewVisitorInstead"_s), page);
            instead->setObjectName(u"enterNewVisitorInstead"_s);
            instead->setStyleSheet(look::outlinedButtonStyle(look::Blue));
            // Leaves the admission for a new visit: its pages (type, details) and its report, not an
            // admission without a schedule.
            QObject::connect(instead, &QPushButton::clicked, page, [wizard] {
                DataReportWizardState &s = wizard->state();
                // The same mode and flag that the "new visitor" button of the action page stores,
                // so both ways lead into the same kind of visit.
                s.visitorMode = u"create_new"_s;
                s.scheduledVisitorFlow = false;
                s.selectedScheduledActivityId.reset();
                s.selectedScheduledVisitor.reset();
                // The page list is a new visit's now, whose second page (this one's place) is the visitor type:
                // move there from the action page.
                s.currentStep = 0;
                wizard->stateChanged();
                wizard->nextStep();
            });
            rows.addWidget(instead, 0, Qt::AlignHCenter);
            return;
        }
        // Counts the cards that pass the filter, to tell at the end whether the search left the
        // list bare.
        int shown = 0;
        const QString unknown = tr.translate(u"common.unknown"_s);
        // A schedule without a visitor's name reports the English table's word as the name, as the server has
        // always been sent; the card says it in the language.
        const QString unknownSent = locale::Translations::english()->translate(u"common.unknown"_s);
        for (const ScheduledVisit &visit : *visits) {
            // The filter gets the stored name. For a visit without one that is the empty text, not
            // the "unknown" word its card shows.
            if (!visitorNameMatches(visit.visitorName, query))
                continue;
            ++shown;
            QStringList lines{tr.translate(u"entitySelector.visitorCardType"_s) + u": "_s
                                  + visit.visitorTypeName.value_or(tr.translate(u"general.not_available"_s)),
                              tr.translate(u"entitySelector.visitorCardPurpose"_s) + u": "_s
                                  + visit.notes.value_or(tr.translate(u"general.not_available"_s))};
            // The time counts seconds from midnight: 30600 becomes 08:30. A visit without a time
            // gets no such line, whereas a missing type or purpose above is shown as not
            // available.
            if (visit.expectedExecutionTime)
                lines << tr.translate(u"entitySelector.visitorCardScheduledTime"_s) + u": "_s
                             + QTime(0, 0).addSecs(int(*visit.expectedExecutionTime)).toString(u"HH:mm"_s);
            // With no activity chosen yet the optional is empty and equals no id, so no card is
            // marked.
            const bool chosen = wizard->state().selectedScheduledActivityId == visit.activityId;
            const QString sentName = visit.visitorName.isEmpty() ? unknownSent : visit.visitorName;
            // The visit is captured as a copy, because the tap comes after the loop and its
            // reference are gone. `sentName` goes into the state; the text on the card is for
            // display only.
            rows.addWidget(visitorCard(visit.visitorName.isEmpty() ? unknown : visit.visitorName, lines, chosen,
                                       [wizard, visit, sentName, unknown] {
                DataReportWizardState &s = wizard->state();
                s.selectedScheduledActivityId = visit.activityId;
                s.selectedScheduledVisitor = QVariantMap{{u"activityId"_s, visit.activityId},
                                                         {u"visitorName"_s, sentName}};
                s.visitorName = sentName;
                // Taken over even when the schedule has no notes, which clears the purpose left by
                // an earlier choice.
                s.visitPurpose = visit.notes;
                // A visit scheduled without a type leaves none chosen, not the one of an earlier choice.
                if (visit.visitorTypeId)
                    s.selectedVisitorType = db::TypeRow{*visit.visitorTypeId, visit.visitorTypeName.value_or(unknown),
                                                        u"visitor_type"_s, std::nullopt, std::nullopt, true};
                else
                    s.selectedVisitorType.reset();
                wizard->stateChanged();
                wizard->nextStep();
            }, page));
        }
        // There are visits, but none matches: the panel repeats the search text so that the user
        // sees why the list is empty.
        if (shown == 0)
            rows.addWidget(emptyPanel(u"search_off"_s,
                                      tr.translate(u"entitySelector.noVisitorsMatch"_s, {{u"query"_s, query}}),
                                      tr.translate(u"entitySelector.tryDifferentSearch"_s), page));
    });
    column->addWidget(list, 1);
    // Without a farm there is nothing to load, and `loaded()` is called directly. The vector is
    // still empty, so the page shows its empty panel; without this branch the ring would turn on.
    if (const std::optional<qint64> farmId = selectedFarm(context)) {
        // The day comes from the wizard's clock service and is passed as a day number, the form
        // the query takes.
        const qint64 today = db::dayNumberFromDate(context.services().clockOrSystem().now());
        // A QCoro task starts running when it is called and goes on when its `Task` object is
        // destroyed. Letting `loading` go out of scope therefore does not stop the load; the
        // `QPointer` covers a page that closes first.
        QCoro::Task<> loading = loadScheduled(list, visits, context.services().database, *farmId, today);
        Q_UNUSED(loading);
    } else {
        list->loaded();
    }
    return page;
}

// Built like the scheduled page, with its own stored search text and its own list. A tap stores
// the chosen visit and moves on; an empty list offers no way into a new visit.
QWidget *signOutVisitorPage(ReportWizardContext &context)
{
    const locale::Translations &t = context.translations();
    DataReportWizardState &state = context.state();
    auto *page = stepPage(t.translate(u"entitySelector.activeVisitorsTitle"_s),
                          t.translate(u"entitySelector.selectVisitorToSignOut"_s));
    auto *column = static_cast<QVBoxLayout *>(page->layout());
    QLineEdit *search = searchField(t.translate(u"entitySelector.searchVisitorHint"_s), state.activeVisitorSearch, page);
    column->addWidget(search);
    ReportWizardContext *wizard = &context;
    QObject::connect(search, &QLineEdit::textChanged, page,
                     [wizard](const QString &text) { wizard->state().activeVisitorSearch = text; });
    auto visits = std::make_shared<std::vector<AdmittedVisit>>();
    const locale::Translations *texts = &t;
    auto *list = new VisitorListPage(page, search, [wizard, visits, texts, page](QVBoxLayout &rows, const QString &query) {
        const locale::Translations &tr = *texts;
        if (visits->empty()) {
            rows.addWidget(emptyPanel(u"people"_s, tr.translate(u"dataReporting.messages.noActiveVisitors"_s),
                                      tr.translate(u"dataReporting.messages.allVisitorsDeparted"_s), page));
            return;
        }
        // Stays 0 when the search rejects all the visits, which brings up the "no match" panel
        // instead of the "all departed" one above.
        int shown = 0;
        const QString none = tr.translate(u"general.not_available"_s);
        for (const AdmittedVisit &visit : *visits) {
            if (!visitorNameMatches(visit.visitorName, query))
                continue;
            ++shown;
            QStringList lines{tr.translate(u"labels.type"_s) + u": "_s + visit.visitorTypeName.value_or(none),
                              tr.translate(u"labels.purpose"_s) + u": "_s + visit.purpose.value_or(none)};
            // The arrival is an instant in seconds since the epoch and is converted to local time
            // before date and clock time are taken from it; in UTC an arrival near midnight could
            // show the wrong day. A visit without one has no such line.
            if (visit.arrivalTime) {
                const QDateTime arrival = QDateTime::fromSecsSinceEpoch(*visit.arrivalTime).toLocalTime();
                lines << tr.translate(u"labels.admittedAt"_s) + u": "_s + locale::monthDayText(arrival.date(), tr) + u", "_s
                             + arrival.toString(u"HH:mm"_s);
            }
            // The visit date is a day number, not an instant, so it is turned into a date with no
            // shift between time zones. It is shown even when the arrival time is missing.
            lines << tr.translate(u"labels.visitDate"_s) + u": "_s
                         + locale::monthDayText(db::dateFromDayNumber(visit.visitDate).date(), tr);
            const bool chosen = wizard->state().selectedVisitId == visit.visitId;
            rows.addWidget(visitorCard(visit.visitorName.value_or(tr.translate(u"dataReporting.labels.unknownVisitor"_s)),
                                       lines, chosen,
                                       [wizard, visit] {
                                           // The id is what marks the card as chosen when the list
                                           // is drawn again; the whole visit is kept next to it.
                                           // The two must be set together or they would describe
                                           // different visits.
                                           wizard->state().selectedVisitId = visit.visitId;
                                           wizard->state().selectedAdmittedVisit = visit;
                                           wizard->stateChanged();
                                           wizard->nextStep();
                                       },
                                       page));
        }
        if (shown == 0)
            rows.addWidget(emptyPanel(u"search_off"_s,
                                      tr.translate(u"dataReporting.messages.noVisitorsMatch"_s, {{u"query"_s, query}}),
                                      tr.translate(u"dataReporting.messages.tryDifferentSearch"_s), page));
    });
    column->addWidget(list, 1);
    // The same rule as on the scheduled page: either a load is started that ends in `loaded()`, or
    // `loaded()` is called right here, so that the ring does not stay without a farm.
    if (const std::optional<qint64> farmId = selectedFarm(context)) {
        QCoro::Task<> loading = loadAdmitted(list, visits, context.services().database, *farmId);
        Q_UNUSED(loading);
    } else {
        list->loaded();
    }
    return page;
}

// The form for the visitor's name and purpose. The fields write to the wizard state as the user
// types, and Continue is enabled only while both hold more than spaces.
QWidget *visitorDetailsPage(ReportWizardContext &context)
{
    const locale::Translations &t = context.translations();
    DataReportWizardState &state = context.state();
    auto *page = stepPage(t.translate(u"dataReporting.titles.visitorDetails"_s),
                          t.translate(u"dataReporting.instructions.enterVisitorInformation"_s));
    auto *column = static_cast<QVBoxLayout *>(page->layout());
    // The box only repeats the chosen type and cannot change it; without a chosen type it is left
    // out and the form starts with the name.
    if (state.selectedVisitorType) {
        auto *box = new QFrame(page);
        box->setObjectName(u"visitorTypeBox"_s);
        box->setStyleSheet(u"#visitorTypeBox { border:1px solid %1; border-radius:10px; }"_s.arg(look::Outline.name()));
        auto *row = new QHBoxLayout(box);
        row->addWidget(look::iconLabel(u"person"_s, 22, look::Blue, box));
        auto *texts = new QVBoxLayout;
        texts->addWidget(look::textLabel(t.translate(u"labels.visitorType"_s), look::font(11), look::Muted, box));
        texts->addWidget(look::textLabel(locale::localizedTypeName(*state.selectedVisitorType, t),
                                         look::font(14, QFont::Bold), look::OnSurface, box));
        row->addLayout(texts, 1);
        column->addWidget(box);
    }
    column->addWidget(look::textLabel(t.translate(u"labels.visitorName"_s), look::font(13), look::Muted, page));
    // Filled from the state, so a name typed earlier is there again when the page is built anew;
    // none becomes an empty field.
    auto *name = new QLineEdit(state.visitorName.value_or(QString()), page);
    name->setObjectName(u"visitorNameField"_s);
    name->setPlaceholderText(t.translate(u"hints.enterVisitorFullName"_s));
    name->addAction(look::icon(u"person"_s, 18, look::Muted), QLineEdit::LeadingPosition);
    column->addWidget(name);
    column->addWidget(look::textLabel(t.translate(u"labels.visitPurpose"_s), look::font(13), look::Muted, page));
    auto *purpose = new QPlainTextEdit(state.visitPurpose.value_or(QString()), page);
    purpose->setObjectName(u"visitPurposeField"_s);
    purpose->setPlaceholderText(t.translate(u"hints.enterVisitPurpose"_s));
    purpose->setFixedHeight(84);
    column->addWidget(purpose);
    auto *next = new QPushButton(t.translate(u"buttons.continue"_s), page);
    next->setObjectName(u"continueButton"_s);
    next->setStyleSheet(look::filledButtonStyle(look::Primary));
    column->addWidget(next);
    column->addStretch(1);
    ReportWizardContext *wizard = &context;
    // Decides from the state, not from the fields, so it has to run after the state was written,
    // as both handlers below do. A name of "Ann" with a purpose of spaces leaves the button
    // disabled.
    const auto refresh = [wizard, next] {
        const DataReportWizardState &s = wizard->state();
        next->setEnabled(s.visitorName.has_value() && s.visitPurpose.has_value());
    };
    QObject::connect(name, &QLineEdit::textChanged, page, [wizard, refresh](const QString &text) {
        wizard->state().visitorName = textOrNone(text);
        refresh();
    });
    // Unlike `QLineEdit`, this signal carries no text, so the handler captures the field and reads
    // it.
    QObject::connect(purpose, &QPlainTextEdit::textChanged, page, [wizard, refresh, purpose] {
        wizard->state().visitPurpose = textOrNone(purpose->toPlainText());
        refresh();
    });
    // Nothing is left to store: the handlers above have already put both texts into the state.
    QObject::connect(next, &QPushButton::clicked, page, [wizard] { wizard->nextStep(); });
    // The fields got their first text in their constructors, before the handlers were connected,
    // so no signal has set the button yet. Without this call it would be enabled on an empty form.
    refresh();
    return page;
}

} // namespace

// Files each page builder under its step id; a page is built only when the registry's builder is
// called. The visitor type page of a new visit is not here but among the type pages of
// `registerTypeSteps()`.
void registerVisitorSteps(ReportStepRegistry &registry)
{
    registry.add(QString::fromUtf16(steps::VisitorAction), &visitorActionPage);
    registry.add(QString::fromUtf16(steps::ScheduledVisitor), &scheduledVisitorPage);
    registry.add(QString::fromUtf16(steps::ActiveVisitor), &signOutVisitorPage);
    registry.add(QString::fromUtf16(steps::VisitorDetails), &visitorDetailsPage);
}

} // namespace tolvane::reports
