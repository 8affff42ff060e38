/*
 * Shows the step where the user names the farm, picks its type and ticks structural systems. The
 * constructor takes over earlier answers from the design and hands buildForm() to gatedStep(); a
 * set m_name is the sign that the form exists, and the methods that touch its widgets check for
 * it. Name and type go into m_design as they change, whereas the ticks stay in m_options until
 * onContinue() stores them. Changes to the name, type, ticks or expansion end in refresh(), which
 * brings the button, the summary and the systems card into line with that state.
 */
#include "farmdesign/screens/detailsstep.h"

#include "engine/widgets/look.h"
#include "engine/widgets/tapframe.h"
#include "farmdesign/farmdetails.h"
#include "farmdesign/screens/designwidgets.h"
#include "farmdesign/screens/introsteps.h"
#include "locale/translations.h"
#include "ui/adaptivelabel.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tolvane::farmdesign {

namespace look = engine::look;

namespace {

/// A muted caption of at most `lines` lines, elided at its own width whenever that changes.
class FittedCaption final : public QLabel {
public:
    // Keeps the whole text in m_text, since the label's own text may be a shortened form. The
    // ignored horizontal size policy stops a long text from widening its card, and the fixed
    // height reserves the full number of lines: at a line spacing of 15, two lines take 2 * 15 + 2
    // = 32 pixels, even if the text needs just one.
    FittedCaption(QString text, int lines, QWidget *parent) : QLabel(parent), m_text(std::move(text)), m_lines(lines)
    {
        setTextFormat(Qt::PlainText);
        setFont(look::textFont(look::TextStyle::Caption));
        setStyleSheet(u"background: transparent; color: %1;"_s.arg(look::Muted.name()));
        setAlignment(Qt::AlignCenter);
        setWordWrap(true);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        setFixedHeight(fontMetrics().lineSpacing() * m_lines + 2);
        setToolTip(m_text);
        setText(m_text);
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        // Always cuts from the full text, so words return when the label grows wider. The width is
        // kept at 1 or more for a label not laid out yet.
        const QString shown = elideToLines(m_text, font(), std::max(1, width()), m_lines);
        // Setting a label's text invalidates its layout, so an unchanged result is left alone.
        if (shown != text())
            setText(shown);
    }

private:
    QString m_text;
    int m_lines;
};

} // namespace

FarmDetailsStep::FarmDetailsStep(const CreateFarmServices &services, FarmDesign &design, std::function<void()> onNext,
                                 std::function<void()> onBack, QWidget *parent)
    : QWidget(parent), m_services(services), m_design(design), m_onNext(std::move(onNext)), m_onBack(std::move(onBack))
{
    setObjectName(u"FarmDetailsStep"_s);
    // A user coming back finds the earlier name, type and ticks.
    m_type = design.farmType;
    m_options = design.structuralSystems;
    // Without a type there are no options to derive, and the stored ones stay as they are.
    if (!m_type.isEmpty())
        m_options = optionsForType(m_type, m_options, [this](const QString &key) { return m_services.translations->translate(key); });
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(gatedStep(services, 102, u"privy.features.farmLocationDetailsSetup"_s,
                               u"privy.messages.farmLocationDetailsSetupDesc"_s, [this] { return buildForm(); }));
    // buildForm() runs as a callback, so the form is filled only if it was really built. The rows
    // come before refresh(), which sets the visibility of the area that holds them.
    if (m_name) {
        styleTypeCards();
        rebuildSystems();
        refresh();
    }
}

