#pragma once

#include "assistant/screens/assistantpanel.h"
#include "app/widgets/appenvironment.h"
#include "assistant/screens/journeymappanel.h"

#include <QtCore/QString>

class QWidget;

namespace tolvane::farm { class FarmDataStore; }

namespace tolvane::app {

class AppServices;
class AppSession;

/// Pushes the flock creation wizard over `context`.
void pushAddFlock(AppServices &services, AppSession &session, farm::FarmDataStore &store, QWidget *context);
/// Selects `tab` in the home shell of `context`'s window, when the shell shows that tab.
void showHomeTab(QWidget *context, HomeTab tab);
/// Whether the home shell of `context`'s window shows `tab` (the role decides which tabs it has).
bool hasHomeTab(const QWidget *context, HomeTab tab);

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
