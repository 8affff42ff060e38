#pragma once

#include "ui/adaptivelabel.h"

#include <QtGui/QColor>

namespace tolvane::account {

/// A centred plain-text line of at most `maxLines` lines whose font shrinks step by step, not below
/// `minimumPixelSize`, until the text fits; hidden while empty. The account screens' status and error lines.
class FittedLabel final : public ui::AdaptiveLabel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FittedLabel)
public:
    explicit FittedLabel(QWidget *parent = nullptr, int maxLines = 3, int basePixelSize = 14,
                         int minimumPixelSize = 12);

    /// Shows `text` in `colour`; an empty text hides the line.
    void setMessage(const QString &text, const QColor &colour);
    QColor colour() const { return m_colour; }

private:
    QColor m_colour;
};

} // namespace tolvane::account
