#pragma once

#include <QtWidgets/QWidget>

class QLabel;
class QPushButton;

namespace tolvane::locale { class Translations; }

namespace tolvane::realtime {

/// The body of the "Authentication Error" notice: an icon above the heading, the message, one "OK" button, in
/// the language of `translations` (the English table's words without one). An empty `message` shows the
/// notice's own text.
class SessionExpiredSheet final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SessionExpiredSheet)
public:
    explicit SessionExpiredSheet(const QString &message, const locale::Translations *translations = nullptr,
                                 QWidget *parent = nullptr);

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
