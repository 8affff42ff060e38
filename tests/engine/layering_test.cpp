// The core layer builds and tests without a display: no core file may include a Gui or Widgets header.
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QRegularExpression>

#include <gtest/gtest.h>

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
