#pragma once

#include "ui/numerickeypad.h"

#include <QtWidgets/QWidget>

#include <functional>
#include <optional>

namespace tolvane::ui {

/// What a quantity question asks: one value, or two related ones when `secondLabel` is set.
struct QuantityInputFields {
    QString label;
    QString unit;
    std::function<void(double)> onChanged;
    std::function<void(double)> onSubmitted;
    bool allowDecimals = true;
    std::optional<double> initialValue;
    /// A Material icon name.
    QString icon = QStringLiteral("scale");
    QColor colour{0x21, 0x96, 0xf3};
    QColor lightColour{0x21, 0x96, 0xf3, 0x33};
    QString question;
    QString instruction;
    std::optional<QString> secondLabel;
    std::optional<double> secondInitialValue;
    std::function<void(double)> onSecondChanged;
    std::function<void(double, double)> onBothSubmitted;
    NumericKeypadTexts texts;
};

/// A page's quantity question: the question and instruction over the number pad, which reports every change
/// and hands the value (or both values) over on confirm. The wizards' quantity pages are made of it.
class QuantityInputCard final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QuantityInputCard)
public:
    explicit QuantityInputCard(QuantityInputFields fields, QWidget *parent = nullptr);

    NumericKeypad *keypad() const { return m_keypad; }

private:
    NumericKeypad *m_keypad;
};

} // namespace tolvane::ui
