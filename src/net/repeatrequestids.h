#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QString>

#include <memory>

namespace tolvane::net {

/// The client request ids of requests the server carries out once, by what each one is for (a deletion by its
/// path, a withdrawal): until one has succeeded, sending it again (its reply was lost, or the user tries once
/// more after a failure) keeps its id, so the server answers a repeat of what it already did with its first
/// answer instead of "not found" or a second booking. Other content under the same key is a new request with a
/// new id, and so is the next one after a success. Copies share the ids: an operation keeps a copy in its own
/// frame while the screen or controller that owns the original may go.
class RepeatRequestIds {
public:
    /// The id of the request under `key` with this content.
    QString idFor(const QString &key, const QByteArray &content = {});
    /// The request under `key` succeeded: the next one is a new request.
    void succeeded(const QString &key);

    /// `path` with `id` on its query as "clientRequestId": where a request without a body (a DELETE) carries it.
    static QString pathWithId(const QString &path, const QString &id);

private:
    struct Pending {
        QByteArray content;
        QString id;
    };
    std::shared_ptr<QHash<QString, Pending>> m_pending = std::make_shared<QHash<QString, Pending>>();
};

} // namespace tolvane::net
