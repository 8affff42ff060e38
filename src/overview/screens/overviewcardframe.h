#pragma once

#include "engine/timings.h"
#include "farm/farmdatastates.h"
#include "overview/scopenavigation.h"
#include "overview/swipetracker.h"

#include <QtWidgets/QFrame>

#include <functional>
#include <memory>
#include <optional>

namespace tolvane::engine {
template<typename State>
class StateHolder;
}
namespace tolvane::locale { class Translations; }
namespace tolvane::overview {

struct CardFrameTimings {
    /// How long the toast of a move stays.
    engine::Duration toast{std::chrono::milliseconds(800)};
};

/// The frame of the overview card: it shows the card's content unchanged and turns swipes on it into moves
/// through the farm's places. A sideways swipe steps to the previous or next entity of the same kind under the
/// same parent, a downward swipe goes up to the parent; each move goes through `onMove` (the panel's
/// navigateToScope) and is confirmed by a short toast. Mouse drags stand in for touch. Drags that start on the
/// content's tiles count too; the release that ends a swipe is kept from the tile, so a swipe is never a tap.
class OverviewCardFrame final : public QFrame {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OverviewCardFrame)
public:
    using Move = std::function<void(const QString &type, qint64 id, const QString &name)>;

    struct Options {
        /// Off: the frame reacts to no swipe.
        bool swipeNavigation = true;
        /// The assignment the moves keep to; none: the signed-in user's staff scope of the loaded data.
        std::optional<farm::StaffScope> staffScope{};
    };

    OverviewCardFrame(const engine::StateHolder<farm::FarmDataState> &farmData,
                      std::shared_ptr<const locale::Translations> translations, Options options, QString scopeType,
                      std::optional<qint64> scopeId, Move onMove, CardFrameTimings timings = {},
                      QWidget *parent = nullptr);
    ~OverviewCardFrame() override;

    /// The end of a drag with its velocity in pixels per second: the move it asks for, if any, is made.
    void dragEnded(QPointF velocity);
    void goToPrevious();
    void goToNext();
    void goToParent();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void step(int direction);
    /// Hands the scope to `onMove` and shows the toast of `textKey`.
    void moveTo(const ScopeStep &target, const QString &textKey);
    std::optional<farm::StaffScope> assignment() const;
    QString translate(const QString &key) const;

    const engine::StateHolder<farm::FarmDataState> &m_farmData;
    std::shared_ptr<const locale::Translations> m_t;
    Options m_options;
    QString m_scopeType;
    std::optional<qint64> m_scopeId;
    Move m_onMove;
    CardFrameTimings m_timings;
    SwipeTracker m_tracker;
};

} // namespace tolvane::overview
