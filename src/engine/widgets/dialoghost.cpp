/*
 * Opens a widget as a centred dialog by handing it to the nearest navigator as a sheet, with the
 * caller's size shares and dismissibility passed on as sheet options.
 */
#include "engine/widgets/dialoghost.h"

#include "engine/widgets/navigator.h"

namespace tolvane::engine {

engine::Navigator *navigatorFor(QWidget *context)
{
    if (auto *navigator = qobject_cast<engine::Navigator *>(context))
        return navigator;
    return engine::Navigator::of(context);
}

std::shared_ptr<engine::Completion> showCentredDialog(QWidget *context, QWidget *content, bool dismissible,
                                                      double widthShare, double maxHeightShare)
{
    engine::Navigator *navigator = context ? navigatorFor(context) : nullptr;
    // A null context ends here too, so after a null return the caller's `content` pointer is
    // dangling.
    if (!navigator) {
        delete content;
        return nullptr;
    }
    engine::SheetOptions options;
    options.dismissible = dismissible;
    options.placement = engine::SheetPlacement::Centre;
    options.widthShare = widthShare;
    options.maxHeightShare = maxHeightShare;
    return navigator->openSheet(content, std::move(options));
}

} // namespace tolvane::engine
