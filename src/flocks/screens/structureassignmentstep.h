#pragma once

#include "flocks/addanimalsformdata.h"
#include "flocks/assignment.h"
#include "flocks/screens/flockscreenservices.h"

#include <QtGui/QColor>
#include <QtWidgets/QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class QLabel;
class QPushButton;
class QTimer;
class QVBoxLayout;

namespace tolvane::flocks {

/// The page that places the animals: how many stand at which place of the farm and, with individual dates,
/// born on which day. It works on its own copy of the record's entries and writes them back only on
/// continue; back writes nothing. The same page serves the flock wizard and adding animals to a flock.
class StructureAssignmentStep final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StructureAssignmentStep)
public:
    StructureAssignmentStep(FlockServicesPtr services, std::shared_ptr<AddAnimalsFormData> record,
                            std::function<void()> onNext, std::function<void()> onBack, QWidget *parent = nullptr);
    ~StructureAssignmentStep() override;

    const Assignment &assignment() const { return m_assignment; }
    bool bannerShown() const { return m_bannerShown; }
    QString bannerText() const { return m_bannerText; }
    QColor bannerColour() const { return m_bannerColour; }
    QPushButton *continueButton() const { return m_continue; }

    /// The location dialog; a pick opens the count keypad shortly after.
    QCoro::Task<> pickLocation();
    /// The count keypad for a place; with individual dates the day-of-birth dialog follows.
    QCoro::Task<> askCount(qint64 pathId, QString locationName);
    /// The day-of-birth dialog for a batch.
    QCoro::Task<> askDateOfBirth(qint64 count, qint64 pathId, QString locationName);
    /// Adds or merges a batch and says so in the banner.
    void addBatch(qint64 count, qint64 pathId, const QString &locationName, std::optional<QDate> dateOfBirth);
    void removeEntry(int index);
    void showBanner(const QString &text, const QColor &colour);
    /// Writes the entries and the total into the record, then moves on.
    void continueToNext();
    /// Shows the record's date settings again, after its owner changed them.
    void recordChanged() { rebuildBody(); }

Q_SIGNALS:
    /// A batch was added, merged or removed (the record is written only on continue).
    void assignmentChanged();

private:
    QString tr(const QString &key, const locale::TranslationParams &params = {}) const;
    void build();
    void rebuildBody();
    QWidget *buildTable(QWidget *parent);
    QWidget *buildEmptyState(QWidget *parent);
    bool dateColumnShown() const;

    FlockServicesPtr m_services;
    std::shared_ptr<AddAnimalsFormData> m_record;
    std::function<void()> m_onNext;
    std::function<void()> m_onBack;
    Assignment m_assignment;
    LocationLabels m_labels;
    QString m_bannerText;
    QColor m_bannerColour;
    bool m_bannerShown = false;

    QVBoxLayout *m_layout = nullptr;
    QWidget *m_content = nullptr;
    QLabel *m_total = nullptr;
    QWidget *m_bannerSlot = nullptr;
    QWidget *m_body = nullptr;
    QPushButton *m_continue = nullptr;
    QTimer *m_bannerTimer;
};

} // namespace tolvane::flocks
