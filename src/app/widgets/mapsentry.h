#pragma once

#include "farmdesign/screens/locationpages.h"

class QWidget;

namespace tolvane::access { class AccessController; }
namespace tolvane::app {

class AppServices;

/// The map location page of the farm creation wizard, with its lookups.
farmdesign::LocationPagesFactory mapLocationPages(AppServices &services, access::AccessController &access);

/// Pushes the disease monitor over `context`.
void showDiseaseMonitor(AppServices &services, QWidget *context);

} // namespace tolvane::app
