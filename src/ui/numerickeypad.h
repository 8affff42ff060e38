#pragma once

#include <QtGui/QColor>
#include <QtWidgets/QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;

namespace tolvane::locale {
class Translations;
}

namespace tolvane::ui {

class AdaptiveLabel;

/// The keypad's own words; "{value}", "{unit}" and "{max}" are filled in. The owner gives the chosen
/// language's (`keypadTexts`); a text left empty reads as the English table has it.
struct NumericKeypadTexts {
    QString clear;
    QString confirm;
    QString confirmValue;
    QString maxIntegerDigits;
    QString maxFractionDigits;
};

/// The keypad's words in the language of `t`.
NumericKeypadTexts keypadTexts(const locale::Translations &t);

/// What the owner gives the keypad.
struct NumericKeypadFields {
    QString label;
    /// Shown under each value and in the confirm label ("kg", "L", "USD").
    QString unit;
    /// The unit's form for a value of exactly one ("animal" beside "animals"); empty where the unit reads the same.
    QString unitOne;
    /// Receives the first value after every change; required.
    std::function<void(double)> onChanged;
    std::function<void(double)> onConfirm;
    bool allowDecimal = true;
    std::optional<double> initialValue;
    /// A Material icon name.
    QString icon = QStringLiteral("calculate");
    QColor iconColor{0x21, 0x96, 0xf3};
    QColor iconBackgroundColor{0x21, 0x96, 0xf3, 0x33};
    QString title;
    QString subtitle;
    /// Present means two-value mode.
    std::optional<QString> secondLabel;
    std::optional<double> secondInitialValue;
    std::function<void(double)> onSecondChanged;
    std::function<void(double, double)> onConfirmBoth;
    /// How many digits a value may have before and after the decimal point. Beyond them a key changes
    /// nothing and the keypad says why, so no value grows past what the owner can store.
    int maxIntegerDigits = 9;
    int maxFractionDigits = 3;
    NumericKeypadTexts texts;
};

/// An amount in whole base units (grams, millilitres, cents, ...) and whether it had to be clamped.
struct BaseUnits {
    qint64 amount = 0;
    bool clamped = false;
};

/// An on-screen number pad: a header, the value being typed with its unit, the keys and "Clear" and
/// confirm. It keeps the typed text, reports every change to its owner and hands the value over on confirm;
/// it never closes or navigates by itself. In two-value mode it edits two related values; a tap on a value's
/// box chooses which one the keys edit.
class NumericKeypad final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NumericKeypad)
public:
    /// The table key of the notice shown when a converted amount is beyond what can be stored.
    static constexpr char16_t TooLargeKey[] = u"numericKeypad.amountTooLarge";

    explicit NumericKeypad(NumericKeypadFields fields, QWidget *parent = nullptr);
    ~NumericKeypad() override;

    QString firstText() const { return m_firstText; }
    QString secondText() const { return m_secondText; }
    bool isTwoValue() const { return m_fields.secondLabel.has_value(); }
    bool editingSecond() const { return m_editingSecond; }
    bool keyboardVisible() const { return m_keyboardVisible; }
    QString confirmLabel() const;
    /// The keypad's own line under the value ("At most 9 digits before the decimal point"), empty when none.
    QString notice() const;
    /// How much the pad is scaled down to fit a short window: 1 when it has room.
    double scale() const { return m_scale; }

    /// The keys, as the buttons press them: a digit or '.'.
    void pressKey(QChar key);
    void pressBackspace();
    void pressClear();
    void pressConfirm();
    /// Chooses which value the keys edit (two-value mode).
    void setEditingSecond(bool second);

    /// The typed number as stored: `value` times `factor` (base units per unit), rounded, and clamped to
    /// the whole numbers that every peer reads exactly (up to 2^53); NaN counts as 0.
    static BaseUnits toBaseUnits(double value, double factor);
    /// The standard decimal text of a value, always with a fractional part (12 gives "12.0").
    static QString decimalText(double value);
    /// The value of a typed text ("12." counts as 12), or nullopt when it does not parse.
    static std::optional<double> parse(const QString &text);

protected:
    void showEvent(QShowEvent *event) override;
    /// The physical keyboard types on the pad as its keys do: digits (any script's), '.' or ',' as the decimal
    /// point, Backspace, Delete for "Clear", Enter to confirm and Tab to the other value in two-value mode.
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    QSize minimumSizeHint() const override;

private:
    QString &activeText();
    bool secondActive() const { return isTwoValue() && m_editingSecond; }
    void reportChange();
    void updateKeyboard();
    void refresh();
    void applyScale(double scale);
    void fitHeight();

    NumericKeypadFields m_fields;
    QString m_firstText;
    QString m_secondText;
    bool m_keyboardVisible;
    bool m_editingSecond;
    bool m_focusReleased = false;
    QString m_notice;

    QWidget *m_body;
    QPushButton *m_firstBox = nullptr;
    QPushButton *m_secondBox = nullptr;
    AdaptiveLabel *m_firstValue = nullptr;
    AdaptiveLabel *m_secondValue = nullptr;
    QLabel *m_noticeLabel;
    QLabel *m_badge = nullptr;
    QList<QPushButton *> m_digitKeys;
    /// The backspace key and the empty slot beside the digits: scaled with them.
    QList<QWidget *> m_keyRows;
    double m_scale = 1.0;
    int m_naturalHeight = 0;
    bool m_fitting = false;
    QPushButton *m_clear;
    QPushButton *m_confirm;
};

} // namespace tolvane::ui
