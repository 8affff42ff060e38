#pragma once

#include "overview/screens/overviewmenuservices.h"

#include <optional>

class QWidget;

namespace tolvane::app {

class AppServices;
class AppSession;

/// The options menu's services over the signed-in session, with the screens that exist today linked in;
/// the others open their coming-soon sheet.
overview::MenuServicesPtr farmMenuServices(AppServices &services, AppSession &session);

/// Opens the options menu over `context`.
void openFarmMenu(AppServices &services, AppSession &session, QWidget *context, const QString &scopeType = {},
                  std::optional<qint64> scopeId = std::nullopt, const QString &scopeName = {});

/// Pushes the signed-in user's general settings over the application of `context`; with the session, its
/// assistant button opens the assistant.
void openGeneralSettings(AppServices &services, QWidget *context, AppSession *session = nullptr);

} // namespace tolvane::app
