#pragma once

#include <QtGui/QColor>
#include <QtWidgets/QWidget>

#include <functional>

class QAbstractButton;

namespace tolvane::locale { class Translations; }

namespace tolvane::ui {

/// "Select Color" over a grid of five columns of round swatches, one per palette colour in order; the
/// current colour wears a white ring. A tap calls `onSelected` with the colour and leaves closing to the
/// caller.
class ColorPickerDialog final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ColorPickerDialog)
public:
    static constexpr int Columns = 5;

    /// The title is in the language of `t` (the English table's without one).
    ColorPickerDialog(QColor current, std::function<void(const QColor &)> onSelected, QList<QColor> palette,
                      const locale::Translations *t = nullptr, QWidget *parent = nullptr);

    QColor current() const { return m_current; }
    /// The swatch of `colour`, or nullptr.
    QAbstractButton *swatch(const QColor &colour) const;

private:
    QColor m_current;
    std::function<void(const QColor &)> m_onSelected;
    QList<QAbstractButton *> m_swatches;
};

} // namespace tolvane::ui
