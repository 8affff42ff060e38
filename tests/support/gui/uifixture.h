#pragma once

#include "support/gui/screenfixture.h"

#include <QtTest/QTest>
#include <QtWidgets/QApplication>

namespace tolvane::test {

/// The screen tests' navigator window (sheets open without animation unless a test asks for one), with taps
/// where a user makes them.
class UiFixture : public ScreenFixture {
protected:
    /// A left click at `point` of `widget`, then the events it causes.
    static void tap(QWidget *widget, QPoint point)
    {
        QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, point);
        QApplication::processEvents();
    }
    /// A tap on whatever widget shows at `point` of `root`.
    static void tapAt(QWidget *root, QPoint point)
    {
        QWidget *target = root->childAt(point);
        if (!target)
            target = root;
        tap(target, target->mapFrom(root, point));
    }
};

} // namespace tolvane::test
