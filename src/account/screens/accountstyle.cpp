/*
 * Supplies the style sheet and the small widget builders that give the account pages one look. The
 * sheet and the builders are tied by object names: a builder or a screen names a widget, and the
 * "#Name" rule in the sheet then styles it. The text helpers build on one another, centredLabel
 * and promptRow both starting from textLabel and changing what they need. Nothing here keeps state
 * between calls.
 */
#include "account/screens/accountstyle.h"

#include "engine/widgets/look.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

using namespace Qt::StringLiterals;

namespace tolvane::account::style {

// Rules with "#" match on a widget's object name, so renaming a widget in a screen silently drops
// its styling. The [invalid="true"] rule reads a dynamic property, which Qt looks at only when the
// widget is polished; FormField::setError therefore polishes again after changing it. That rule
// also stands after the :focus rule of equal weight, so a rejected field keeps its red border
// while the user types in it.
QString pageStyleSheet()
{
    return uR"(
        QWidget { color: #ffffff; font-family: "Roboto"; font-size: 14px; }
        QScrollArea, QScrollArea > QWidget > QWidget#AccountColumn { background: transparent; border: none; }
        QFrame#AccountCard { background: rgba(0, 0, 0, 0.90); border: 1px solid #424242; border-radius: 16px; }
        QLabel { background: transparent; }
        QLabel#Title { font-size: 22px; font-weight: 700; }
        QLabel#Subtitle { color: #bdbdbd; }
        QLabel#FieldLabel { color: #bdbdbd; font-size: 12px; }
        QLabel#FieldError { color: #F44336; font-size: 12px; }
        QLineEdit { background: #1e1e1e; border: 1px solid #555555; border-radius: 8px; padding: 10px 12px;
                    selection-background-color: #42A5F5; }
        QLineEdit:focus { border: 1px solid #42A5F5; }
        QLineEdit[invalid="true"] { border: 1px solid #F44336; }
        QLineEdit:disabled { color: #757575; }
        QPushButton#Primary { background: #1E88E5; border: none; border-radius: 8px; padding: 12px 16px;
                              font-weight: 600; }
        QPushButton#Primary:hover { background: #2196F3; }
        QPushButton#Primary:disabled { background: #37474F; color: #B0BEC5; }
        QPushButton#Secondary { background: transparent; border: 1px solid #616161; border-radius: 8px;
                                padding: 10px 12px; }
        QPushButton#Secondary:disabled { color: #757575; border-color: #424242; }
        QPushButton#Link { background: transparent; border: none; color: #64B5F6; padding: 2px; font-weight: 600; }
        QPushButton#Link:disabled { color: #9E9E9E; }
        QCheckBox { background: transparent; spacing: 8px; }
        QCheckBox::indicator { width: 18px; height: 18px; border: 2px solid #9E9E9E; border-radius: 4px;
                               background: transparent; }
        QCheckBox::indicator:checked { border-color: #1E88E5; background: #1E88E5;
                                       image: url(:/assets/images/check.svg); }
        QCheckBox::indicator:disabled { border-color: #616161; }
        QScrollBar:vertical { background: transparent; width: 6px; margin: 2px; }
        QScrollBar::handle:vertical { background: rgba(255,255,255,0.25); border-radius: 3px; min-height: 24px; }
        QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }
        QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }
        QComboBox { background: #1e1e1e; border: 1px solid #555555; border-radius: 8px; padding: 9px 8px; }
        QComboBox::drop-down { border: none; width: 22px; }
        QComboBox QAbstractItemView { background: #1e1e1e; color: #ffffff; selection-background-color: #1E88E5; }
    )"_s;
}

QIcon materialIcon(const QString &name, const QColor &colour, int size)
{
    return engine::look::icon(name, size, colour);
}

QLabel *textLabel(const QString &text, QWidget *parent, const QString &objectName)
{
    auto *label = new QLabel(text, parent);
    // QLabel would otherwise guess the format and could render markup found in a server message or
    // an address.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    // Without a name the label gets just the general QLabel rules of the sheet.
    if (!objectName.isEmpty())
        label->setObjectName(objectName);
    return label;
}

QLabel *centredLabel(const QString &text, QWidget *parent, const QString &objectName)
{
    QLabel *label = textLabel(text, parent, objectName);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

QPushButton *linkButton(const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    // This name selects the "QPushButton#Link" rules, which supply the link colour and remove the
    // border.
    button->setObjectName(u"Link"_s);
    button->setCursor(Qt::PointingHandCursor);
    button->setFlat(true);
    return button;
}

// The row is returned without a parent, so the caller has to add it to a layout, which then owns
// it.
QHBoxLayout *promptRow(const QString &prompt, QPushButton *link, QWidget *parent)
{
    auto *label = textLabel(prompt, parent);
    // textLabel turns wrapping on; here the prompt has to stay on one line beside its link.
    label->setWordWrap(false);
    auto *row = new QHBoxLayout;
    row->setSpacing(4);
    // This stretch and the equal one at the end share the spare width, which centres the pair.
    row->addStretch(1);
    row->addWidget(label);
    row->addWidget(link);
    row->addStretch(1);
    return row;
}

QString wrappable(const QString &text)
{
    // A zero-width space after each character is a place the line may break, and shows nothing.
    QString out;
    // Room for the longest result, one break mark for each UTF-16 unit: "ab" becomes four units.
    out.reserve(text.size() * 2);
    for (const QChar c : text) {
        out.append(c);
        // A character outside the basic plane takes two units, high surrogate first. A mark
        // between them would split the character, so it follows the low one.
        if (!c.isHighSurrogate())
            out.append(QChar(0x200B));
    }
    return out;
}

// QColor::name() leaves out the alpha, so a translucent colour comes out opaque. Failure, for
// example, gives "color: #f44336;".
QString colourRule(const QColor &colour)
{
    return u"color: %1;"_s.arg(colour.name());
}

} // namespace tolvane::account::style
