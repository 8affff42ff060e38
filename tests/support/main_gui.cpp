#include <QtCore/QStandardPaths>
#include <QtWidgets/QApplication>

#include <gtest/gtest.h>

#include "testhome.h"

int main(int argc, char **argv)
{
    const tolvane::test::TestHome home;
    QStandardPaths::setTestModeEnabled(true);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
