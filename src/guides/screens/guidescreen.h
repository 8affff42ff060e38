#pragma once

#include "guides/screens/guidewidgets.h"

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <functional>

class QLabel;
class QVBoxLayout;

namespace tolvane::guides {

class GuideProgress;

/// The guide centre: the user's overall progress and the seven categories, each opening its topic screen. It owns
/// the progress while it is open (loaded again at each opening) and is gated by the guide's feature, asked again
/// whenever the access map changes.
class GuideScreen final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GuideScreen)
public:
    static constexpr qint64 FeatureCode = 115;

    /// `back` closes the screen; without one the screen closes its own page.
    GuideScreen(GuideServicesPtr services, std::function<void()> back = {}, QWidget *parent = nullptr);
    ~GuideScreen() override;

    GuideProgress &progress() const { return *m_progress; }
    /// Which of the three views is on show.
    enum class View { Loading, Denied, Guide };
    View view() const { return m_view; }

    /// Pushes the topic screen of the category at `index`.
    void openCategory(int index);
    /// Shows the overview dialog.
    void openOverview();
    void goBack();

private:
    void redraw();
    QWidget *appBar(bool withOverview);
    QWidget *guideView();
    void refreshFigures();

    GuideServicesPtr m_services;
    std::function<void()> m_back;
    GuideProgress *m_progress;
    QVBoxLayout *m_layout;
    QPointer<QWidget> m_body;
    View m_view = View::Loading;
    // The figures of the guide view, refreshed in place when progress changes.
    QLabel *m_overallText = nullptr;
    GuideProgressBar *m_overallBar = nullptr;
    std::vector<std::pair<GuideProgressBar *, QLabel *>> m_categoryFigures;
};

} // namespace tolvane::guides
