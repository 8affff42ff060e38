#pragma once

#include <memory>

class QWidget;

namespace tolvane::dashboard {
class DashboardDataStore;
}
namespace tolvane::farm {
class FarmDataStore;
}
namespace tolvane::locale {
class Translations;
}

namespace tolvane::app {

/// The Analytics tab's trend card until the dashboard's charts come: feed and weight, production and health,
/// each over the last 30 days and the last 12 months, and health over the year's 15 January to 10 March.
QWidget *makeTrendsSection(std::shared_ptr<const locale::Translations> t, dashboard::DashboardDataStore &store,
                           const farm::FarmDataStore &farmData, QWidget *parent);

} // namespace tolvane::app
