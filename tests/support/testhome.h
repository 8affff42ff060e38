#pragma once
// Each test process gets a home folder of its own, so that what one writes in the folders the application finds
// there (preferences, the local farm database, the key index) never reaches another test process running at the
// same time (ctest runs several at once, two of them of the same program) or a later run. The font and other
// caches stay where they are: only their speed depends on them.
#include <QtCore/QByteArray>
#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>

#include <cstdlib>

namespace tolvane::test {

class TestHome {
public:
    TestHome()
    {
        if (!m_folder.isValid())
            return;
        const QByteArray realHome = qgetenv("HOME");
        if (qEnvironmentVariableIsEmpty("XDG_CACHE_HOME") && !realHome.isEmpty())
            qputenv("XDG_CACHE_HOME", realHome + "/.cache");
        qputenv("HOME", QDir::toNativeSeparators(m_folder.path()).toLocal8Bit());
    }

private:
    QTemporaryDir m_folder{QDir::tempPath() + QStringLiteral("/tolvane-test-home-XXXXXX")};
};

} // namespace tolvane::test
