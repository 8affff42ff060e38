#pragma once

#include "engine/completion.h"

#include <memory>

class QWidget;

namespace tolvane::engine {

class Navigator;

/// The navigator a screen belongs to: the screen itself when it is one, else the nearest above it.
Navigator *navigatorFor(QWidget *context);

/// Shows `content` as a modal dialog box in the middle of the context's navigator. Returns the dialog's
/// completion, or nullptr (and deletes `content`) when the context has no navigator.
std::shared_ptr<Completion> showCentredDialog(QWidget *context, QWidget *content, bool dismissible,
                                                      double widthShare = 0.9, double maxHeightShare = 0.85);

} // namespace tolvane::engine
