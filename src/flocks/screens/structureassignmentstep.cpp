/*
 * Collects batches of animals for places of the farm and hands them on as one assignment. A batch
 * travels through a chain of awaited dialogs: location, count and, with individual dates, day of
 * birth; the last one calls addBatch, which puts it into m_assignment. Adding and removing both
 * end in showBanner, whose rebuildBody call redraws total, banner, table and continue button from
 * the same state. The page can be destroyed while a dialog is open, so each of its coroutines
 * holds a QPointer to the page and tests it after the await, before touching a member. The date
 * settings are read from the shared record whenever they are needed, while entries and total go
 * back to it in continueToNext.
 */
#include "flocks/screens/structureassignmentstep.h"

#include "engine/clock.h"
#include "engine/widgets/look.h"
#include "engine/widgets/navigator.h"
#include "engine/widgets/tapframe.h"
#include "flocks/screens/flocktypedialogs.h"
#include "flocks/screens/flocktypepresentation.h"
#include "flocks/screens/flockwidgets.h"
#include "locale/textforms.h"
#include "locale/translations.h"
#include "ui/appdialogs.h"
#include "ui/numerickeypad.h"
#include "ui/pickers/datepicker.h"
#include "ui/selectors/entitypickers.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include <qcoro/qcorotimer.h>

#include <cmath>

using namespace Qt::StringLiterals;

namespace tolvane::flocks {

namespace look = engine::look;

namespace {

/// The day-of-birth dialog of one batch: closes with the picked day, or without a value.
class DateOfBirthDialog final : public QWidget {
public:
    // The count and location only word the subtitle. The dialog hands back a date alone, so the
    // caller has to keep the count itself.
    DateOfBirthDialog(std::shared_ptr<const locale::Translations> t, QDate today, qint64 count, const QString &location)
        : m_t(std::move(t)), m_today(today)
    {
        setObjectName(u"DateOfBirthDialog"_s);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(20, 8, 20, 20);
        column->setSpacing(12);
        column->addWidget(look::textLabel(m_t->translate(u"flockCreation.assignment.dateOfBirth"_s),
                                          look::font(18, QFont::Bold), look::OnSurface, this));
        column->addWidget(look::textLabel(
            locale::translateCount(*m_t, u"flockCreation.assignment.selectDateForAnimals"_s, count,
                                   {{u"location"_s, location}}),
            look::font(13), look::Muted, this));
        auto *box = new engine::TapFrame(this);
        box->setObjectName(u"DateBox"_s);
        // The selector carries the object name because QLabel is a QFrame too: a plain QFrame rule
        // would also draw the border around the icon and text labels inside the box.
        box->setStyleSheet(u"QFrame#DateBox { border: 1px solid %1; border-radius: 8px; }"_s.arg(look::Outline.name()));
        box->setCursor(Qt::PointingHandCursor);
        auto *row = new QHBoxLayout(box);
        row->setContentsMargins(14, 12, 14, 12);
        row->addWidget(iconLabel(u"calendar_today"_s, 20, look::Primary, box));
        m_text = look::textLabel(QString(), look::font(14), look::Muted, box);
        m_text->setObjectName(u"DateBoxText"_s);
        row->addWidget(m_text, 1);
        column->addWidget(box);
        auto *actions = new QHBoxLayout();
        auto *cancel = widgets::textButton(m_t->translate(u"common.cancel"_s), look::Muted, this);
        cancel->setObjectName(u"CancelButton"_s);
        m_add = widgets::filledButton(m_t->translate(u"flockCreation.assignment.addAnimals"_s), look::Primary, this);
        m_add->setObjectName(u"AddAnimalsButton"_s);
        actions->addWidget(cancel, 1);
        actions->addWidget(m_add, 1);
        column->addLayout(actions);
        // The returned task is dropped on purpose: a QCoro task starts at once and runs on to its
        // end without anyone holding it.
        connect(box, &engine::TapFrame::tapped, this, [this] { pick(); });
        // Closing without a value leaves the optional awaited in askDateOfBirth empty, so no batch
        // is added.
        connect(cancel, &QPushButton::clicked, this, [this] { ui::AppDialogs::close(this); });
        connect(m_add, &QPushButton::clicked, this, [this] {
            // The button is disabled until a day is chosen; the test keeps the dereference valid
            // whatever triggers the click.
            if (m_chosen)
                ui::AppDialogs::close(this, *m_chosen);
        });
        // Has to come after m_text and m_add are created, since refresh writes to both and neither
        // pointer has an initial value.
        refresh();
    }

