/*
 * Shows one subtopic as a row of pages that slide sideways, with buttons to step through them and
 * to complete the subtopic. GuidePageStrip holds the pages and a position measured in pages;
 * button presses reach it through slideTo() and mouse drags through an event filter, and both end
 * in place(). When the current page changes it emits currentChanged, and
 * GuideSubtopicReader::followPage() then updates the counter and the footer. On the last page
 * next() leads to complete(), which reports the completion if it is new and closes the dialog
 * after a delay.
 */
#include "guides/screens/guidesubtopicreader.h"

#include "engine/widgets/look.h"
#include "engine/widgets/navigator.h"
#include "locale/numberforms.h"
#include "ui/appdialogs.h"

#include <algorithm>

#include <QtCore/QTimer>
#include <QtCore/QVariantAnimation>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;
namespace look = tolvane::engine::look;

namespace tolvane::guides {

namespace {


// The name serves three ends: the object name, the style selector that limits the background to
// this box, and the base of the label's name, so durationChip contains durationChipText.
QWidget *chip(const GuideIcon &icon, const QString &text, const QColor &colour, const QString &name, QWidget *parent)
{
    auto *box = new QWidget(parent);
    box->setObjectName(name);
    box->setAttribute(Qt::WA_StyledBackground);
    box->setStyleSheet(u"#%1 { background:%2; border-radius:10px; }"_s.arg(name, tint(colour, 0.15).name(QColor::HexArgb)));
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(8, 3, 10, 3);
    row->setSpacing(4);
    row->addWidget(guideIconLabel(icon, 14, colour, box));
    auto *label = new QLabel(text, box);
    label->setObjectName(name + u"Text"_s);
    // Shows the text literally, so a label containing markup characters is not interpreted as rich
    // text.
    label->setTextFormat(Qt::PlainText);
    label->setFont(guidePixelFont(12, QFont::Medium));
    label->setStyleSheet(u"color:%1; background:transparent;"_s.arg(colour.name()));
    row->addWidget(label);
    return box;
}

} // namespace

// The page strip ----------------------------------------------------------------------------------------------

GuidePageStrip::GuidePageStrip(engine::Duration slide, QWidget *parent)
    : QWidget(parent), m_animation(new QVariantAnimation(this))
{
    setObjectName(u"guidePageStrip"_s);
    // The animation counts in whole milliseconds. A duration of 0 makes page changes immediate,
    // which slideTo() and the drag release handle separately.
    m_animation->setDuration(int(std::chrono::duration_cast<std::chrono::milliseconds>(slide).count()));
    m_animation->setEasingCurve(look::cubic(0.42, 0.0, 0.58, 1.0));
    // Each animation step goes through place(), so m_offset follows what is on screen and an
    // interrupted slide can resume from there.
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) { place(value.toDouble()); });
    // Presses land on the labels, buttons and scroll areas inside the pages, not on the strip.
    // Filtering at the application lets the strip see them before those widgets do.
    qApp->installEventFilter(this);
}

GuidePageStrip::~GuidePageStrip()
{
    // Ends the application-wide watch while the members that eventFilter() reads still exist.
    qApp->removeEventFilter(this);
}

// The strip becomes the page's parent. setParent() leaves a widget hidden, hence the show(), which
// comes after place() so that the page first appears in its proper position.
void GuidePageStrip::addPage(QWidget *page)
{
    page->setParent(this);
    m_pages.push_back(page);
    place(m_offset);
    page->show();
}

// Out-of-range requests are clamped, so callers may ask for one page too far; an empty strip
// yields 0. m_current takes the target at once, before the slide has finished, so a second press
// during a slide counts from the target page.
void GuidePageStrip::slideTo(int index)
{
    index = std::clamp(index, 0, std::max(0, count() - 1));
    m_animation->stop();
    const bool changed = index != m_current;
    m_current = index;
    if (m_animation->duration() <= 0) {
        place(index);
    } else {
        // Starts from the present offset rather than from a whole page, so a slide that replaces a
        // running one does not jump.
        m_animation->setStartValue(m_offset);
        m_animation->setEndValue(double(index));
        m_animation->start();
    }
    if (changed)
        Q_EMIT currentChanged(index);
}

// Puts page i at (i - offset) widths from the edge. With a width of 400 and an offset of 0.25,
// page 0 sits at -100 and page 1 at 300; in a right-to-left layout the signs flip to 100 and -300.
void GuidePageStrip::place(double offset)
{
    m_offset = offset;
    const int w = width();
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    for (std::size_t i = 0; i < m_pages.size(); ++i) {
        const double x = (double(i) - offset) * w;
        m_pages[i]->setGeometry(int(rtl ? -x : x), 0, w, height());
    }
}

