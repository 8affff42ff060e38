// Right to left, the arrows and chevrons that point along the reading direction turn once: the look's helpers
// turn them, so a screen naming the icon as it reads left to right gets the turned glyph, and one that turned the
// name itself as well got the unturned one back.
#include "engine/widgets/look.h"
#include "finance/screens/financeicons.h"
#include "flocks/screens/flockmanagementwidgets.h"
#include "reports/screens/steppage.h"
#include "ui/selectors/locationselectordialog.h"

#include "engine/widgets/tapframe.h"

#include <QtGui/QGuiApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;
using namespace tolvane;

namespace {

const QString ChevronLeft(QChar(0xe5cb));
const QString ChevronRight(QChar(0xe5cc));

/// The text of the last label in `widget` drawn with the icon font: a row's trailing arrow.
QString trailingIcon(const QWidget *widget)
{
    QString shown;
    for (const QLabel *label : widget->findChildren<QLabel *>())
        if (label->font().family() == engine::look::iconFont(10).family())
            shown = label->text();
    return shown;
}

class DirectedIconsTest : public ::testing::Test {
protected:
    void TearDown() override { QGuiApplication::setLayoutDirection(Qt::LeftToRight); }
};

} // namespace

TEST_F(DirectedIconsTest, ForwardArrowsAndChevronsTurnOnceRightToLeft)
{
    struct Case {
        const char *what;
        std::function<QString()> shown;
        QString leftToRight;
        QString rightToLeft;
    };
    const Case cases[] = {
        {"the look's icon label",
         [] { return std::unique_ptr<QLabel>(engine::look::iconLabel(u"chevron_right"_s, 20, Qt::white))->text(); },
         ChevronRight, ChevronLeft},
        {"a ligature outside the glyph table",
         [] { return std::unique_ptr<QLabel>(engine::look::iconLabel(u"arrow_forward_ios"_s, 20, Qt::white))->text(); },
         u"arrow_forward_ios"_s, u"arrow_back_ios"_s},
        {"the finance icons",
         [] { return std::unique_ptr<QLabel>(finance::icons::label(u"chevron_right"_s, 20, Qt::white))->text(); },
         ChevronRight, ChevronLeft},
        {"the flock screens' icons",
         [] {
             return std::unique_ptr<QLabel>(
                        flocks::widgets::materialIconLabel(u"chevron_right"_s, 20, Qt::white, nullptr))
                 ->text();
         },
         ChevronRight, ChevronLeft},
        {"a report step's choice card",
         [] {
             std::unique_ptr<QWidget> card(reports::choiceCard(u"card"_s, u"pets"_s, Qt::green, u"Title"_s, {}, false, nullptr));
             return trailingIcon(card.get());
         },
         ChevronRight, ChevronLeft},
        {"the location selector's back button",
         [] {
             std::unique_ptr<QWidget> header(ui::selectorHeader(u"Title"_s, true, [] {}));
             return header->findChild<QToolButton *>(u"BackButton"_s)->text();
         },
         u"arrow_back"_s, u"arrow_forward"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QGuiApplication::setLayoutDirection(Qt::LeftToRight);
        EXPECT_EQ(c.shown(), c.leftToRight);
        QGuiApplication::setLayoutDirection(Qt::RightToLeft);
        EXPECT_EQ(c.shown(), c.rightToLeft);
    }
}
