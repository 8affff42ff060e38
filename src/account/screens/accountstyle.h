#pragma once

#include <QtCore/QString>
#include <QtGui/QColor>
#include <QtGui/QIcon>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QWidget;

// The look the account screens share: dark Material-like surfaces, Roboto, icons from the Material Icons font.
namespace tolvane::account::style {

inline const QColor Failure{0xF4, 0x43, 0x36}; // #F44336
inline const QColor Success{0x4C, 0xAF, 0x50}; // #4CAF50
inline const QColor Accent{0x42, 0xA5, 0xF5};
inline const QColor Link{0x64, 0xB5, 0xF6};
inline const QColor Muted{0x9E, 0x9E, 0x9E};
inline const QColor Warning{0xFF, 0x98, 0x00};

/// The style sheet of an account page: fields, buttons, links and cards in the dark look.
QString pageStyleSheet();
/// An icon drawn from the Material Icons font by its name ("visibility", "check_circle", ...).
QIcon materialIcon(const QString &name, const QColor &colour, int size = 24);
/// A label showing outside or translated text as plain text.
QLabel *textLabel(const QString &text, QWidget *parent, const QString &objectName = QString());
/// The same, centred (titles, subtitles, prompts).
QLabel *centredLabel(const QString &text, QWidget *parent, const QString &objectName = QString());
/// A flat text button in the link colour.
QPushButton *linkButton(const QString &text, QWidget *parent);
/// A centred line of a prompt and its link ("Already have an account?" "Sign in").
QHBoxLayout *promptRow(const QString &prompt, QPushButton *link, QWidget *parent);
/// An address or user name to show inside a sentence: it may wrap after any character, so a long one
/// breaks over lines instead of widening the card.
QString wrappable(const QString &text);
/// "color: #rrggbb" for a label's colour.
QString colourRule(const QColor &colour);

} // namespace tolvane::account::style
