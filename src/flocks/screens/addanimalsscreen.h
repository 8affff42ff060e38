#pragma once

#include "farm/operationcalls.h"

#include "farm/farmsummaries.h"
#include "flocks/addanimalsformdata.h"
#include "flocks/screens/addanimalsreview.h"
#include "flocks/screens/flockscreenservices.h"
#include "flocks/screens/structureassignmentstep.h"

#include <QtCore/QDate>
#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QCheckBox;
class QLabel;
class QPushButton;
class QStackedLayout;

namespace tolvane::flocks {

class AnimalTypeStep;

/// Adding a batch of new animals to an existing flock: their animal type (the wizard's animal type page), whether
/// the batch shares one date of birth, where they go (the wizard's placement page over the screen's own form
/// record), a review of the batches, then the change. Apply stays disabled until that change's own outcome
/// arrives; a custom type typed on the first page is created before the animals are sent, so they carry its
/// id. A success closes the review and this screen, back to whatever opened it.
class AddAnimalsScreen final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AddAnimalsScreen)
public:
    AddAnimalsScreen(FlockServicesPtr services, farm::FlockSummary flock, QWidget *parent = nullptr);
    ~AddAnimalsScreen() override;

    const AddAnimalsFormData &form() const { return *m_form; }
    bool showsTypeSelection() const { return m_typeSelection; }
    bool useBatchDOB() const { return m_useBatchDOB; }
    std::optional<QDate> batchDateOfBirth() const { return m_batchDate; }
    std::optional<qint64> animalTypeId() const { return m_animalTypeId; }
    bool applying() const { return m_applying; }
    /// The animals the form's batches add.
    qint64 stagedTotal() const;
    /// The flock's animals before the batches ("12 animals" in the header).
    qint64 existingCount() const;

    AnimalTypeStep *typeStep() const { return m_typeStep; }
    StructureAssignmentStep *assignmentStep() const { return m_assignment; }
    QPushButton *batchDateButton() const { return m_dateButton; }
    QCheckBox *batchSwitch() const { return m_switch; }
    FlockChangesReviewSheet *reviewSheet() const { return m_review; }

    /// The type page's choice: a listed type by name and id, or a name typed by the user (no id).
    void chooseType(const QString &name, std::optional<qint64> typeId);
    /// Back to the type page; the form and the batch date stay.
    void showTypeSelection();
    void setUseBatchDOB(bool on);
    void setBatchDateOfBirth(const QDate &date);
    /// The date picker for the batch date.
    QCoro::Task<> pickBatchDate();
    /// The checks before the review, then the review sheet.
    void review();
    /// Sends the staged batches (creating a typed-in type first) and follows that request's own outcome.
    QCoro::Task<> apply();

private:
    QString tr(const QString &key, const locale::TranslationParams &params = {}) const;
    QWidget *buildForm();
    void showForm();
    void refreshForm();
    void closeScreen();

    FlockServicesPtr m_services;
    farm::FlockSummary m_flock;
    /// The farm the flock was chosen on: its places and ids mean nothing on another.
    std::optional<qint64> m_farmId;
    std::shared_ptr<AddAnimalsFormData> m_form;
    bool m_useBatchDOB = true;
    std::optional<QDate> m_batchDate;
    bool m_typeSelection = true;
    std::optional<QString> m_animalTypeName;
    std::optional<qint64> m_animalTypeId;
    farm::ClientRequestIds m_requestIds;
    bool m_applying = false;

    QStackedLayout *m_views = nullptr;
    AnimalTypeStep *m_typeStep = nullptr;
    QWidget *m_formView = nullptr;
    QWidget *m_assignmentSlot = nullptr;
    QPointer<StructureAssignmentStep> m_assignment;
    QLabel *m_header = nullptr;
    QLabel *m_typeChip = nullptr;
    QLabel *m_stagedChip = nullptr;
    QCheckBox *m_switch = nullptr;
    QPushButton *m_dateButton = nullptr;
    QPointer<FlockChangesReviewSheet> m_review;
};

} // namespace tolvane::flocks
