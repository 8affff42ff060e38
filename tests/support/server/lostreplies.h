#pragma once

#include "devserver/devserver.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QString>

#include <memory>

namespace tolvane::test {

/// Loses the replies of chosen requests of a local farm server: the server carries each one out and cuts the
/// connection instead of answering, as a network that fails once the work is done. The client then resends what
/// it may (a DELETE) or reports the failure (a POST). In place from construction to destruction.
class LostReplies {
public:
    explicit LostReplies(devserver::DevServer &server);
    ~LostReplies();
    LostReplies(const LostReplies &) = delete;
    LostReplies &operator=(const LostReplies &) = delete;

    /// The next `count` requests of `method` whose decoded path matches `path` lose their replies; counting of
    /// arrived() starts again.
    void lose(const QString &method, const QString &path, int count = 1);
    /// The requests of that method and path that reached the server since lose(), lost or answered.
    int arrived() const { return m_rule->arrived; }
    /// The replies lost so far since lose().
    int lost() const { return m_rule->lost; }

private:
    struct Rule {
        QString method;
        QRegularExpression path;
        int toLose = 0;
        int arrived = 0;
        int lost = 0;
    };
    devserver::DevServer &m_server;
    std::shared_ptr<Rule> m_rule = std::make_shared<Rule>();
};

} // namespace tolvane::test
