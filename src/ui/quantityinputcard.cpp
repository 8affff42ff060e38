/*
 * Wraps a NumericKeypad in a widget without margins, mapping the question's fields onto the
 * keypad's. The fields arrive by value, so their strings and callbacks are moved on rather than
 * copied.
 */
#include "ui/quantityinputcard.h"

#include <QtWidgets/QVBoxLayout>

namespace tolvane::ui {

QuantityInputCard::QuantityInputCard(QuantityInputFields fields, QWidget *parent) : QWidget(parent)
{
    NumericKeypadFields keypad;
    keypad.label = std::move(fields.label);
    keypad.unit = std::move(fields.unit);
    // With no onChanged given, the keypad gets a callback that ignores the value; the other
    // callbacks go over as they are, even when unset.
    keypad.onChanged = fields.onChanged ? std::move(fields.onChanged) : [](double) {};
    keypad.onConfirm = std::move(fields.onSubmitted);
    keypad.allowDecimal = fields.allowDecimals;
    keypad.initialValue = fields.initialValue;
    keypad.icon = std::move(fields.icon);
    keypad.iconColor = fields.colour;
    keypad.iconBackgroundColor = fields.lightColour;
    keypad.title = std::move(fields.question);
    keypad.subtitle = std::move(fields.instruction);
    keypad.secondLabel = std::move(fields.secondLabel);
    keypad.secondInitialValue = fields.secondInitialValue;
    keypad.onSecondChanged = std::move(fields.onSecondChanged);
    keypad.onConfirmBoth = std::move(fields.onBothSubmitted);
    keypad.texts = std::move(fields.texts);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_keypad = new NumericKeypad(std::move(keypad), this);
    layout->addWidget(m_keypad);
}

} // namespace tolvane::ui
