#include "ui/numerickeypad.h"

#include "ui/adaptivelabel.h"

#include "engine/widgets/look.h"
#include "locale/translations.h"
#include "ui/translateordefault.h"
#include "ui/screenstarts.h"

#include <QtCore/QLocale>
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtGui/QInputMethod>
#include <QtGui/QFocusEvent>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include <cmath>

using namespace Qt::StringLiterals;

namespace tolvane::ui {

namespace {

constexpr int MaxWidth = 400;
/// A short window shrinks the pad down to this share of its natural size, not further: below it the keys
/// would be too small to hit.
constexpr double SmallestScale = 0.55;
constexpr int KeyHeight = 40;
constexpr int DigitPixels = 20;
constexpr double LargestExact = 9007199254740992.0; // 2^53

// Sizes go into the label's own style sheet, so an application style sheet cannot override them.
QString labelStyle(int pixelSize, bool bold, const QColor &colour)
{
    return u"color:%1; background:transparent; font-family:Roboto; font-size:%2px; font-weight:%3;"_s.arg(
        colour.name(QColor::HexArgb), QString::number(pixelSize), bold ? u"700"_s : u"400"_s);
}

QLabel *styledLabel(QLabel *label, const QString &text, int pixelSize, bool bold, const QColor &colour)
{
    label->setText(text);
    label->setTextFormat(Qt::PlainText);
    label->setProperty("pixelSize", pixelSize);
    label->setProperty("basePixelSize", pixelSize);
    label->setProperty("bold", bold);
    label->setProperty("colour", colour);
    label->setStyleSheet(labelStyle(pixelSize, bold, colour));
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

QLabel *plainLabel(const QString &text, int pixelSize, bool bold, const QColor &colour, QWidget *parent)
{
    return styledLabel(new QLabel(parent), text, pixelSize, bold, colour);
}

// The typed value: a long number shrinks to stay whole in its box, every digit readable, never cut.
AdaptiveLabel *valueLabel(int pixelSize, QWidget *parent)
{
    QFont style(u"Roboto"_s);
    style.setPixelSize(pixelSize);
    style.setBold(true);
    auto *label = new AdaptiveLabel(QString(), style, Qt::AlignCenter, 10, LabelOverflow::AutoSize, parent);
    styledLabel(label, QString(), pixelSize, true, engine::look::OnSurface);
    return label;
}

// A value's box: its caption, the value and the unit; in two-value mode a tap makes it the active one.
QPushButton *valueBox(const QString &caption, const QString &unit, bool twoValue, AdaptiveLabel **value, QWidget *parent)
{
    auto *box = new QPushButton(parent);
    box->setFocusPolicy(Qt::NoFocus);
    box->setCursor(twoValue ? Qt::PointingHandCursor : Qt::ArrowCursor);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->setSpacing(2);
    layout->addWidget(plainLabel(caption, twoValue ? 12 : 14, true, engine::look::OnSurface, box), 0, Qt::AlignHCenter);
    *value = valueLabel(twoValue ? 24 : 32, box);
    layout->addWidget(*value);
    layout->addWidget(plainLabel(unit, twoValue ? 12 : 16, false, engine::look::Grey, box), 0, Qt::AlignHCenter);
    box->setMinimumHeight(layout->sizeHint().height());
    return box;
}

/// The question above the value: it wraps when the row is too narrow for it, and otherwise asks for the width
/// of its text on one line (a plain wrapping label would already break a text that fits, to look balanced).
class QuestionLabel final : public QLabel {
public:
    using QLabel::QLabel;

    QSize sizeHint() const override
    {
        ensurePolished();
        const QMargins frame = contentsMargins();
        const int oneLine = fontMetrics()
                                .boundingRect(QRect(0, 0, QWIDGETSIZE_MAX / 2, QWIDGETSIZE_MAX / 2),
                                              int(alignment() | Qt::TextWordWrap), text())
                                .width();
        const int width = oneLine + 2 * margin() + frame.left() + frame.right();
        return QSize(width, heightForWidth(width));
    }
};

QString boxStyle(const std::optional<QColor> &tint)
{
    return u"QPushButton { background:%1; border:1px solid #bdbdbd; border-radius:12px; }"_s.arg(
        tint ? tint->name(QColor::HexArgb) : u"transparent"_s);
}

} // namespace

NumericKeypadTexts keypadTexts(const locale::Translations &t)
{
    return {t.translate(u"numericKeypad.clear"_s), t.translate(u"numericKeypad.confirm"_s),
            t.translate(u"numericKeypad.confirmValue"_s), t.translate(u"numericKeypad.maxIntegerDigits"_s),
            t.translate(u"numericKeypad.maxFractionDigits"_s)};
}

NumericKeypad::NumericKeypad(NumericKeypadFields fields, QWidget *parent)
    : QWidget(parent), m_fields(std::move(fields))
{
    using T = NumericKeypadTexts;
    m_fields.texts = withGapsFrom(std::move(m_fields.texts), keypadTexts(*locale::Translations::english()), &T::clear,
                                  &T::confirm, &T::confirmValue, &T::maxIntegerDigits, &T::maxFractionDigits);
    setFocusPolicy(Qt::StrongFocus);
    const starts::NumericKeypadStart start;
    m_firstText = start.firstText;
    m_secondText = start.secondText;
    m_keyboardVisible = start.keyboardVisible;
    m_editingSecond = start.editingSecond;
    setObjectName(u"NumericKeypad"_s);
    if (m_fields.initialValue)
        m_firstText = decimalText(*m_fields.initialValue);
    if (m_fields.secondInitialValue)
        m_secondText = decimalText(*m_fields.secondInitialValue);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_body = new QWidget(this);
    m_body->setObjectName(u"KeypadBody"_s);
    outer->addStretch(1);
    outer->addWidget(m_body, 0, Qt::AlignHCenter | Qt::AlignBottom);
    auto *column = new QVBoxLayout(m_body);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(10);

    // Header: the icon in its round badge beside the title, the subtitle below.
    auto *headerRow = new QHBoxLayout;
    headerRow->setSpacing(10);
    headerRow->addStretch(1);
    QLabel *badge = engine::look::iconLabel(m_fields.icon, 20, m_fields.iconColor, m_body);
    m_badge = badge;
    badge->setStyleSheet(u"color:%1; background:%2; border-radius:18px;"_s.arg(
        m_fields.iconColor.name(QColor::HexArgb), m_fields.iconBackgroundColor.name(QColor::HexArgb)));
    headerRow->addWidget(badge);
    // The title is the owner's question, often long once translated: it wraps rather than being cut off,
    // and one that fits still sits on one line beside the badge.
    QLabel *title = styledLabel(new QuestionLabel(m_body), m_fields.title, 18, true, engine::look::OnSurface);
    title->setObjectName(u"KeypadTitle"_s);
    title->setWordWrap(true);
    title->setAlignment(Qt::AlignCenter);
    headerRow->addWidget(title);
    headerRow->addStretch(1);
    column->addLayout(headerRow);
    QLabel *subtitle = plainLabel(m_fields.subtitle, 14, false, engine::look::Muted, m_body);
    subtitle->setAlignment(Qt::AlignCenter);
    subtitle->setWordWrap(true);
    column->addWidget(subtitle);

    // The value display.
    auto *values = new QHBoxLayout;
    values->setSpacing(10);
    m_firstBox = valueBox(m_fields.label, m_fields.unit, isTwoValue(), &m_firstValue, m_body);
    m_firstBox->setObjectName(u"FirstValue"_s);
    values->addWidget(m_firstBox, 1);
    if (isTwoValue()) {
        m_secondBox = valueBox(*m_fields.secondLabel, m_fields.unit, true, &m_secondValue, m_body);
        m_secondBox->setObjectName(u"SecondValue"_s);
        values->addWidget(m_secondBox, 1);
        connect(m_firstBox, &QPushButton::clicked, this, [this] { setEditingSecond(false); });
        connect(m_secondBox, &QPushButton::clicked, this, [this] { setEditingSecond(true); });
    }
    column->addLayout(values);
    m_noticeLabel = plainLabel(QString(), 12, false, engine::look::Orange, m_body);
    m_noticeLabel->setObjectName(u"KeypadNotice"_s);
    m_noticeLabel->setAlignment(Qt::AlignCenter);
    m_noticeLabel->setWordWrap(true);
    m_noticeLabel->hide();
    column->addWidget(m_noticeLabel);

    // The keys keep the phone order in a right-to-left language too: a mirrored pad would read 3 2 1.
    auto *keyPad = new QWidget(m_body);
    keyPad->setObjectName(u"KeypadKeys"_s);
    keyPad->setLayoutDirection(Qt::LeftToRight);
    auto *keys = new QGridLayout(keyPad);
    keys->setContentsMargins(0, 0, 0, 0);
    keys->setSpacing(8);
    const auto addKey = [&](QChar key, int row, int col) {
        auto *button = new QPushButton(QString(key), keyPad);
        button->setObjectName(u"Key_"_s + (key == u'.' ? u"dot"_s : QString(key)));
        button->setFocusPolicy(Qt::NoFocus);
        m_digitKeys.append(button);
        keys->addWidget(button, row, col);
        connect(button, &QPushButton::clicked, this, [this, key] { pressKey(key); });
    };
    for (int i = 0; i < 9; ++i)
        addKey(QChar(u'1' + i), i / 3, i % 3);
    if (m_fields.allowDecimal) {
        addKey(u'.', 3, 0);
    } else {
        auto *slot = new QWidget(keyPad);
        m_keyRows.append(slot);
        keys->addWidget(slot, 3, 0);
    }
    addKey(u'0', 3, 1);
    auto *backspace = new QPushButton(keyPad);
    backspace->setObjectName(u"Key_backspace"_s);
    backspace->setFocusPolicy(Qt::NoFocus);
    m_keyRows.append(backspace);
    backspace->setIcon(engine::look::icon(u"backspace"_s, 22, Qt::white));
    backspace->setIconSize(QSize(22, 22));
    backspace->setStyleSheet(u"QPushButton { background:#ff9800; border:none; border-radius:10px;"
                             " border-bottom:2px solid #c66900; } QPushButton:pressed { background:#f57c00; }"_s);
    keys->addWidget(backspace, 3, 2);
    connect(backspace, &QPushButton::clicked, this, &NumericKeypad::pressBackspace);
    for (int c = 0; c < 3; ++c)
        keys->setColumnStretch(c, 1);
    column->addWidget(keyPad);

    // "Clear" and confirm.
    auto *actions = new QHBoxLayout;
    actions->setSpacing(10);
    m_clear = new QPushButton(m_fields.texts.clear, m_body);
    m_clear->setFocusPolicy(Qt::NoFocus);
    m_clear->setStyleSheet(engine::look::outlinedButtonStyle(engine::look::Red) + u" QPushButton { padding:10px 8px; }"_s);
    m_confirm = new QPushButton(m_body);
    m_confirm->setObjectName(u"KeypadConfirm"_s);
    m_confirm->setFocusPolicy(Qt::NoFocus);
    m_confirm->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    m_clear->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    actions->addWidget(m_clear, 1);
    actions->addWidget(m_confirm, 2);
    column->addLayout(actions);
    connect(m_clear, &QPushButton::clicked, this, &NumericKeypad::pressClear);
    connect(m_confirm, &QPushButton::clicked, this, &NumericKeypad::pressConfirm);

    // The pad gives way to the system's on-screen keyboard and comes back when it goes.
    QInputMethod *input = QGuiApplication::inputMethod();
    connect(input, &QInputMethod::visibleChanged, this, &NumericKeypad::updateKeyboard);
    connect(input, &QInputMethod::keyboardRectangleChanged, this, &NumericKeypad::updateKeyboard);
    applyScale(1.0);
    // Known before the first layout, so that a short window may give the pad less than this from the start.
    m_naturalHeight = m_body->sizeHint().height();
    refresh();
}

void NumericKeypad::applyScale(double scale)
{
    m_scale = scale;
    const auto px = [scale](int base) { return std::max(1, int(std::lround(base * scale))); };
    auto *column = static_cast<QVBoxLayout *>(m_body->layout());
    column->setContentsMargins(px(16), px(12), px(16), px(12));
    column->setSpacing(px(10));
    m_badge->setFixedSize(px(36), px(36));
    m_badge->setStyleSheet(u"color:%1; background:%2; border-radius:%3px;"_s.arg(
        m_fields.iconColor.name(QColor::HexArgb), m_fields.iconBackgroundColor.name(QColor::HexArgb),
        QString::number(px(18))));
    for (QLabel *label : m_body->findChildren<QLabel *>()) {
        const QVariant base = label->property("basePixelSize");
        if (!base.isValid())
            continue;
        label->setProperty("pixelSize", px(base.toInt()));
        label->setStyleSheet(labelStyle(px(base.toInt()), label->property("bold").toBool(),
                                        label->property("colour").value<QColor>()));
    }
    const QString digitStyle = u"QPushButton { background:#ffffff; color:#212121; border:none; border-radius:10px;"
                               " border-bottom:2px solid #9e9e9e; font-family:Roboto; font-size:%1px;"
                               " font-weight:700; } QPushButton:pressed { background:#e0e0e0; }"_s.arg(px(DigitPixels));
    for (QPushButton *key : std::as_const(m_digitKeys)) {
        key->setFixedHeight(px(KeyHeight));
        key->setStyleSheet(digitStyle);
    }
    for (QWidget *key : std::as_const(m_keyRows))
        key->setFixedHeight(px(KeyHeight));
    for (QPushButton *box : {m_firstBox, m_secondBox}) {
        if (!box)
            continue;
        box->layout()->setContentsMargins(px(12), px(8), px(12), px(8));
        box->setMinimumHeight(0);
        box->setMinimumHeight(box->layout()->sizeHint().height());
    }
}

void NumericKeypad::fitHeight()
{
    if (m_keyboardVisible || m_fitting)
        return;
    m_fitting = true;
    // The natural height for this width, then the largest scale (never above 1) at which the pad fits.
    if (m_scale != 1.0)
        applyScale(1.0);
    const int width = m_body->width();
    m_naturalHeight = m_body->hasHeightForWidth() ? m_body->heightForWidth(width) : m_body->sizeHint().height();
    const double wanted = m_naturalHeight > height() && m_naturalHeight > 0
                              ? std::max(SmallestScale, double(height()) / m_naturalHeight)
                              : 1.0;
    // Text sizes round to whole pixels: step down until the pad fits or the floor is reached.
    for (double scale = wanted; scale >= SmallestScale; scale -= 0.03) {
        applyScale(scale);
        const int needed = m_body->hasHeightForWidth() ? m_body->heightForWidth(width) : m_body->sizeHint().height();
        if (needed <= height() || scale == 1.0)
            break;
    }
    m_fitting = false;
}

QSize NumericKeypad::minimumSizeHint() const
{
    // A short window may give the pad less than its natural height: it scales itself down to fit.
    const QSize natural = QWidget::minimumSizeHint();
    if (m_keyboardVisible || m_naturalHeight <= 0)
        return natural;
    return QSize(natural.width(), std::min(natural.height(), int(std::ceil(m_naturalHeight * SmallestScale))));
}

NumericKeypad::~NumericKeypad() = default; // the input-method connections end with this object

QString NumericKeypad::decimalText(double value)
{
    if (!std::isfinite(value))
        return QString();
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    // Beyond the plain notation (0.00001, 1e21): written out with every digit it needs, so that a small
    // value does not become 0.0.
    if (text.contains(u'e'))
        text = QString::number(value, 'f', QLocale::FloatingPointShortest);
    if (!text.contains(u'.'))
        text += u".0"_s;
    return text;
}

std::optional<double> NumericKeypad::parse(const QString &text)
{
    QString digits = text;
    if (digits.endsWith(u'.'))
        digits.chop(1);
    bool ok = false;
    const double value = QLocale::c().toDouble(digits, &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

BaseUnits NumericKeypad::toBaseUnits(double value, double factor)
{
    const double scaled = value * factor;
    if (std::isnan(scaled))
        return {0, true};
    const double rounded = std::round(scaled);
    if (rounded > LargestExact)
        return {static_cast<qint64>(LargestExact), true};
    if (rounded < -LargestExact)
        return {-static_cast<qint64>(LargestExact), true};
    return {static_cast<qint64>(rounded), false};
}

QString &NumericKeypad::activeText()
{
    return secondActive() ? m_secondText : m_firstText;
}

QString NumericKeypad::confirmLabel() const
{
    if (isTwoValue())
        return m_fields.texts.confirm;
    const bool one = m_firstText == u"1"_s && !m_fields.unitOne.isEmpty();
    return QString(m_fields.texts.confirmValue)
        .replace(u"{value}"_s, m_firstText.isEmpty() ? u"0"_s : m_firstText)
        .replace(u"{unit}"_s, one ? m_fields.unitOne : m_fields.unit)
        .trimmed();
}

QString NumericKeypad::notice() const
{
    return m_notice;
}

void NumericKeypad::pressKey(QChar key)
{
    QString &text = activeText();
    m_notice.clear();
    if (key == u'.') {
        if (m_fields.allowDecimal && !text.contains(u'.'))
            text = text.isEmpty() ? u"0."_s : text + u'.';
    } else if (key.isDigit()) {
        const qsizetype point = text.indexOf(u'.');
        const qsizetype integerDigits = point < 0 ? text.size() : point;
        const qsizetype fractionDigits = point < 0 ? 0 : text.size() - point - 1;
        if (point < 0 && integerDigits >= m_fields.maxIntegerDigits)
            m_notice = QString(m_fields.texts.maxIntegerDigits).replace(u"{max}"_s, QString::number(m_fields.maxIntegerDigits));
        else if (point >= 0 && fractionDigits >= m_fields.maxFractionDigits)
            m_notice = QString(m_fields.texts.maxFractionDigits).replace(u"{max}"_s, QString::number(m_fields.maxFractionDigits));
        else
            text += key;
    }
    reportChange();
    refresh();
}

void NumericKeypad::pressBackspace()
{
    QString &text = activeText();
    m_notice.clear();
    if (!text.isEmpty())
        text.chop(1);
    reportChange();
    refresh();
}

void NumericKeypad::pressClear()
{
    activeText().clear();
    m_notice.clear();
    if (!secondActive()) {
        if (m_fields.onChanged)
            m_fields.onChanged(0);
    } else if (m_fields.onSecondChanged) {
        m_fields.onSecondChanged(0);
    }
    refresh();
}

void NumericKeypad::pressConfirm()
{
    if (isTwoValue() && m_fields.onConfirmBoth) {
        const auto first = parse(m_firstText);
        const auto second = parse(m_secondText);
        if (first && second)
            m_fields.onConfirmBoth(*first, *second);
        return;
    }
    if (m_firstText.isEmpty() || !m_fields.onConfirm)
        return;
    if (const auto value = parse(m_firstText))
        m_fields.onConfirm(*value);
}

void NumericKeypad::setEditingSecond(bool second)
{
    if (!isTwoValue() || m_editingSecond == second)
        return;
    m_editingSecond = second;
    m_notice.clear();
    refresh();
}

void NumericKeypad::reportChange()
{
    // A text that does not parse is not reported: the owner keeps the last value it got.
    if (!secondActive()) {
        if (!m_fields.onChanged)
            return;
        if (m_firstText.isEmpty())
            m_fields.onChanged(0);
        else if (const auto value = parse(m_firstText))
            m_fields.onChanged(*value);
        return;
    }
    if (!m_fields.onSecondChanged)
        return;
    if (m_secondText.isEmpty())
        m_fields.onSecondChanged(0);
    else if (const auto value = parse(m_secondText))
        m_fields.onSecondChanged(*value);
}

void NumericKeypad::updateKeyboard()
{
    QInputMethod *input = QGuiApplication::inputMethod();
    const bool visible = input->isVisible() && input->keyboardRectangle().height() > 0;
    if (visible == m_keyboardVisible)
        return;
    m_keyboardVisible = visible;
    refresh();
}

void NumericKeypad::refresh()
{
    // While the system keyboard is up the pad takes no space at all.
    m_body->setVisible(!m_keyboardVisible);
    setSizePolicy(QSizePolicy::Preferred, m_keyboardVisible ? QSizePolicy::Ignored : QSizePolicy::Preferred);
    setMaximumHeight(m_keyboardVisible ? 0 : QWIDGETSIZE_MAX);

    const auto showValue = [](AdaptiveLabel *label, const QString &text) {
        label->setLabelText(text.isEmpty() ? u"0"_s : text);
        label->setStyleSheet(labelStyle(label->property("pixelSize").toInt(), true,
                                        text.isEmpty() ? engine::look::Grey : engine::look::OnSurface));
    };
    showValue(m_firstValue, m_firstText);
    if (isTwoValue()) {
        showValue(m_secondValue, m_secondText);
        QColor blue(0xbb, 0xde, 0xfb), green(0xc8, 0xe6, 0xc9); // light blue and light green at half opacity
        blue.setAlphaF(0.5);
        green.setAlphaF(0.5);
        m_firstBox->setStyleSheet(boxStyle(m_editingSecond ? std::nullopt : std::optional<QColor>(blue)));
        m_secondBox->setStyleSheet(boxStyle(m_editingSecond ? std::optional<QColor>(green) : std::nullopt));
    } else {
        m_firstBox->setStyleSheet(boxStyle(std::nullopt));
    }
    m_noticeLabel->setText(m_notice);
    m_noticeLabel->setVisible(!m_notice.isEmpty());

    const QString &active = secondActive() ? m_secondText : m_firstText;
    m_clear->setEnabled(!active.isEmpty());
    const bool canConfirm = isTwoValue() ? !m_firstText.isEmpty() && !m_secondText.isEmpty() : !m_firstText.isEmpty();
    m_confirm->setEnabled(canConfirm);
    m_confirm->setStyleSheet(engine::look::filledButtonStyle(canConfirm ? engine::look::Primary : engine::look::Grey, engine::look::OnSecondary)
                             + u" QPushButton { font-weight:700; padding:10px 12px; }"
                               " QPushButton:disabled { background:#9e9e9e; color:#000000; }"_s);
    // The confirm button takes two thirds of the row, less its padding.
    const int confirmWidth = (m_body->width() - 32 - 10) * 2 / 3 - 40;
    // A value too long to repeat on the button is not cut there: the button reads "Confirm" alone, the value
    // stands whole in its box above.
    const QString label = confirmLabel();
    const int room = std::max(40, confirmWidth);
    m_confirm->setText(m_confirm->fontMetrics().horizontalAdvance(label) <= room
                           ? label
                           : m_confirm->fontMetrics().elidedText(m_fields.texts.confirm, Qt::ElideRight, room));
    m_confirm->setToolTip(confirmLabel().toHtmlEscaped());
}

void NumericKeypad::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_focusReleased) {
        // Shown again (a wizard stepping back to its page, a sheet closing over it): the keyboard types on the
        // pad again, unless a text field beside it has the focus.
        QTimer::singleShot(0, this, [this] {
            QWidget *focused = QApplication::focusWidget();
            const bool typingElsewhere = focused && focused != this && focused->isVisible()
                                         && focused->testAttribute(Qt::WA_InputMethodEnabled);
            if (isVisible() && !typingElsewhere)
                setFocus(Qt::OtherFocusReason);
        });
        return;
    }
    m_focusReleased = true;
    // After the first frame: the pad replaces the system keyboard, so nothing in the form keeps the focus;
    // the pad takes it, so that a desktop keyboard types on it at once.
    QTimer::singleShot(0, this, [this] {
        if (QWidget *focused = window()->focusWidget(); focused && focused != this)
            focused->clearFocus();
        QGuiApplication::inputMethod()->hide();
        if (isVisible())
            setFocus(Qt::OtherFocusReason);
    });
}

void NumericKeypad::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    if (event->reason() != Qt::MouseFocusReason)
        return;
    // A click beside the pad (on its page, which takes the focus, or on nothing that takes keys) leaves the
    // desktop keyboard typing on the pad; a click into a field or another control keeps the focus there.
    QTimer::singleShot(0, this, [this] {
        QWidget *now = QApplication::focusWidget();
        if (isVisible() && (!now || now->isAncestorOf(this)))
            setFocus(Qt::OtherFocusReason);
    });
}

void NumericKeypad::keyPressEvent(QKeyEvent *event)
{
    const QString text = event->text();
    const QChar typed = text.size() == 1 ? text.front() : QChar();
    switch (event->key()) {
    case Qt::Key_Backspace:
        pressBackspace();
        return;
    case Qt::Key_Delete:
        pressClear();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        pressConfirm();
        return;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        if (isTwoValue()) {
            setEditingSecond(!m_editingSecond);
            return;
        }
        break;
    default:
        if (typed.isDigit() && typed.digitValue() >= 0) {
            pressKey(QChar(u'0' + typed.digitValue()));
            return;
        }
        if (typed == u'.' || typed == u',' || typed == QChar(0x066B)) { // the Arabic decimal separator too
            pressKey(u'.');
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

void NumericKeypad::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // As wide as the space allows, up to the column's limit.
    m_body->setFixedWidth(std::min(MaxWidth, width()));
    fitHeight();
    refresh();
}

} // namespace tolvane::ui
