#pragma once

#include <QtCore/QObject>

namespace tolvane::dashboard {

/// Told after every successful write of a card list; the list dashboards reload theirs on it.
class DashboardSettingsNotifier final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DashboardSettingsNotifier)
public:
    explicit DashboardSettingsNotifier(QObject *parent = nullptr) : QObject(parent) {}

    void notify() { Q_EMIT changed(); }

Q_SIGNALS:
    void changed();
};

} // namespace tolvane::dashboard
