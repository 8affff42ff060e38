#pragma once

#include <QtWidgets/QFrame>

class QLabel;

namespace tolvane::account {

/// The assistant's speech bubble above an account form: the avatar, the name "Brask", a close button and the
/// message. Hidden until a message is shown; closing hides it.
class AssistantBubble final : public QFrame {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AssistantBubble)
public:
    explicit AssistantBubble(const QColor &background, QWidget *parent = nullptr);

    void showMessage(const QString &message);
    QString message() const;

Q_SIGNALS:
    void closed();

private:
    QLabel *m_message;
};

} // namespace tolvane::account
