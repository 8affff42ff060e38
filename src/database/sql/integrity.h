#pragma once

#include <QtCore/QString>

#include <vector>

namespace tolvane::db::sql {

/// What a table's integrity check found: one failure per offending column, in column order, under the column's
/// field name ("farmId").
struct IntegrityReport {
    struct Failure {
        QString field{};
        QString reason{};
        friend bool operator==(const Failure &, const Failure &) = default;
    };
    std::vector<Failure> failures{};

    bool isValid() const { return failures.empty(); }
    /// The reason filed under `field`, or an empty text.
    QString reasonFor(const QString &field) const;
    QStringList fields() const;

    /// "Sorry, <instance> cannot be used for that because: \n• field: reason\n..."
    QString message(const QString &instanceText) const;
};

namespace reasons {
inline const QString notNullable = QStringLiteral(
    "This column is not nullable and doesn't have a default value. Null fields thus can't be inserted.");
inline const QString required = QStringLiteral("This value was required, but isn't present");
inline const QString notANumber =
    QStringLiteral("This value is not a number (NaN), which SQLite would store as NULL in silence.");
QString tooShort(int minLength);
QString tooLong(int maxLength);
} // namespace reasons

} // namespace tolvane::db::sql
