#include <QtCore/QCoreApplication>
#include <QtCore/QStandardPaths>

#include <gtest/gtest.h>

#include "testhome.h"

int main(int argc, char **argv)
{
    const tolvane::test::TestHome home;
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
