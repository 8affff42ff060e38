#pragma once

#include <QtCore/QCborValue>
#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>

namespace tolvane::engine {

/// The error a channel call completes with: a short machine code ("not_available", "missing_channel", ...)
/// and a human message. Thrown out of `Channels::invoke`.
class ChannelError : public std::exception {
public:
    ChannelError(QString code, QString message);
    const QString &code() const { return m_code; }
    const QString &message() const { return m_message; }
    const char *what() const noexcept override { return m_what.constData(); }

private:
    QString m_code;
    QString m_message;
    QByteArray m_what;
};

/// A channel's handler: given the method name and its argument, completes with the reply or throws ChannelError.
using ChannelHandler = std::function<QCoro::Task<QCborValue>(const QString &method, const QCborValue &arguments)>;
/// A handler that answers at once.
using SyncChannelHandler = std::function<QCborValue(const QString &method, const QCborValue &arguments)>;

/// The registry of named message channels between the application and the native services. The runner
/// registers the platform handlers; tests register in-memory handlers under the same names. Messages are
/// CBOR values, copied into the receiver. Services may also publish events (connectivity changes, ...).
class Channels final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Channels)
public:
    explicit Channels(QObject *parent = nullptr);
    ~Channels() override;

    /// Registers (or replaces) the handler of a channel.
    void registerChannel(const QString &name, ChannelHandler handler);
    void registerSyncChannel(const QString &name, SyncChannelHandler handler);
    void unregisterChannel(const QString &name);
    bool hasChannel(const QString &name) const;
    /// Channel names in the order they were first registered.
    QStringList channelNames() const;

    /// Calls `method` on `channel`: the reply, or ChannelError "missing_channel" (no handler), "channel_failed" (a
    /// handler threw another error) or "channel_closed" (the registry was destroyed before the handler answered).
    QCoro::Task<QCborValue> invoke(QString channel, QString method, QCborValue arguments = {});

    /// Publishes an event of a channel to every listener of `eventPublished`.
    void publish(const QString &channel, const QCborValue &event);

Q_SIGNALS:
    void eventPublished(const QString &channel, const QCborValue &event);

private:
    QHash<QString, ChannelHandler> m_handlers;
    /// Expires with the registry, so replies that come back later end their calls with "channel_closed".
    std::shared_ptr<const int> m_lifetime = std::make_shared<const int>(0);
    QStringList m_order;
};

} // namespace tolvane::engine
