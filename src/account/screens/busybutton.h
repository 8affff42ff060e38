#pragma once

#include "engine/timings.h"

#include <QtWidgets/QPushButton>

class QVariantAnimation;

namespace tolvane::account {

/// A full-width form button that, while its request runs, is disabled and shows a small white progress ring
/// (alone, or before a busy text).
class BusyButton final : public QPushButton {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BusyButton)
public:
    BusyButton(const QString &text, engine::Duration turn, QWidget *parent = nullptr);

    void setBusy(bool busy, const QString &busyText = QString());
    bool isBusy() const { return m_busy; }
    /// What the button says while busy (empty: the ring alone).
    const QString &busyText() const { return m_busyText; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_idleText;
    QString m_busyText;
    bool m_busy = false;
    qreal m_angle = 0;
    QVariantAnimation *m_spin;
};

} // namespace tolvane::account
