#pragma once

// The produce sales card as data: one sale as its row shows it, the colour of its payment state, whether it
// may still be deleted, and the summary line of the list.

#include "farm/farmdatastates.h"

#include <QtCore/QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace tolvane::locale { class Translations; }
namespace tolvane::dashboard {

/// What a sale row shows, on the dashboard card and in the produce sales list alike.
struct SaleRow {
    qint64 saleId = 0;
    QString produceName;
    /// "HH:mm"; empty without a sale time.
    QString time;
    QString paymentStatus;
    /// The payment state as the badge reads it ("Partially paid").
    QString statusLabel;
    /// The payment state as an icon (Material Icons name), for rows that show it so.
    QString statusIcon;
    quint32 statusColour = 0;
    /// "12.5"; empty without a quantity.
    QString quantity;
    /// "KES 12.50"; empty without a total.
    QString total;
    /// "(5.00)" in orange when less than the total was paid (compared in cents); empty otherwise.
    QString paidPart;
    /// The buyer, else the seller.
    QString party;
    bool partyIsBuyer = true;
    /// The report that recorded the sale, when it may still be deleted (at least an hour of its window left).
    std::optional<qint64> deletableReportId;
};

/// fully_paid and paid_and_verified green, partially_paid orange, unpaid red, free blue, else grey (any case).
quint32 paymentStatusColour(const QString &status);

/// The row of a sale map of the store. The produce is named by the farm's produce type when it has one, else
/// by the name the sale carries, else "common.unknown".
SaleRow saleRowOf(const nlohmann::json &sale, const farm::FarmDataFields *farm,
                  const locale::Translations &translations);

/// "3 sales, 1 paid, 1 unpaid, 1 partial": every sale counted once, as paid (fully_paid, paid_and_verified),
/// unpaid, or partial (anything else, a missing state too). Empty for an empty list.
QString produceSalesSummary(const nlohmann::json &sales, const locale::Translations &translations);

/// The question before a sale's report is deleted (which reverses the sale), on the card and in the full list
/// alike: the report list's question with the sale named as its kind ("Delete this Eggs sale?").
QString saleDeletionQuestion(const QString &produceName, const locale::Translations &translations);

} // namespace tolvane::dashboard