    // Takes the day as given. The range from 2000-01-01 to today is set on the picker in pick, not
    // checked here.
    void choose(QDate day)
    {
        m_chosen = day;
        refresh();
    }

private:
    // Opens the date picker and stores its answer. A dismissed picker leaves an earlier choice as
    // it was.
    QCoro::Task<> pick()
    {
        QPointer<DateOfBirthDialog> self(this);
        ui::DatePickerOptions options;
        // A reopened picker starts at the chosen day, the first one 30 days back: with today at
        // 2024-03-31 it starts at 2024-03-01.
        options.initial = m_chosen.value_or(m_today.addDays(-30));
        options.first = QDate(2000, 1, 1);
        options.last = m_today;
        // The picker gets a plain reference to the translations, so this copy of the shared
        // pointer keeps them alive in the coroutine even if the dialog is destroyed during the
        // await.
        const std::shared_ptr<const locale::Translations> t = m_t;
        const std::optional<QDate> picked = co_await ui::showDatePicker(this, *t, std::move(options));
        if (self && picked)
            choose(*picked);
    }

    // Derives both the button state and the box text from m_chosen, so every change of m_chosen
    // must be followed by this call.
    void refresh()
    {
        m_add->setEnabled(m_chosen.has_value());
        if (m_chosen) {
            m_text->setText(widgets::formatDate(*m_chosen, *m_t));
            m_text->setStyleSheet(u"color: %1;"_s.arg(look::OnSurface.name()));
        } else {
            m_text->setText(m_t->translate(u"flockCreation.assignment.tapToSelectDate"_s));
            m_text->setStyleSheet(u"color: %1;"_s.arg(look::Muted.name()));
        }
    }

    std::shared_ptr<const locale::Translations> m_t;
    // Fixed when the dialog opens; it bounds the picker and stays the same if midnight passes
    // meanwhile.
    QDate m_today;
    // Empty until the first pick. Later picks replace the day, and nothing empties it again.
    std::optional<QDate> m_chosen;
    QLabel *m_text;
    QPushButton *m_add;
};

QLabel *cell(const QString &text, QWidget *parent, const QColor &colour = look::OnSurface)
{
    auto *label = look::textLabel(text, look::font(12), colour, parent);
    label->setAlignment(Qt::AlignCenter);
    // Caps a cell at two text lines plus 4 pixels, so a long place name cannot stretch its row: a
    // line spacing of 15 gives 15 * 2 + 4 = 34.
    label->setMaximumHeight(label->fontMetrics().lineSpacing() * 2 + 4);
    return label;
}

} // namespace

// Members are initialised in the order of their declaration, so m_record is already set when
// m_assignment copies entries and total from it. The parameter record has been moved from by then
// and must not be used. Copying from the record also brings back the entries of an earlier visit.
StructureAssignmentStep::StructureAssignmentStep(FlockServicesPtr services, std::shared_ptr<AddAnimalsFormData> record,
                                                 std::function<void()> onNext, std::function<void()> onBack,
                                                 QWidget *parent)
    : QWidget(parent), m_services(std::move(services)), m_record(std::move(record)), m_onNext(std::move(onNext)),
      m_onBack(std::move(onBack)), m_assignment{m_record->flockDetails, m_record->totalNumberOfFlock},
      m_bannerColour(look::Green), m_bannerTimer(new QTimer(this))
{
    setObjectName(u"StructureAssignmentStep"_s);
    m_bannerTimer->setSingleShot(true);
    m_bannerTimer->setInterval(engine::toTimerMs(m_services->timings.banner));
    // Clears just the flag. Text and colour stay, so bannerText still returns the last message
    // after the banner has gone; callers need bannerShown to tell the two apart.
    connect(m_bannerTimer, &QTimer::timeout, this, [this] {
        m_bannerShown = false;
        rebuildBody();
    });
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(16, 8, 16, 16);
    // Without the permission the page ends here: build does not run, the widget pointers it would
    // set stay null and farm changes are not followed.
    if (widgets::showDeniedPanel(*m_services, m_layout, 204, u"privy.features.flockStructureAssignment"_s,
                                 u"privy.messages.flockStructureAssignmentDesc"_s))
        return;
    build();
    // Farm data decides between loading view and table and supplies the place names, so each state
    // change redraws the body.
    connect(&m_services->farmData, &engine::StateHolderBase::stateChanged, this, [this] { rebuildBody(); });
}

StructureAssignmentStep::~StructureAssignmentStep() = default;

// Hides QObject::tr inside this class: the argument is a key of the app's translations, not a Qt
// source text.
QString StructureAssignmentStep::tr(const QString &key, const locale::TranslationParams &params) const
{
    return m_services->translations->translate(key, params);
}

// Creates the lasting frame of the page once. Later changes go through rebuildBody, which swaps
// only the contents of m_bannerSlot and m_body, so the scroll area and the buttons around them
// survive.
void StructureAssignmentStep::build()
{
    m_content = new QWidget(this);
    m_layout->addWidget(m_content, 1);
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    auto *totals = new widgets::Card(m_content);
    auto *totalsRow = new QHBoxLayout();
    totalsRow->addWidget(iconLabel(u"pets"_s, 28, look::Primary, totals));
    auto *totalsTexts = new QVBoxLayout();
    totalsTexts->addWidget(look::textLabel(tr(u"flockCreation.assignment.totalAnimals"_s), look::font(13), look::Muted,
                                           totals));
    m_total = look::textLabel(QString(), look::font(26, QFont::Bold), look::OnSurface, totals);
    m_total->setObjectName(u"TotalAnimals"_s);
    totalsTexts->addWidget(m_total);
    totalsRow->addLayout(totalsTexts, 1);
    totals->column()->addLayout(totalsRow);
    auto *add = widgets::outlinedButton(tr(u"flockCreation.assignment.addAnimalsToLocation"_s), totals,
                                        u"add_location_alt"_s);
    add->setObjectName(u"AddToLocationButton"_s);
    connect(add, &QPushButton::clicked, this, [this] { pickLocation(); });
    totals->column()->addWidget(add);
    column->addWidget(totals);

    m_bannerSlot = new QWidget(m_content);
    // The height is reserved even without a banner, so the table does not jump when a message
    // comes or goes.
    m_bannerSlot->setFixedHeight(40);
    // A layout constructed with a widget installs itself on it, so no pointer is kept and
    // rebuildBody reaches it through layout().
    new QVBoxLayout(m_bannerSlot);
    m_bannerSlot->layout()->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_bannerSlot);

