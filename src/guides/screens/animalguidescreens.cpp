/*
 * Builds the sheets of the animal guide and the steps between them. Each show function creates a
 * content widget and a matching header row and hands both to AppDialogs::open. A tap on a card or
 * tile, or on the back button, goes through closeThen, which closes the current sheet and opens
 * the neighbouring one from the navigator on a later pass of the event loop. The guide context is
 * copied from sheet to sheet, so no sheet depends on the one before it staying alive. On the last
 * sheet the section cards only report taps, while the screen keeps the open state and drives their
 * animations.
 */
#include "guides/screens/animalguidescreens.h"

#include "engine/widgets/look.h"
#include "engine/widgets/navigator.h"
#include "engine/widgets/tapframe.h"
#include "guides/screens/guidewidgets.h"
#include "locale/translations.h"
#include "ui/appdialogs.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtCore/QVariantAnimation>
#include <QtGui/QFontMetrics>
#include <QtGui/QPainter>
#include <QtWidgets/QGraphicsOpacityEffect>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;
namespace look = tolvane::engine::look;

namespace tolvane::guides {

namespace {


// Converts to the int milliseconds that QVariantAnimation takes. The cast rounds toward zero, so a
// duration below 1 ms would come out as 0, which setExpanded treats as "no animation".
int ms(engine::Duration duration)
{
    return int(std::chrono::duration_cast<std::chrono::milliseconds>(duration).count());
}

// Height in pixels of the window that holds `context`, or 900 without a context. The sheets derive
// their maximum heights from it: at 900 the flock types get 720 (0.8), the topics 675 (0.75) and
// the sections 810 (0.9).
int screenHeightOf(const QWidget *context)
{
    return context && context->window() ? context->window()->height() : 900;
}

/// The flock type's picture in a tinted circle, or its icon when the emoji font cannot draw it.
QWidget *picture(const AnimalGuideFlockType &type, int circle, int inner, int fallbackIcon, QWidget *parent)
{
    const QColor colour = QColor::fromRgb(type.colour);
    auto *box = new QWidget(parent);
    box->setObjectName(u"typePicture"_s);
    box->setFixedSize(circle, circle);
    box->setAttribute(Qt::WA_StyledBackground);
    // The id selector keeps the circle's background off the child label. HexArgb writes the alpha
    // channel as well, which name() alone would drop. Half the box's size as the radius makes the
    // square a circle: 80 gives 40.
    box->setStyleSheet(u"#typePicture { background:%1; border-radius:%2px; }"_s.arg(tint(colour, 0.15).name(QColor::HexArgb))
                           .arg(circle / 2));
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    QFont emoji(u"Noto Color Emoji"_s);
    emoji.setPixelSize(inner);
    // Only the first code point decides between emoji and icon. value(0) yields 0 for an empty
    // picture instead of reading past the end.
    const char32_t codePoint = type.picture.toUcs4().value(0);
    if (QFontMetrics(emoji).inFontUcs4(codePoint)) {
        auto *label = new QLabel(type.picture, box);
        label->setObjectName(u"typeEmoji"_s);
        label->setFont(emoji);
        label->setAlignment(Qt::AlignCenter);
        label->setStyleSheet(u"background:transparent;"_s);
        layout->addWidget(label, 0, Qt::AlignCenter);
    } else {
        layout->addWidget(guideIconLabel(type.icon, fallbackIcon, colour, box), 0, Qt::AlignCenter);
    }
    return box;
}

/// A sheet's header row: an optional back button, the title and a close button. `content` is the sheet's body.
QWidget *sheetHeader(QWidget *lead, const QString &title, const QFont &font, bool withBack, QWidget *content,
                     std::function<void()> back)
{
    // The header has no parent here; the caller passes it on through AppDialogOptions. `lead`
    // becomes its child when it is added to the row, so the caller must not delete it.
    auto *header = new QWidget;
    header->setObjectName(u"animalGuideHeader"_s);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(12, 0, 12, 4);
    row->setSpacing(8);
    // `back` is used only in this branch, so a caller without a back button can pass an empty
    // function.
    if (withBack) {
        QPushButton *backButton = guideIconButton({u"arrow_back"_s, true}, u"animalGuideBack"_s, 40, header);
        QObject::connect(backButton, &QPushButton::clicked, header, std::move(back));
        row->addWidget(backButton);
    }
    if (lead)
        row->addWidget(lead);
    auto *label = look::textLabel(title, font, look::OnSurface, header);
    label->setObjectName(u"animalGuideTitle"_s);
    // The stretch of 1 gives the title all the spare width and so keeps the close button at the
    // far end of the row.
    row->addWidget(label, 1);
    QPushButton *close = guideIconButton({u"close"_s}, u"animalGuideClose"_s, 40, header);
    // The header does not own the content, and a plain pointer could outlive it. The QPointer
    // turns null when the content is destroyed, which makes a late click on close do nothing.
    QPointer<QWidget> body(content);
    QObject::connect(close, &QPushButton::clicked, header, [body] {
        if (body)
            ui::AppDialogs::close(body);
    });
    row->addWidget(close);
    return header;
}

/// Closes the sheet of `current`, then, once that event has been handled, runs `next` with the navigator.
void closeThen(QWidget *current, std::function<void(QWidget *navigator)> next)
{
    // The navigator is looked up before the close, while `current` still has its place in the
    // widget tree. It also becomes the context of the next sheet, since `current` may be gone by
    // then.
    QPointer<engine::Navigator> navigator(engine::Navigator::of(current));
    ui::AppDialogs::close(current);
    // Without a navigator the sheet still closes, but `next` is dropped and nothing opens in its
    // place.
    if (!navigator)
        return;
    // A delay of 0 runs the function from the event loop after the current handler has returned,
    // so the tapped widget is not replaced in the middle of its own signal. With the navigator as
    // context object, the call is cancelled if the navigator is destroyed first.
    QTimer::singleShot(0, navigator, [navigator, next = std::move(next)] {
        if (navigator)
            next(navigator);
    });
}

} // namespace

// The three sheets -------------------------------------------------------------------------------------------

void showAnimalGuideDialog(QWidget *context, AnimalGuideContext guide)
{
    // This guard, repeated in the other two show functions, is what lets the content widgets
    // dereference `translations` in their constructors without a check. Code that creates those
    // widgets directly must ensure the pointer is set.
    if (!context || !guide.translations)
        return;
    // The content has to exist before the header, because the header's close button needs to know
    // which sheet to close.
    auto *content = new AnimalGuideFlockTypePicker(guide, screenHeightOf(context));
    auto *lead = new QWidget;
    lead->setObjectName(u"animalGuideLead"_s);
    lead->setFixedSize(40, 40);
    lead->setAttribute(Qt::WA_StyledBackground);
    lead->setStyleSheet(u"#animalGuideLead { background:%1; border-radius:20px; }"_s.arg(tint(look::Green, 0.15).name(QColor::HexArgb)));
    auto *leadLayout = new QHBoxLayout(lead);
    leadLayout->setContentsMargins(0, 0, 0, 0);
    leadLayout->addWidget(guideIconLabel({u"menu_book"_s}, 22, look::Green, lead), 0, Qt::AlignCenter);
    ui::AppDialogOptions options;
    options.header = sheetHeader(lead, guide.translations->translate(u"animalGuide.title"_s), guidePixelFont(18, QFont::DemiBold),
                                 false, content, {});
    // The value is 12 percent of the window height but at least 80: a height of 900 gives 108,
    // while 600 would give 72 and is raised to 80. The other two sheets pass fixed values.
    ui::AppDialogs::open(content, context, std::max(80.0, screenHeightOf(context) * 0.12), std::move(options));
}

// Opens the topics of `type`, with a back button that returns to the flock types. The back
// function holds its own copy of `guide`, so it still works once this call has returned.
void showAnimalGuideTopicPicker(QWidget *context, AnimalGuideContext guide, AnimalGuideFlockType type)
{
    if (!context || !guide.translations)
        return;
    auto *content = new AnimalGuideScreen(guide, type, screenHeightOf(context));
    QPointer<QWidget> body(content);
    ui::AppDialogOptions options;
    options.header = sheetHeader(nullptr, guide.translations->translate(u"animalGuide.selectTopic"_s),
                                 guidePixelFont(18, QFont::DemiBold), true, content, [body, guide] {
                                     if (body)
                                         closeThen(body, [guide](QWidget *navigator) { showAnimalGuideDialog(navigator, guide); });
                                 });
    ui::AppDialogs::open(content, context, 100, std::move(options));
}

// Opens the sections of one topic under the topic's own title. Going back needs `type` as well as
// `guide`, because the topic list is built anew for that flock type rather than kept from before.
void showAnimalGuideTopic(QWidget *context, AnimalGuideContext guide, AnimalGuideFlockType type, AnimalGuideTopic topic)
{
    if (!context || !guide.translations)
        return;
    auto *content = new AnimalGuideTopicScreen(guide, type, topic, screenHeightOf(context));
    QPointer<QWidget> body(content);
    ui::AppDialogOptions options;
    options.header = sheetHeader(nullptr, topic.title, guidePixelFont(18, QFont::DemiBold), true, content, [body, guide, type] {
        if (body)
            closeThen(body, [guide, type](QWidget *navigator) { showAnimalGuideTopicPicker(navigator, guide, type); });
    });
    ui::AppDialogs::open(content, context, 60, std::move(options));
}

// Flock types ------------------------------------------------------------------------------------------------

AnimalGuideFlockTypePicker::AnimalGuideFlockTypePicker(AnimalGuideContext guide, int screenHeight, QWidget *parent)
    : QWidget(parent), m_guide(std::move(guide))
{
    setObjectName(u"AnimalGuideFlockTypePicker"_s);
    // Caps the sheet at 80 percent of the given height; taller content scrolls inside it.
    setMaximumHeight(int(screenHeight * 0.8));
    // Read from m_guide, not from the parameter: `guide` was moved from in the initialiser list,
    // so its pointer is empty by now.
    const locale::Translations &t = *m_guide.translations;
    // The scroll area brings the picker's own layout.
    QWidget *content = look::scrollContent(this);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(20, 8, 20, 20);
    column->setSpacing(8);
    column->addWidget(look::textLabel(t.translate(u"animalGuide.selectFlockType"_s), guidePixelFont(24, QFont::Bold), look::OnSurface, content));
    column->addWidget(look::textLabel(t.translate(u"animalGuide.selectFlockTypeSubtitle"_s), guidePixelFont(16), look::Muted, content));
    column->addSpacing(8);
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(16);
    int index = 0;
    for (const AnimalGuideFlockType &type : animalGuideFlockTypes()) {
        const QColor colour = QColor::fromRgb(type.colour);
        auto *card = new engine::TapFrame(content);
        // The object name is also the selector in the style sheet below, so the type string may
        // hold only characters that a selector accepts. The same goes for the topic ids and
        // section ids further down.
        card->setObjectName(u"flockTypeCard_"_s + type.type);
        card->setCursor(Qt::PointingHandCursor);
        card->setAttribute(Qt::WA_StyledBackground);
        card->setStyleSheet(u"#%1 { background:%2; border:2px solid %3; border-radius:16px; }"_s.arg(
            card->objectName(), look::Card.name(), tint(colour, 0.6).name(QColor::HexArgb)));
        card->setMinimumHeight(190);
        auto *cardColumn = new QVBoxLayout(card);
        cardColumn->setContentsMargins(10, 14, 10, 14);
        cardColumn->setSpacing(6);
        cardColumn->addWidget(picture(type, 80, 46, 40, card), 0, Qt::AlignHCenter);
        auto *name = look::textLabel(animalGuideTypeName(type, t), guidePixelFont(18, QFont::Bold), colour, card);
        name->setObjectName(u"typeName"_s);
        name->setAlignment(Qt::AlignCenter);
        cardColumn->addWidget(name);
        auto *subtitle = look::textLabel(t.translate(type.subtitleKey), guidePixelFont(12), look::Muted, card);
        subtitle->setAlignment(Qt::AlignCenter);
        // Limits the subtitle to two lines plus 2 pixels, so a long translation cannot stretch its
        // card. With a line spacing of 15 the limit is 32.
        subtitle->setMaximumHeight(subtitle->fontMetrics().lineSpacing() * 2 + 2);
        cardColumn->addWidget(subtitle);
        auto *count = new QLabel(u"%1 %2"_s.arg(type.animalCount).arg(t.translate(u"animalGuide.animals"_s)), card);
        count->setObjectName(u"typeCount"_s);
        // Plain text stops QLabel from guessing the format, so markup characters in a translation
        // would be shown as they are.
        count->setTextFormat(Qt::PlainText);
        count->setFont(guidePixelFont(11, QFont::DemiBold));
        count->setStyleSheet(u"color:%1; background:%2; border-radius:9px; padding:2px 10px;"_s.arg(
            colour.name(), tint(colour, 0.15).name(QColor::HexArgb)));
        cardColumn->addWidget(count, 0, Qt::AlignHCenter);
        // `type` is captured by value because the tap comes long after the loop, when its
        // reference is no longer there to use.
        connect(card, &engine::TapFrame::tapped, this, [this, type] { choose(type); });
        // Fills two columns from left to right: index 0 and 1 share row 0, and index 3 lands in
        // row 1, column 1.
        grid->addWidget(card, index / 2, index % 2);
        ++index;
    }
    column->addLayout(grid);
    column->addStretch(1);
}

// Copies the guide into a local first, so the function given to closeThen does not capture `this`.
// It runs after this sheet has been asked to close, when the picker may already be deleted.
void AnimalGuideFlockTypePicker::choose(const AnimalGuideFlockType &type)
{
    AnimalGuideContext guide = m_guide;
    closeThen(this, [guide, type](QWidget *navigator) { showAnimalGuideTopicPicker(navigator, guide, type); });
}

// Topics ------------------------------------------------------------------------------------------------------

AnimalGuideScreen::AnimalGuideScreen(AnimalGuideContext guide, AnimalGuideFlockType type, int screenHeight, QWidget *parent)
    : QWidget(parent), m_guide(std::move(guide)), m_type(std::move(type))
{
    setObjectName(u"AnimalGuideScreen"_s);
    setMaximumHeight(int(screenHeight * 0.75));
    const locale::Translations &t = *m_guide.translations;
    const QColor colour = QColor::fromRgb(m_type.colour);
    QWidget *content = look::scrollContent(this);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(20, 8, 20, 20);
    column->setSpacing(16);
    auto *head = new QHBoxLayout;
    head->setSpacing(12);
    head->addWidget(picture(m_type, 50, 30, 25, content));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *title = look::textLabel(animalGuideTypeName(m_type, t) + u' ' + t.translate(u"animalGuide.guide"_s),
                                  guidePixelFont(20, QFont::Bold), colour, content);
    title->setObjectName(u"topicListTitle"_s);
    texts->addWidget(title);
    texts->addWidget(look::textLabel(t.translate(u"animalGuide.selectTopicSubtitle"_s), guidePixelFont(14), look::Muted, content));
    head->addLayout(texts, 1);
    column->addLayout(head);
    for (const AnimalGuideTopic &topic : animalGuideTopics(t)) {
        const QColor topicColour = QColor::fromRgb(topic.colour);
        auto *tile = new engine::TapFrame(content);
        tile->setObjectName(u"topicTile_"_s + topic.id);
        tile->setCursor(Qt::PointingHandCursor);
        tile->setAttribute(Qt::WA_StyledBackground);
        tile->setStyleSheet(u"#%1 { background:%2; border:1px solid %3; border-radius:16px; }"_s.arg(
            tile->objectName(), look::Card.name(), tint(topicColour, 0.6).name(QColor::HexArgb)));
        auto *row = new QHBoxLayout(tile);
        row->setContentsMargins(14, 14, 10, 14);
        row->setSpacing(14);
        row->addWidget(iconTile(topic.icon, 30, 60, topicColour, tint(topicColour, 0.15), 14, tile), 0, Qt::AlignTop);
        auto *body = new QVBoxLayout;
        body->setSpacing(6);
        body->addWidget(look::textLabel(topic.title, guidePixelFont(18, QFont::Bold), topicColour, tile));
        body->addWidget(look::textLabel(topic.description, guidePixelFont(14), look::Muted, tile));
        auto *chips = new QGridLayout;
        chips->setHorizontalSpacing(6);
        chips->setVerticalSpacing(6);
        // Shows at most three subtopics as a preview, two to a row. With five subtopics, the first
        // two share row 0, the third sits below on the left and the rest are left out; with none,
        // the grid stays empty.
        for (int i = 0; i < 3 && i < topic.subtopics.size(); ++i) {
            auto *chip = new QLabel(topic.subtopics[i], tile);
            chip->setObjectName(u"topicChip"_s);
            chip->setTextFormat(Qt::PlainText);
            chip->setFont(guidePixelFont(11, QFont::Medium));
            chip->setStyleSheet(u"color:%1; background:%2; border-radius:8px; padding:2px 8px;"_s.arg(
                topicColour.name(), tint(topicColour, 0.15).name(QColor::HexArgb)));
            chips->addWidget(chip, i / 2, i % 2, Qt::AlignLeft);
        }
        body->addLayout(chips);
        row->addLayout(body, 1);
        row->addWidget(guideIconLabel({u"arrow_forward_ios"_s, true}, 18, topicColour, tile), 0, Qt::AlignVCenter);
        // The tile keeps its own copy of the topic, since `topic` refers to an element of a list
        // that lives only as long as the loop.
        connect(tile, &engine::TapFrame::tapped, this, [this, topic] { choose(topic); });
        column->addWidget(tile);
    }
    column->addStretch(1);
}

// Needs both the guide and the flock type for the next sheet, and copies them out of the members
// for the same reason as the picker: the function runs when this screen may be gone.
void AnimalGuideScreen::choose(const AnimalGuideTopic &topic)
{
    AnimalGuideContext guide = m_guide;
    AnimalGuideFlockType type = m_type;
    closeThen(this, [guide, type, topic](QWidget *navigator) { showAnimalGuideTopic(navigator, guide, type, topic); });
}

// Sections ----------------------------------------------------------------------------------------------------

namespace {

/// The section's arrow, turned by `angle` degrees.
class TurningArrow final : public QWidget {
public:
    // The fixed 30 by 30 size matches the rectangle that paintEvent draws into.
    TurningArrow(QColor colour, QWidget *parent) : QWidget(parent), m_colour(std::move(colour)) { setFixedSize(30, 30); }
    // Stores the angle and schedules a repaint. Each step of the turn animation ends up here, and
    // setExpanded reads the angle back to start the next turn from it.
    void setAngle(double angle)
    {
        m_angle = angle;
        update();
    }
    double angle() const { return m_angle; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::TextAntialiasing);
        // Moving the origin to the centre has to come before the rotation. In the other order, or
        // without the move, the arrow would swing round the widget's top left corner instead of
        // turning in place.
        painter.translate(width() / 2.0, height() / 2.0);
        painter.rotate(m_angle);
        painter.setFont(look::iconFont(30));
        painter.setPen(m_colour);
        // If the lookup yields no glyph, the icon's name is drawn in its place, so paintEvent
        // never draws an empty string.
        const QString glyph = look::iconGlyph(u"expand_more"_s);
        painter.drawText(QRectF(-15, -15, 30, 30), Qt::AlignCenter, glyph.isEmpty() ? u"expand_more"_s : glyph);
    }

private:
    QColor m_colour;
    double m_angle = 0;
};

} // namespace

