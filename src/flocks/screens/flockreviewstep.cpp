/*
 * Shows the collected flock data for a last look before creation, with a back and a create button.
 * The constructor fills the information and summary cards once from the shared record, while the
 * table of animals and locations is rebuilt whenever the farm data changes. Where access is
 * denied, only a panel is shown and the rest is never built. The page does no creating itself: it
 * calls the given callbacks, and setSubmitting lets its owner lock the buttons while the work
 * runs.
 */
#include "flocks/screens/flockreviewstep.h"

#include "engine/widgets/look.h"
#include "flocks/screens/flocktypepresentation.h"
#include "flocks/screens/flockwidgets.h"
#include "locale/textforms.h"
#include "locale/translations.h"

#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tolvane::flocks {

namespace look = engine::look;

namespace {

QWidget *cardHeading(const QString &icon, const QString &text, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 4);
    layout->addWidget(iconLabel(icon, 20, look::Primary, row));
    layout->addWidget(look::textLabel(text, look::font(15, QFont::Bold), look::OnSurface, row), 1);
    return row;
}

// The object name goes on the value's label, not on the box, so a lookup by name reaches the shown
// text directly.
QWidget *labelledValue(const QString &label, const QString &value, QWidget *parent, const QString &name)
{
    auto *box = new QWidget(parent);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addWidget(look::textLabel(label, look::font(11), look::Muted, box));
    QLabel *text = look::textLabel(value, look::font(14, QFont::Medium), look::OnSurface, box);
    text->setObjectName(name);
    column->addWidget(text);
    return box;
}

// All tiles share one object name for the style rule, and the name passed in marks the label with
// the value.
QWidget *summaryTile(const QString &icon, const QString &value, const QString &label, const QColor &accent,
                     QWidget *parent, const QString &name)
{
    auto *tile = new QFrame(parent);
    tile->setObjectName(u"SummaryTile"_s);
    // The fill is a 12% copy of the accent; icon and texts keep the full colour. HexArgb is needed
    // because the default format would lose the alpha.
    QColor tint = accent;
    tint.setAlphaF(0.12);
    // QLabel is a QFrame too, so the selector needs the name as well as the type; otherwise the
    // labels inside would get the fill a second time.
    tile->setStyleSheet(u"QFrame#SummaryTile { background: %1; border-radius: 10px; }"_s.arg(tint.name(QColor::HexArgb)));
    auto *column = new QVBoxLayout(tile);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(2);
    column->addWidget(iconLabel(icon, 20, accent, tile), 0, Qt::AlignLeft);
    QLabel *big = look::textLabel(value, look::font(18, QFont::Bold), accent, tile);
    big->setObjectName(name);
    column->addWidget(big);
    column->addWidget(look::textLabel(label, look::font(11), accent, tile));
    return tile;
}

} // namespace