// Builds the widgets and connects them, but leaves card styles, system rows and visibility to the
// calls that follow in the constructor. The name field and the buttons stay in place; the type
// cards and the systems scroll between them.
QWidget *FarmDetailsStep::buildForm()
{
    const locale::Translations &t = *m_services.translations;
    auto *form = new QWidget;
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(8);
    addStepHeading(column, t.translate(u"farmCreation.details.title"_s), t.translate(u"farmCreation.details.subtitle"_s), form);

    column->addWidget(look::textLabel(t.translate(u"farmCreation.details.farmName"_s), look::textFont(look::TextStyle::Label),
                                      look::OnSurface, form));
    m_name = new QLineEdit(form);
    m_name->setObjectName(u"farmNameField"_s);
    m_name->setPlaceholderText(t.translate(u"farmCreation.details.farmNameHint"_s));
    m_name->setMaxLength(200);
    m_name->setText(m_design.farmName);
    m_name->setMinimumHeight(40);
    column->addWidget(m_name);
    m_nameError = look::textLabel(QString(), look::textFont(look::TextStyle::Caption), look::Red, form);
    m_nameError->setObjectName(u"farmNameError"_s);
    m_nameError->hide();
    column->addWidget(m_nameError);
    // Connected after the earlier name is filled in, because refresh() uses the Continue button
    // and the systems card, which are created further down. The design receives the trimmed name
    // while the field keeps what was typed, so a space between two words does not vanish during
    // typing.
    connect(m_name, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_design.farmName = text.trimmed();
        m_nameError->hide();
        refresh();
    });

    column->addWidget(look::textLabel(t.translate(u"farmCreation.details.farmType"_s), look::textFont(look::TextStyle::Label),
                                      look::OnSurface, form));
    auto *scrollHost = new QWidget(form);
    QWidget *scrolled = look::scrollContent(scrollHost);
    auto *scrolledColumn = new QVBoxLayout(scrolled);
    scrolledColumn->setContentsMargins(0, 0, 4, 0);
    scrolledColumn->setSpacing(12);
    auto *grid = new QGridLayout;
    grid->setSpacing(12);
    int index = 0;
    for (const FarmTypeOption &type : farmTypeOptions()) {
        auto *card = new engine::TapFrame(scrolled);
        // styleTypeCards() uses this name as a style sheet selector, so a type's id must be made
        // of characters that are valid there.
        card->setObjectName(u"typeCard_"_s + type.id);
        card->setMinimumHeight(104);
        auto *cardLayout = new QVBoxLayout(card);
        cardLayout->setContentsMargins(6, 8, 6, 8);
        cardLayout->setSpacing(4);
        cardLayout->addWidget(designIcon(type.icon, 28, fromArgb(type.colour), card), 0, Qt::AlignCenter);
        QFont nameFont = look::textFont(look::TextStyle::Caption);
        nameFont.setBold(true);
        // The name and the description take the card's own width: on a wide window they read whole.
        auto *name = new ui::AdaptiveLabel(t.translate(type.nameKey), nameFont, Qt::AlignCenter, 0, ui::LabelOverflow::Ellipsis,
                                           card);
        name->setStyleSheet(u"background: transparent; color: white;"_s);
        cardLayout->addWidget(name);
        auto *description = new FittedCaption(t.translate(type.descriptionKey), 2, card);
        cardLayout->addWidget(description);
        // The id is copied into the handler, which outlives the loop variable.
        connect(card, &engine::TapFrame::tapped, this, [this, id = type.id] { selectFarmType(id); });
        // Three cards to a row: index 4 goes to row 1, column 1.
        grid->addWidget(card, index / 3, index % 3);
        m_typeCards[type.id] = card;
        ++index;
    }
    scrolledColumn->addLayout(grid);

    // The structural systems of the chosen type.
    m_systemsCard = designCard(u"SystemsCard"_s, scrolled);
    auto *systemsLayout = new QVBoxLayout(m_systemsCard);
    systemsLayout->setContentsMargins(12, 10, 12, 10);
    // Just the header reacts to taps for folding. The check boxes sit in a separate body beside
    // it, so ticking one does not fold the list.
    auto *header = new engine::TapFrame(m_systemsCard);
    header->setObjectName(u"systemsHeader"_s);
    auto *headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(0, 0, 0, 0);
    auto *headerTexts = new QVBoxLayout;
    QFont bold = look::textFont(look::TextStyle::Body);
    bold.setBold(true);
    headerTexts->addWidget(look::textLabel(t.translate(u"farmCreation.details.structuralTypes"_s), bold, look::OnSurface, header));
    m_systemsSummary = look::textLabel(QString(), look::textFont(look::TextStyle::Caption), look::Muted, header);
    m_systemsSummary->setObjectName(u"systemsSummary"_s);
    headerTexts->addWidget(m_systemsSummary);
    headerLayout->addLayout(headerTexts, 1);
    m_systemsChevron = designIcon(u"expand_more"_s, 24, look::Muted, header);
    headerLayout->addWidget(m_systemsChevron);
    connect(header, &engine::TapFrame::tapped, this, [this] { setSystemsExpanded(!m_expanded); });
    systemsLayout->addWidget(header);
    m_systemsBody = new QWidget(m_systemsCard);
    m_systemsRows = new QVBoxLayout(m_systemsBody);
    m_systemsRows->setContentsMargins(0, 6, 0, 0);
    systemsLayout->addWidget(m_systemsBody);
    scrolledColumn->addWidget(m_systemsCard);
    scrolledColumn->addStretch(1);
    column->addWidget(scrollHost, 1);

    const StepButtons buttons = addStepButtons(column, t.translate(u"common.back"_s), t.translate(u"common.continue"_s),
                                               u"details"_s, form);
    m_back = buttons.back;
    m_continue = buttons.next;
    connect(m_back, &QPushButton::clicked, this, [this] { m_onBack(); });
    connect(m_continue, &QPushButton::clicked, this, &FarmDetailsStep::onContinue);
    return form;
}

// Gives null for an unknown id, and for any id while the form is not built.
engine::TapFrame *FarmDetailsStep::typeCard(const QString &id) const
{
    const auto it = m_typeCards.find(id);
    return it == m_typeCards.end() ? nullptr : it->second;
}

QList<QCheckBox *> FarmDetailsStep::systemBoxes() const
{
    return m_systemsBody ? m_systemsBody->findChildren<QCheckBox *>() : QList<QCheckBox *>();
}

