#pragma once

#include "flocks/addanimalsformdata.h"
#include "flocks/assignment.h"
#include "flocks/screens/flockscreenservices.h"

#include <QtWidgets/QWidget>

#include <functional>
#include <memory>

class QPushButton;
class QVBoxLayout;

namespace tolvane::flocks {

/// The page before creation: the record's basic information, the placement of its animals and a summary,
/// with the create button, busy while the request runs.
class FlockReviewStep final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FlockReviewStep)
public:
    FlockReviewStep(FlockServicesPtr services, std::shared_ptr<const AddAnimalsFormData> record,
                    std::function<void()> onCreate, std::function<void()> onBack, QWidget *parent = nullptr);
    ~FlockReviewStep() override;

    void setSubmitting(bool submitting);
    QPushButton *createButton() const { return m_create; }
    QPushButton *backButton() const { return m_back; }

private:
    QString tr(const QString &key) const;
    void rebuildDistribution();

    FlockServicesPtr m_services;
    std::shared_ptr<const AddAnimalsFormData> m_record;
    std::function<void()> m_onCreate;
    LocationLabels m_labels;
    QWidget *m_distribution = nullptr;
    QPushButton *m_create = nullptr;
    QPushButton *m_back = nullptr;
};

} // namespace tolvane::flocks
