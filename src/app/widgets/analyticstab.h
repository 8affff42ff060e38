#pragma once

class QWidget;

namespace tolvane::app {

class AppServices;
class AppSession;

/// The Analytics tab's content until its dashboard comes: the figures built so far, read from the session's
/// dashboard data store (the newest data reports). Null when the session has no dashboard data store.
QWidget *makeAnalyticsTab(AppServices &services, AppSession &session);

} // namespace tolvane::app
