#pragma once

#include "farmdesign/creationsubmission.h"
#include "farmdesign/farmdesign.h"
#include "farmdesign/locationentry.h"
#include "farmdesign/screens/createfarmservices.h"
#include "farmdesign/screens/locationpages.h"

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;
class QVariantAnimation;

namespace tolvane::farmdesign {

class ActionSnack;
class FarmCreationReviewStep;

enum class FarmCreationStep { Welcome = 0, FarmDetails, Location, FarmDesign, Review, Success };

/// The farm creation wizard (route "/create-farm"): welcome, details, location, design, review and success,
/// one step at a time, moving only one step forward or back. It owns the design every step writes into, sends
/// it as one creation request, and leads into the new farm at the end.
class CreateFarmScreen final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CreateFarmScreen)
public:
    static constexpr char16_t RouteName[] = u"/create-farm";

    explicit CreateFarmScreen(CreateFarmServices services, QWidget *parent = nullptr);
    /// With the location pages of another feature (the map) in place of the typed step.
    CreateFarmScreen(CreateFarmServices services, LocationPagesFactory locationPages, QWidget *parent = nullptr);
    ~CreateFarmScreen() override;

    void nextStep();
    void previousStep();
    /// Sends the design unless the wizard is already waiting for a creation.
    void submit();
    /// The success step's action: chooses the created farm and returns to the home screen.
    QCoro::Task<> finish();
    /// What the platform's back action does: one step back on steps 1 to 4; closes the wizard on 0 and 5.
    void onBackPressed();
    QCoro::Task<> showCloseWarning();
    void showDesignHelp();

    int step() const { return m_step; }
    bool isSubmitting() const;
    /// A creation request is on its way (also after the notice): the design it carries cannot change.
    bool designLocked() const;
    FarmDesign &design() { return m_design; }
    const CreationSubmission *submission() const { return m_submission; }
    /// The page on show; null while the no-access panel stands in for the wizard.
    QWidget *currentPage() const { return m_page; }
    QString titleText() const;
    QString stepText() const;
    QString percentText() const;
    int progressValue() const;
    bool appBarShown() const;
    QPushButton *closeButton() const { return m_close; }
    QPushButton *helpButton() const { return m_help; }
    QPushButton *appBarBackButton() const { return m_appBack; }
    /// The red message on show with its Retry, empty when none.
    QString errorText() const;
    QPushButton *retryButton() const;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildStepPage(int step);
    void goTo(int step, bool forward);
    void refreshChrome();
    void showCreationError(const QString &text);
    void onCreated(std::optional<qint64> farmId);
    void closeWizard();

    CreateFarmServices m_services;
    FarmDesign m_design;
    /// What the typed location step holds, kept while the user steps back and comes again.
    std::optional<LocationInput> m_typedLocation;
    std::unique_ptr<LocationPages> m_locationPages;
    CreationSubmission *m_submission = nullptr;
    int m_step = 0;
    std::optional<qint64> m_createdFarmId;
    QWidget *m_appBar = nullptr;
    QLabel *m_title = nullptr;
    QPushButton *m_appBack = nullptr;
    QPushButton *m_help = nullptr;
    QPushButton *m_close = nullptr;
    QWidget *m_header = nullptr;
    QProgressBar *m_progress = nullptr;
    QLabel *m_stepOf = nullptr;
    QLabel *m_percent = nullptr;
    QWidget *m_pager = nullptr;
    QPointer<QWidget> m_page;
    QPointer<QWidget> m_leaving;
    QVariantAnimation *m_slide = nullptr;
    bool m_slideForward = true;
    ActionSnack *m_snack = nullptr;
    bool m_finishing = false;
};

} // namespace tolvane::farmdesign