    auto *scroll = new QWidget(m_content);
    QWidget *inner = look::scrollContent(scroll);
    auto *innerColumn = new QVBoxLayout(inner);
    innerColumn->setContentsMargins(0, 0, 0, 0);
    m_body = new QWidget(inner);
    new QVBoxLayout(m_body);
    m_body->layout()->setContentsMargins(0, 0, 0, 0);
    innerColumn->addWidget(m_body);
    // The stretch takes the spare height and keeps a short table at the top.
    innerColumn->addStretch(1);
    column->addWidget(scroll, 1);

    // The bar sits in the outer layout, below the scroll area, so it stays visible however long
    // the table grows. Back gets the callback directly and therefore skips the write in
    // continueToNext.
    widgets::BackContinue bar = widgets::backContinueBar(*m_services->translations, this, m_onBack, [this] { continueToNext(); });
    m_continue = bar.next;
    m_layout->addWidget(bar.bar);
    // Must stay last: rebuildBody tests only m_body but also uses m_total, m_bannerSlot and
    // m_continue.
    rebuildBody();
}

// Redraws everything that depends on the assignment, the banner, the farm data or the date
// settings. It can be called on a page without permission, through recordChanged or showBanner,
// and then returns because m_body is null.
void StructureAssignmentStep::rebuildBody()
{
    if (!m_body)
        return;
    const bool loaded = farm::isFarmDataLoaded(m_services->farmData.state());
    m_total->setText(QString::number(m_assignment.total));
    m_continue->setEnabled(m_assignment.total >= 1);

    QLayout *slot = m_bannerSlot->layout();
    widgets::clearLayout(slot);
    if (m_bannerShown) {
        QFrame *banner = widgets::tintedBox(u"info"_s, m_bannerText, m_bannerColour, m_bannerSlot);
        banner->setObjectName(u"StatusBanner"_s);
        slot->addWidget(banner);
    }

    QLayout *body = m_body->layout();
    widgets::clearLayout(body);
    // Loading wins over existing entries because their labels are made from the farm state. Total
    // and continue button do not wait for it and already reflect the entries.
    if (!loaded)
        body->addWidget(widgets::loadingView(*m_services->translations, m_body));
    else if (m_assignment.entries.empty())
        body->addWidget(buildEmptyState(m_body));
    else
        body->addWidget(buildTable(m_body));
}