// Builds the header and the whole body at once, even for a closed card, and puts the card in its
// first state without animating. `section` and `t` are read only during construction. The card
// does not open itself on a tap: its owner has to answer `toggled` with setExpanded.
AnimalGuideSectionCard::AnimalGuideSectionCard(const AnimalGuideSection &section, bool expanded, engine::Duration expand,
                                               const locale::Translations &t,
                                               QWidget *parent)
    : QWidget(parent),
      m_expanded(expanded),
      m_height(new QVariantAnimation(this)),
      m_turn(new QVariantAnimation(this))
{
    const QColor colour = QColor::fromRgb(section.colour);
    setObjectName(u"section_"_s + section.id);
    // A QWidget subclass without a paintEvent of its own draws the background and border from its
    // style sheet only when this attribute is set.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(u"#%1 { background:%2; border:1px solid %3; border-radius:16px; }"_s.arg(
        objectName(), look::Card.name(), tint(colour, 0.4).name(QColor::HexArgb)));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new engine::TapFrame(this);
    header->setObjectName(u"sectionHeader"_s);
    header->setCursor(Qt::PointingHandCursor);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(14, 14, 14, 14);
    row->setSpacing(12);
    row->addWidget(iconTile(section.icon, 25, 50, colour, tint(colour, 0.15), 12, header));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *title = look::textLabel(section.title, guidePixelFont(18, QFont::Bold), colour, header);
    title->setObjectName(u"sectionTitle"_s);
    texts->addWidget(title);
    texts->addWidget(look::textLabel(section.subtitle, guidePixelFont(14), look::Muted, header));
    row->addLayout(texts, 1);
    auto *arrow = new TurningArrow(colour, header);
    // Kept as a plain QWidget because TurningArrow is known only inside this source file.
    // setExpanded casts it back, which is valid as long as nothing but a TurningArrow is stored
    // here.
    m_arrow = arrow;
    row->addWidget(arrow);
    // Forwards the tap as a signal and leaves m_expanded alone, so the card and its owner cannot
    // disagree about the state.
    connect(header, &engine::TapFrame::tapped, this, &AnimalGuideSectionCard::toggled);
    column->addWidget(header);

    m_body = new QWidget(this);
    m_body->setObjectName(u"sectionBody"_s);
    m_body->setAttribute(Qt::WA_StyledBackground);
    m_body->setStyleSheet(u"#sectionBody { background:%1; border-bottom-left-radius:16px; border-bottom-right-radius:16px; }"_s
                              .arg(tint(colour, 0.06).name(QColor::HexArgb)));
    auto *body = new QVBoxLayout(m_body);
    body->setContentsMargins(16, 12, 16, 16);
    body->setSpacing(0);
    auto *text = look::textLabel(section.content, guidePixelFont(16), QColor(0xee, 0xee, 0xee), m_body);
    text->setObjectName(u"sectionContent"_s);
    body->addWidget(text);
    body->addSpacing(20);
    body->addWidget(look::textLabel(t.translate(u"animalGuide.keyPoints"_s), guidePixelFont(16, QFont::Bold), colour, m_body));
    body->addSpacing(12);
    for (const QString &point : section.keyPoints) {
        auto *pointRow = new QHBoxLayout;
        pointRow->setSpacing(12);
        auto *dot = new QWidget(m_body);
        dot->setObjectName(u"pointDot"_s);
        dot->setFixedSize(6, 6);
        dot->setAttribute(Qt::WA_StyledBackground);
        dot->setStyleSheet(u"#pointDot { background:%1; border-radius:3px; }"_s.arg(colour.name()));
        auto *dotColumn = new QVBoxLayout;
        // The top margin of 7 and the stretch below the dot hold it beside the first line of text,
        // however many lines the key point wraps to.
        dotColumn->setContentsMargins(0, 7, 0, 0);
        dotColumn->addWidget(dot);
        dotColumn->addStretch(1);
        pointRow->addLayout(dotColumn);
        auto *pointText = look::textLabel(point, guidePixelFont(14), look::OnSurface, m_body);
        pointText->setObjectName(u"keyPoint"_s);
        pointRow->addWidget(pointText, 1);
        body->addLayout(pointRow);
        body->addSpacing(8);
    }
    // Adds to the 8 that follows the last key point, so the tip box starts 20 below the list, the
    // same gap as above the key points heading.
    body->addSpacing(12);
    // The tip box is blue whatever the section's colour.
    auto *tip = new QWidget(m_body);
    tip->setObjectName(u"sectionTip"_s);
    tip->setAttribute(Qt::WA_StyledBackground);
    tip->setStyleSheet(u"#sectionTip { background:%1; border:1px solid %2; border-radius:12px; }"_s.arg(
        tint(look::Blue, 0.12).name(QColor::HexArgb), tint(look::Blue, 0.4).name(QColor::HexArgb)));
    auto *tipColumn = new QVBoxLayout(tip);
    tipColumn->setContentsMargins(12, 12, 12, 12);
    tipColumn->setSpacing(6);
    auto *tipTitle = new QHBoxLayout;
    tipTitle->setSpacing(8);
    tipTitle->addWidget(guideIconLabel({u"lightbulb_outline"_s}, 20, look::Blue, tip));
    tipTitle->addWidget(look::textLabel(t.translate(u"animalGuide.proTips"_s), guidePixelFont(14, QFont::Bold), look::Blue, tip), 1);
    tipColumn->addLayout(tipTitle);
    auto *tipText = look::textLabel(section.tips, guidePixelFont(13), QColor(0x90, 0xca, 0xf9), tip);
    tipText->setObjectName(u"sectionTipText"_s);
    tipColumn->addWidget(tipText);
    body->addWidget(tip);
    column->addWidget(m_body);

    const QEasingCurve curve = look::cubic(0.42, 0.0, 0.58, 1.0);
    m_height->setDuration(ms(expand));
    m_height->setEasingCurve(curve);
    // Animates the height by moving the upper limit of the body. At 0 the body is hidden as well,
    // so a closed section takes no part in the layout.
    connect(m_height, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_body->setMaximumHeight(value.toInt());
        m_body->setVisible(value.toInt() > 0);
    });
    m_turn->setDuration(ms(expand));
    m_turn->setEasingCurve(curve);
    connect(m_turn, &QVariantAnimation::valueChanged, this,
            [arrow](const QVariant &value) { arrow->setAngle(value.toDouble()); });
    // Sets the first state directly, since the animations have not run yet. An open body gets no
    // upper limit, a closed one gets 0 and is hidden, and the arrow matches at 180 or 0 degrees.
    m_body->setMaximumHeight(m_expanded ? QWIDGETSIZE_MAX : 0);
    m_body->setVisible(m_expanded);
    arrow->setAngle(m_expanded ? 180 : 0);
}

