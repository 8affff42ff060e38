/*
 * Edits the name and birth date part of a form record that is shared with its creator. The name
 * field, the individual dates switch and the date picker write to the record as soon as they
 * change, then call refresh(), which derives visibility, date text and the continue button from
 * it. submit() does the stricter name check, stores the final values and calls onNext. When access
 * is denied only a panel is built, and refresh() and canContinue() recognise that by null widget
 * pointers.
 */
#include "flocks/screens/flockdetailsstep.h"

#include "engine/clock.h"
#include "engine/widgets/look.h"
#include "engine/widgets/tapframe.h"
#include "flocks/screens/flocktypepresentation.h"
#include "flocks/screens/flockwidgets.h"
#include "locale/translations.h"
#include "ui/pickers/datepicker.h"

#include <QtCore/QPointer>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tolvane::flocks {

namespace look = engine::look;

// The record must not be null, since its genetics are read right here. They are read through
// m_record because the parameter has been moved from by then, which also requires m_record to be
// declared before m_genetics in the class.
FlockDetailsStep::FlockDetailsStep(FlockServicesPtr services, std::shared_ptr<AddAnimalsFormData> record,
                                   std::function<void()> onNext, std::function<void()> onBack, QWidget *parent)
    : QWidget(parent), m_services(std::move(services)), m_record(std::move(record)), m_onNext(std::move(onNext)),
      m_onBack(std::move(onBack)), m_genetics(m_record->genetics)
{
    setObjectName(u"FlockDetailsStep"_s);
    build();
}

FlockDetailsStep::~FlockDetailsStep() = default;

QString FlockDetailsStep::tr(const QString &key) const
{
    return m_services->translations->translate(key);
}

void FlockDetailsStep::build()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 8, 16, 16);
    // Returning here leaves m_name and m_continue null, so refresh() does nothing and
    // canContinue() is false.
    if (widgets::showDeniedPanel(*m_services, layout, 203, u"privy.features.flockDetails"_s,
                                 u"privy.messages.flockDetailsDesc"_s))
        return;
    auto *scroll = new QWidget(this);
    QWidget *content = look::scrollContent(scroll);
    layout->addWidget(scroll, 1);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(widgets::heading(tr(u"flock.flock_details"_s), tr(u"flock.basic_information"_s), content));

    column->addWidget(look::textLabel(tr(u"flock.flock_name"_s), look::font(13, QFont::Medium), look::Muted, content));
    auto *nameRow = new QWidget(content);
    auto *nameLine = new QHBoxLayout(nameRow);
    nameLine->setContentsMargins(0, 0, 0, 0);
    nameLine->addWidget(iconLabel(u"pets"_s, 22, look::Primary, nameRow));
    m_name = new QLineEdit(m_record->flockName, nameRow);
    m_name->setObjectName(u"FlockNameField"_s);
    m_name->setPlaceholderText(tr(u"flock.flock_name_hint"_s));
    m_name->setMaxLength(MaxNameLength);
    m_name->setMinimumHeight(44);
    nameLine->addWidget(m_name, 1);
    column->addWidget(nameRow);
    m_nameError = look::textLabel(QString(), look::font(12), look::Red, content);
    m_nameError->setObjectName(u"FlockNameError"_s);
    m_nameError->hide();
    column->addWidget(m_nameError);
    // Connected after the field got its initial text, so opening the page does not write to the
    // record. The record receives the trimmed text while the field keeps what was typed: "  Hens "
    // is stored as "Hens". A length error from submit() disappears with the first edit.
    connect(m_name, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_record->flockName = text.trimmed();
        m_nameError->hide();
        refresh();
    });

    auto *mode = new widgets::Card(content);
    auto *modeRow = new QHBoxLayout();
    modeRow->addWidget(iconLabel(u"calendar_today"_s, 22, look::Primary, mode));
    auto *modeTexts = new QVBoxLayout();
    modeTexts->addWidget(look::textLabel(tr(u"flock.use_individual_dates"_s), look::font(14, QFont::Medium),
                                         look::OnSurface, mode));
    modeTexts->addWidget(look::textLabel(tr(u"flock.use_individual_dates_desc"_s), look::font(12), look::Muted, mode));
    modeRow->addLayout(modeTexts, 1);
    m_individual = new QCheckBox(mode);
    m_individual->setObjectName(u"IndividualDatesSwitch"_s);
    // Set before the toggled handler is connected, so restoring a stored choice does not clear a
    // date in the record.
    m_individual->setChecked(m_record->useIndividualDates);
    m_individual->setCursor(Qt::PointingHandCursor);
    modeRow->addWidget(m_individual);
    mode->column()->addLayout(modeRow);
    column->addWidget(mode);
    // Individual dates and a common date exclude each other, so switching on drops the common one.
    // Switching off does not bring it back; a date has to be picked again before the page can
    // continue.
    connect(m_individual, &QCheckBox::toggled, this, [this](bool on) {
        m_record->useIndividualDates = on;
        if (on)
            m_record->dateAtDayOld.reset();
        refresh();
    });

    // This block and the note further down are both built once; refresh() shows the one that fits
    // the switch.
    m_generalDate = new QWidget(content);
    auto *dateColumn = new QVBoxLayout(m_generalDate);
    dateColumn->setContentsMargins(0, 0, 0, 0);
    dateColumn->addWidget(look::textLabel(tr(u"flock.general_date_of_birth"_s), look::font(15, QFont::Bold),
                                          look::OnSurface, m_generalDate));
    auto *dateCard = new engine::TapFrame(m_generalDate);
    dateCard->setObjectName(u"GeneralDateCard"_s);
    dateCard->setStyleSheet(look::cardStyle(u"GeneralDateCard"_s));
    dateCard->setCursor(Qt::PointingHandCursor);
    auto *dateRow = new QHBoxLayout(dateCard);
    dateRow->setContentsMargins(16, 14, 16, 14);
    dateRow->addWidget(iconLabel(u"calendar_today"_s, 20, look::Primary, dateCard));
    m_dateText = look::textLabel(QString(), look::font(14), look::OnSurface, dateCard);
    m_dateText->setObjectName(u"GeneralDateText"_s);
    dateRow->addWidget(m_dateText, 1);
    dateRow->addWidget(iconLabel(u"arrow_drop_down"_s, 20, look::Muted, dateCard));
    dateColumn->addWidget(dateCard);
    column->addWidget(m_generalDate);
    connect(dateCard, &engine::TapFrame::tapped, this, [this] { pickDateOfBirth(); });

    m_laterNote = widgets::tintedBox(u"info_outline"_s, tr(u"flock.assign_dates_later"_s),
                                     look::Blue, content);
    m_laterNote->setObjectName(u"AssignDatesLaterNote"_s);
    column->addWidget(m_laterNote);
    column->addStretch(1);

    widgets::BackContinue bar = widgets::backContinueBar(*m_services->translations, this, m_onBack, [this] { submit(); });
    m_continue = bar.next;
    layout->addWidget(bar.bar);
    // Comes after m_continue is assigned, as refresh() returns early without it and the first
    // state would not be applied.
    refresh();
}

