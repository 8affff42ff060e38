#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>

#include <optional>

namespace tolvane::app {

/// Which screen of the home shell is in front, for the dashboard cards that load only while visible. One per
/// process (the application services own it); its current id survives sign-outs and application switches.
class ScreenTracker final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ScreenTracker)
public:
    explicit ScreenTracker(QObject *parent = nullptr) : QObject(parent) {}

    /// Makes `screenId` current and tells the listeners of now (nothing is replayed to later ones).
    void setScreen(int screenId);
    /// The last id set; nullopt before the first.
    std::optional<int> currentScreenId() const { return m_current; }

Q_SIGNALS:
    void screenChanged(int screenId);

private:
    std::optional<int> m_current;
};

/// The display name of a screen id ("Farm Screen"); "Unknown Screen (<id>)" for an id not in the registry.
QString screenNameFor(int screenId);

/// The screen id a tab publishes: with five tabs 0, 1, 2, 3 and 5 (Discover); with four tabs (no Finance) 1, 2,
/// 3 and 5. Any other index publishes the Farm screen, 2.
int screenIdForTab(int index, int tabCount);

} // namespace tolvane::app
