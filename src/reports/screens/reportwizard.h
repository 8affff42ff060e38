#pragma once

#include "farm/operationcalls.h"
#include "reports/screens/reportsteps.h"
#include "ui/selectors/entityquickpick.h"

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

class QAbstractButton;
class QLabel;

namespace tolvane::reports {

/// The data report wizard: a top bar (back, the report's title with the step counter, close) over one page
/// at a time from the step registry, and the submission of the finished report. Without access to the kind's
/// feature it shows only the no-access panel. Closing it drops everything entered.
class DataReportWizard final : public QWidget, public ReportWizardContext {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DataReportWizard)
public:
    DataReportWizard(ReportScreenServices services, DataReportWizardState state, QWidget *parent = nullptr);
    ~DataReportWizard() override;

    // ReportWizardContext
    DataReportWizardState &state() override { return m_state; }
    const ReportScreenServices &services() const override { return m_services; }
    WizardFarmFacts farmFacts() const override;
    void nextStep() override;
    void stateChanged() override;
    void submit() override;
    QWidget *widget() override { return this; }

    /// The pages of the report for the choices made so far.
    QStringList pageList() const;
    QString currentStepId() const;
    /// The page on show; nullptr behind the no-access panel.
    QWidget *currentPage() const { return m_page; }
    /// "Step 2 of 4 - Select cleaning type".
    QString stepCounterText() const;
    QAbstractButton *backButton() const { return m_back; }
    QAbstractButton *closeButton() const { return m_close; }
    /// The access panel was shown instead of the pages.
    bool accessDenied() const { return m_denied; }
    /// A submitted report's outcome is still awaited (also after the wait's notice).
    bool awaitingOutcome() const { return m_pending != 0; }

    /// The back step: one page back, or closes the wizard on the first page.
    void goBack();
    /// Closes the wizard's sheet (or page).
    void closeWizard();
    /// The close button: closes at once while nothing was entered, else only after "Discard" is confirmed.
    QCoro::Task<> requestClose();
    /// The user went past the page the wizard opened on or wrote notes.
    bool hasEnteredData() const;

Q_SIGNALS:
    /// The page on show was replaced.
    void pageShown(const QString &stepId);
    /// The wizard closed after its report was stored.
    void reportSubmitted();
    /// A field changed, or the submission started or ended: pages that show such fields redraw.
    void stateRefreshed();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildFrame();
    void showCurrentStep(int direction);
    void refreshTopBar();
    void warn(const QString &text);
    void snack(const QString &text, engine::Duration duration, const QColor &colour);
    QCoro::Task<> submitReport();
    QCoro::Task<> settle(farm::OperationOutcome outcome);
    void waitOver(farm::RequestId id);
    void endSubmit();

    ReportScreenServices m_services;
    DataReportWizardState m_state;
    bool m_denied = false;
    QWidget *m_pageHost = nullptr;
    QPointer<QWidget> m_page;
    QAbstractButton *m_back = nullptr;
    QAbstractButton *m_close = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_counter = nullptr;
    /// The request whose outcome is awaited; 0 when none.
    farm::RequestId m_pending = 0;
    /// The wait's notice was shown: a late outcome no longer counts as the answer.
    bool m_waitOver = false;
    bool m_closed = false;
    /// The discard question is on show: a second close tap asks nothing more.
    bool m_askingDiscard = false;
    int m_openedStep = 0;
    /// Sending the same report again (Retry after a lost reply) keeps its id, so the server stores it once.
    farm::ClientRequestIds m_requestIds;
};

/// Opens the wizard for `preset` (the hub's kind text, the picked location and time) in a sheet over
/// `context` and returns at once.
void openReportWizard(QWidget *context, const ReportScreenServices &services, const ui::ReportWizardPreset &preset);

} // namespace tolvane::reports
