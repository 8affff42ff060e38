/*
 * Lays out one category as a header with progress figures above a scrolling two-column grid of
 * tappable cards. The constructor builds the parts that stay and keeps pointers to those that
 * change; redraw() then fills the figures and builds the cards anew, at the start and on each
 * change signal from the progress object. Cards and the reader both take their subtopic from
 * subtopicFor(), so an unknown id gives a placeholder in either place. A tap leads through
 * openSubtopic() to a reader, whose completion callback hands the id to the function given at
 * construction; nothing here records it.
 */
#include "guides/screens/guidetopicscreen.h"

#include "engine/widgets/look.h"
#include "engine/widgets/navigator.h"
#include "engine/widgets/tapframe.h"
#include "guides/guideprogress.h"
#include "guides/screens/guidesubtopicreader.h"
#include "locale/numberforms.h"
#include "ui/appdialogs.h"

#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;
namespace look = tolvane::engine::look;

namespace tolvane::guides {

namespace {


// Used by the grid's spacing and again by the width sum in sizeCards(), so the two must stay one
// value.
constexpr int GridGap = 16;
// Width over height: a card 320 pixels wide is 200 high before its contents are taken into
// account.
constexpr double CardRatio = 1.6;

} // namespace

// Fills in the fields that the cards read, so a missing subtopic needs no special case when drawn.
// The id asked for is kept, so the card can still be matched to its place in the category.
GuideSubtopic GuideTopicScreen::placeholder(const QString &id, const locale::Translations &t)
{
    GuideSubtopic subtopic;
    subtopic.id = id;
    subtopic.title = frameText(t, u"topicNotFound"_s);
    subtopic.description = frameText(t, u"topicNotAvailable"_s);
    subtopic.icon = {u"help_outline"_s, true};
    subtopic.difficulty = u"easy"_s;
    subtopic.minutes = 5;
    subtopic.content = frameText(t, u"topicContentNotAvailable"_s);
    return subtopic;
}

GuideTopicScreen::GuideTopicScreen(GuideServicesPtr services, GuideCategory category, GuideProgress *progress,
                                   Completed completed, QWidget *parent)
    : QWidget(parent),
      m_services(std::move(services)),
      m_category(std::move(category)),
      m_progress(progress),
      m_completed(std::move(completed))
{
    setObjectName(u"GuideTopicScreen"_s);
    // A plain QWidget subclass paints its style sheet background only with this attribute. The
    // "#name" selectors used here keep each background from spreading to child widgets.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(u"#GuideTopicScreen { background:%1; }"_s.arg(look::Background.name()));
    const QColor colour = categoryColour(m_category);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Header: a gradient from the category colour to transparent.
    auto *header = new QWidget(this);
    header->setObjectName(u"topicHeader"_s);
    header->setAttribute(Qt::WA_StyledBackground);
    // The end stop is the same colour at alpha 0, not plain transparent black, so the hue holds
    // while it fades: #009688 ends as #00009688. It needs HexArgb, because name() alone drops the
    // alpha.
    header->setStyleSheet(u"#topicHeader { background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 %1, stop:1 %2); }"_s
                              .arg(colour.name(), tint(colour, 0).name(QColor::HexArgb)));
    auto *headerColumn = new QVBoxLayout(header);
    headerColumn->setContentsMargins(8, 12, 16, 16);
    headerColumn->setSpacing(10);
    auto *titleRow = new QHBoxLayout;
    auto *back = new QPushButton(header);
    back->setObjectName(u"topicBack"_s);
    back->setFixedSize(44, 44);
    back->setCursor(Qt::PointingHandCursor);
    back->setStyleSheet(u"QPushButton { background:transparent; border:none; border-radius:22px; }"
                        " QPushButton:hover { background:rgba(255,255,255,30); }"_s);
    auto *backLayout = new QHBoxLayout(back);
    backLayout->setContentsMargins(0, 0, 0, 0);
    QLabel *arrow = guideIconLabel({u"arrow_back"_s, true}, 24, Qt::white, back);
    // The glyph lies over the middle of the button; letting mouse events through leaves pressing
    // and hovering to the button itself.
    arrow->setAttribute(Qt::WA_TransparentForMouseEvents);
    backLayout->addWidget(arrow, 0, Qt::AlignCenter);
    connect(back, &QPushButton::clicked, this, [this] {
        // The navigator is looked up at the click, not at construction, when this screen may not
        // yet have its final parent. Without one the click does nothing.
        if (engine::Navigator *navigator = engine::Navigator::of(this))
            navigator->finish(this);
    });
    titleRow->addWidget(back);
    auto *title = look::textLabel(m_category.title, guidePixelFont(20, QFont::Bold), Qt::white, header);
    title->setObjectName(u"topicTitle"_s);
    titleRow->addWidget(title, 1);
    m_doneMark = guideIconLabel({u"check_circle"_s}, 26, look::Green, header);
    m_doneMark->setObjectName(u"topicDoneMark"_s);
    titleRow->addWidget(m_doneMark);
    headerColumn->addLayout(titleRow);

    auto *aboutRow = new QHBoxLayout;
    aboutRow->setContentsMargins(8, 0, 0, 0);
    aboutRow->setSpacing(12);
    aboutRow->addWidget(iconTile(m_category.icon, 24, 44, Qt::white, tint(Qt::white, 0.2), 10, header));
    aboutRow->addWidget(look::textLabel(m_category.description, guidePixelFont(14), Qt::white, header), 1);
    headerColumn->addLayout(aboutRow);

    auto *progressCard = new QWidget(header);
    progressCard->setObjectName(u"topicProgressCard"_s);
    progressCard->setAttribute(Qt::WA_StyledBackground);
    progressCard->setStyleSheet(u"#topicProgressCard { background:%1; border:1px solid %2; border-radius:12px; }"_s.arg(
        look::Card.name(), tint(colour, 0.3).name(QColor::HexArgb)));
    auto *cardColumn = new QVBoxLayout(progressCard);
    cardColumn->setContentsMargins(14, 12, 14, 12);
    cardColumn->setSpacing(8);
    auto *figuresRow = new QHBoxLayout;
    figuresRow->setSpacing(8);
    auto *word = look::textLabel(frameText(*m_services->translations, u"progressLabel"_s), guidePixelFont(14, QFont::DemiBold), colour, progressCard);
    word->setWordWrap(false);
    figuresRow->addWidget(word);
    m_countText = look::textLabel(QString(), guidePixelFont(13), look::Muted, progressCard);
    m_countText->setObjectName(u"topicCount"_s);
    figuresRow->addWidget(m_countText, 1);
    m_percentChip = new QLabel(progressCard);
    m_percentChip->setObjectName(u"topicPercent"_s);
    m_percentChip->setFont(guidePixelFont(13, QFont::Bold));
    m_percentChip->setStyleSheet(u"color:%1; background:%2; border-radius:10px; padding:2px 10px;"_s.arg(
        colour.name(), tint(colour, 0.1).name(QColor::HexArgb)));
    figuresRow->addWidget(m_percentChip);
    cardColumn->addLayout(figuresRow);
    m_bar = new GuideProgressBar(colour, QColor(0x42, 0x42, 0x42), progressCard);
    cardColumn->addWidget(m_bar);
    headerColumn->addWidget(progressCard);
    column->addWidget(header);

    // Body: the heading and the grid of cards.
    auto *host = new QWidget(this);
    QWidget *content = look::scrollContent(host);
    auto *body = new QVBoxLayout(content);
    body->setContentsMargins(16, 16, 16, 16);
    body->setSpacing(12);
    body->addWidget(look::textLabel(frameText(*m_services->translations, u"learningSubtopics"_s), guidePixelFont(18, QFont::Bold), look::OnSurface, content));
    m_gridHost = new QWidget(content);
    m_gridHost->installEventFilter(this);
    m_grid = new QGridLayout(m_gridHost);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setHorizontalSpacing(GridGap);
    m_grid->setVerticalSpacing(GridGap);
    // Equal stretch gives both columns the same width, which is what sizeCards() assumes when it
    // halves the space.
    m_grid->setColumnStretch(0, 1);
    m_grid->setColumnStretch(1, 1);
    body->addWidget(m_gridHost);
    body->addStretch(1);
    column->addWidget(host, 1);

    // Progress is optional. With `this` as the receiver, Qt drops the connection when either
    // object is destroyed.
    if (m_progress)
        connect(m_progress, &GuideProgress::changed, this, &GuideTopicScreen::redraw);
    // Must come last: redraw() uses the labels, the bar and the grid without checking that they
    // exist.
    redraw();
}

// Looks the subtopic up with actions bound to this screen. The actions are stored functions that
// may be run after the screen has gone, so they hold a QPointer to it, and copies of the service
// functions instead of reaching through `this`.
GuideSubtopic GuideTopicScreen::subtopicFor(const QString &id)
{
    QPointer<GuideTopicScreen> self(this);
    GuideScreenActions actions;
    const std::function<void(QWidget *)> createFarm = m_services->createFarm;
    if (createFarm)
        actions.createFarm = [self, createFarm] {
            if (self)
                createFarm(self);
        };
    if (m_services->screenFor) {
        const auto screenFor = m_services->screenFor;
        actions.screenFor = [self, screenFor](const QString &label) -> std::function<void()> {
            // Asks for the label's screen once just to learn whether there is one. An empty
            // function goes back when there is none, so the caller can tell before offering
            // anything to press.
            if (!self || !screenFor(self, label))
                return {};
            // Asks again when run, so the opener is made for the screen as it is at that moment,
            // and a screen destroyed in between ends the action quietly.
            return [self, screenFor, label] {
                if (!self)
                    return;
                if (std::function<void()> open = screenFor(self, label))
                    open();
            };
        };
    }
    // value_or() evaluates its argument even when the subtopic is found, so the placeholder's
    // texts are looked up on each call.
    return findGuideSubtopic(id, actions).value_or(placeholder(id, *m_services->translations));
}

// Brings the whole view in line with the progress object. The header widgets are updated in place,
// while the cards are replaced, since their icon, colours and fill depend on completion.
void GuideTopicScreen::redraw()
{
    // Without a progress object, or once it has been destroyed and the QPointer is null, nothing
    // counts as completed: a category of 12 subtopics shows 0 of 12.
    const GuideFigures figures = m_progress ? m_progress->of(m_category) : GuideFigures{0, int(m_category.subtopicIds.size())};
    const locale::Translations &t = *m_services->translations;
    m_countText->setText(frameText(t, u"countCompleted"_s,
                                   {{u"completed"_s, locale::integerText(figures.completed)},
                                    {u"total"_s, locale::integerText(figures.total)}}));
    m_percentChip->setText(percentText(figures.percent(), t));
    m_bar->setFraction(figures.fraction());
    m_doneMark->setVisible(figures.fraction() >= 1.0);

    // deleteLater() keeps the old cards alive until control is back in the event loop, so a redraw
    // set off from a card's own signal does not destroy it in mid-call. The list is cleared at
    // once, so sizeCards() measures just the new cards; a deleted widget leaves the grid layout by
    // itself.
    for (QWidget *card : m_cards)
        card->deleteLater();
    m_cards.clear();
    for (int i = 0; i < int(m_category.subtopicIds.size()); ++i) {
        QWidget *card = subtopicCard(i, m_category.subtopicIds[i], m_gridHost);
        // Fills row by row: index 5 goes to row 2, column 1.
        m_grid->addWidget(card, i / 2, i % 2);
        m_cards.push_back(card);
    }
    // Waits until all cards are in the list, because the tallest one sets the height for the rest.
    sizeCards();
}

QWidget *GuideTopicScreen::subtopicCard(int index, const QString &id, QWidget *parent)
{
    const GuideSubtopic subtopic = subtopicFor(id);
    const bool completed = m_progress && m_progress->isCompleted(id);
    const QColor colour = categoryColour(m_category);
    auto *card = new engine::TapFrame(parent);
    // The index makes the name unique in the grid, and the style sheet below selects the card by
    // it, so the name has to be set first.
    card->setObjectName(u"subtopicCard_%1"_s.arg(index));
    card->setProperty("completed", completed);
    card->setCursor(Qt::PointingHandCursor);
    card->setAttribute(Qt::WA_StyledBackground);
    // Just the two gradient stops; they are put into the full style below. An open card fades from
    // a 12% tint of the category colour to the card colour.
    const QString fill = completed ? u"stop:0 #1b5e20, stop:1 #2e7d32"_s
                                   : u"stop:0 %1, stop:1 %2"_s.arg(tint(colour, 0.12).name(QColor::HexArgb), look::Card.name());
    card->setStyleSheet(u"#%1 { background: qlineargradient(x1:0, y1:0, x2:1, y2:1, %2); border-radius:12px; }"_s.arg(
        card->objectName(), fill));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(12, 12, 12, 10);
    column->setSpacing(6);
    auto *top = new QHBoxLayout;
    top->addWidget(iconTile(completed ? GuideIcon{u"check"_s} : subtopic.icon, 18, 30, Qt::white,
                            completed ? look::Green : colour, 6, card));
    top->addStretch(1);
    const QColor levelColour = difficultyColour(subtopic.difficulty);
    auto *level = new QLabel(difficultyText(subtopic.difficulty, *m_services->translations), card);
    level->setObjectName(u"difficultyChip"_s);
    // difficultyText() hands an unknown level back as it came, so the label is told not to read it
    // as markup.
    level->setTextFormat(Qt::PlainText);
    level->setFont(guidePixelFont(11, QFont::DemiBold));
    level->setStyleSheet(u"color:%1; background:%2; border-radius:8px; padding:1px 8px;"_s.arg(
        levelColour.name(), tint(levelColour, 0.15).name(QColor::HexArgb)));
    top->addWidget(level);
    column->addLayout(top);
    auto *title = look::textLabel(subtopic.title, guidePixelFont(14, QFont::DemiBold),
                                  completed ? QColor(0xf1, 0xf8, 0xe9) : look::OnSurface, card);
    title->setObjectName(u"subtopicTitle"_s);
    // Room for three lines and two spare pixels, so a long title is cut off instead of stretching
    // all cards: a line spacing of 17 gives 53.
    title->setMaximumHeight(title->fontMetrics().lineSpacing() * 3 + 2);
    column->addWidget(title);
    column->addStretch(1);
    auto *bottom = new QHBoxLayout;
    auto *minutes = new QWidget(card);
    minutes->setObjectName(u"minutesChip"_s);
    minutes->setAttribute(Qt::WA_StyledBackground);
    minutes->setStyleSheet(u"#minutesChip { background:rgba(255,255,255,30); border-radius:8px; }"_s);
    auto *minutesRow = new QHBoxLayout(minutes);
    minutesRow->setContentsMargins(6, 2, 8, 2);
    minutesRow->setSpacing(4);
    minutesRow->addWidget(guideIconLabel({u"schedule"_s}, 12, look::Muted, minutes));
    auto *minutesText = new QLabel(frameText(*m_services->translations, u"minutesShort"_s,
                                               {{u"minutes"_s, locale::integerText(subtopic.minutes)}}),
                                     minutes);
    minutesText->setObjectName(u"minutesText"_s);
    minutesText->setFont(guidePixelFont(11));
    minutesText->setStyleSheet(u"color:#e0e0e0; background:transparent;"_s);
    minutesRow->addWidget(minutesText);
    bottom->addWidget(minutes);
    bottom->addStretch(1);
    bottom->addWidget(iconTile({u"arrow_forward"_s, true}, 14, 24, colour, tint(colour, 0.15), 6, card));
    column->addLayout(bottom);
    // The tap carries the index, and openSubtopic() reads the id and completion afresh from it.
    connect(card, &engine::TapFrame::tapped, this, [this, index] { openSubtopic(index); });
    return card;
}

// Gives all cards one height for the present width. It is worked out from the layouts, not from
// the height the cards have now, so they can shrink again when the grid gets wider.
void GuideTopicScreen::sizeCards()
{
    // The fallback takes the body's 16-pixel margins off both sides of the screen's width.
    const int width = m_gridHost->width() > 0 ? m_gridHost->width() : std::max(0, this->width() - 32);
    // A grid of 346 pixels gives (346 - 16) / 2 = 165 per card, and so a height of 103. Below a
    // grid width of 256 the floor of 120 takes over.
    const int cardWidth = std::max(120, (width - GridGap) / 2);
    // The grid's proportion, unless a card's contents need more at this width: a title that wraps onto a second
    // line would otherwise be squeezed out of its card. Every card takes the one height, so the rows stay even.
    int height = int(cardWidth / CardRatio);
    for (QWidget *card : m_cards)
        if (QLayout *layout = card->layout())
            height = std::max(height, layout->hasHeightForWidth() ? layout->totalHeightForWidth(cardWidth)
                                                                  : layout->totalMinimumSize().height());
    for (QWidget *card : m_cards)
        card->setFixedHeight(height);
}

bool GuideTopicScreen::eventFilter(QObject *watched, QEvent *event)
{
    // The grid's own width decides the cards' height, once its layout has given it one.
    if (watched == m_gridHost && event->type() == QEvent::Resize)
        sizeCards();
    // The event is passed on, so the grid still lays itself out. New card heights may resize the
    // grid host and bring another event here, but the same width gives the same height, so it
    // settles.
    return QWidget::eventFilter(watched, event);
}

// Opens the reader on a fresh copy of the subtopic. Whether it is completed is read once, here; a
// later change does not reach a reader that is already open.
void GuideTopicScreen::openSubtopic(int index)
{
    if (index < 0 || index >= int(m_category.subtopicIds.size()))
        return;
    const QString id = m_category.subtopicIds[index];
    const bool completed = m_progress && m_progress->isCompleted(id);
    // Copied, like the id, so that the callback does not touch this screen when it runs.
    Completed report = m_completed;
    auto *reader = new GuideSubtopicReader(subtopicFor(id), categoryColour(m_category), completed,
                                           [report, id] {
                                               if (report)
                                                   report(id);
                                           },
                                           m_services->translations, m_services->timings);
    const int windowHeight = window() ? window()->height() : 900;
    // The last argument is 15% of the window's height but at least 80: a height of 900 gives 135,
    // while 500 would give 75 and is raised to 80.
    ui::AppDialogs::open(reader, this, std::max(80.0, windowHeight * 0.15));
}

} // namespace tolvane::guides