QWidget *StructureAssignmentStep::buildEmptyState(QWidget *parent)
{
    auto *box = new QWidget(parent);
    box->setObjectName(u"AssignmentEmptyState"_s);
    auto *column = new QVBoxLayout(box);
    column->setSpacing(10);
    column->addWidget(iconLabel(u"location_off"_s, 48, look::Primary, box), 0, Qt::AlignHCenter);
    auto *title = look::textLabel(tr(u"flockCreation.assignment.noAnimalsAddedYet"_s), look::font(16, QFont::Bold),
                                  look::OnSurface, box);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    auto *hint = look::textLabel(tr(u"flockCreation.assignment.useLocationSelectorHint"_s), look::font(13),
                                 look::Muted, box);
    hint->setAlignment(Qt::AlignCenter);
    column->addWidget(hint);
    column->addWidget(widgets::tintedBox(u"lightbulb"_s, tr(u"flockCreation.assignment.getStartedTip"_s), look::Amber,
                                         box));
    return box;
}

// Either setting brings the column: individual dates give each row its own day, a common
// dateAtDayOld gives all rows the same one. With both unset there is no column. buildTable relies
// on this when it dereferences dateAtDayOld.
bool StructureAssignmentStep::dateColumnShown() const
{
    return m_record->useIndividualDates || m_record->dateAtDayOld.has_value();
}

// Builds a fresh table from the entries on each call. The object names of the cells repeat in
// every row, so a lookup by name finds several widgets.
QWidget *StructureAssignmentStep::buildTable(QWidget *parent)
{
    auto *table = new QWidget(parent);
    table->setObjectName(u"DistributionTable"_s);
    auto *column = new QVBoxLayout(table);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto *header = new QHBoxLayout();
    header->addWidget(iconLabel(u"table_chart"_s, 18, look::Primary, table));
    auto *title = look::textLabel(locale::translateCount(*m_services->translations, u"flockCreation.assignment.animalDistribution"_s,
                                                         qint64(m_assignment.entries.size())),
                                  look::font(14, QFont::Bold), look::OnSurface, table);
    title->setObjectName(u"DistributionTitle"_s);
    header->addWidget(title, 1);
    column->addLayout(header);

    const bool dates = dateColumnShown();
    auto *grid = new QGridLayout();
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(4);
    grid->addWidget(cell(tr(u"flockCreation.assignment.count"_s), table, look::Muted), 0, 0);
    grid->addWidget(cell(tr(u"flockCreation.assignment.location"_s), table, look::Muted), 0, 1);
    if (dates)
        grid->addWidget(cell(tr(u"flockCreation.assignment.dateOfBirth"_s), table, look::Muted), 0, 2);
    const farm::FarmDataState &state = m_services->farmData.state();
    for (std::size_t i = 0; i < m_assignment.entries.size(); ++i) {
        const AssignmentEntry &entry = m_assignment.entries[i];
        // Grid row 0 holds the headings, so entry 0 goes to row 1.
        const int row = int(i) + 1;
        QLabel *count = cell(QString::number(entry.number), table);
        count->setObjectName(u"EntryCount"_s);
        grid->addWidget(count, row, 0);
        QLabel *place = cell(m_labels.label(entry.pathId, state, *m_services->translations), table);
        place->setObjectName(u"EntryLocation"_s);
        grid->addWidget(place, row, 1);
        if (dates) {
            // Individual dates take precedence over the common one, and an entry without a day
            // gets a placeholder text. In the last branch dateAtDayOld has a value, because the
            // column is shown and individual dates are off.
            QString text;
            if (m_record->useIndividualDates)
                text = entry.dateOfBirth
                           ? widgets::formatDate(*entry.dateOfBirth, *m_services->translations)
                           : tr(u"flockCreation.assignment.noDateSet"_s);
            else
                text = widgets::formatDate(*m_record->dateAtDayOld, *m_services->translations);
            QLabel *day = cell(text, table);
            day->setObjectName(u"EntryDate"_s);
            grid->addWidget(day, row, 2);
        }
        auto *remove = new QPushButton(table);
        remove->setObjectName(u"RemoveEntryButton"_s);
        remove->setFlat(true);
        remove->setCursor(Qt::PointingHandCursor);
        remove->setIcon(look::icon(u"delete"_s, 20, look::Red));
        remove->setStyleSheet(look::textButtonStyle(look::Red));
        // The index is captured by value and matches the entries as they are now. It stays right
        // because each addition or removal rebuilds the table, which gives the buttons new
        // indexes.
        connect(remove, &QPushButton::clicked, this, [this, index = int(i)] { removeEntry(index); });
        // The button takes the first free column, 3 with dates and 2 without, so no gap is left.
        grid->addWidget(remove, row, dates ? 3 : 2);
    }
    grid->setColumnStretch(1, 2);
    column->addLayout(grid);
    return table;
}

