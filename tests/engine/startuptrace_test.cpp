// The start-up trace notes each phase once, in order, and writes the phases noted before its target was set.
#include "engine/startuptrace.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>
#include <QtWidgets/QWidget>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
namespace startup = tolvane::engine::startup;

namespace {

QStringList phasesIn(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList phases;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.isEmpty())
            continue;
        // "startup-trace   123.4 ms  phase name"
        const QString text = QString::fromUtf8(line);
        EXPECT_TRUE(text.startsWith(u"startup-trace "_s)) << line.toStdString();
        phases << text.section(u"ms  "_s, 1);
    }
    return phases;
}

} // namespace

// One process has one trace: this one test walks it from before its target to a widget's paint.
TEST(StartupTrace, NotesEachPhaseOnceAndWritesEarlierOnesWhenTheTargetIsSet)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"trace"_s);
    const double before = startup::sinceProcessStart();
    EXPECT_GT(before, 0.0);

    startup::mark("early");
    startup::mark("early");
    startup::setTarget(path);
    startup::setTarget(dir.filePath(u"second"_s)); // ignored: the first target holds
    startup::mark("later");
    EXPECT_EQ(phasesIn(path), (QStringList{u"early"_s, u"later"_s}));
    EXPECT_FALSE(QFile::exists(dir.filePath(u"second"_s)));

    // A widget's phase comes after its paint, once; a widget gone before it was painted leaves the phase to
    // the next widget that asks for it.
    {
        QWidget gone;
        startup::markAfterPaint(&gone, "painted");
    }
    QWidget widget;
    widget.resize(40, 40);
    startup::markAfterPaint(&widget, "painted");
    startup::markAfterPaint(&widget, "painted");
    EXPECT_EQ(phasesIn(path).size(), 2);
    widget.show();
    widget.repaint();
    EXPECT_TRUE(QTest::qWaitFor([&] { return phasesIn(path).size() == 3; }, 5000));
    widget.repaint();
    QTest::qWait(20);
    EXPECT_EQ(phasesIn(path), (QStringList{u"early"_s, u"later"_s, u"painted"_s}));

    // Milliseconds from the process's start, in the order the phases came.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    double previous = before;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.isEmpty())
            continue;
        const double ms = line.simplified().split(' ').at(1).toDouble();
        EXPECT_GE(ms, previous) << line.toStdString();
        previous = ms;
    }
}
