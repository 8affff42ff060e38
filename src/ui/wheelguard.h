#pragma once

class QCoreApplication;
class QWidget;

// The mouse wheel scrolls the page: a drop-down, spin box or slider that the pointer passes over while the page
// scrolls takes the wheel only once the user has chosen it (it has focus), so scrolling a form never changes a
// choice unseen.
namespace tolvane::ui {

/// Whether `widget` is a value control the wheel would change (drop-down, spin box, date or time field, slider,
/// dial); scroll bars are not: turning the wheel over them is scrolling.
bool wheelChangesValueOf(const QWidget *widget);

/// Installs the rule on `app` for every widget of the application; a second call changes nothing.
void installWheelGuard(QCoreApplication *app);

} // namespace tolvane::ui
