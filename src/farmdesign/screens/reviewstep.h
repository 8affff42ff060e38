#pragma once

#include "farmdesign/farmdesign.h"
#include "farmdesign/screens/createfarmservices.h"

#include <QtWidgets/QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace tolvane::farmdesign {

/// The review step: the design's basic facts and its counts of buildings, sections and coops, with Back to
/// the design and Create. Neither button reacts while the creation runs.
class FarmCreationReviewStep final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FarmCreationReviewStep)
public:
    FarmCreationReviewStep(const CreateFarmServices &services, const FarmDesign &design, std::function<void()> onCreate,
                           std::function<void()> onBack, QWidget *parent = nullptr);

    /// Switches the bottom bar between its two forms.
    void setSubmitting(bool submitting);

    /// The value shown beside a label key ("farmCreation.review.farmName", ...); empty when absent.
    QString valueOf(const QString &labelKey) const;
    QPushButton *createButton() const { return m_create; }
    QPushButton *backButton() const { return m_back; }

private:
    QWidget *buildContent(const FarmDesign &design);

    CreateFarmServices m_services;
    std::function<void()> m_onCreate;
    std::function<void()> m_onBack;
    bool m_submitting = false;
    QPushButton *m_create = nullptr;
    QPushButton *m_back = nullptr;
};

} // namespace tolvane::farmdesign
