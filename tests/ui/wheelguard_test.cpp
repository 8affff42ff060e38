// The mouse wheel scrolls the page: a drop-down, spin box or slider under the pointer keeps its value unless the
// user chose it first, and a scroll bar still scrolls.
#include "ui/wheelguard.h"

#include "support/gui/wheelturns.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDial>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QSlider>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QTimeEdit>
#include <QtWidgets/QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;
using namespace tolvane;

namespace {

/// A short window over a tall page of value controls, each with room to move both ways.
struct TallForm {
    // Declared first because the scroll area's initialiser takes its address. The controls start
    // without a parent and get one through the layout in the constructor, so destroying the window
    // deletes them all.
    QWidget window;
    QScrollArea *scroll = new QScrollArea(&window);
    QComboBox *combo = new QComboBox;
    QComboBox *editable = new QComboBox;
    QSpinBox *spin = new QSpinBox;
    QDoubleSpinBox *doubleSpin = new QDoubleSpinBox;
    QTimeEdit *time = new QTimeEdit(QTime(8, 0));
    QSlider *slider = new QSlider(Qt::Horizontal);
    QDial *dial = new QDial;

    TallForm()
    {
        // The member initialisers have already made the controls by now, so the guard is installed
        // after they exist but before they are shown.
        ui::installWheelGuard(QCoreApplication::instance());
        combo->addItems({u"DAILY"_s, u"MONTHLY"_s, u"YEARLY"_s});
        // The middle of three items, like 50 in the default ranges of the spin boxes, slider and
        // dial, leaves room for a step either way. A control at its limit would keep its value
        // even without the guard.
        combo->setCurrentIndex(1);
        editable->setEditable(true);
        editable->addItems({u"KES"_s, u"USD"_s, u"EUR"_s});
        editable->setCurrentIndex(1);
        spin->setValue(50);
        doubleSpin->setValue(50);
        slider->setValue(50);
        dial->setValue(50);
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        for (QWidget *control : controls())
            column->addWidget(control);
        // Makes the page far taller than the 400 pixel window, so the scroll bar has a range to
        // move in.
        column->addSpacing(3000);
        scroll->setWidgetResizable(true);
        scroll->setWidget(content);
        auto *outer = new QVBoxLayout(&window);
        outer->addWidget(scroll);
        window.resize(300, 400);
        window.show();
        // Lets the layout run, so that the scroll bar has its range before a test turns the wheel.
        QApplication::processEvents();
    }

    std::vector<QWidget *> controls() const { return {combo, editable, spin, doubleSpin, time, slider, dial}; }
    int scrolled() const { return scroll->verticalScrollBar()->value(); }
};

TEST(WheelGuard, TheWheelOverAControlWithoutFocusScrollsThePageAndLeavesTheValue)
{
    TallForm form;
    EXPECT_EQ(test::controlsTheWheelChanges(&form.window), QStringList());
    for (QWidget *control : form.controls()) {
        SCOPED_TRACE(control->metaObject()->className());
        EXPECT_EQ(control->focusPolicy(), Qt::StrongFocus) << "a turn of the wheel does not choose it";
        // Back to the top before each control, or the scrolling left by the previous one would
        // satisfy the check below.
        form.scroll->verticalScrollBar()->setValue(0);
        test::turnWheel(control, -1);
        EXPECT_GT(form.scrolled(), 0) << "the page scrolled instead";
        EXPECT_FALSE(control->hasFocus());
    }
    EXPECT_EQ(form.combo->currentText(), u"MONTHLY"_s);
    EXPECT_EQ(form.editable->currentText(), u"USD"_s);
    EXPECT_EQ(form.spin->value(), 50);
    EXPECT_EQ(form.time->time(), QTime(8, 0));
    EXPECT_EQ(form.slider->value(), 50);
}

TEST(WheelGuard, AChosenControlTakesTheWheelAndAScrollBarStillScrolls)
{
    TallForm form;
    // Each control is paired with a check that it has left its starting value. The direction is
    // not fixed, since one turn may raise or lower the value depending on the control.
    const std::vector<std::pair<QWidget *, std::function<bool()>>> moved{
        {form.combo, [&] { return form.combo->currentIndex() != 1; }},
        {form.editable, [&] { return form.editable->currentIndex() != 1; }},
        {form.spin, [&] { return form.spin->value() != 50; }},
        {form.time, [&] { return form.time->time() != QTime(8, 0); }},
        {form.slider, [&] { return form.slider->value() != 50; }},
    };
    for (const auto &[control, changed] : moved) {
        SCOPED_TRACE(control->metaObject()->className());
        form.scroll->verticalScrollBar()->setValue(0);
        control->setFocus(Qt::MouseFocusReason);
        // Without focus the guard would send the wheel to the page, and the checks below would
        // fail for the wrong reason.
        ASSERT_TRUE(control->hasFocus());
        test::turnWheel(control, -1);
        EXPECT_TRUE(changed());
        EXPECT_EQ(form.scrolled(), 0);
    }
    // A value control keeps the focus while the wheel turns over the scroll bar, which must scroll
    // all the same.
    form.combo->setFocus();
    form.scroll->verticalScrollBar()->setValue(0);
    test::turnWheel(form.scroll->verticalScrollBar(), -1);
    EXPECT_GT(form.scrolled(), 0);

    // Installed once however often the app starts.
    ui::installWheelGuard(QCoreApplication::instance());
    // The form has already installed the guard, so the call above is a repeat. The guard is
    // counted by its object name.
    EXPECT_EQ(QCoreApplication::instance()->findChildren<QObject *>(u"tolvaneWheelGuard"_s).size(), 1);
}

} // namespace
