#pragma once

// Money in whole cents (D18): amounts are rounded to cents before they are summed or compared.

#include <QtCore/QtGlobal>

#include <cmath>

namespace tolvane::dashboard {

using Cents = qint64;

/// `amount` in cents, halves away from zero; a non-finite or absurd amount counts 0.
inline Cents toCents(double amount)
{
    if (!std::isfinite(amount) || std::abs(amount) > 1.0e15)
        return 0;
    return Cents(std::llround(amount * 100.0));
}

/// Cents as the plain number job results carry (2 decimals at most).
inline double fromCents(Cents cents)
{
    return double(cents) / 100.0;
}

/// `cents` in another currency by `factor`, rounded to cents again.
inline Cents convertCents(Cents cents, double factor)
{
    return toCents(double(cents) / 100.0 * factor);
}

} // namespace tolvane::dashboard
