#pragma once

// Small pieces the offline-saving screens share: a spinning progress ring, the notice at the bottom of the
// window with an icon and an optional action, tints and icon buttons.

#include "engine/timings.h"

#include <QtGui/QColor>
#include <QtWidgets/QWidget>

#include <functional>

class QPushButton;
class QTimer;

namespace tolvane::reports {

/// A notice at the bottom of the window: floating over the pages, on `colour`, with an icon, the text and,
/// when `actionLabel` is set, an action button that closes the notice and runs `action`.
struct OfflineNotice {
    QString icon;
    QString text;
    QColor colour;
    bool bold = false;
    engine::Duration duration{std::chrono::seconds(4)};
    QString actionLabel{};
    std::function<void()> action{};
};

/// Shows `notice` over the navigator of `context`, replacing the one on show; nothing without a navigator.
/// Returns the notice widget (it deletes itself when its time is up).
QWidget *showOfflineNotice(QWidget *context, OfflineNotice notice);
/// The notice on show over the navigator of `context`, or nullptr.
QWidget *offlineNoticeOn(QWidget *context);

/// The light tint of a status colour that badges and chips sit on.
QColor lightTint(const QColor &colour, double opacity = 0.15);
/// `colour` at `opacity` as a style-sheet colour ("rgba(r,g,b,a)").
QString cssColour(const QColor &colour, double opacity = 1.0);

/// A flat button with an icon before its text, in `colour`.
QPushButton *iconTextButton(const QString &icon, const QString &text, const QColor &colour, QWidget *parent = nullptr);

} // namespace tolvane::reports
