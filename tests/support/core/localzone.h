#pragma once

// Runs part of a test in a named time zone: local times, and the summer-time changes they go through, are those
// of that zone until the guard goes.

#include <QtCore/QByteArray>
#include <QtCore/QtGlobal>

#include <ctime>

namespace tolvane::test {

class LocalZone {
public:
    explicit LocalZone(const char *zone) : m_had(qEnvironmentVariableIsSet("TZ")), m_saved(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~LocalZone()
    {
        if (m_had)
            qputenv("TZ", m_saved);
        else
            qunsetenv("TZ");
        tzset();
    }
    LocalZone(const LocalZone &) = delete;
    LocalZone &operator=(const LocalZone &) = delete;

private:
    bool m_had;
    QByteArray m_saved;
};

} // namespace tolvane::test
