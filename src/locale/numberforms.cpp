/*
 * Writes numbers, amounts, percentages and quantities for a locale and keeps them in order inside
 * right-to-left text. numberText makes the digits and the sign, the amount, percent and quantity
 * functions add prefix, unit or percent sign, and figure wraps the finished text in a direction
 * isolate where the locale needs it. The isolate must enclose the whole figure, so later additions
 * take it off with plainFigure and wrap again.
 */
#include "locale/numberforms.h"

#include "locale/translations.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace tolvane::locale {

namespace {

constexpr QChar LeftToRightIsolate(0x2066);
constexpr QChar FirstStrongIsolate(0x2068);
constexpr QChar PopDirectionalIsolate(0x2069);
constexpr QChar RightToLeftMark(0x200F);
constexpr QChar NoBreakSpace(0x00A0);

// One strong right-to-left letter is enough; digits and punctuation do not count.
bool holdsRightToLeft(const QString &text)
{
    for (const QChar c : text) {
        const QChar::Direction d = c.direction();
        if (d == QChar::DirR || d == QChar::DirAL)
            return true;
    }
    return false;
}

} // namespace

QLocale localeOfLanguage(const QString &code)
{
    const QString canonical = Translations::canonicalLanguageCode(code);
    if (canonical == u"ar")
        return QLocale(QLocale::Arabic, QLocale::UnitedArabEmirates);
    return QLocale(canonical);
}

// Without a chosen language this follows the application's default locale, which
// useLanguageForFigures sets.
QLocale displayLocale(const Translations &t)
{
    return t.locale().isEmpty() ? QLocale() : localeOfLanguage(t.locale());
}

void useLanguageForFigures(const Translations &t)
{
    // An empty language falls back to the system's locale; a plain QLocale() would keep the
    // default set by an earlier call.
    QLocale::setDefault(t.locale().isEmpty() ? QLocale::system() : localeOfLanguage(t.locale()));
}

QString numberText(double value, int decimals, const QLocale &locale)
{
    // The sign is ours: some locales put a direction mark before theirs, which a figure's isolation makes needless.
    const double shown = std::abs(value);
    const QString magnitude = locale.toString(shown, 'f', decimals);
    // What rounds to nothing has no sign ("-0.00" is no amount).
    const bool negative = value < 0 && std::round(shown * std::pow(10.0, decimals)) != 0.0;
    return negative ? u"-"_s + magnitude : magnitude;
}

QString integerText(qint64 value, const QLocale &locale)
{
    // Negating as unsigned also works for the smallest qint64, whose positive value does not fit a
    // qint64.
    const QString magnitude = locale.toString(value < 0 ? -quint64(value) : quint64(value));
    return value < 0 ? u"-"_s + magnitude : magnitude;
}

QString figure(const QString &text, const QLocale &locale)
{
    // A figure already isolated (a formatter's) is put into the next sentence as it is.
    if (text.isEmpty() || locale.textDirection() != Qt::RightToLeft ||
        (text.startsWith(LeftToRightIsolate) && text.endsWith(PopDirectionalIsolate)))
        return text;
    // Broken at a line's end, an isolated figure's number and unit would each be reordered on their own line.
    return LeftToRightIsolate + unbroken(text) + PopDirectionalIsolate;
}

QString unbroken(const QString &text)
{
    QString joined = text;
    return joined.replace(u' ', NoBreakSpace);
}

// The leading mark makes the first strong character a right-to-left one, so a sentence that starts
// with a Latin word or a number still runs in the language's direction.
QString inLanguageDirection(const QString &text, const QLocale &locale)
{
    if (text.isEmpty() || locale.textDirection() != Qt::RightToLeft || text.startsWith(RightToLeftMark))
        return text;
    return RightToLeftMark + text;
}

// A finished figure keeps its own isolate; another value is made unbreakable and isolated here.
// The no-break space holds the value to its label at a line's end.
QString labelled(const QString &label, const QString &value, const QLocale &locale)
{
    const bool isFigure = value.startsWith(LeftToRightIsolate) && value.endsWith(PopDirectionalIsolate);
    return label + u':' + NoBreakSpace + (isFigure ? value : isolated(unbroken(value), locale));
}

// The text takes its direction from its own first strong letter. In a left-to-right language it is
// wrapped only if it holds right-to-left letters.
QString isolated(const QString &text, const QLocale &locale)
{
    if (text.isEmpty() || (locale.textDirection() != Qt::RightToLeft && !holdsRightToLeft(text)))
        return text;
    return FirstStrongIsolate + text + PopDirectionalIsolate;
}

// Moves the sign in front of the prefix: -12.5 with "$" and two decimals is "-12.50" first and
// "-$12.50" in English at the end.
QString amountText(double amount, const QString &prefix, int decimals, const QLocale &locale)
{
    const QString number = numberText(amount, decimals, locale);
    const bool negative = number.startsWith(u'-');
    return figure((negative ? u"-"_s : QString()) + prefix + (negative ? number.mid(1) : number), locale);
}

// The plus has to go inside the isolate, so the wrapped amount is opened and wrapped again. Zero
// gets a plus too, as does a negative amount that rounds to zero.
QString signedAmountText(double amount, const QString &prefix, int decimals, const QLocale &locale)
{
    const QString text = amountText(amount, prefix, decimals, locale);
    const QString plain = plainFigure(text);
    return plain.startsWith(u'-') ? text : figure(u"+"_s + plain, locale);
}

QString percentText(double value, int decimals, const QLocale &locale, bool signedAlways)
{
    QString number = numberText(value, decimals, locale);
    if (signedAlways && !number.startsWith(u'-'))
        number.prepend(u'+');
    // Qt gives the sign but not where it stands: these languages set it apart by a space that does not break, or
    // before the number.
    switch (locale.language()) {
    case QLocale::German:
    case QLocale::Russian:
        return figure(number + QChar(0x00A0) + u'%', locale);
    case QLocale::French:
        return figure(number + QChar(0x202F) + u'%', locale);
    case QLocale::Turkish:
        return figure(u'%' + number, locale);
    default:
        return figure(number + u'%', locale);
    }
}

// Undoes the wrapping of figure, but no-break spaces put in by it stay.
QString plainFigure(const QString &text)
{
    if (text.size() >= 2 && text.startsWith(LeftToRightIsolate) && text.endsWith(PopDirectionalIsolate))
        return text.mid(1, text.size() - 2);
    return text;
}

// The plain space before the unit becomes a no-break one in figure, and only for right-to-left
// languages; elsewhere a line may break there.
QString quantityText(double value, int decimals, const QString &unit, const QLocale &locale)
{
    const QString number = numberText(value, decimals, locale);
    return figure(unit.isEmpty() ? number : number + u' ' + unit, locale);
}

} // namespace tolvane::locale
