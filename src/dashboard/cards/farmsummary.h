#pragma once

// The farm summary strip as data: four cards (finance, produce, feed, health), two rows each, today's figure
// and its change against yesterday, with the colour that tells whether the change is good news.

#include "dashboard/data/dashboarddatastate.h"
#include "farm/farmdatastates.h"

#include <QtCore/QString>

#include <array>

namespace tolvane::locale { class Translations; }
namespace tolvane::dashboard {

struct SummaryRow {
    QString labelKey;
    /// The data key the row reads ("dailyIncomeData").
    QString dataKey;
    /// "KSh12.5", "12.5 kg", "3.0"; "--" when the state holds no value for the key.
    QString figure;
    /// "+12.5%", "0%"; empty when the key is absent.
    QString change;
    quint32 changeColour = 0;
};

struct SummaryCard {
    /// The translated title ("Finance", the farm's produce type name).
    QString title;
    /// A Material Icons name.
    QString icon;
    std::array<SummaryRow, 2> rows;
};

/// The eight data keys of the strip, in card order.
const QStringList &farmSummaryKeys();

/// The strip for the farm data and dashboard state as they are. Only values computed for the farm shown count,
/// so a farm switch never shows the previous farm's figures.
std::array<SummaryCard, 4> farmSummaryCards(const farm::FarmDataState &farmData, const DashboardDataState &state,
                                            const locale::Translations &t);

/// The icon of a produce type by its name (lower case, exact): eggs, milk, meat, fish, wool, feathers, honey;
/// any other produce the general one.
QString produceIconFor(const QString &typeName);

/// The value of `key` when it was computed for `farmId`; nullptr otherwise.
const nlohmann::json *farmValue(const DashboardDataState &state, const QString &key, std::optional<qint64> farmId);

} // namespace tolvane::dashboard
