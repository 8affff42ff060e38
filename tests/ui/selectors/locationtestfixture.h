/*
 * Common ground for the selector widget tests: fixed farm data and a fake camera feed the services
 * a selector is built from, so a test decides what both report. Tests reach the open sheet through
 * frame() and sheet(), then act on its list with the picking, typing and tapping helpers.
 * tileKeys() flattens the tiles into strings, so one comparison covers order, identity and
 * highlight.
 */
#pragma once

#include "scopefakecamera.h"
#include "support/core/selectorfarm.h"
#include "support/gui/uifixture.h"

#include "ui/appdialogs.h"
#include "ui/selectors/locationlistview.h"
#include "ui/selectors/locationtile.h"
#include "ui/selectors/selectorservices.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>

namespace tolvane::test {

/// The navigator window with the small selector farm loaded, a fake camera and the services the selectors take.
class LocationScreen : public UiFixture {
protected:
    // Must stay above services, which is built from farmData and the address of cameras; members
    // are initialised in this order.
    FixedFarmData farmData{farm::FarmDataState{SelectorFarm::loaded()}};
    FakeCameraService cameras;
    ui::SelectorServices services{farmData, t, nullptr, &cameras, nullptr};

    ui::AppDialogFrame *frame() const { return qobject_cast<ui::AppDialogFrame *>(navigator->topSheetContent()); }
    template<typename T>
    T *sheet() const
    {
        // Both casts pass null through, so no sheet, another frame or content of another type all
        // end as nullptr.
        ui::AppDialogFrame *top = frame();
        return top ? qobject_cast<T *>(top->content()) : nullptr;
    }

    /// "Type:id" of each tile on show, with a "*" after a highlighted one.
    static QStringList tileKeys(const ui::LocationListView *list)
    {
        QStringList out;
        // A highlighted coop 102 gives "Coop:102*".
        for (const ui::LocationTile *tile : list->tiles())
            out << tile->option().scopeType + QStringLiteral(":") + QString::number(tile->option().id)
                       + (tile->isHighlighted() ? QStringLiteral("*") : QString());
        return out;
    }
    static ui::LocationTile *tile(const ui::LocationListView *list, const QString &type, qint64 id)
    {
        for (ui::LocationTile *candidate : list->tiles()) {
            if (candidate->option().scopeType == type && candidate->option().id == id)
                return candidate;
        }
        return nullptr;
    }
    /// The user picks `level` in the drop-down.
    static void pickLevel(ui::LocationListView *list, const QString &level)
    {
        QComboBox *box = list->levelBox();
        ASSERT_NE(box, nullptr);
        // Raised by hand because QComboBox emits activated for a user's choice, not for
        // setCurrentIndex(). The box's own index does not move, and an unknown level sends -1.
        Q_EMIT box->activated(box->findData(level));
    }
    static void type(ui::LocationListView *list, const QString &text)
    {
        QTest::keyClicks(list->searchField(), text);
        QApplication::processEvents();
    }
    static void tapTile(ui::LocationTile *target)
    {
        // A failed ASSERT returns from this helper only; the calling test goes on.
        ASSERT_NE(target, nullptr);
        tap(target, target->rect().center());
    }

    /// The farm with `count` buildings named "Barn 1".., ids from 1.
    static farm::FarmDataLoadedState withBuildings(int count)
    {
        farm::FarmDataLoadedState state = SelectorFarm::loaded();
        std::vector<farm::BuildingSummary> buildings;
        for (int i = 1; i <= count; ++i) {
            farm::BuildingSummary b;
            b.id = i;
            b.name = QStringLiteral("Barn %1").arg(i);
            buildings.push_back(b);
        }
        // Swaps the buildings alone, so the farm's other places stay loaded; a count of 0 leaves
        // an empty list.
        state.buildings = farm::Immutable<std::vector<farm::BuildingSummary>>(std::move(buildings));
        return state;
    }
};

} // namespace tolvane::test
