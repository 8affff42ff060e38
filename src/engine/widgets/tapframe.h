#pragma once

#include <QtWidgets/QFrame>

namespace tolvane::engine {

/// A frame that is one tap target as a whole (a role card, the role row of the registration form).
class TapFrame final : public QFrame {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TapFrame)
public:
    explicit TapFrame(QWidget *parent = nullptr);

Q_SIGNALS:
    void tapped();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
};

} // namespace tolvane::engine
