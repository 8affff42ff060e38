#pragma once

#include "activities/scheduleform.h"
#include "activities/screens/schedulingservices.h"
#include "ui/selectors/entityquickpick.h"

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <vector>

class QLabel;
class QStackedWidget;
class QToolButton;

namespace tolvane::activities {

class ActivitySchedulingWizard;

/// One page of the wizard. It reads and writes the wizard's answers and shows them again on `refresh`, which the
/// wizard calls whenever the answers changed while the page is on show.
class SchedulingPage : public QWidget {
    Q_OBJECT
public:
    explicit SchedulingPage(ActivitySchedulingWizard &wizard, QWidget *parent = nullptr);
    virtual void refresh() {}

protected:
    ActivitySchedulingWizard &wizard() const { return *m_wizard; }

private:
    ActivitySchedulingWizard *m_wizard;
};

/// Makes the page of a step; nullptr for a step this build has no page for.
using SchedulingPageFactory = std::function<SchedulingPage *(ScheduleStep, ActivitySchedulingWizard &)>;

/// The wizard that schedules one activity of a type on a scope: its pages one at a time under a header with
/// back, the activity's title, "step n of m - page title" and close; the review page's create button sends the
/// request and waits for its own outcome. When the user may not schedule the type, the no-access panel stands in
/// place of the pages. Escape goes back a page, and closes the wizard on the first.
class ActivitySchedulingWizard final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ActivitySchedulingWizard)
public:
    ActivitySchedulingWizard(SchedulingServicesPtr services, SchedulingRequest request, QWidget *parent = nullptr);
    ~ActivitySchedulingWizard() override;

    const SchedulingServices &services() const { return *m_services; }
    /// The services, for a page's coroutine to keep alive across its waits.
    SchedulingServicesPtr servicesPtr() const { return m_services; }
    const locale::Translations &translations() const;
    const ScheduleAnswers &answers() const { return m_answers; }
    /// A state update: `change` edits the answers, then the header and the page on show are refreshed.
    void update(const std::function<void(ScheduleAnswers &)> &change);

    const std::vector<ScheduleStep> &steps() const { return m_steps; }
    int currentStep() const { return m_current; }
    ScheduleStep currentStepKind() const { return m_steps[std::size_t(m_current)]; }
    /// Whether the no-access panel stands in place of the pages.
    bool isRefused() const { return m_refused; }
    /// "Step 2 of 3 - Set Schedule", as the header shows it.
    QString caption() const;
    QString title() const;
    /// The page on show; nullptr while refused.
    SchedulingPage *currentPage() const;

    /// Stores nothing; moves to the next page. From the page before the review it runs the conflict check first
    /// when there is staff and a place to check.
    void goToNextStep();
    void goToPreviousStep();
    void goToReviewStep();
    /// The first page closes the wizard (as `requestClose`), any other goes back one.
    void handleBack();
    void closeWizard();
    /// The close button and Escape on the first page: closes at once while nothing was chosen yet, else after
    /// the discard confirmation's "Discard".
    QCoro::Task<> requestClose();
    /// Whether the user chose or entered something since the wizard opened.
    bool hasEnteredData() const;

    bool isSubmitting() const { return m_submitting; }
    /// Checks the answers, sends the request and tells the user how it went; closes the wizard on success.
    QCoro::Task<> submitSchedule();

    /// The factory of the type pages; the built-in one covers every step this build has.
    static SchedulingPageFactory &pageFactory();
    /// Reads the farm's time zone into the answers (once the farm data is loaded); the pickers wait for it.
    QCoro::Task<> loadTimezone();

Q_SIGNALS:
    /// The submission started or ended (the review page's button follows it).
    void submittingChanged(bool submitting);

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    void showStep(int index);
    SchedulingPage *pageAt(int index);
    void refreshHeader();
    void setSubmitting(bool submitting);
    void message(const QString &text, const QColor &colour, engine::Duration duration);

    SchedulingServicesPtr m_services;
    ScheduleAnswers m_answers;
    std::vector<ScheduleStep> m_steps;
    /// The farm the wizard was opened for: a submission for another farm is refused.
    std::optional<qint64> m_farmId;
    /// Names this run's request, so that sending it again never makes a second schedule.
    QString m_clientRequestId;
    int m_current = 0;
    bool m_refused = false;
    bool m_submitting = false;
    bool m_changed = false;
    bool m_askingDiscard = false;
    QToolButton *m_back = nullptr;
    QWidget *m_backSpace = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_caption = nullptr;
    QStackedWidget *m_stack = nullptr;
    std::vector<SchedulingPage *> m_pages;
};

/// Opens the wizard in the shared dialog frame over `context` (80 below the top, not dismissible, a discard
/// confirmation, corner radius 16, on the window's background colour) and returns without waiting.
void openActivitySchedulingWizard(QWidget *context, SchedulingServicesPtr services, SchedulingRequest request);

/// The quick-pick hooks that open this wizard after a place was picked for an activity.
ui::QuickPickHooks schedulingHooks(SchedulingServicesPtr services);
/// Asks where an activity of `activityType` takes place, then opens its wizard there; returns without waiting.
void scheduleActivity(QWidget *context, SchedulingServicesPtr services, const QString &activityType);

} // namespace tolvane::activities
