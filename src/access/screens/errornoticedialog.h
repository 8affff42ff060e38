#pragma once

#include "access/errornotice.h"

#include <QtGui/QColor>
#include <QtWidgets/QWidget>

namespace tolvane::access {


/// The shared dialog for one error notice: the kind's icon and colour, the title, the message (plain text),
/// "Close", and the notice's action button when it has both an action and a label.
class ErrorNoticeDialog final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ErrorNoticeDialog)
public:
    /// `closeLabel` is the close button's word in the notice's language.
    ErrorNoticeDialog(ErrorNotice notice, QString closeLabel, QWidget *parent = nullptr);

    const ErrorNotice &notice() const { return m_notice; }
    /// The colour and the icon name of a kind.
    static QColor colourOf(ErrorType kind);
    static QString iconOf(ErrorType kind);

private:
    void close(bool runAction);

    ErrorNotice m_notice;
};

} // namespace tolvane::access
