#pragma once

#include "app/apptimings.h"
#include "app/loadinganimation.h"

#include <QtCore/QElapsedTimer>
#include <QtWidgets/QWidget>

class QTimer;

namespace tolvane::locale { class Translations; }

namespace tolvane::app {

/// The full-screen view shown while nothing else can be: a small farm scene (a sun, a swaying barn, drifting
/// clouds), the product name and tagline, and a status line that types one message after another. The whole
/// content fades in and pops every cycle. It animates only while shown.
class LoadingView final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LoadingView)
public:
    /// The tagline and messages are in the language of `t` (the English table's without one).
    explicit LoadingView(LoadingViewTimings timings = {}, const locale::Translations *t = nullptr,
                         QWidget *parent = nullptr);

    bool isAnimating() const;
    /// Time since the view first showed.
    engine::Duration elapsed() const;
    LoadingFrame currentFrame() const;
    LoadingStatus currentStatus() const;

    QSize sizeHint() const override { return {430, 900}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void paintScene(QPainter &painter, const QRectF &box, const LoadingFrame &frame) const;
    double once(engine::Duration length) const;

    LoadingViewTimings m_timings;
    QString m_tagline;
    QStringList m_messages;
    QTimer *m_ticker;
    QElapsedTimer m_shown;
};

} // namespace tolvane::app