void GuidePageStrip::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The offset is in pages, not pixels, so it stays valid at the new width and only the geometry
    // has to be redone, even in the middle of a slide.
    place(m_offset);
}

// Turns a mainly horizontal drag with the left button into page movement. Returning false lets the
// event go on to its widget, and true withholds it, which happens only once a drag has been
// recognised.
bool GuidePageStrip::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
        return false;
    // The application filter also sees events for objects that are not widgets and for widgets
    // elsewhere; only the strip and its descendants count here.
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget || (widget != this && !isAncestorOf(widget)) || !isVisible() || width() <= 0)
        return false;
    auto *mouse = static_cast<QMouseEvent *>(event);
    // Global coordinates are needed because the pages move under the pointer during a drag, which
    // would distort positions local to a page.
    const QPointF at = mouse->globalPosition();
    const double direction = layoutDirection() == Qt::RightToLeft ? -1.0 : 1.0;
    if (type == QEvent::MouseButtonPress) {
        if (mouse->button() == Qt::LeftButton)
            m_pressAt = at;
        m_dragging = false;
        // The press still reaches the widget below, since it may turn out to be an ordinary click.
        return false;
    }
    if (!m_pressAt)
        return false;
    // Taken before the release branch clears m_pressAt, because the release needs the distance
    // too.
    const QPointF moved = at - *m_pressAt;
    if (type == QEvent::MouseMove) {
        // A drag begins only past the platform's start distance and when it is more sideways than
        // vertical. With a distance of 10, a move of (15, 5) starts one, while (15, 20) is left to
        // vertical scrolling.
        if (!m_dragging && std::abs(moved.x()) > QApplication::startDragDistance() && std::abs(moved.x()) > std::abs(moved.y()))
            m_dragging = true;
        if (m_dragging) {
            m_animation->stop();
            // The position follows the pointer from the current page: at width 400, dragging 100
            // to the left from page 1 gives 1.25. The limits let the strip overshoot by a fifth of
            // a page at either end, so three pages range from -0.2 to 2.2.
            const double pages = std::clamp(m_current - direction * moved.x() / width(), -0.2, count() - 0.8);
            place(pages);
        }
        return m_dragging;
    }
    // Released: a drag of a fifth of the page or more turns it, a shorter one springs back.
    m_pressAt.reset();
    if (!m_dragging)
        return false;
    m_dragging = false;
    // The button under the pointer received the press but will not get this release. Raising it by
    // hand keeps it from staying pressed, and no click is sent.
    if (auto *button = qobject_cast<QAbstractButton *>(widget))
        button->setDown(false);
    // Negative means forward in both layout directions, as direction flips the sign for
    // right-to-left. At width 500, a move of -100 gives -0.2, just enough to go to the next page.
    const double share = direction * moved.x() / width();
    int target = m_current;
    if (share <= -0.2)
        target = m_current + 1;
    else if (share >= 0.2)
        target = m_current - 1;
    // On the first or last page a drag outwards is clamped back to the same page, so it springs
    // back without a signal.
    target = std::clamp(target, 0, std::max(0, count() - 1));
    const bool changed = target != m_current;
    m_current = target;
    m_animation->stop();
    // Continues from where the drag left the pages, both when turning and when springing back.
    m_animation->setStartValue(m_offset);
    m_animation->setEndValue(double(target));
    if (m_animation->duration() <= 0)
        place(target);
    else
        m_animation->start();
    if (changed)
        Q_EMIT currentChanged(target);
    return true;
}

// The reader --------------------------------------------------------------------------------------------------

