#pragma once

#include "flocks/addanimalsformdata.h"
#include "flocks/screens/flockscreenservices.h"

#include <QtWidgets/QWidget>

#include <functional>

class QLabel;
class QVariantAnimation;

namespace tolvane::flocks {

/// The page after a flock was created: its name and number of animals, another flock or done.
class FlockSuccessStep final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FlockSuccessStep)
public:
    /// The name and total are read now: the page shows the flock as it was created.
    FlockSuccessStep(FlockServicesPtr services, const AddAnimalsFormData &record, std::function<void()> onDone,
                     std::function<void()> onStartAnother, QWidget *parent = nullptr);
    ~FlockSuccessStep() override;

    QString summaryText() const;
    /// The check mark's size, 0 to 1 as it grows.
    qreal checkScale() const { return m_scale; }

private:
    QLabel *m_summary = nullptr;
    QWidget *m_check = nullptr;
    QVariantAnimation *m_grow = nullptr;
    qreal m_scale = 0;
};

} // namespace tolvane::flocks