// Opens or closes the body and turns the arrow alongside it. m_expanded takes the new value at
// once, before the animation ends, so isExpanded reports the target state. Asking for the state
// the card already has changes nothing and leaves a running animation alone.
void AnimalGuideSectionCard::setExpanded(bool expanded)
{
    if (expanded == m_expanded)
        return;
    m_expanded = expanded;
    auto *arrow = static_cast<TurningArrow *>(m_arrow);
    const int full = m_body->sizeHint().height();
    // Both animations are halted before their end points change, so a quick second tap does not
    // leave the old run writing heights and angles between the new ones.
    m_height->stop();
    m_turn->stop();
    // With no duration the end state is set directly, with the same limits, visibility and angles
    // as in the constructor.
    if (m_height->duration() <= 0) {
        m_body->setMaximumHeight(expanded ? QWIDGETSIZE_MAX : 0);
        m_body->setVisible(expanded);
        arrow->setAngle(expanded ? 180 : 0);
        return;
    }
    m_body->setVisible(true);
    // Closing starts from the height on screen, not from the limit: an open body has
    // QWIDGETSIZE_MAX as its limit, and counting down from there would show no movement for nearly
    // the whole run.
    m_height->setStartValue(expanded ? 0 : m_body->height());
    m_height->setEndValue(expanded ? full : 0);
    // The arrow starts from where it stands, so a reversal halfway does not jump: stopped at 120
    // degrees while opening, it turns from 120 back to 0.
    m_turn->setStartValue(arrow->angle());
    m_turn->setEndValue(expanded ? 180.0 : 0.0);
    // Once open, the limit is lifted so the body can grow when its text needs more room than the
    // size hint measured beforehand. An opening that is stopped early does not emit `finished`, so
    // this connection stays in place and fires at the end of the following close. The check of
    // m_expanded then keeps the closed body at height 0.
    if (expanded)
        connect(m_height, &QVariantAnimation::finished, this, [this] {
            if (m_expanded)
                m_body->setMaximumHeight(QWIDGETSIZE_MAX);
        }, Qt::SingleShotConnection);
    m_height->start();
    m_turn->start();
}