QCoro::Task<> StructureAssignmentStep::pickLocation()
{
    QPointer<StructureAssignmentStep> self(this);
    ui::EntitySelectorOptions options;
    options.allowedTypes = {u"Farm"_s, u"Building"_s, u"Section"_s, u"Coop"_s};
    options.preselectedType = u"All"_s;
    options.includePathIds = true;
    options.closeOnSelect = true;
    options.hideFooter = true;
    options.scopeMode = ui::ScopeMode::None;
    const QString title = tr(u"flockCreation.assignment.selectLocation"_s);
    // A copy, so that moving it into the selector leaves the shared services intact.
    ui::SelectorServices selectors = m_services->selectors;
    QCoro::Task<std::optional<QList<ui::SelectableEntity>>> picking =
        ui::showEntitySelector(this, std::move(selectors), title, std::move(options));
    const std::optional<QList<ui::SelectableEntity>> picked = co_await std::move(picking);
    // Ends quietly if the page is gone, the dialog was dismissed or nothing was selected.
    if (!self || !picked || picked->isEmpty())
        co_return;
    const ui::SelectableEntity entry = picked->first();
    // The path id falls back to 1 in two stages: a missing value gives 1 here, and one that does
    // not convert gives 0, which the timer below turns into 1. So 12 stays 12, while an unreadable
    // value ends as 1.
    const qint64 pathId = entry.extra.value(u"pathId"_s, 1).toLongLong();
    const QString name = entry.name;
    // The keypad opens once the location sheet has gone; a page closed meanwhile opens nothing.
    QTimer::singleShot(engine::toTimerMs(m_services->timings.countDialog), this,
                       [this, pathId, name] { askCount(pathId == 0 ? 1 : pathId, name); });
}

// The name is taken by value so that it lives in the coroutine; a reference to the caller's string
// could dangle after the first await.
QCoro::Task<> StructureAssignmentStep::askCount(qint64 pathId, QString locationName)
{
    QPointer<StructureAssignmentStep> self(this);
    // Translations and warning time are copied out of the services so that the confirm handler
    // below does not depend on the page.
    const std::shared_ptr<const locale::Translations> t = m_services->translations;
    const engine::Duration warning = m_services->timings.countWarning;
    // The confirm handler has to name the widget to close, but the keypad exists only after its
    // fields are complete. The holder is created first to give it that pointer.
    auto *keypadHolder = new QWidget();
    auto *holderColumn = new QVBoxLayout(keypadHolder);
    holderColumn->setContentsMargins(0, 0, 0, 0);
    ui::NumericKeypadFields fields;
    fields.texts = ui::keypadTexts(*t);
    fields.title = t->translate(u"flockCreation.assignment.addAnimals"_s);
    fields.subtitle = t->translate(u"flockCreation.assignment.howManyAnimalsToAdd"_s, {{u"location"_s, locationName}});
    fields.label = t->translate(u"flockCreation.assignment.numberOfAnimals"_s);
    fields.unit = t->translate(u"flockCreation.assignment.animals"_s);
    fields.unitOne = locale::translateCount(*t, u"flockCreation.assignment.animals"_s, 1);
    fields.allowDecimal = false;
    // Limits one entry by its digits. The limit on animals per request shows up later, as a
    // BatchResult in addBatch.
    fields.maxIntegerDigits = MaxBatchDigits;
    fields.icon = u"pets"_s;
    fields.onChanged = [](double) {};
    fields.onConfirm = [keypadHolder, t, warning](double value) {
        // Drops any fraction before the check: 12.9 counts as 12, and 0.5 becomes 0 and is
        // refused.
        const qint64 count = qint64(std::trunc(value));
        if (count <= 0) {
            if (auto *navigator = engine::Navigator::of(keypadHolder))
                navigator->showSnackBar(t->translate(u"flockCreation.assignment.enterValidNumber"_s), warning,
                                        look::Orange);
            // Returning without closing keeps the keypad open, so the user can correct the number.
            return;
        }
        // The value is a qint64, the type the show call below waits for; keep the two in step.
        ui::AppDialogs::close(keypadHolder, count);
    };
    auto *keypad = new ui::NumericKeypad(std::move(fields), keypadHolder);
    keypad->setObjectName(u"CountKeypad"_s);
    holderColumn->addWidget(keypad);
    const double top = sheetTopFor(this, keypadHolder);
    const std::optional<qint64> count = co_await ui::AppDialogs::show<qint64>(keypadHolder, this, top);
    if (!self || !count)
        co_return;
    // Read after the await, so a setting changed while the keypad was open already applies to this
    // batch.
    if (m_record->useIndividualDates)
        askDateOfBirth(*count, pathId, locationName);
    else
        addBatch(*count, pathId, locationName, std::nullopt);
}