FlockReviewStep::FlockReviewStep(FlockServicesPtr services, std::shared_ptr<const AddAnimalsFormData> record,
                                 std::function<void()> onCreate, std::function<void()> onBack, QWidget *parent)
    : QWidget(parent), m_services(std::move(services)), m_record(std::move(record)), m_onCreate(std::move(onCreate))
{
    setObjectName(u"FlockReviewStep"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 8, 16, 16);
    // Returning here leaves the page with the panel alone. The farm data signal is not connected,
    // so rebuildDistribution never runs without its container, and setSubmitting finds no create
    // button and does nothing.
    if (widgets::showDeniedPanel(*m_services, layout, 205, u"privy.features.flockReviewAndCreation"_s,
                                 u"privy.messages.flockReviewAndCreationDesc"_s))
        return;
    layout->addWidget(widgets::heading(tr(u"flockCreation.review.title"_s), tr(u"flockCreation.review.subtitle"_s), this));
    auto *scroll = new QWidget(this);
    QWidget *content = look::scrollContent(scroll);
    layout->addWidget(scroll, 1);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 8, 0, 8);
    column->setSpacing(12);

    // The cards built from this reference are read once, so a later change to the record does not
    // reach them. Only rebuildDistribution reads the record again.
    const AddAnimalsFormData &r = *m_record;
    auto *basic = new widgets::Card(content);
    basic->column()->addWidget(cardHeading(u"info"_s, tr(u"flockCreation.review.basicInformation"_s), basic));
    auto *basicGrid = new QGridLayout();
    basicGrid->setHorizontalSpacing(12);
    basicGrid->setVerticalSpacing(10);
    basicGrid->addWidget(labelledValue(tr(u"flockCreation.review.flockName"_s), r.flockName, basic, u"ReviewFlockName"_s), 0, 0);
    basicGrid->addWidget(labelledValue(tr(u"flockCreation.review.flockType"_s), r.flockType, basic, u"ReviewFlockType"_s), 0, 1);
    basicGrid->addWidget(labelledValue(tr(u"flockCreation.review.animalType"_s), r.animalType, basic, u"ReviewAnimalType"_s), 1, 0);
    // Genetics is the one field here with a text for an empty value; the other three are shown as
    // they stand.
    basicGrid->addWidget(labelledValue(tr(u"flockCreation.review.genetics"_s),
                                       r.genetics.isEmpty() ? tr(u"flockCreation.review.notSpecified"_s) : r.genetics,
                                       basic, u"ReviewGenetics"_s),
                         1, 1);
    // Equal stretch gives both columns the same share of spare width, whatever the length of the
    // values.
    basicGrid->setColumnStretch(0, 1);
    basicGrid->setColumnStretch(1, 1);
    basic->column()->addLayout(basicGrid);
    column->addWidget(basic);

    auto *distribution = new widgets::Card(content);
    distribution->column()->addWidget(
        cardHeading(u"place"_s, tr(u"flockCreation.review.animalDistribution"_s), distribution));
    // A container of its own inside the card, so that a rebuild can clear the table without
    // removing the card's heading.
    m_distribution = new QWidget(distribution);
    // Creating a layout with a widget as parent installs it on that widget, so it is reached
    // through layout() afterwards and needs no variable.
    new QVBoxLayout(m_distribution);
    m_distribution->layout()->setContentsMargins(0, 0, 0, 0);
    distribution->column()->addWidget(m_distribution);
    column->addWidget(distribution);
    // The first fill is done directly; the connection after it handles later changes.
    rebuildDistribution();
    // The location names follow the farm data as it changes.
    connect(&m_services->farmData, &engine::StateHolderBase::stateChanged, this, &FlockReviewStep::rebuildDistribution);

    auto *summary = new widgets::Card(content);
    summary->column()->addWidget(cardHeading(u"insights"_s, tr(u"flockCreation.review.summary"_s), summary));
    auto *summaryGrid = new QGridLayout();
    summaryGrid->setSpacing(10);
    // The total is taken from the record as stored and is not added up from the rows of the table
    // above.
    summaryGrid->addWidget(summaryTile(u"pets"_s, QString::number(r.totalNumberOfFlock),
                                       tr(u"flockCreation.review.totalAnimals"_s), look::Blue, summary,
                                       u"SummaryTotal"_s),
                           0, 0);
    // The number is that of the assignment entries, the same as the table's rows. The caption is
    // chosen with the same number, so its singular or plural form fits it.
    summaryGrid->addWidget(summaryTile(u"place"_s, QString::number(r.flockDetails.size()),
                                       locale::translateCount(*m_services->translations, u"flockCreation.review.locations"_s,
                                                              qint64(r.flockDetails.size())),
                                       look::Orange, summary,
                                       u"SummaryLocations"_s),
                           0, 1);
    // Shows which way dates were entered, not a date; the dates themselves are in the table.
    summaryGrid->addWidget(summaryTile(u"calendar_today"_s,
                                       tr(r.useIndividualDates ? u"flockCreation.review.individual"_s
                                                               : u"flockCreation.review.general"_s),
                                       tr(u"flockCreation.review.dateMethod"_s), QColor(0x9c, 0x27, 0xb0), summary,
                                       u"SummaryDateMethod"_s),
                           1, 0);
    // One custom type is enough for a yes: a custom animal type under a standard flock type
    // counts.
    summaryGrid->addWidget(summaryTile(u"category"_s,
                                       tr(r.isCustomFlockType || r.isCustomAnimalType ? u"common.yes"_s : u"common.no"_s),
                                       tr(u"flockCreation.review.customTypes"_s), look::Green, summary,
                                       u"SummaryCustomTypes"_s),
                           1, 1);
    summaryGrid->setColumnStretch(0, 1);
    summaryGrid->setColumnStretch(1, 1);
    summary->column()->addLayout(summaryGrid);
    column->addWidget(summary);
    column->addStretch(1);

    auto *buttons = new QHBoxLayout();
    m_back = widgets::filledButton(tr(u"flockCreation.review.backToAnimals"_s), look::Outline, this, u"arrow_back"_s);
    m_back->setObjectName(u"BackButton"_s);
    // The callback is copied into the handler, so it needs no member. An empty one is allowed and
    // makes the button do nothing.
    connect(m_back, &QPushButton::clicked, this, [onBack] {
        if (onBack)
            onBack();
    });
    m_create = widgets::filledButton(tr(u"flockCreation.review.createFlock"_s), look::Primary, this, u"check"_s);
    m_create->setObjectName(u"CreateFlockButton"_s);
    // Pressing the button does not lock it. The owner is expected to call setSubmitting(true) when
    // the creation starts and setSubmitting(false) if the user may try again.
    connect(m_create, &QPushButton::clicked, this, [this] {
        if (m_onCreate)
            m_onCreate();
    });
    buttons->addWidget(m_back, 1);
    buttons->addWidget(m_create, 1);
    layout->addLayout(buttons);
}

