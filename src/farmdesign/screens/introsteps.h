#pragma once

#include "farmdesign/farmdesign.h"
#include "farmdesign/screens/createfarmservices.h"

#include <QtWidgets/QWidget>

#include <functional>

class QPushButton;
class QVariantAnimation;

namespace tolvane::farmdesign {

/// The page a step shows: its content, or the no-access panel when the user's role may not use `featureCode`.
QWidget *gatedStep(const CreateFarmServices &services, qint64 featureCode, const QString &titleKey,
                   const QString &messageKey, const std::function<QWidget *()> &content);

/// The wizard's first page: what a farm's structure is made of and why an accurate design helps.
class FarmCreationWelcomeStep final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FarmCreationWelcomeStep)
public:
    FarmCreationWelcomeStep(const CreateFarmServices &services, std::function<void()> onNext,
                            std::function<void()> onClose, QWidget *parent = nullptr);
};

/// The last page: the created farm's name with a growing badge, and the way into the farm.
class FarmCreationSuccessStep final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FarmCreationSuccessStep)
public:
    FarmCreationSuccessStep(const CreateFarmServices &services, const FarmDesign &design, std::function<void()> onFinish,
                            QWidget *parent = nullptr);

    QPushButton *finishButton() const { return m_finish; }
    /// The badge's scale, from 0 to 1.
    double badgeScale() const;

private:
    QPushButton *m_finish = nullptr;
    QVariantAnimation *m_badge = nullptr;
};

} // namespace tolvane::farmdesign
