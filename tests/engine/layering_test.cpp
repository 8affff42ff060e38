// The layers of src/: the core builds and tests without a display (no core file includes a Gui or Widgets
// header), every folder includes only folders of its own layer or below, and the features side by side reach
// each other's screens only through the shell.
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QRegularExpression>

#include <gtest/gtest.h>

#include <functional>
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

/// The features: one layer, side by side.
const QStringList &features()
{
    static const QStringList list = {u"account"_s, u"profile"_s, u"flocks"_s, u"activities"_s, u"reports"_s,
                                     u"finance"_s, u"staff"_s, u"dashboard"_s, u"assistant"_s, u"guides"_s,
                                     u"referral"_s, u"maps"_s, u"overview"_s, u"farmdesign"_s};
    return list;
}

/// The layer a path under src/ stands on: its first folder's, except the dashboard's data, which stands below
/// the kit and every feature (the figures and card rules the kit's card base, the dashboards and the feature
/// lists read).
QString layerFolderOf(const QString &path)
{
    if (path.startsWith(u"dashboard/data/"_s))
        return u"dashboard/data"_s;
    return path.section(u'/', 0, 0);
}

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
            {u"dashboard/data"_s},
            {u"ui"_s, u"qr"_s},
            features(),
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

/// Calls `visit(path, target)` for every quoted include of every source file under src/`under` (paths relative
/// to src/); returns how many files it read.
int forEachInclude(const QString &srcRoot, const QString &under,
                   const std::function<void(const QString &path, const QString &target)> &visit)
{
    static const QRegularExpression include(u"^\\s*#\\s*include\\s*\"([^\"]+)\""_s,
                                            QRegularExpression::MultilineOption);
    int scanned = 0;
    QDirIterator it(srcRoot + under, {u"*.h"_s, u"*.cpp"_s}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next().mid(srcRoot.size());
        QFile file(srcRoot + path);
        if (!file.open(QIODevice::ReadOnly)) {
            ADD_FAILURE() << "cannot read " << path.toStdString();
            continue;
        }
        ++scanned;
        auto matches = include.globalMatch(QString::fromUtf8(file.readAll()));
        while (matches.hasNext())
            visit(path, matches.next().captured(1));
    }
    return scanned;
}

} // namespace

TEST(Layering, IncludesPointDownTheLayers)
{
    const QString root = qEnvironmentVariable("TOLVANE_SOURCE_DIR");
    ASSERT_FALSE(root.isEmpty()) << "TOLVANE_SOURCE_DIR is set by ctest";
    QStringList offenders;
    QStringList unknownFolders;
    forEachInclude(root + u"/src/"_s, QString(), [&](const QString &path, const QString &target) {
        const int layer = layerOf(layerFolderOf(path));
        if (layer < 0) {
            unknownFolders.append(path.section(u'/', 0, 0));
            return;
        }
        if (layerOf(layerFolderOf(target)) > layer)
            offenders.append(path + u" -> "_s + target);
    });
    unknownFolders.removeDuplicates();
    EXPECT_TRUE(unknownFolders.isEmpty()) << "folders without a layer: " << unknownFolders.join(u", "_s).toStdString();
    EXPECT_TRUE(offenders.isEmpty()) << offenders.join(u"\n"_s).toStdString();
}

TEST(Layering, FeaturesReachEachOtherOnlyThroughTheShell)
{
    const QString root = qEnvironmentVariable("TOLVANE_SOURCE_DIR");
    ASSERT_FALSE(root.isEmpty()) << "TOLVANE_SOURCE_DIR is set by ctest";
    // feature -> the other features it includes (with one include as the example), and the includes of another
    // feature's screens.
    std::map<QString, std::map<QString, QString>> reaches;
    QStringList screenOffenders;
    int scanned = 0;
    for (const QString &feature : features()) {
        scanned += forEachInclude(root + u"/src/"_s, feature, [&](const QString &path, const QString &target) {
            const QString other = target.section(u'/', 0, 0);
            if (other == feature || !features().contains(other))
                return;
            reaches[feature].try_emplace(other, path + u" -> "_s + target);
            const QString sub = target.section(u'/', 1, 1);
            if (sub == u"screens"_s || sub == u"widgets"_s)
                screenOffenders.append(path + u" -> "_s + target);
        });
    }
    EXPECT_GT(scanned, 50);
    EXPECT_TRUE(screenOffenders.isEmpty()) << "a feature includes another's screens (reach them through the shell):\n"
                                           << screenOffenders.join(u"\n"_s).toStdString();

    QStringList mutual;
    for (const auto &[feature, others] : reaches) {
        for (const auto &[other, example] : others) {
            const auto back = reaches.find(other);
            if (feature < other && back != reaches.end() && back->second.contains(feature))
                mutual.append(example + u" and "_s + back->second.at(feature));
        }
    }
    EXPECT_TRUE(mutual.isEmpty()) << "features that include each other (one of them must not):\n"
                                  << mutual.join(u"\n"_s).toStdString();
}
