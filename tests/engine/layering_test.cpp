// The layers of src/: the core builds and tests without a display (no core file includes a Gui or Widgets
// header), and every folder includes only folders of its own layer or below.
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QRegularExpression>

#include <gtest/gtest.h>

#include <map>

using namespace Qt::StringLiterals;

TEST(Layering, CoreFilesIncludeNoGuiOrWidgetsHeader)
{
    const QString root = qEnvironmentVariable("TOLVANE_SOURCE_DIR");
    ASSERT_FALSE(root.isEmpty()) << "TOLVANE_SOURCE_DIR is set by ctest";
    // The same split as src/CMakeLists.txt: these paths belong to the UI layer or the runner.
    const QRegularExpression uiPath(u"(/src/ui/|/screens/|/widgets/|/src/runner/|/src/app/tolvanemain\\.)"_s);
    const QRegularExpression guiInclude(
        u"^\\s*#\\s*include\\s*[<\"](QtGui/|QtWidgets/|QtSvg/|QtCharts/|QtMultimedia|Q(Widget|Painter|Pixmap|Image|Color|Font|Application|GuiApplication|Icon|Label|Dialog)\\b)"_s,
        QRegularExpression::MultilineOption);
    QStringList offenders;
    int scanned = 0;
    QDirIterator it(root + u"/src"_s, {u"*.h"_s, u"*.cpp"_s}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (uiPath.match(path).hasMatch())
            continue;
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        ++scanned;
        if (guiInclude.match(QString::fromUtf8(file.readAll())).hasMatch())
            offenders.append(path.mid(root.size() + 1));
    }
    EXPECT_GT(scanned, 5);
    EXPECT_TRUE(offenders.isEmpty()) << offenders.join(u", "_s).toStdString();
}

namespace {

/// The layers from low to high; a folder may include its own layer and the ones below it.
int layerOf(const QString &folder)
{
    static const std::map<QString, int> layers = [] {
        const QList<QStringList> table = {
            {u"engine"_s, u"database"_s, u"wire"_s},
            {u"locale"_s},
            {u"settings"_s},
            {u"net"_s},
            {u"realtime"_s},
            {u"sync"_s},
            {u"access"_s},
            {u"farm"_s},
            {u"ui"_s, u"qr"_s},
            {u"account"_s, u"profile"_s, u"flocks"_s, u"activities"_s, u"reports"_s, u"finance"_s, u"staff"_s,
             u"dashboard"_s, u"assistant"_s, u"guides"_s, u"referral"_s, u"maps"_s, u"overview"_s, u"farmdesign"_s},
            {u"app"_s},
            {u"runner"_s},
        };
        std::map<QString, int> byFolder;
        for (int layer = 0; layer < table.size(); ++layer)
            for (const QString &folder : table[layer])
                byFolder[folder] = layer;
        return byFolder;
    }();
    const auto it = layers.find(folder);
    return it == layers.end() ? -1 : it->second;
}

} // namespace

TEST(Layering, IncludesPointDownTheLayers)
{
    const QString root = qEnvironmentVariable("TOLVANE_SOURCE_DIR");
    ASSERT_FALSE(root.isEmpty()) << "TOLVANE_SOURCE_DIR is set by ctest";
    const QString srcRoot = root + u"/src/"_s;
    const QRegularExpression include(u"^\\s*#\\s*include\\s*\"([^\"]+)\""_s, QRegularExpression::MultilineOption);
    QStringList offenders;
    QStringList unknownFolders;
    QDirIterator it(srcRoot, {u"*.h"_s, u"*.cpp"_s}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next().mid(srcRoot.size());
        const QString folder = path.section(u'/', 0, 0);
        const int layer = layerOf(folder);
        if (layer < 0) {
            unknownFolders.append(folder);
            continue;
        }
        QFile file(srcRoot + path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        auto matches = include.globalMatch(QString::fromUtf8(file.readAll()));
        while (matches.hasNext()) {
            const QString target = matches.next().captured(1);
            const int targetLayer = layerOf(target.section(u'/', 0, 0));
            if (targetLayer <= layer)
                continue;
            offenders.append(path + u" -> "_s + target);
        }
    }
    unknownFolders.removeDuplicates();
    EXPECT_TRUE(unknownFolders.isEmpty()) << "folders without a layer: " << unknownFolders.join(u", "_s).toStdString();
    EXPECT_TRUE(offenders.isEmpty()) << offenders.join(u"\n"_s).toStdString();
}
