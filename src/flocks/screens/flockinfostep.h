#pragma once

#include "flocks/screens/flockscreenservices.h"

#include <QtWidgets/QWidget>

#include <functional>

namespace tolvane::flocks {

/// The wizard's welcome page: what a flock is for and why its data should match the real animals.
class FlockInfoStep final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FlockInfoStep)
public:
    FlockInfoStep(FlockServicesPtr services, std::function<void()> onNext, std::function<void()> onClose,
                  QWidget *parent = nullptr);
};

} // namespace tolvane::flocks