FlockReviewStep::~FlockReviewStep() = default;

QString FlockReviewStep::tr(const QString &key) const
{
    return m_services->translations->translate(key);
}

// Locks both buttons while a creation runs, so it can be neither started twice nor left by going
// back. Passing false restores the caption and icon the constructor gave the create button.
void FlockReviewStep::setSubmitting(bool submitting)
{
    // Checking one button covers both, since the constructor either makes the two of them or
    // returns before either.
    if (!m_create)
        return;
    m_create->setEnabled(!submitting);
    m_back->setEnabled(!submitting);
    m_create->setText(tr(submitting ? u"flockCreation.review.creatingFlock"_s : u"flockCreation.review.createFlock"_s));
    m_create->setIcon(look::icon(submitting ? u"schedule"_s : u"check"_s, 18, look::OnSurface));
}

// Replaces the whole content of the container instead of updating single rows. It runs for the
// first fill and on each farm data change, and needs m_distribution and its layout to exist.
void FlockReviewStep::rebuildDistribution()
{
    QLayout *layout = m_distribution->layout();
    widgets::clearLayout(layout);
    const AddAnimalsFormData &r = *m_record;
    // With no entries a notice replaces the table, which would otherwise be a header row over
    // nothing.
    if (r.flockDetails.empty()) {
        QFrame *empty = widgets::tintedBox(u"info"_s, tr(u"flockCreation.review.noAnimalsAdded"_s), look::Grey,
                                           m_distribution);
        empty->setObjectName(u"NoAnimalsAdded"_s);
        layout->addWidget(empty);
        return;
    }
    auto *table = new QWidget(m_distribution);
    auto *grid = new QGridLayout(table);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(8);
    // The date column appears when each entry has its own date or when one shared date is set.
    // With neither, the table has two columns and the rows below stop after the location.
    const bool dates = r.useIndividualDates || r.dateAtDayOld.has_value();
    const auto header = [&](const QString &key, int col) {
        grid->addWidget(look::textLabel(tr(key), look::font(11, QFont::Medium), look::Muted, table), 0, col);
    };
    header(u"flockCreation.review.count"_s, 0);
    header(u"flockCreation.review.location"_s, 1);
    if (dates)
        header(u"flockCreation.review.dateOfBirth"_s, 2);
    const farm::FarmDataState &state = m_services->farmData.state();
    const locale::Translations &t = *m_services->translations;
    for (std::size_t i = 0; i < r.flockDetails.size(); ++i) {
        const AssignmentEntry &entry = r.flockDetails[i];
        // Row 0 holds the headers, so the first entry, index 0, goes to row 1.
        const int row = int(i) + 1;
        QLabel *count = look::textLabel(QString::number(entry.number), look::font(13), look::OnSurface, table);
        count->setObjectName(u"ReviewCount"_s);
        grid->addWidget(count, row, 0);
        // The label is worked out from the current farm data on every rebuild, which is why this
        // table, unlike the cards, follows the data.
        QLabel *place = look::textLabel(m_labels.label(entry.pathId, state, t), look::font(13), look::OnSurface, table);
        place->setObjectName(u"ReviewLocation"_s);
        grid->addWidget(place, row, 1);
        if (!dates)
            continue;
        QString text;
        QColor colour = look::OnSurface;
        // With individual dates, an entry lacking one shows a grey "not set" text, so a gap stands
        // out from real dates.
        if (r.useIndividualDates) {
            if (entry.dateOfBirth) {
                text = widgets::formatDate(*entry.dateOfBirth, t);
            } else {
                text = tr(u"flockCreation.review.notSet"_s);
                colour = look::Grey;
            }
        } else {
            // The shared date can be dereferenced here: the date column exists and individual
            // dates are off, so dateAtDayOld must hold a value. Every row then shows the same
            // date.
            text = widgets::formatDate(*r.dateAtDayOld, t);
        }
        QLabel *day = look::textLabel(text, look::font(13), colour, table);
        day->setObjectName(u"ReviewDate"_s);
        grid->addWidget(day, row, 2);
    }
    // The location column takes the spare width, as its texts vary most; counts and dates keep
    // their natural width.
    grid->setColumnStretch(1, 1);
    layout->addWidget(table);
}

} // namespace tolvane::flocks
