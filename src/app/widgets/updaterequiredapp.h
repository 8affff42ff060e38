#pragma once

#include "app/widgets/applicationframe.h"

namespace tolvane::app {

/// Shown instead of everything else while the server no longer accepts this version: the update screen.
class UpdateRequiredApp final : public ApplicationFrame {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UpdateRequiredApp)
public:
    UpdateRequiredApp(AppServices &services, QString clientVersion, QWidget *parent = nullptr);
};

} // namespace tolvane::app
