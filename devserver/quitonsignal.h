#pragma once

#include <QtCore/QObject>

QT_BEGIN_NAMESPACE
class QSocketNotifier;
QT_END_NAMESPACE

namespace tolvane::devserver {

/// Quits the application's event loop on SIGINT and SIGTERM, so a stopped server shuts down cleanly. The signal
/// handler only writes a byte to a socket pair; the quit happens on the event loop. One per process.
class QuitOnSignal final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QuitOnSignal)

public:
    explicit QuitOnSignal(QObject *parent = nullptr);
    ~QuitOnSignal() override;

    /// False when the socket pair or the handlers could not be installed.
    bool isInstalled() const { return m_notifier != nullptr; }

private:
    void onSignal();

    QSocketNotifier *m_notifier = nullptr;
};

} // namespace tolvane::devserver
