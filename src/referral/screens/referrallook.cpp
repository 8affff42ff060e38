/*
 * Builds the styled frames, labels, icons and buttons that the referral screens are put together
 * from, on top of the shared helpers in engine::look. The functions keep no state: each makes a
 * widget under the parent it is given, or turns a colour into another form.
 */
#include "referral/screens/referrallook.h"

#include "engine/widgets/look.h"
#include "ui/directedicon.h"

#include <QtGui/QGuiApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tolvane::referral::look {

// Red 123, green 31, blue 162 at alpha 40 give "rgba(123, 31, 162, 40)".
QString rgba(const QColor &colour, int alpha)
{
    return u"rgba(%1, %2, %3, %4)"_s.arg(colour.red()).arg(colour.green()).arg(colour.blue()).arg(alpha);
}

QFrame *card(QWidget *parent, QVBoxLayout **layoutOut, int spacing, const QColor &tint)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(u"ReferralCard"_s);
    const QString background = tint.isValid() ? rgba(tint, 40) : engine::look::Card.name();
    const QString border = tint.isValid() ? rgba(tint, 140) : engine::look::Outline.name();
    // The selector names the object because QLabel is itself a QFrame: a bare QFrame rule would
    // also draw this border around the labels inside the card.
    frame->setStyleSheet(u"QFrame#ReferralCard { background: %1; border: 1px solid %2; border-radius: 12px; }"_s
                             .arg(background, border));
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(spacing);
    if (layoutOut)
        *layoutOut = layout;
    return frame;
}

QLabel *label(const QString &text, int pointSize, const QColor &colour, QFont::Weight weight, QWidget *parent)
{
    QLabel *label = engine::look::textLabel(text, engine::look::font(pointSize, weight), colour, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

QLabel *glyph(char32_t codePoint, int pixelSize, const QColor &colour, QWidget *parent)
{
    return glyph(engine::look::iconNameForCodePoint(codePoint), pixelSize, colour, parent);
}

QLabel *glyph(const QString &name, int pixelSize, const QColor &colour, QWidget *parent)
{
    return engine::look::iconLabel(name, pixelSize, colour, parent);
}

QLabel *mirroredGlyph(const QString &name, int pixelSize, const QColor &colour, QWidget *parent)
{
    QLabel *label = glyph(name, pixelSize, colour, parent);
    // A name that directedIconName changes already has its own right-to-left form, so mirroring it
    // as well would turn it back.
    if (QGuiApplication::layoutDirection() != Qt::RightToLeft || engine::look::directedIconName(name) != name)
        return label;
    // The text goes first: a QLabel holds either text or a pixmap, and clearing the text
    // afterwards would drop the pixmap.
    label->setText(QString());
    label->setPixmap(tolvane::ui::directedIconPixmap(name, pixelSize, colour, true));
    label->setProperty("mirrored", true);
    return label;
}

QPushButton *filledButton(const QString &text, const QColor &colour, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setStyleSheet(engine::look::filledButtonStyle(colour));
    button->setCursor(Qt::PointingHandCursor);
    button->setMinimumHeight(44);
    return button;
}

QPushButton *textButton(const QString &text, const QColor &colour, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setStyleSheet(engine::look::textButtonStyle(colour));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// An unreadable string gives an invalid QColor, which card() takes as no tint.
QColor colour(const QString &hex)
{
    return QColor(hex);
}

} // namespace tolvane::referral::look
