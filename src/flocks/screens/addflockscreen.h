#pragma once

#include "flocks/addanimalsformdata.h"
#include "flocks/screens/flockscreenservices.h"

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <qcoro/qcorotask.h>

#include <memory>

class QLabel;
class QProgressBar;
class QStackedLayout;
class QTimer;

namespace tolvane::flocks {

class FlockReviewStep;

/// The flock creation wizard: welcome, details, the produce page (only for a farm without flocks and without
/// a primary produce), flock type, placement, review and success, sliding from page to page. It sends the
/// record as one request through the farm operations controller and follows that request's own outcome.
class AddFlockScreen final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AddFlockScreen)
public:
    /// The wizard's pages, in their order.
    enum class Page { Info, Details, Produce, Type, Assignment, Review, Success };
    /// The feature the wizard is gated by.
    static constexpr qint64 FeatureCode = 200;

    explicit AddFlockScreen(FlockServicesPtr services, QWidget *parent = nullptr);
    ~AddFlockScreen() override;

    int currentStep() const { return m_step; }
    /// The index of the success page: 5, or 6 with the produce page.
    int lastStep() const { return m_showProduceStep ? 6 : 5; }
    Page currentPageKind() const { return pageAt(m_step); }
    bool isSubmitting() const { return m_submitting; }
    bool showsProduceStep() const { return m_showProduceStep; }
    bool hasFarm() const { return m_hasFarm; }
    const AddAnimalsFormData &record() const { return *m_record; }
    QWidget *currentPage() const { return m_page; }
    /// The title bar's text ("Flock Details (1/5)"), empty while it is hidden.
    QString titleText() const;
    /// "Step 1 of 5" and "0% complete" under the progress bar, empty while hidden.
    QString stepText() const;
    QString percentText() const;

    void nextStep();
    void previousStep();
    /// Back from the title arrow, Escape or the mouse's back button: one page back, or true when the screen
    /// is to close (on the welcome and success pages). Nothing moves while a request runs.
    bool handleBackRequest();
    void startAnotherFlock();
    QCoro::Task<> submitFlock();

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    Page pageAt(int step) const;
    QString tr(const QString &key, const locale::TranslationParams &params = {}) const;
    void onFarmData();
    void refresh();
    void showStep(int step, int direction);
    QWidget *buildPage(Page page);
    QWidget *buildNoFarmPage();
    void requestBack();
    void closeScreen();
    void showTimedOutNotice();

    FlockServicesPtr m_services;
    std::shared_ptr<AddAnimalsFormData> m_record;
    int m_step = 0;
    bool m_submitting = false;
    bool m_showProduceStep = false;
    bool m_hasFarm = true;
    bool m_produceDecided = false;

    QStackedLayout *m_modes = nullptr;
    QWidget *m_noFarm = nullptr;
    QWidget *m_denied = nullptr;
    QWidget *m_wizard = nullptr;
    QWidget *m_titleBar = nullptr;
    QLabel *m_title = nullptr;
    QWidget *m_progress = nullptr;
    QProgressBar *m_progressBar = nullptr;
    QLabel *m_stepOf = nullptr;
    QLabel *m_percent = nullptr;
    QWidget *m_pageHost = nullptr;
    QPointer<QWidget> m_page;
    QPointer<FlockReviewStep> m_review;
    QTimer *m_notice;
};

} // namespace tolvane::flocks
