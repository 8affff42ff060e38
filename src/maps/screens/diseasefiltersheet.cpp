/*
 * Builds the sheet in which the user edits the outbreak filter. The widgets hold no filter data of
 * their own: clicks go to the DiseaseFilterSheetState, and its changed signal makes rebuild throw
 * away the chips and date rows and create them again from the state. The frame with the title,
 * reset, cancel and apply buttons is built once in the constructor. Apply calls the state's apply
 * before closing, while cancel only closes.
 */
#include "maps/screens/diseasefiltersheet.h"

#include "locale/dateforms.h"
#include "locale/translations.h"

#include "engine/widgets/look.h"
#include "engine/widgets/navigator.h"
#include "maps/outbreaks.h"
#include "maps/screens/outbreakwidgets.h"

#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tolvane::maps {

namespace look = engine::look;

namespace {

// Text colour for headings and for chips that are not selected.
const QColor kDark(0x21, 0x21, 0x21);

QLabel *label(const QString &text, int pixels, QFont::Weight weight, QWidget *parent)
{
    // The size of 10 is only a starting value: setting a pixel size replaces it, so just the
    // family and weight remain from look::font.
    QFont font = look::font(10, weight);
    font.setPixelSize(pixels);
    return look::textLabel(text, font, kDark, parent);
}

// The tick, the colours and the checked flag are all fixed from `selected` at creation, so a chip
// does not restyle itself when clicked. The new look comes from the chip that rebuild puts in its
// place.
QPushButton *chip(const QString &text, bool selected, const QColor &colour, QWidget *parent)
{
    auto *button = new QPushButton(selected ? u"✓ "_s + text : text, parent);
    button->setObjectName(u"filterChip"_s);
    // Keeps the text without the tick, so a chip can be identified the same way whether or not it
    // is selected.
    button->setProperty("chipText", text);
    button->setCheckable(true);
    button->setChecked(selected);
    button->setCursor(Qt::PointingHandCursor);
    QColor background = colour;
    background.setAlphaF(selected ? 0.3f : 0.1f);
    // The background is written as #AARRGGBB because the plain colour name would drop the alpha
    // set above and paint the chip solid.
    button->setStyleSheet(u"QPushButton { color:%1; background:%2; border:1px solid %3; border-radius:14px; padding:5px 12px; }"_s
                              .arg(selected ? colour.darker(140).name() : kDark.name(), background.name(QColor::HexArgb),
                                   selected ? colour.name() : u"#dddddd"_s));
    return button;
}

/// Lays the chips of one section out in rows of three.
QWidget *chipRow(const QList<QPushButton *> &chips, QWidget *parent)
{
    // Adding a chip to the grid makes this box its parent, so deleting the box in rebuild deletes
    // its chips with it.
    auto *box = new QWidget(parent);
    auto *grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(8);
    // Chip 4 goes to row 1, column 1, counting from zero; the nine species fill three rows
    // exactly.
    for (qsizetype i = 0; i < chips.size(); ++i)
        grid->addWidget(chips[i], int(i / 3), int(i % 3));
    return box;
}

} // namespace