GuideSubtopicReader::GuideSubtopicReader(GuideSubtopic subtopic, QColor accent, bool completed,
                                         std::function<void()> onCompleted,
                                         std::shared_ptr<const locale::Translations> translations, GuideTimings timings,
                                         QWidget *parent)
    : QWidget(parent),
      m_subtopic(std::move(subtopic)),
      m_accent(std::move(accent)),
      m_completed(completed),
      m_onCompleted(std::move(onCompleted)),
      m_t(translations ? std::move(translations) : locale::Translations::load(u"en"_s)),
      m_timings(timings),
      m_pages(buildGuidePages(m_subtopic, {frameText(*m_t, u"continued"_s), frameText(*m_t, u"contentComingSoon"_s)}))
{
    // The pages were built in the initialiser list from m_subtopic and m_t, so those two must be
    // declared before m_pages in the class.
    setObjectName(u"GuideSubtopicReader"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 4, 16, 16);
    column->setSpacing(12);
    column->addWidget(header());

    m_strip = new GuidePageStrip(m_timings.pageSlide, this);
    // The flag marks the final page, the one place where the action buttons may appear.
    for (std::size_t i = 0; i < m_pages.size(); ++i)
        m_strip->addPage(pageView(m_pages[i], i + 1 == m_pages.size()));
    connect(m_strip, &GuidePageStrip::currentChanged, this, &GuideSubtopicReader::followPage);
    column->addWidget(m_strip, 1);

    auto *footer = new QHBoxLayout;
    footer->setSpacing(12);
    m_previous = guideButton({u"arrow_back"_s, true}, frameText(*m_t, u"previous"_s), QColor(0x61, 0x61, 0x61), this);
    m_previous->setObjectName(u"readerPrevious"_s);
    connect(m_previous, &QPushButton::clicked, this, &GuideSubtopicReader::previous);
    // Stands in for the hidden Previous button with the same stretch, so the button on the right
    // keeps its half of the footer on the first page.
    m_previousSpace = new QWidget(this);
    footer->addWidget(m_previous, 1);
    footer->addWidget(m_previousSpace, 1);
    m_next = guideButton({u"arrow_forward"_s, true}, frameText(*m_t, u"next"_s), m_accent, this);
    m_next->setObjectName(u"readerNext"_s);
    connect(m_next, &QPushButton::clicked, this, &GuideSubtopicReader::next);
    footer->addWidget(m_next, 1);
    m_finish = m_completed ? guideButton({u"check_circle"_s}, frameText(*m_t, u"completed"_s), look::Green, this)
                           : guideButton({u"check"_s}, frameText(*m_t, u"complete"_s), look::Blue, this);
    m_finish->setObjectName(u"readerComplete"_s);
    // Connected to next() like the button it replaces: it shows on the last page, where next() has
    // nowhere to go and completes instead.
    connect(m_finish, &QPushButton::clicked, this, &GuideSubtopicReader::next);
    footer->addWidget(m_finish, 1);
    column->addLayout(footer);
    // Sets the initial counter and buttons, as no page change has been signalled yet. It has to
    // come last, because it touches the counter made by header(), the strip and the footer
    // widgets.
    followPage();
}

int GuideSubtopicReader::currentPage() const
{
    return m_strip->current();
}

QWidget *GuideSubtopicReader::header()
{
    auto *box = new QWidget(this);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    row->addWidget(iconTile(m_subtopic.icon, 20, 40, m_accent, tint(m_accent, 0.15), 8, box), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *title = look::textLabel(m_subtopic.title, guidePixelFont(18, QFont::Bold), m_accent, box);
    title->setObjectName(u"readerTitle"_s);
    texts->addWidget(title);
    auto *description = look::textLabel(m_subtopic.description, guidePixelFont(14), look::Muted, box);
    description->setMaximumHeight(description->fontMetrics().lineSpacing() * 2 + 2);
    texts->addWidget(description);
    row->addLayout(texts, 1);
    if (m_completed) {
        QLabel *mark = guideIconLabel({u"check_circle"_s}, 24, look::Green, box);
        mark->setObjectName(u"readerCompletedMark"_s);
        row->addWidget(mark, 0, Qt::AlignTop);
    }
    column->addLayout(row);
    auto *chips = new QHBoxLayout;
    chips->setSpacing(8);
    chips->addWidget(chip({u"schedule"_s}, frameText(*m_t, u"minutes"_s, {{u"minutes"_s, locale::integerText(m_subtopic.minutes)}}), look::Blue, u"durationChip"_s, box));
    chips->addWidget(chip(difficultyIcon(m_subtopic.difficulty), difficultyText(m_subtopic.difficulty, *m_t),
                          difficultyColour(m_subtopic.difficulty), u"difficultyChip"_s, box));
    chips->addStretch(1);
    m_counter = new QLabel(box);
    m_counter->setObjectName(u"readerCounter"_s);
    m_counter->setFont(guidePixelFont(12, QFont::Medium));
    m_counter->setStyleSheet(u"color:%1; background:transparent;"_s.arg(m_accent.name()));
    chips->addWidget(m_counter);
    column->addLayout(chips);
    return box;
}

// Returns a host without a parent, which addPage() then adopts. A page title equal to the
// subtopic's is left out, since the header above the strip already shows it.
QWidget *GuideSubtopicReader::pageView(const GuidePage &page, bool last)
{
    auto *host = new QWidget;
    host->setObjectName(u"readerPage"_s);
    QWidget *content = look::scrollContent(host);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 4, 4, 8);
    column->setSpacing(0);
    if (!page.title.isEmpty() && page.title != m_subtopic.title) {
        auto *title = look::textLabel(page.title, guidePixelFont(20, QFont::Bold), m_accent, content);
        title->setObjectName(u"pageTitle"_s);
        column->addWidget(title);
        column->addSpacing(16);
    }
    for (const GuideElement &element : page.elements)
        column->addWidget(renderGuideElement(element, m_accent, content));
    // Looks for at least one action that can run, so that the box does not appear with a heading
    // and no buttons.
    if (last && std::any_of(m_subtopic.actions.begin(), m_subtopic.actions.end(),
                            [](const GuideAction &action) { return bool(action.operation); })) {
        column->addSpacing(20);
        column->addWidget(tryItNow());
    }
    column->addStretch(1);
    return host;
}