// Can be called at any time and only reads the record and the name field. The date label is
// restyled along with its text, so a prompt in the muted colour turns into a date in the normal
// one and back.
void FlockDetailsStep::refresh()
{
    if (!m_continue)
        return;
    const bool individual = m_record->useIndividualDates;
    m_generalDate->setVisible(!individual);
    m_laterNote->setVisible(individual);
    if (m_record->dateAtDayOld) {
        m_dateText->setText(widgets::formatDate(*m_record->dateAtDayOld, *m_services->translations));
        m_dateText->setStyleSheet(u"color: %1;"_s.arg(look::OnSurface.name()));
    } else {
        m_dateText->setText(tr(u"flock.tap_to_select_date"_s));
        m_dateText->setStyleSheet(u"color: %1;"_s.arg(look::Muted.name()));
    }
    m_continue->setEnabled(canContinue());
}

// Requires a name that is not just spaces, plus either individual dates or a common date. The
// minimum length is left to submit(), so a name that is too short still enables the button and the
// user gets an explanation on pressing it.
bool FlockDetailsStep::canContinue() const
{
    if (!m_name)
        return false;
    return !m_name->text().trimmed().isEmpty() && (m_record->useIndividualDates || m_record->dateAtDayOld.has_value());
}

// Checks everything again instead of relying on the button. A short name shows the error and stops
// before onNext, so the page stays open. Otherwise the trimmed name and genetics are in the record
// before onNext runs, and the callback can read them from there.
void FlockDetailsStep::submit()
{
    if (!canContinue())
        return;
    const QString name = m_name->text().trimmed();
    if (name.size() < MinNameLength) {
        m_nameError->setText(tr(u"flock.flock_name_min_2_characters"_s));
        m_nameError->show();
        return;
    }
    m_record->flockName = name;
    m_record->genetics = m_genetics.trimmed();
    if (m_onNext)
        m_onNext();
}

// Today by the services' clock, not the system's, so the limit follows whatever clock was
// supplied; later days are not offered as birth dates.
QDate FlockDetailsStep::lastPickableDate() const
{
    return m_services->clock.today();
}

// Opens on the date already chosen, or 30 days before today: on 31 March that is 1 March.
QDate FlockDetailsStep::pickerStartDate() const
{
    return m_record->dateAtDayOld.value_or(lastPickableDate().addDays(-30));
}

// Leaves the record unchanged when the picker is closed without a date. The page can be destroyed
// while the picker is open, so self is tested before any member is used.
QCoro::Task<> FlockDetailsStep::pickDateOfBirth()
{
    QPointer<FlockDetailsStep> self(this);
    ui::DatePickerOptions options;
    options.initial = pickerStartDate();
    options.first = firstPickableDate();
    options.last = lastPickableDate();
    // Holds a share of the translations for the whole wait, because the picker is given only a
    // reference to them.
    const std::shared_ptr<const locale::Translations> translations = m_services->translations;
    const std::optional<QDate> picked = co_await ui::showDatePicker(this, *translations, std::move(options));
    if (!self || !picked)
        co_return;
    m_record->dateAtDayOld = *picked;
    refresh();
}

} // namespace tolvane::flocks
