#pragma once

#include "assistant/screens/assistantpanel.h"
#include "assistant/screens/journeymappanel.h"

#include <QtCore/QString>

class QWidget;

namespace tolvane::app {

class AppServices;
class AppSession;

/// The assistant panel's services for the signed-in session: its controller, the open farm, the user as the
/// profile knows them, and the screens its messages lead to. Null when the session has no farm data store.
assistant::AssistantPanelServicesPtr assistantPanelServices(AppServices &services, AppSession &session);
/// Puts a dashboard card's explanation (its key and insight text) into the session's chat, once that is loaded;
/// the card's door then opens the sheet with openAssistant().
void explainCardToAssistant(AppServices &services, AppSession &session, const QString &cardKey,
                            const QString &insight);
/// Opens the assistant's sheet over `context` (the dashboards' avatar, the general settings).
void openAssistant(AppServices &services, AppSession &session, QWidget *context);

/// The set-up journey's services for the signed-in session; null without a farm data store.
assistant::JourneyMapServicesPtr journeyMapServices(AppServices &services, AppSession &session);
/// Opens the journey map over `context` (the options menu's entry).
void openJourneyMap(AppServices &services, AppSession &session, QWidget *context);

} // namespace tolvane::app
