/*
 * Turns drags across a card into moves between scopes. An application-wide event filter feeds the
 * mouse events over the card to a tracker; when a drag ends, its velocity selects the next,
 * previous or parent scope, which is looked up in the loaded farm data and held to the staff
 * assignment. The move itself is a callback given by the owner, followed by a toast. That callback
 * may take the frame down with it, so code running after it must not touch members.
 */
#include "overview/screens/overviewcardframe.h"

#include "engine/stateholder.h"
#include "engine/widgets/dialoghost.h"
#include "engine/widgets/navigator.h"
#include "locale/translations.h"
#include "overview/visualgroups.h"
#include "qr/scopeentityname.h"

#include <QtGui/QMouseEvent>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QAbstractSlider>
#include <QtWidgets/QApplication>

using namespace Qt::StringLiterals;

namespace tolvane::overview {

OverviewCardFrame::OverviewCardFrame(const engine::StateHolder<farm::FarmDataState> &farmData,
                                     std::shared_ptr<const locale::Translations> translations, Options options,
                                     QString scopeType, std::optional<qint64> scopeId, Move onMove,
                                     CardFrameTimings timings, QWidget *parent)
    : QFrame(parent), m_farmData(farmData), m_t(std::move(translations)), m_options(std::move(options)),
      m_scopeType(std::move(scopeType)), m_scopeId(scopeId), m_onMove(std::move(onMove)), m_timings(timings)
{
    setObjectName(u"overviewCard"_s);
    // Presses land on the content's tiles and buttons: the frame watches them on their way there.
    if (m_options.swipeNavigation)
        qApp->installEventFilter(this);
}

OverviewCardFrame::~OverviewCardFrame()
{
    if (m_options.swipeNavigation)
        qApp->removeEventFilter(this);
}

QString OverviewCardFrame::translate(const QString &key) const
{
    return m_t ? m_t->translate(key) : key;
}

bool OverviewCardFrame::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
        return false;
    // The filter sees the events of the entire application, including those sent to window objects
    // that are not widgets; these and widgets outside the frame pass through untouched.
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget || (widget != this && !isAncestorOf(widget)) || !isVisible())
        return false;
    auto *mouse = static_cast<QMouseEvent *>(event);
    // Global coordinates, because the events come from different children whose local positions do
    // not compare.
    const QPointF position = mouse->globalPosition();
    const auto time = static_cast<qint64>(mouse->timestamp());
    if (type == QEvent::MouseButtonPress) {
        // A scroll bar's handle is dragged for its own sake, never as a swipe.
        bool onSlider = false;
        for (QWidget *w = widget; w && w != this; w = w->parentWidget())
            onSlider = onSlider || qobject_cast<QAbstractSlider *>(w) != nullptr;
        if (mouse->button() == Qt::LeftButton && !onSlider)
            m_tracker.press(position, time);
        return false;
    }
    if (type == QEvent::MouseMove) {
        m_tracker.move(position, time);
        return false;
    }
    if (mouse->button() != Qt::LeftButton || !m_tracker.active())
        return false;
    // The distance is read after the release, which ends the drag. With a drag threshold of 10, a
    // 4 px wobble still reaches the button below as a click, while a 60 px drag is swallowed.
    const std::optional<QPointF> velocity = m_tracker.release(position, time);
    // A short press is a tap for whatever lies under it; a drag belongs to the frame.
    if (m_tracker.distance() < QApplication::startDragDistance())
        return false;
    // The release is swallowed below, so the button would not see it and would stay pressed. This
    // comes before the move, which may delete the button.
    if (auto *button = qobject_cast<QAbstractButton *>(widget))
        button->setDown(false);
    // Without a velocity nothing moves, but the release is still swallowed. No member is read
    // after this call, as the frame may be gone.
    if (velocity)
        dragEnded(*velocity);
    return true;
}

void OverviewCardFrame::dragEnded(QPointF velocity)
{
    if (!m_options.swipeNavigation)
        return;
    switch (swipeMoveFor(velocity)) {
    case SwipeMove::Next: goToNext(); break;
    case SwipeMove::Previous: goToPrevious(); break;
    case SwipeMove::Parent: goToParent(); break;
    case SwipeMove::None: break;
    }
}

// A scope given in the options outranks the one in the farm data. Empty when the options hold none
// and the data is not loaded or has none either.
std::optional<farm::StaffScope> OverviewCardFrame::assignment() const
{
    if (m_options.staffScope)
        return m_options.staffScope;
    if (const farm::FarmDataLoadedState *loaded = farm::loadedFarmData(m_farmData.state()))
        return loaded->staffScope;
    return std::nullopt;
}

void OverviewCardFrame::goToPrevious()
{
    step(-1);
}

void OverviewCardFrame::goToNext()
{
    step(+1);
}

// Looks for the neighbour within the staff assignment; when there is none, nothing moves and no
// toast appears.
void OverviewCardFrame::step(int direction)
{
    const farm::FarmDataLoadedState *loaded = farm::loadedFarmData(m_farmData.state());
    if (!loaded)
        return;
    const std::optional<ScopeStep> target = direction < 0
                                                ? previousSiblingScope(*loaded, m_scopeType, m_scopeId, assignment())
                                                : nextSiblingScope(*loaded, m_scopeType, m_scopeId, assignment());
    if (target)
        moveTo(*target, direction < 0 ? u"entitySelector.previousScope"_s : u"entitySelector.nextScope"_s);
}

void OverviewCardFrame::goToParent()
{
    const farm::FarmDataLoadedState *loaded = farm::loadedFarmData(m_farmData.state());
    if (!loaded)
        return;
    const std::optional<ScopeStep> target = parentScope(*loaded, m_scopeType, m_scopeId);
    if (!target)
        return;
    // The farm's own parent is the farm: nothing moves, and nothing is announced.
    if (target->scope == m_scopeType && m_scopeId == target->scopeId)
        return;
    // The sibling lookups receive the assignment but parentScope does not, so the limit is checked
    // here; a parent outside it is refused without a message.
    if (!assignmentCovers(loaded, assignment(), target->scope, target->scopeId))
        return;
    moveTo(*target, u"entitySelector.navigatedTo"_s);
}

void OverviewCardFrame::moveTo(const ScopeStep &target, const QString &textKey)
{
    const farm::FarmDataLoadedState *loaded = farm::loadedFarmData(m_farmData.state());
    const QString name = (loaded ? qr::scopeEntityName(*loaded, target.scope, target.scopeId) : std::nullopt)
                             .value_or(QString());
    // The navigator is looked up first: the move rebuilds the card, and this frame with it.
    engine::Navigator *navigator = engine::navigatorFor(this);
    // The key is built in lower case: a scope written Farm would look up entityTypes.farm.
    const QString scopeText = translate(u"entityTypes."_s + target.scope.toLower());
    const QString text = m_t ? m_t->translate(textKey, {{u"scope"_s, scopeText}}) : textKey;
    // Copied out beforehand, like the text, because m_timings may be gone once m_onMove has run.
    const engine::Duration toast = m_timings.toast;
    if (m_onMove)
        m_onMove(target.scope, target.scopeId, name);
    // Haptic pulses have no counterpart on the desktop; the toast alone confirms the move.
    if (navigator)
        navigator->showSnackBar(text, toast);
}

} // namespace tolvane::overview
