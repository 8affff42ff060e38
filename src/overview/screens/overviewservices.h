#pragma once

#include "database/rows/tables.h"
#include "engine/clock.h"
#include "engine/timings.h"
#include "ui/selectors/selectorservices.h"

#include <QtCore/QDateTime>

#include <functional>
#include <optional>

class QWidget;

namespace tolvane::overview {

struct OverviewTimings {
    /// How long an empty farm waits for its first entity before it shows the no-structures view.
    engine::Duration entityWait{std::chrono::seconds(20)};
    /// The options icon runs through its six colours in this long.
    engine::Duration colourCycle{std::chrono::seconds(3)};
    /// The icon's tilt when the button is first built.
    engine::Duration tilt{std::chrono::milliseconds(1500)};
    /// The glow rises from 0 to 1 in this long,
    engine::Duration pulse{std::chrono::milliseconds(800)};
    /// 5 s after the card starts and 5 s after each glow ends.
    engine::Duration pulseGap{std::chrono::seconds(5)};
    /// The toast that confirms a swipe's move.
    engine::Duration toast{std::chrono::milliseconds(800)};
};

/// The screens the overview opens that other features own; an empty link does nothing.
struct OverviewLinks {
    using Open = std::function<void(QWidget *context)>;
    /// The options menu of the current scope (type, id, name).
    std::function<void(QWidget *context, const QString &type, std::optional<qint64> id, const QString &name)> optionsMenu;
    Open createFarm;
    Open findEmployment;
    Open switchFarm;
};

struct OverviewServices {
    ui::SelectorServices selectors;
    /// The full row of an animal of the selected farm, none when there is none or the read fails.
    std::function<std::optional<db::Animal>(qint64 animalId)> fetchAnimal;
    /// The viewer's role ("FarmOwner", "Worker", ..., "guest").
    std::function<QString()> viewerRole;
    const engine::Clock &clock = engine::systemClock();
    OverviewLinks links{};
    OverviewTimings timings{};
    /// The card's content for a loaded scope (type, id, the date range), built around the Visual page it is
    /// given; unset: the Visual page alone. The card's frame keeps the swipes whatever the content.
    std::function<QWidget *(const QString &type, qint64 id, const QDateTime &start, const QDateTime &end,
                            QWidget *visualPage, QWidget *parent)>
        cardContent{};
};

} // namespace tolvane::overview
