// The pull-to-reload gesture of a scrolling view.
#include "ui/pullgesture.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollArea>

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(PullGesture, AViewDestroyedOnScreenIsNotAskedForItsViewportOnItsWayOut)
{
    // Destroying a shown view makes its viewport send events to the gesture after the view's own part is
    // gone (the undefined behaviour sanitizer stops on a call into it).
    int pulls = 0;
    auto view = std::make_unique<QScrollArea>();
    view->setWidget(new QLabel(QStringLiteral("rows")));
    new tolvane::ui::PullGesture(view.get(), [&pulls] { ++pulls; });
    view->resize(200, 120);
    view->show();
    view.reset();
    EXPECT_EQ(pulls, 0);
}

} // namespace
