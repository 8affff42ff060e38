#pragma once

// Figures as the chosen language writes them, and how they stand inside a sentence. Every number, amount and
// quantity the screens show is written here: the decimal and group separators come from Qt's locale of the
// language in force, and a figure or a name put into a sentence of a right-to-left language is isolated, so its
// sign, currency, unit and parentheses keep their places ("-$200.00", "(0.5 L)").
//
// Arabic writes Western digits everywhere: what users type into the fields, ids, codes, farm names and the farm
// server's own texts all carry them, so only Western digits can be the one system of every screen.

#include <QtCore/QLocale>
#include <QtCore/QString>

namespace tolvane::locale {

class Translations;

/// Qt's locale of the language `code` as this application writes it: Arabic as the Emirates write it (Western
/// digits, the common month names), every other language as its own.
QLocale localeOfLanguage(const QString &code);
/// The locale of the table's language; the system's where no language is in force.
QLocale displayLocale(const Translations &t);
/// Makes the table's language the application's locale, the one `QLocale()` gives, so the formatters below and
/// Qt's own widgets (spin boxes, calendars) write figures its way. Called when a language comes into force,
/// before the screens are built in it.
void useLanguageForFigures(const Translations &t);

/// `value` with `decimals` decimals and the language's separators ("1,139.5", "1.139,5").
QString numberText(double value, int decimals, const QLocale &locale = QLocale());
/// A whole number with the language's group separator ("1,250").
QString integerText(qint64 value, const QLocale &locale = QLocale());

/// A figure (a number, an amount, a quantity with its unit) as it stands in a sentence: left-to-right isolated
/// in a right-to-left language, its spaces there ones that do not break, as it is elsewhere.
QString figure(const QString &text, const QLocale &locale = QLocale());
/// A piece of either direction (a name, a type, a label) as it stands in a sentence: isolated to the direction
/// of its own first letter in a right-to-left language, or where the piece itself holds right-to-left letters.
QString isolated(const QString &text, const QLocale &locale = QLocale());

/// `text` with its spaces made ones that do not break ("Pen 1A1", "25.0 kg"): a short piece kept on one line.
QString unbroken(const QString &text);
/// A line built of pieces (names, figures, the table's words) read in the language's direction whatever its
/// first piece is: a right-to-left language's line starts with its direction mark, so a Latin name or unit at its
/// start does not turn the whole line around ("Mama Njeri's shop • $2.00 ...").
QString inLanguageDirection(const QString &text, const QLocale &locale = QLocale());
/// "Scope: Pen 1A1": the label, its colon and the value isolated, kept together by spaces that do not break.
QString labelled(const QString &label, const QString &value, const QLocale &locale = QLocale());

/// An amount with its currency written before the number ("-$200.00", "KES 1,250.00"): the sign first, then
/// `prefix` as given ("$", "KES "), then the magnitude with `decimals` decimals; one figure.
QString amountText(double amount, const QString &prefix, int decimals = 2, const QLocale &locale = QLocale());
/// The same with its sign always written: "+$12.00" for a gain or nothing, "-$12.00" for a loss.
QString signedAmountText(double amount, const QString &prefix, int decimals = 2, const QLocale &locale = QLocale());
/// A percentage as the language writes it: "35.9%", German "35,9 %", Turkish "%35,9"; one figure. `signedAlways`
/// writes "+" before a gain or nothing ("+2.5%").
QString percentText(double value, int decimals, const QLocale &locale = QLocale(), bool signedAlways = false);
/// A figure's text without its isolation, to be put into a larger figure.
QString plainFigure(const QString &text);
/// A quantity and its unit ("0.5 L", "12 animals" is a count of words, not this): one figure.
QString quantityText(double value, int decimals, const QString &unit, const QLocale &locale = QLocale());

} // namespace tolvane::locale