// Without translations the sheet loads the English ones, so m_t can be dereferenced everywhere
// below. The state gets the filter, the apply callback and the clock, while the date picker stays
// in this class and is handed over on each pick.
DiseaseFilterSheet::DiseaseFilterSheet(const DiseaseFilter &filter, std::function<void(const DiseaseFilter &)> onApply,
                                       DatePickFn pickDate, const engine::Clock &clock,
                                       std::shared_ptr<const locale::Translations> translations, QWidget *parent)
    : QWidget(parent), m_state(std::make_unique<DiseaseFilterSheetState>(filter, std::move(onApply), clock)),
      m_pickDate(std::move(pickDate)),
      m_t(translations ? std::move(translations) : locale::Translations::load(u"en"_s))
{
    setObjectName(u"diseaseFilterSheet"_s);
    // A QWidget subclass does not paint a style sheet background without this attribute. The
    // sheet's own rule selects by object name, so the name set above is needed for it to apply,
    // and the rounded white background is not passed on to child widgets.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(u"#diseaseFilterSheet { background:#ffffff; border-top-left-radius:20px; border-top-right-radius:20px; }"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 10, 16, 16);
    column->setSpacing(10);
    auto *handle = new QWidget(this);
    handle->setFixedSize(40, 4);
    handle->setStyleSheet(u"background:#bdbdbd; border-radius:2px;"_s);
    column->addWidget(handle, 0, Qt::AlignHCenter);
    auto *header = new QHBoxLayout;
    header->addWidget(label(m_t->translate(u"outbreakMap.filterTitle"_s), 20, QFont::Bold, this), 1);
    auto *reset = new QPushButton(m_t->translate(u"outbreakMap.reset"_s), this);
    reset->setObjectName(u"filterReset"_s);
    reset->setCursor(Qt::PointingHandCursor);
    reset->setStyleSheet(look::textButtonStyle(look::Blue));
    connect(reset, &QPushButton::clicked, this, [this] {
        // Back to the default filter, one change at a time through the working copy.
        const DiseaseFilter defaults = defaultDiseaseFilter();
        // The defaults contain every severity and status, so it is enough to switch on those that
        // are missing; toggling one already present would switch it off.
        for (const QString &s : defaults.severities)
            if (!m_state->severities().contains(s))
                m_state->toggleSeverity(s);
        for (const QString &s : defaults.statuses)
            if (!m_state->statuses().contains(s))
                m_state->toggleStatus(s);
        // The default has no species, so each chosen one is toggled off. The loop runs over a copy
        // because the toggling changes the chosen species as it goes.
        for (const QString &s : QStringList(m_state->species()))
            m_state->toggleSpecies(s);
        m_state->setDate(FilterDate::Start, std::nullopt);
        m_state->setDate(FilterDate::End, std::nullopt);
    });
    header->addWidget(reset);
    column->addLayout(header);

    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the chip area follow the width of the viewport, which is needed as the horizontal
    // scroll bar is turned off.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(u"QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"_s);
    m_chips = new QWidget;
    // rebuild casts this layout to QVBoxLayout without checking, so it must stay that type. The
    // scroll area takes ownership of m_chips in the next step.
    new QVBoxLayout(m_chips);
    scroll->setWidget(m_chips);
    column->addWidget(scroll, 1);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    auto *cancel = new QPushButton(m_t->translate(u"common.cancel"_s), this);
    cancel->setObjectName(u"filterCancel"_s);
    cancel->setStyleSheet(look::outlinedButtonStyle(look::Blue));
    auto *apply = new QPushButton(m_t->translate(u"outbreakMap.applyFilters"_s), this);
    apply->setObjectName(u"filterApply"_s);
    apply->setStyleSheet(look::filledButtonStyle(look::Blue));
    for (QPushButton *button : {cancel, apply}) {
        button->setMinimumHeight(44);
        button->setCursor(Qt::PointingHandCursor);
        buttons->addWidget(button, 1);
    }
    connect(cancel, &QPushButton::clicked, this, &DiseaseFilterSheet::close);
    // Applying comes before closing, while the sheet and the state it owns are still there.
    connect(apply, &QPushButton::clicked, this, [this] {
        m_state->apply();
        close();
    });
    column->addLayout(buttons);

    // The first rebuild is called by hand because no change has been signalled yet. It has to come
    // after m_chips has its layout.
    connect(m_state.get(), &DiseaseFilterSheetState::changed, this, &DiseaseFilterSheet::rebuild);
    rebuild();
}

DiseaseFilterSheet::~DiseaseFilterSheet() = default;

void DiseaseFilterSheet::close()
{
    // A sheet that is not inside a navigator has nothing to close it, so the call then does
    // nothing.
    if (engine::Navigator *navigator = engine::Navigator::of(this))
        navigator->finish(this);
}

