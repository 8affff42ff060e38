#pragma once

namespace tolvane::assistant {
class AssistantController;
class AssistantEventBus;
} // namespace tolvane::assistant

namespace tolvane::app {

class AppSession;

/// The assistant of a signed-in application and the bus on which its farm operations and data reports tell it
/// what the user did. Both are made by the session before its operation controllers and live as long as it.
assistant::AssistantController &sessionAssistant(AppSession &session);
assistant::AssistantEventBus &sessionAssistantBus(AppSession &session);

} // namespace tolvane::app