// Lays out the gradient header and the section cards, then starts the entrance. `type` and `topic`
// are used only here and not stored; the cards and their ids are what toggle needs later.
AnimalGuideTopicScreen::AnimalGuideTopicScreen(AnimalGuideContext guide, AnimalGuideFlockType type,
                                               AnimalGuideTopic topic, int screenHeight, QWidget *parent)
    : QWidget(parent),
      m_guide(std::move(guide)),
      m_header(new QVariantAnimation(this)),
      m_content(new QVariantAnimation(this))
{
    setObjectName(u"AnimalGuideTopicScreen"_s);
    setMaximumHeight(int(screenHeight * 0.9));
    const locale::Translations &t = *m_guide.translations;
    const QColor flockColour = QColor::fromRgb(type.colour);
    const QColor topicColour = QColor::fromRgb(topic.colour);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QWidget(this);
    header->setObjectName(u"topicHeader"_s);
    header->setAttribute(Qt::WA_StyledBackground);
    header->setStyleSheet(u"#topicHeader { background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 %1, stop:1 %2);"
                          " border-bottom-left-radius:24px; border-bottom-right-radius:24px; }"_s.arg(
                              tint(flockColour, 0.2).name(QColor::HexArgb), tint(topicColour, 0.2).name(QColor::HexArgb)));
    auto *headerColumn = new QVBoxLayout(header);
    headerColumn->setContentsMargins(20, 12, 20, 16);
    headerColumn->setSpacing(12);
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    row->addWidget(picture(type, 60, 40, 30, header));
    row->addWidget(iconTile(topic.icon, 25, 50, topicColour, tint(topicColour, 0.15), 12, header));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *title = look::textLabel(animalGuideTypeName(type, t) + u' ' + topic.title, guidePixelFont(20, QFont::Bold), topicColour, header);
    title->setObjectName(u"topicScreenTitle"_s);
    texts->addWidget(title);
    texts->addWidget(look::textLabel(t.translate(u"animalGuide.comprehensiveGuide"_s), guidePixelFont(14), look::Muted, header));
    row->addLayout(texts, 1);
    headerColumn->addLayout(row);
    auto *pill = new QWidget(header);
    pill->setObjectName(u"sectionsPill"_s);
    pill->setAttribute(Qt::WA_StyledBackground);
    pill->setStyleSheet(u"#sectionsPill { background:%1; border-radius:12px; }"_s.arg(tint(topicColour, 0.2).name(QColor::HexArgb)));
    auto *pillRow = new QHBoxLayout(pill);
    pillRow->setContentsMargins(10, 4, 12, 4);
    pillRow->setSpacing(6);
    pillRow->addWidget(guideIconLabel({u"list"_s}, 16, topicColour, pill));
    // The number is the count of the topic's subtopics, while the cards below come from
    // animalGuideSections. The two sources have to be kept in step for the label to match the
    // list.
    auto *pillText = new QLabel(u"%1 %2"_s.arg(topic.subtopics.size()).arg(t.translate(u"animalGuide.sections"_s)), pill);
    pillText->setObjectName(u"sectionsPillText"_s);
    pillText->setTextFormat(Qt::PlainText);
    pillText->setFont(guidePixelFont(12, QFont::DemiBold));
    pillText->setStyleSheet(u"color:%1; background:transparent;"_s.arg(topicColour.name()));
    pillRow->addWidget(pillText);
    headerColumn->addWidget(pill, 0, Qt::AlignLeft);
    column->addWidget(header);

    // The scrolling list gets a host widget of its own, so the fade applied to the host covers the
    // sections and leaves the header untouched.
    auto *host = new QWidget(this);
    QWidget *content = look::scrollContent(host);
    auto *list = new QVBoxLayout(content);
    list->setContentsMargins(20, 20, 20, 20);
    list->setSpacing(16);
    for (const AnimalGuideSection &section : animalGuideSections(type.type, topic.id, t)) {
        // Cards start closed, which agrees with the empty m_expanded map, where a missing id
        // counts as closed.
        auto *card = new AnimalGuideSectionCard(section, false, m_guide.timings.expand, t, content);
        const QString id = section.id;
        connect(card, &AnimalGuideSectionCard::toggled, this, [this, id] { toggle(id); });
        // m_cards and m_ids run in parallel: toggle finds an id in one and uses the same index in
        // the other, so both must be extended together and in the same order.
        m_cards.push_back(card);
        m_ids.push_back(id);
        list->addWidget(card);
    }
    list->addStretch(1);
    column->addWidget(host, 1);

    // Entrance: the header grows in with a slight overshoot, the sections fade in while sliding up by 50.
    const int headerHeight = header->sizeHint().height();
    m_header->setDuration(ms(m_guide.timings.header));
    m_header->setEasingCurve(look::cubic(0.175, 0.885, 0.32, 1.275));
    m_header->setStartValue(0.0);
    m_header->setEndValue(1.0);
    // Scales the header's upper limit by the eased value. With a height of 160, a value of 0.5
    // gives 80 and the end value 1.0 gives 160; the curve may pass 1 on the way. The inner and
    // outer max keep the limit from going below 0.
    connect(m_header, &QVariantAnimation::valueChanged, header, [header, headerHeight](const QVariant &value) {
        header->setMaximumHeight(std::max(0, int(headerHeight * std::max(0.0, value.toDouble()))));
    });
    // Removes the limit at the end, so the header can still grow later, for instance when a
    // narrower window wraps its title.
    connect(m_header, &QVariantAnimation::finished, header, [header] { header->setMaximumHeight(QWIDGETSIZE_MAX); });
    auto *fade = new QGraphicsOpacityEffect(host);
    // The host takes ownership of the effect. Using the host as context for the connection below
    // ties it to the widget whose effect and layout it touches.
    host->setGraphicsEffect(fade);
    m_content->setDuration(ms(m_guide.timings.content));
    m_content->setEasingCurve(look::cubic(0.215, 0.61, 0.355, 1.0));
    m_content->setStartValue(0.0);
    m_content->setEndValue(1.0);
    // Opacity follows the eased value, and the slide comes from the list's top margin: 70 at the
    // start, 45 at a value of 0.5 and the normal 20 at the end.
    connect(m_content, &QVariantAnimation::valueChanged, host, [fade, list](const QVariant &value) {
        const double v = value.toDouble();
        fade->setOpacity(v);
        list->setContentsMargins(20, 20 + int((1.0 - v) * 50), 20, 20);
    });
    // The entrance is skipped only when both durations are zero or less; contentDelay is not
    // considered. The sections are then made fully opaque at once and no timer is started.
    if (m_guide.timings.header.count() <= 0 && m_guide.timings.content.count() <= 0) {
        fade->setOpacity(1.0);
        return;
    }
    // Hides the sections until their own animation starts, which is later than the header's. By
    // default it begins at 300 ms and lasts 1200 ms, so the entrance is complete after 1500 ms,
    // well past the header's 800.
    fade->setOpacity(0.0);
    m_header->start();
    QPointer<QVariantAnimation> content_(m_content);
    QTimer::singleShot(m_guide.timings.contentDelay, this, [content_] {
        if (content_)
            content_->start();
    });
}

// Stops both animations while the header and the list they write to still exist. Child widgets are
// deleted only afterwards, in the QWidget destructor.
AnimalGuideTopicScreen::~AnimalGuideTopicScreen()
{
    m_header->stop();
    m_content->stop();
}

// Each section has its own entry, so several can be open at once. The new state is recorded first
// and then passed to the card with that id; an id without a card is recorded but moves nothing.
void AnimalGuideTopicScreen::toggle(const QString &sectionId)
{
    const bool open = !isExpanded(sectionId);
    m_expanded[sectionId] = open;
    for (std::size_t i = 0; i < m_ids.size(); ++i)
        if (m_ids[i] == sectionId)
            m_cards[i]->setExpanded(open);
}

// Uses find rather than operator[], which would insert an entry and cannot be called on a const
// map. A section that was never toggled has no entry and counts as closed.
bool AnimalGuideTopicScreen::isExpanded(const QString &sectionId) const
{
    const auto it = m_expanded.find(sectionId);
    return it != m_expanded.end() && it->second;
}

} // namespace tolvane::guides
