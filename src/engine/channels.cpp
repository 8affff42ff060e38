#include "engine/channels.h"

#include <QtCore/QLoggingCategory>

#include <optional>

using namespace Qt::StringLiterals;

namespace tolvane::engine {

Q_LOGGING_CATEGORY(lcChannels, "tolvane.engine.channels")

ChannelError::ChannelError(QString code, QString message)
    : m_code(std::move(code)), m_message(std::move(message)), m_what((m_code + u": "_s + m_message).toUtf8())
{
}

Channels::Channels(QObject *parent) : QObject(parent) {}

Channels::~Channels() = default;

void Channels::registerChannel(const QString &name, ChannelHandler handler)
{
    if (!m_handlers.contains(name))
        m_order.append(name);
    m_handlers.insert(name, std::move(handler));
}

void Channels::registerSyncChannel(const QString &name, SyncChannelHandler handler)
{
    registerChannel(name, [handler = std::move(handler)](const QString &method,
                                                         const QCborValue &arguments) -> QCoro::Task<QCborValue> {
        co_return handler(method, arguments);
    });
}

void Channels::unregisterChannel(const QString &name)
{
    m_handlers.remove(name);
    m_order.removeAll(name);
}

bool Channels::hasChannel(const QString &name) const
{
    return m_handlers.contains(name);
}

QStringList Channels::channelNames() const
{
    return m_order;
}

QCoro::Task<QCborValue> Channels::invoke(QString channel, QString method, QCborValue arguments)
{
    // Copy the handler: the registration may change while the call is in flight.
    const auto it = m_handlers.constFind(channel);
    if (it == m_handlers.constEnd())
        throw ChannelError(u"missing_channel"_s, u"No handler for channel "_s + channel);
    const ChannelHandler handler = it.value();
    const std::weak_ptr<const int> lifetime = m_lifetime;
    std::optional<QCborValue> reply;
    std::exception_ptr failure;
    try {
        reply = co_await handler(method, arguments);
    } catch (...) {
        failure = std::current_exception();
    }
    // A reply that arrives after this registry was torn down (the window closed mid-call) ends the call with a
    // failure, so that the waiting frames unwind and are freed. Callers that went with the registry return at
    // their own lifetime checks; the reply itself is dropped.
    if (lifetime.expired())
        throw ChannelError(u"channel_closed"_s, u"The channel "_s + channel + u" was closed during the call"_s);
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const ChannelError &) {
            throw;
        } catch (const std::exception &e) {
            // Only the channel and method are logged: arguments may hold secrets.
            qCWarning(lcChannels) << "channel" << channel << "method" << method << "failed";
            throw ChannelError(u"channel_failed"_s, QString::fromUtf8(e.what()));
        }
    }
    co_return std::move(*reply);
}

void Channels::publish(const QString &channel, const QCborValue &event)
{
    Q_EMIT eventPublished(channel, event);
}

} // namespace tolvane::engine