// An unknown id is ignored and the earlier choice stays. The type is recorded even without a form;
// the widgets are updated only when there is one.
void FarmDetailsStep::selectFarmType(const QString &id)
{
    if (!findFarmType(id))
        return;
    m_type = id;
    m_design.farmType = id;
    // The current options go in along with the new type and are replaced by the result, so the
    // check boxes must be rebuilt afterwards.
    m_options = optionsForType(id, m_options, [this](const QString &key) { return m_services.translations->translate(key); });
    if (m_name) {
        styleTypeCards();
        rebuildSystems();
        refresh();
    }
}

void FarmDetailsStep::styleTypeCards()
{
    for (const auto &[id, card] : m_typeCards) {
        // The ids come from farmTypeOptions(), and findFarmType() has to know each of them, as its
        // result is used directly.
        const FarmTypeOption *type = findFarmType(id);
        const QColor colour = fromArgb(type->colour);
        QColor tint = colour;
        tint.setAlphaF(0.1);
        const bool selected = id == m_type;
        card->setProperty("selected", selected);
        // Selecting by object name keeps the border and background off the labels inside the card.
        card->setStyleSheet(selected ? u"#%1 { background: %2; border: 2px solid %3; border-radius: 12px; }"_s.arg(
                                           card->objectName(), tint.name(QColor::HexArgb), colour.name())
                                     : u"#%1 { background: %2; border: 1px solid %3; border-radius: 12px; }"_s.arg(
                                           card->objectName(), look::Card.name(), look::Outline.name()));
    }
}

// Replaces the rows with one check box per option. Deleting the old boxes at once works because
// this is not reached from a box's own signal: toggling one calls refresh(), which leaves the rows
// alone.
void FarmDetailsStep::rebuildSystems()
{
    while (QLayoutItem *item = m_systemsRows->takeAt(0)) {
        // takeAt() hands over the layout item but not the widget's lifetime, so both are deleted.
        delete item->widget();
        delete item;
    }
    for (const auto &[label, ticked] : m_options.items()) {
        auto *box = new QCheckBox(label, m_systemsBody);
        // Set before the signal is connected, so filling in a tick does not count as a change by
        // the user.
        box->setChecked(ticked);
        // The handler finds its option by label at the time of the click and keeps no pointer into
        // m_options, whose contents are replaced when another type is chosen.
        connect(box, &QCheckBox::toggled, this, [this, label = label](bool on) {
            if (bool *flag = m_options.find(label))
                *flag = on;
            refresh();
        });
        m_systemsRows->addWidget(box);
    }
}

void FarmDetailsStep::setSystemsExpanded(bool expanded)
{
    m_expanded = expanded;
    refresh();
}

// A quick test for enabling the button: some non-blank name and a type. onContinue() applies the
// stricter farmNameProblem(), so an enabled button can still lead to an error message.
bool FarmDetailsStep::canContinue() const
{
    return m_name && !m_name->text().trimmed().isEmpty() && !m_type.isEmpty();
}

void FarmDetailsStep::onContinue()
{
    if (!m_name)
        return;
    // The result is a translation key, empty when the name is acceptable.
    const QString problem = farmNameProblem(m_name->text());
    if (!problem.isEmpty()) {
        m_nameError->setText(m_services.translations->translate(problem));
        m_nameError->show();
        return;
    }
    if (m_type.isEmpty())
        return;
    // Stored before m_onNext() runs, so whatever that callback does already finds the answers in
    // m_design.
    m_design.structuralSystems = m_options;
    m_design.farmName = m_name->text().trimmed();
    m_design.farmType = m_type;
    m_onNext();
}

// Derives the visible state from the fields and changes none of them, so it can be called after
// any edit and repeatedly.
void FarmDetailsStep::refresh()
{
    if (!m_name)
        return;
    m_continue->setEnabled(canContinue());
    m_systemsCard->setVisible(!m_type.isEmpty());
    // Counts the ticked options: two ticked out of five give a green summary with a count of 2,
    // while none gives the muted text saying they are optional.
    int ticked = 0;
    for (const auto &[label, on] : m_options.items())
        ticked += on ? 1 : 0;
    const locale::Translations &t = *m_services.translations;
    if (ticked > 0) {
        m_systemsSummary->setText(t.translate(u"farmCreation.details.structuralTypesSelected"_s, {{u"count"_s, ticked}}));
        m_systemsSummary->setStyleSheet(u"color: %1; background: transparent;"_s.arg(look::Green.name()));
    } else {
        m_systemsSummary->setText(t.translate(u"farmCreation.details.structuralTypesOptional"_s));
        m_systemsSummary->setStyleSheet(u"color: %1; background: transparent;"_s.arg(look::Muted.name()));
    }
    // The chevron is a label in the icon font, so changing its text changes the picture.
    m_systemsChevron->setText(look::iconGlyph(m_expanded ? u"expand_less"_s : u"expand_more"_s));
    m_systemsBody->setVisible(m_expanded);
}

} // namespace tolvane::farmdesign
