#pragma once

#include <QtWidgets/QWidget>

class QLabel;
class QPushButton;

namespace tolvane::realtime {

/// The body of the "Authentication Error" notice: an icon above the heading, the message, one "OK" button.
class SessionExpiredSheet final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SessionExpiredSheet)
public:
    explicit SessionExpiredSheet(const QString &message, QWidget *parent = nullptr);

    QString heading() const;
    QString message() const;
    QPushButton *okButton() const { return m_ok; }

Q_SIGNALS:
    void acknowledged();

private:
    QLabel *m_heading;
    QLabel *m_message;
    QPushButton *m_ok;
};

} // namespace tolvane::realtime