void DiseaseFilterSheet::rebuild()
{
    QLayout *rows = m_chips->layout();
    // takeAt hands over the layout item but not its widget, so both are deleted. The closing
    // stretch has no widget, and deleting its null pointer has no effect.
    while (QLayoutItem *item = rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    auto *column = static_cast<QVBoxLayout *>(rows);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto section = [&](const QString &title) { column->addWidget(label(title, 16, QFont::DemiBold, m_chips)); };

    section(m_t->translate(u"outbreakMap.diseaseSeverity"_s));
    QList<QPushButton *> severities;
    for (OutbreakSeverity severity : kSeverities) {
        // The key is copied into the click handler, since this variable ends with the loop pass
        // while the button lives on. It is the same word that matches looks for in the filter.
        const QString key = severityKey(severity);
        QPushButton *button = chip(severityLabel(severity, *m_t), m_state->severities().contains(key), severityColour(severity), m_chips);
        connect(button, &QPushButton::clicked, this, [this, key] { m_state->toggleSeverity(key); });
        severities.append(button);
    }
    column->addWidget(chipRow(severities, m_chips));

    section(m_t->translate(u"outbreakMap.outbreakStatus"_s));
    QList<QPushButton *> statuses;
    for (OutbreakStatus status : kStatuses) {
        const QString key = statusKey(status);
        QPushButton *button = chip(statusLabel(status, *m_t), m_state->statuses().contains(key), statusColour(status), m_chips);
        connect(button, &QPushButton::clicked, this, [this, key] { m_state->toggleStatus(key); });
        statuses.append(button);
    }
    column->addWidget(chipRow(statuses, m_chips));

    section(m_t->translate(u"outbreakMap.affectedSpecies"_s));
    QList<QPushButton *> species;
    // The name serves as both chip text and filter value, so translating the chip would mean
    // separating the two.
    for (const QString &name : offeredSpecies()) {
        QPushButton *button = chip(name, m_state->species().contains(name), look::Blue, m_chips);
        connect(button, &QPushButton::clicked, this, [this, name] { m_state->toggleSpecies(name); });
        species.append(button);
    }
    column->addWidget(chipRow(species, m_chips));

    section(m_t->translate(u"outbreakMap.dateRange"_s));
    // Both date rows share one body; `which` decides the state's date to read, the object name and
    // the date the picker will set.
    for (const auto &[which, title] : {std::pair{FilterDate::Start, m_t->translate(u"outbreakMap.fromDate"_s)}, std::pair{FilterDate::End, m_t->translate(u"outbreakMap.toDate"_s)}}) {
        const std::optional<QDateTime> &date = which == FilterDate::Start ? m_state->startDate() : m_state->endDate();
        auto *row = new QPushButton(m_chips);
        row->setObjectName(which == FilterDate::Start ? u"fromDate"_s : u"toDate"_s);
        row->setCursor(Qt::PointingHandCursor);
        row->setIcon(look::icon(u"calendar_today"_s, 18, look::Blue));
        // The label and the date are filled into one translated line, so a language can choose
        // their order. An unset date shows its own wording instead of a blank.
        row->setText(m_t->translate(u"outbreakMap.dateLine"_s, {{u"label"_s, title}, {u"date"_s, date ? locale::longDateText(date->date(), *m_t) : m_t->translate(u"outbreakMap.notSet"_s)}}));
        row->setStyleSheet(u"QPushButton { color:#212121; background:#f5f5f5; border:1px solid #e0e0e0; border-radius:8px;"
                           " padding:10px; text-align:left; }"_s);
        const FilterDate target = which;
        connect(row, &QPushButton::clicked, this, [this, target] {
            // An empty picker function would throw when called, so without one the row is shown
            // but a click has no effect.
            if (!m_pickDate)
                return;
            // The click handler does not wait for the picker. Dropping the QCoro task does not
            // cancel the coroutine, which carries on by itself.
            QCoro::Task<> picking = m_state->pickDate(target, m_pickDate);
            Q_UNUSED(picking);
        });
        column->addWidget(row);
    }
    // Takes up the spare height, so the sections stay together at the top when the sheet is taller
    // than its content.
    column->addStretch(1);
}

} // namespace tolvane::maps
