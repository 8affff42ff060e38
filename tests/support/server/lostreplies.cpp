/*
 * Hangs one reply-loss hook on the server and steers it through a rule that the hook and the
 * object share.
 */
#include "support/server/lostreplies.h"

namespace tolvane::test {

LostReplies::LostReplies(devserver::DevServer &server) : m_server(server)
{
    m_server.setReplyLoss([rule = m_rule](const QString &method, const QString &path) {
        if (method != rule->method || !rule->path.match(path).hasMatch())
            return false;
        ++rule->arrived;
        if (rule->toLose <= 0)
            return false;
        --rule->toLose;
        ++rule->lost;
        return true;
    });
}

LostReplies::~LostReplies()
{
    m_server.setReplyLoss({});
}

// Overwrites the shared rule in place, so the installed hook follows it at once: with count 1,
// three matching requests give arrived 3 and lost 1.
void LostReplies::lose(const QString &method, const QString &path, int count)
{
    *m_rule = Rule{method.toUpper(), QRegularExpression(QRegularExpression::anchoredPattern(path)), count, 0, 0};
}

} // namespace tolvane::test
