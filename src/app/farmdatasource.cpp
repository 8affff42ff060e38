/*
 * Maps a farm data phase to the home route's view, with Initial shown as loading because no data
 * exists yet.
 */
#include "app/farmdatasource.h"

namespace tolvane::app {

HomeView homeViewFor(FarmDataPhase phase)
{
    switch (phase) {
    case FarmDataPhase::Loaded:
        return HomeView::Home;
    case FarmDataPhase::Error:
        return HomeView::Failed;
    case FarmDataPhase::Initial:
    case FarmDataPhase::Loading:
        break;
    }
    return HomeView::Loading;
}

} // namespace tolvane::app