// Last link of the chain. Cancelling here drops the count and the location as well, since nothing
// has been stored yet.
QCoro::Task<> StructureAssignmentStep::askDateOfBirth(qint64 count, qint64 pathId, QString locationName)
{
    QPointer<StructureAssignmentStep> self(this);
    auto *dialog = new DateOfBirthDialog(m_services->translations, m_services->clock.today(), count, locationName);
    const double top = sheetTopFor(this, dialog);
    const std::optional<QDate> day = co_await ui::AppDialogs::show<QDate>(dialog, this, top);
    if (!self || !day)
        co_return;
    addBatch(count, pathId, locationName, *day);
}

// Leaves the decision to m_assignment and turns its result into a banner. A refused batch shows a
// red message and emits no signal.
void StructureAssignmentStep::addBatch(qint64 count, qint64 pathId, const QString &locationName,
                                       std::optional<QDate> dateOfBirth)
{
    switch (m_assignment.addBatch(pathId, count, dateOfBirth, m_record->useIndividualDates)) {
    case BatchResult::InvalidCount:
        showBanner(tr(u"flockCreation.assignment.enterValidNumber"_s), look::Red);
        return;
    case BatchResult::OverLimit:
        showBanner(tr(u"flockCreation.assignment.tooManyAnimals"_s,
                      {{u"max"_s, QString::number(MaxAnimalsPerRequest)}}),
                   look::Red);
        return;
    case BatchResult::Added:
    case BatchResult::Merged:
        // Names the size of this batch, not the new size of a merged row: adding 5 to a row of 20
        // reports 5.
        showBanner(locale::translateCount(*m_services->translations, u"flockCreation.assignment.animalsAddedToLocation"_s, count,
                                          {{u"location"_s, locationName}}),
                   look::Green);
        // Emitted last, so listeners find the assignment changed and the page redrawn.
        Q_EMIT assignmentChanged();
        return;
    }
}

// If the assignment refuses the index, the page stays as it is, with neither banner nor signal.
void StructureAssignmentStep::removeEntry(int index)
{
    if (!m_assignment.removeEntry(index))
        return;
    showBanner(tr(u"flockCreation.assignment.animalsRemovedFromLocation"_s), look::Orange);
    Q_EMIT assignmentChanged();
}

void StructureAssignmentStep::showBanner(const QString &text, const QColor &colour)
{
    m_bannerText = text;
    m_bannerColour = colour;
    m_bannerShown = true;
    // Starting a running timer restarts it, so a new message gets its full time: with an interval
    // of 3000 ms, one shown 2000 ms after another disappears at 5000 ms.
    m_bannerTimer->start();
    // This redraw also brings changed entries onto the page, so callers alter m_assignment before
    // showing the banner.
    rebuildBody();
}

// The button is disabled at a total of 0, but the method is public and therefore tests again.
void StructureAssignmentStep::continueToNext()
{
    if (m_assignment.total < 1)
        return;
    // Entries and total are written together, as the constructor reads them together, and before
    // m_onNext, so the next step finds the finished record.
    m_record->flockDetails = m_assignment.entries;
    m_record->totalNumberOfFlock = m_assignment.total;
    if (m_onNext)
        m_onNext();
}

} // namespace tolvane::flocks
