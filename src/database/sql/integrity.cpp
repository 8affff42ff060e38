/*
 * Looks up, lists and prints the failures held in a report, each with one front-to-back pass over
 * the same vector, and builds the two length reasons, whose limit is known only at run time.
 */
#include "database/sql/integrity.h"

#include <QtCore/QStringList>

namespace tolvane::db::sql {

QString IntegrityReport::reasonFor(const QString &field) const
{
    // The scan stops at the first match, so if a field is listed twice only its earlier reason
    // comes back, while message() prints both.
    for (const Failure &f : failures) {
        if (f.field == field)
            return f.reason;
    }
    return {};
}

QStringList IntegrityReport::fields() const
{
    QStringList out;
    for (const Failure &f : failures)
        out.append(f.field);
    return out;
}

QString IntegrityReport::message(const QString &instanceText) const
{
    QString out = QStringLiteral("Sorry, ") + instanceText + QStringLiteral(" cannot be used for that because: \n");
    for (const Failure &f : failures)
        out += QStringLiteral("• ") + f.field + QStringLiteral(": ") + f.reason + u'\n';
    return out;
}

namespace reasons {

QString tooShort(int minLength)
{
    return QStringLiteral("Must at least be %1 characters long.").arg(minLength);
}

QString tooLong(int maxLength)
{
    return QStringLiteral("Must at most be %1 characters long.").arg(maxLength);
}

} // namespace reasons

} // namespace tolvane::db::sql
