/*
 * Builds the journey map: a header with the overall progress, a column of collapsible step cards
 * joined by coloured lines, and a closing summary, all shown in a dialog. A static table gives the
 * steps their key, colour, icon and actions, and its order is the step numbering. The panel works
 * out which steps are done from the farm state when it is constructed, then builds its content
 * from top to bottom. Each card adds its details and arrow to parallel lists, from which a tap
 * opens one card and closes the others. Action buttons call an opener from the services with the
 * panel as context, or show the structure notice.
 */
#include "assistant/screens/journeymappanel.h"

#include "engine/widgets/dialoghost.h"
#include "assistant/screens/assistantlook.h"
#include "engine/widgets/look.h"
#include "engine/widgets/navigator.h"
#include "engine/widgets/tapframe.h"
#include "locale/translations.h"
#include "ui/appdialogs.h"

#include <QtGui/QPainter>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;
namespace look = tolvane::engine::look;

namespace tolvane::assistant {

namespace {

// One button in a step's details. The opener is held as a pointer to a member of JourneyOpeners,
// so one static table serves every panel: buildStep applies it to the openers of that panel's own
// services.
struct StepAction {
    QString labelKey;
    QString icon;
    JourneyOpeners::Open JourneyOpeners::*open; ///< null: the structure notice
};

// What a step card shows. The key does several jobs: it is matched against the completed steps and
// the next step, and it is built into the translation keys and the card's object name, so "team"
// reads "journey.steps.team.title" and names the card "journeyStep_team". Changing a key means
// changing all of these together.
struct StepLook {
    QString key;
    QColor colour;
    QString icon;
    std::vector<StepAction> actions;
};

// The steps in display order. Step numbers start at 1 and index this table as number - 1, so
// reordering the entries renumbers the steps.
const std::vector<StepLook> &stepLooks()
{
    // Built on the first call and kept until the program ends, so the references callers take to
    // its entries stay valid.
    static const std::vector<StepLook> looks{
        {u"population"_s,
         engine::look::Purple,
         u"pets"_s,
         {{u"journey.steps.population.addFlock"_s, u"add"_s, &JourneyOpeners::addFlock}}},
        {u"team"_s,
         look::Blue,
         u"people"_s,
         {{u"journey.steps.team.manageStaff"_s, u"person_add"_s, &JourneyOpeners::manageStaff}}},
        {u"structure"_s, look::Orange, u"home_work"_s, {{u"journey.steps.structure.modify"_s, u"build"_s, nullptr}}},
        {u"finance"_s,
         look::Green,
         u"account_balance_wallet"_s,
         {{u"journey.steps.finance.setup"_s, u"add_circle"_s, &JourneyOpeners::createAccount},
          {u"journey.steps.finance.viewSettings"_s, u"settings"_s, &JourneyOpeners::financeSettings}}},
        {u"operations"_s,
         engine::look::Teal,
         u"schedule"_s,
         {{u"journey.steps.operations.schedule"_s, u"calendar_today"_s, &JourneyOpeners::scheduleActivity},
          {u"journey.steps.operations.report"_s, u"assignment"_s, &JourneyOpeners::reportData}}},
    };
    return looks;
}

/// The short line between two step cards, fading from one step's colour to the next one's.
class Connector final : public QWidget {
public:
    // The height is fixed while the width is left to the layout, so the line always fills the gap
    // between two cards.
    Connector(QColor from, QColor to, QWidget *parent) : QWidget(parent), m_from(from), m_to(to) { setFixedHeight(20); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        QLinearGradient gradient(0, 0, 0, height());
        gradient.setColorAt(0, m_from);
        gradient.setColorAt(1, m_to);
        // Puts the line beneath the icon circle: the card's left margin of 14 plus half of the 48
        // wide icon gives 38. Painting is not mirrored by Qt, so a right-to-left layout has to
        // measure from the right edge: a width of 400 starts the line at 360.
        const int x = layoutDirection() == Qt::RightToLeft ? width() - 40 : 38;
        painter.fillRect(QRect(x, 0, 4, height()), gradient);
    }

private:
    QColor m_from;
    QColor m_to;
};

/// A notice of a tinted box with an icon.
QFrame *noticeBox(const QString &name, const QColor &colour, const QString &icon, const QString &text, QWidget *parent)
{
    // The name becomes the object name and the style's #id selector, so the border and background
    // apply to the box and not to the labels inside it. The text label gets the same name with
    // "Text" added.
    auto *box = new QFrame(parent);
    box->setObjectName(name);
    box->setStyleSheet(u"#%1 { background:%2; border:1px solid %3; border-radius:10px; }"_s.arg(
        name, tint(colour, 0.12), tint(colour, 0.45)));
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(10);
    row->addWidget(glyph(icon, 20, colour, box), 0, Qt::AlignTop);
    QLabel *label = look::textLabel(text, look::font(13), look::OnSurface, box);
    label->setObjectName(name + u"Text"_s);
    row->addWidget(label, 1);
    return box;
}

} // namespace

// Completion is read from m_place and m_services, not from the parameters, which have been moved
// from by then. Members are initialised in the order the class declares them, so those two must be
// declared before m_completed.
JourneyMapPanel::JourneyMapPanel(JourneyMapServicesPtr services, JourneyPlace place, QWidget *parent)
    : QWidget(parent), m_services(std::move(services)), m_place(std::move(place)),
      m_completed(journeyStepCompletion(m_place.readOnly, m_place.justCompletedStep, m_services->farmData.state()))
{
    setObjectName(u"JourneyMapPanel"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 8, 16, 16);
    column->setSpacing(12);
    column->addWidget(buildHeader());

    auto *host = new QWidget(this);
    host->setObjectName(u"journeySteps"_s);
    QWidget *list = look::scrollContent(host);
    auto *steps = new QVBoxLayout(list);
    steps->setContentsMargins(0, 0, 0, 0);
    steps->setSpacing(0);
    const std::vector<StepLook> &looks = stepLooks();
    for (int number = 1; number <= int(looks.size()); ++number) {
        // A connector goes before every step but the first, fading from the previous colour to
        // this one: for step 3 it runs from entry 1 (team) to entry 2 (structure).
        if (number > 1)
            steps->addWidget(new Connector(looks[std::size_t(number - 2)].colour, looks[std::size_t(number - 1)].colour, list));
        steps->addWidget(buildStep(number));
    }
    steps->addSpacing(16);
    steps->addWidget(buildSummary());
    // Takes up the spare height, so the cards stay together at the top when the list is shorter
    // than its area.
    steps->addStretch(1);
    column->addWidget(host, 1);
    // Must come after the loop, because it works on the details and arrows that buildStep has
    // collected.
    applyExpanded();
}

QWidget *JourneyMapPanel::buildHeader()
{
    const locale::Translations &t = *m_services->translations;
    const JourneyProgress done = progress();
    auto *header = new QFrame(this);
    header->setObjectName(u"journeyHeader"_s);
    header->setStyleSheet(u"#journeyHeader { border-radius:16px; background:qlineargradient(x1:0, y1:0, x2:1, y2:1,"
                          " stop:0 %1, stop:1 %2); }"_s.arg(look::Primary.name(), look::Primary.darker(150).name()));
    auto *column = new QVBoxLayout(header);
    column->setContentsMargins(18, 16, 18, 16);
    column->setSpacing(6);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(10);
    titleRow->addWidget(glyph(u"map"_s, 28, Qt::white, header));
    QLabel *title = look::textLabel(t.translate(u"journey.title"_s), look::font(20, QFont::Bold), Qt::white, header);
    title->setObjectName(u"journeyTitle"_s);
    titleRow->addWidget(title, 1);
    column->addLayout(titleRow);
    column->addWidget(look::textLabel(t.translate(u"journey.subtitle"_s), look::font(13), QColor(255, 255, 255, 220), header));
    auto *figures = new QHBoxLayout;
    QLabel *percent = look::textLabel(QString::number(done.percent) + u"% "_s + t.translate(u"journey.complete"_s),
                                      look::font(14, QFont::DemiBold), Qt::white, header);
    percent->setObjectName(u"journeyPercent"_s);
    figures->addWidget(percent, 1);
    // The total of 5 is written out here and in the bar's range below. Both must change with the
    // number of entries in stepLooks(); with 3 steps done the label starts "3/5" and the bar is
    // 60% full.
    QLabel *count = look::textLabel(QString::number(done.done) + u"/5 "_s + t.translate(u"journey.stepsLabel"_s),
                                    look::font(14, QFont::DemiBold), Qt::white, header);
    count->setObjectName(u"journeyCount"_s);
    count->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    count->setWordWrap(false);
    figures->addWidget(count);
    column->addLayout(figures);
    auto *bar = new QProgressBar(header);
    bar->setObjectName(u"journeyBar"_s);
    bar->setRange(0, 5);
    bar->setValue(done.done);
    bar->setTextVisible(false);
    bar->setFixedHeight(8);
    bar->setStyleSheet(u"QProgressBar { background:rgba(255,255,255,77); border:none; border-radius:4px; }"
                       " QProgressBar::chunk { background:white; border-radius:4px; }"_s);
    column->addWidget(bar);
    return header;
}

// Builds the card of a step from 1 up to the table's size; the number is not checked. It appends
// to m_arrows, m_details and m_cards, so it must run once per step in ascending order: tapStep and
// applyExpanded take index 0 to be step 1.
QFrame *JourneyMapPanel::buildStep(int number)
{
    const locale::Translations &t = *m_services->translations;
    const StepLook &step = stepLooks()[std::size_t(number - 1)];
    const bool done = isStepDone(m_completed, step.key);
    const bool next = m_place.nextStep == step.key;
    auto *card = new engine::TapFrame(this);
    card->setObjectName(u"journeyStep_"_s + step.key);
    card->setCursor(Qt::PointingHandCursor);
    // The next step takes precedence over a done one in both border and badge, while the circle
    // and its icon depend on completion alone.
    const QString border = next ? step.colour.name() : done ? look::Green.name() : u"#333333"_s;
    card->setStyleSheet(u"#%1 { background:%2; border:%3px solid %4; border-radius:14px; }"_s.arg(card->objectName(), look::Card.name())
                            .arg(next ? 2 : 1)
                            .arg(border));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(10);

    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    // A done step has a solid green circle with a white check; any other has its own icon on an
    // 18% tint of its colour.
    QColor circle = done ? look::Green : step.colour;
    if (!done)
        circle.setAlphaF(0.18);
    QLabel *icon = glyph(done ? u"check"_s : step.icon, 24, done ? QColor(Qt::white) : step.colour, card);
    icon->setObjectName(u"stepIcon"_s);
    icon->setFixedSize(48, 48);
    // The background needs HexArgb to keep the alpha set above; the plain name() drops it and
    // would paint the circle solid.
    icon->setStyleSheet(u"color:%1; background:%2; border-radius:24px;"_s.arg(
        (done ? QColor(Qt::white) : step.colour).name(), circle.name(QColor::HexArgb)));
    row->addWidget(icon, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    QLabel *title = look::textLabel(t.translate(u"journey.steps."_s + step.key + u".title"_s), look::font(15, QFont::Bold),
                                    look::OnSurface, card);
    titleRow->addWidget(title, 1);
    if (next || done) {
        const QColor colour = next ? step.colour : look::Green;
        QLabel *badge = look::textLabel(t.translate(next ? u"journey.nextStep"_s : u"journey.completed"_s),
                                        look::font(10, QFont::Bold), Qt::white, card);
        badge->setObjectName(next ? u"nextStepBadge"_s : u"completedBadge"_s);
        badge->setWordWrap(false);
        badge->setStyleSheet(u"color:white; background:%1; border-radius:8px; padding:2px 8px;"_s.arg(colour.name()));
        titleRow->addWidget(badge, 0, Qt::AlignTop);
    }
    texts->addLayout(titleRow);
    texts->addWidget(look::textLabel(t.translate(u"journey.steps."_s + step.key + u".desc"_s), look::font(12), look::Muted, card));
    row->addLayout(texts, 1);
    QLabel *arrow = glyph(u"expand_more"_s, 24, look::Muted, card);
    m_arrows.push_back(arrow);
    row->addWidget(arrow, 0, Qt::AlignVCenter);
    column->addLayout(row);

    auto *details = new QWidget(card);
    details->setObjectName(u"stepDetails"_s);
    auto *detailColumn = new QVBoxLayout(details);
    detailColumn->setContentsMargins(0, 0, 0, 0);
    detailColumn->setSpacing(8);
    auto *divider = new QFrame(details);
    divider->setFixedHeight(1);
    divider->setStyleSheet(u"background:#3a3a3a;"_s);
    detailColumn->addWidget(divider);
    // A read-only map shows the notice in place of the help text and all actions, so nothing can
    // be opened from it.
    if (m_place.readOnly) {
        detailColumn->addWidget(noticeBox(u"readOnlyNotice"_s, look::Amber, u"info_outline"_s,
                                          t.translate(u"journey.readOnlyMessage"_s), details));
    } else {
        if (step.key == u"team"_s)
            detailColumn->addWidget(
                noticeBox(u"teamHelp"_s, look::Blue, u"info"_s, t.translate(u"journey.steps.team.help"_s), details));
        for (const StepAction &action : step.actions) {
            // Two cases must stay apart. A null member pointer in the table means the structure
            // notice and still gets a button; a member pointer whose opener is unset in the
            // services gets no button at all.
            const JourneyOpeners::Open *open = action.open ? &(m_services->openers.*(action.open)) : nullptr;
            if (open && !*open)
                continue;
            auto *button = new QPushButton(look::icon(action.icon, 18, Qt::white), t.translate(action.labelKey), details);
            button->setObjectName(u"journeyAction"_s);
            // The action buttons share one object name, so this property is what tells them apart.
            button->setProperty("labelKey", action.labelKey);
            button->setCursor(Qt::PointingHandCursor);
            button->setStyleSheet(look::filledButtonStyle(step.colour, Qt::white));
            if (open) {
                // The lambda holds its own copy of the opener, so a click does not go through the
                // local pointer.
                const JourneyOpeners::Open opener = *open;
                connect(button, &QPushButton::clicked, this, [this, opener] { opener(this); });
            } else {
                connect(button, &QPushButton::clicked, this, &JourneyMapPanel::showStructureNotice);
            }
            detailColumn->addWidget(button);
        }
    }
    column->addWidget(details);
    m_details.push_back(details);
    connect(card, &engine::TapFrame::tapped, this, [this, number] { tapStep(number); });
    m_cards.push_back(card);
    return card;
}

// Chooses between the all-complete card and the reminder. Colour, icon, object name and
// translation group all follow the same flag, so they must change together.
QWidget *JourneyMapPanel::buildSummary()
{
    const locale::Translations &t = *m_services->translations;
    const bool all = progress().allComplete();
    const QColor colour = all ? look::Green : look::Blue;
    auto *card = new QFrame(this);
    card->setObjectName(all ? u"allCompleteCard"_s : u"reminderCard"_s);
    card->setStyleSheet(u"#%1 { background:%2; border:1px solid %3; border-radius:14px; }"_s.arg(
        card->objectName(), tint(colour, 0.12), tint(colour, 0.5)));
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(16, 14, 16, 14);
    row->setSpacing(12);
    row->addWidget(glyph(all ? u"check_circle"_s : u"lightbulb_outline"_s, 28, colour, card), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    const QString group = all ? u"journey.allComplete."_s : u"journey.reminder."_s;
    texts->addWidget(look::textLabel(t.translate(group + u"title"_s), look::font(15, QFont::Bold), look::OnSurface, card));
    texts->addWidget(look::textLabel(t.translate(group + u"message"_s), look::font(13), look::Muted, card));
    row->addLayout(texts, 1);
    return card;
}

// Opens the tapped step, or closes it if it is already open; 0 means none is open. With step 2
// open, tapping 4 closes 2 and opens 4, and tapping 4 again leaves all closed. Numbers without a
// card are ignored.
void JourneyMapPanel::tapStep(int number)
{
    if (number < 1 || number > int(m_cards.size()))
        return;
    m_expanded = m_expanded == number ? 0 : number;
    applyExpanded();
}

// Brings all cards into line with m_expanded in one pass, which keeps at most one open. The index
// is one less than the step number, so m_expanded 3 shows m_details[2].
void JourneyMapPanel::applyExpanded()
{
    for (std::size_t i = 0; i < m_details.size(); ++i) {
        const bool open = int(i) + 1 == m_expanded;
        m_details[i]->setVisible(open);
        m_arrows[i]->setText(look::iconGlyph(open ? u"expand_less"_s : u"expand_more"_s));
    }
}

// Explains the structure step in a dialog over the panel, as that step has no opener to call.
void JourneyMapPanel::showStructureNotice()
{
    const locale::Translations &t = *m_services->translations;
    auto *box = new QFrame;
    box->setObjectName(u"structureNotice"_s);
    box->setStyleSheet(u"#structureNotice { background:%1; border-radius:16px; }"_s.arg(look::Surface.name()));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(20, 20, 20, 12);
    column->setSpacing(12);
    auto *titleRow = new QHBoxLayout;
    titleRow->addWidget(glyph(u"info_outline"_s, 24, look::Orange, box));
    titleRow->addWidget(look::textLabel(t.translate(u"journey.steps.structure.accessTitle"_s), look::font(17, QFont::Bold),
                                        look::OnSurface, box),
                        1);
    column->addLayout(titleRow);
    column->addWidget(look::textLabel(t.translate(u"journey.steps.structure.accessMessage"_s), look::font(14), look::Muted, box));
    auto *gotIt = new QPushButton(t.translate(u"common.gotIt"_s), box);
    gotIt->setObjectName(u"gotItButton"_s);
    gotIt->setCursor(Qt::PointingHandCursor);
    gotIt->setStyleSheet(look::textButtonStyle(look::Orange));
    // The navigator is looked up on the click, since the box is not yet in a dialog when the
    // button is connected. Without one the click does nothing.
    connect(gotIt, &QPushButton::clicked, box, [box] {
        if (auto *navigator = engine::Navigator::of(box))
            navigator->finish(box);
    });
    column->addWidget(gotIt, 0, Qt::AlignRight);
    engine::showCentredDialog(this, box, /*dismissible=*/true, 0.85);
}

// Shows the panel as a dialog and completes when the awaited dialog call does, dropping its
// result. Services and place are taken by value, so the coroutine owns them until they are moved
// into the panel.
QCoro::Task<> showJourneyMap(QWidget *context, JourneyMapServicesPtr services, JourneyPlace place)
{
    QWidget *window = context ? context->window() : nullptr;
    // The height passed on below is a fifth of this: 200 for a window 1000 high, or 160 from the
    // fallback of 800 when there is no context.
    const double height = window ? window->height() : 800;
    auto *panel = new JourneyMapPanel(std::move(services), std::move(place));
    ui::AppDialogOptions options;
    options.minTopOffset = 0;
    co_await ui::AppDialogs::show<bool>(panel, context, height * 0.2, std::move(options));
}

} // namespace tolvane::assistant