QWidget *GuideSubtopicReader::tryItNow()
{
    auto *box = new QWidget;
    box->setObjectName(u"tryItNow"_s);
    box->setAttribute(Qt::WA_StyledBackground);
    box->setStyleSheet(u"#tryItNow { background:%1; border:1px solid %2; border-radius:8px; }"_s.arg(
        tint(m_accent, 0.1).name(QColor::HexArgb), tint(m_accent, 0.4).name(QColor::HexArgb)));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(8);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    titleRow->addWidget(guideIconLabel({u"touch_app"_s}, 18, m_accent, box));
    titleRow->addWidget(look::textLabel(frameText(*m_t, u"tryItNow"_s), guidePixelFont(16, QFont::Bold), m_accent, box), 1);
    column->addLayout(titleRow);
    column->addSpacing(4);
    int index = 0;
    for (const GuideAction &action : m_subtopic.actions) {
        // A label that names no screen of the app (or none this screen can open) offers no dead button.
        if (!action.operation)
            continue;
        QPushButton *button = guideButton(action.icon, action.label, m_accent, box);
        // The number counts buttons made, not actions: if the second of three actions has no
        // operation, the names are guideAction_0 and guideAction_1.
        button->setObjectName(u"guideAction_%1"_s.arg(index++));
        // Replaces the corner radius inside the sheet that guideButton() produced. It depends on
        // that exact text; if the text differs, the sheet stays unchanged.
        button->setStyleSheet(button->styleSheet().replace(u"border-radius:18px"_s, u"border-radius:6px"_s));
        // Runs at once; the reader stays open.
        connect(button, &QPushButton::clicked, this, [operation = action.operation] {
            if (operation)
                operation();
        });
        column->addWidget(button);
    }
    return box;
}

// Derives the whole footer state from the strip's current page, so it can be called at any time
// once the widgets exist.
void GuideSubtopicReader::followPage()
{
    const int index = m_strip->current();
    const int count = int(m_pages.size());
    // A single page needs no counter. Indexes start at 0, so the text adds 1: index 1 of 3 is
    // given as page 2.
    m_counter->setVisible(count > 1);
    m_counter->setText(frameText(*m_t, u"pageOf"_s,
                                  {{u"page"_s, locale::integerText(index + 1)}, {u"count"_s, locale::integerText(count)}}));
    m_previous->setVisible(index > 0);
    m_previousSpace->setVisible(index == 0);
    // Using >= rather than == also treats an empty page list as being at the end, which leaves the
    // finishing button on show.
    const bool last = index + 1 >= count;
    m_next->setVisible(!last);
    m_finish->setVisible(last);
}

void GuideSubtopicReader::next()
{
    if (m_strip->current() + 1 < int(m_pages.size())) {
        m_strip->slideTo(m_strip->current() + 1);
        return;
    }
    complete();
}

void GuideSubtopicReader::previous()
{
    // On the first page this asks for -1, which slideTo() clamps to 0 without signalling a change.
    m_strip->slideTo(m_strip->current() - 1);
}

void GuideSubtopicReader::complete()
{
    // The reader closes half a second after the first press; a second press meanwhile records nothing again.
    if (m_closing)
        return;
    // Set before the callback runs, so a call that comes back in during it is turned away as well.
    m_closing = true;
    // A subtopic that was already complete when the reader opened skips the callback and the
    // message, and the button merely closes the reader.
    if (!m_completed) {
        if (m_onCompleted)
            m_onCompleted();
        if (engine::Navigator *navigator = engine::Navigator::of(this))
            navigator->showSnackBar(u"\u2714  "_s + frameText(*m_t, u"subtopicCompleted"_s), m_timings.completedSnack, look::Green);
    }
    QPointer<GuideSubtopicReader> self(this);
    // With the reader as context, the timer does not fire once the reader is gone, for instance
    // when the dialog was closed by other means during the delay.
    QTimer::singleShot(m_timings.closeDelay, this, [self] {
        if (self)
            ui::AppDialogs::close(self);
    });
}

} // namespace tolvane::guides
