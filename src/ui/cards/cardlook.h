#pragma once

// Pieces the dashboards and their cards draw with: the thin progress line, bordered row panels, the tinted
// tile with an icon over a number, status chips, the half-opacity look of sample rows, and the delete
// confirmation.

#include <QtCore/QString>
#include <QtGui/QColor>
#include <QtWidgets/QWidget>

#include <qcoro/qcorotask.h>

class QFrame;
class QLabel;

namespace tolvane::ui {

/// A colour given as 0xAARRGGBB.
inline QColor argb(quint32 value)
{
    return QColor::fromRgba(value);
}

/// A ring of `size` px filled clockwise from the top to `percent` (0..100) in `colour` over a grey track, with
/// `text` bold in its middle.
class CompletionRing final : public QWidget {
public:
    CompletionRing(double percent, const QColor &colour, QString text, int size, QWidget *parent);
    double percent() const { return m_percent; }
    QString text() const { return m_text; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_percent;
    QColor m_colour;
    QString m_text;
};

/// A page with a thin running progress line in its middle.
QWidget *progressPage(QWidget *parent);

/// A bordered, rounded row panel of a list card.
QFrame *rowPanel(QWidget *parent);

/// A square tile tinted with `colour` at 10 % holding `icon` in that colour above `number` in small bold
/// digits.
QFrame *numberTile(const QString &icon, quint32 colour, int number, int size, QWidget *parent);

/// A small rounded chip: `text` in bold `colour` on the colour at 10 % with a border at 30 %.
QLabel *tintedChip(const QString &text, quint32 colour, QWidget *parent);

/// Draws `widget` and everything in it at half opacity (a sample row).
void setHalfOpacity(QWidget *widget);

/// The texts of a delete confirmation.
struct DeleteConfirmTexts {
    QString title;
    QString message;
    QString cancel;
    QString confirm;
};
/// A centred alert over the navigator of `context`: true when the user confirms; cancel, Escape or a tap
/// outside give false, as does a context without a navigator.
QCoro::Task<bool> confirmDelete(QWidget *context, DeleteConfirmTexts texts);

} // namespace tolvane::ui
