/*
 * Runs the finance settings refresh with a shortened wait and pins its default duration.
 */
#include "app/financesettingsrefresh.h"

#include "support/core/coro.h"

#include <QtCore/QElapsedTimer>

#include <gtest/gtest.h>

using namespace tolvane;
using namespace std::chrono_literals;

TEST(FinanceSettingsRefresh, WaitsItsTimeAndCompletes)
{
    QElapsedTimer elapsed;
    elapsed.start();
    EXPECT_TRUE(test::runTask(app::refreshFinanceSettingsMenu({std::chrono::milliseconds(60)}), 2s));
    // Five milliseconds under the 60 requested, so a slightly early timer still passes.
    EXPECT_GE(elapsed.elapsed(), 55);
    EXPECT_EQ(app::FinanceSettingsMenuTimings{}.refresh, std::chrono::seconds(1));
}
