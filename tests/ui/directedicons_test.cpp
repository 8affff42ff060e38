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
#include <QtGui/QPixmap>
#include <QtWidgets/QPushButton>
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

/// The leftmost and rightmost columns of `image` that hold a pixel `ink` accepts; -1 and -1 without one.
std::pair<int, int> inkSpan(const QImage &image, const std::function<bool(const QColor &)> &ink)
{
    int left = image.width(), right = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (ink(image.pixelColor(x, y))) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    return {right < 0 ? -1 : left, right};
}

bool isRed(const QColor &c) { return c.red() > 200 && c.green() < 60 && c.blue() < 60; }
bool isLight(const QColor &c) { return c.red() > 150 && c.green() > 150 && c.blue() > 150; }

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

TEST_F(DirectedIconsTest, AnIconButtonKeepsItsTextBesideItsIconInEitherDirection)
{
    // The shared button looks on a wide button with a red icon: the white text stands next to the icon, not at
    // the far end of the button.
    QPixmap red(16, 16);
    red.fill(Qt::red);
    const std::pair<const char *, QString> looks[] = {
        {"filled", engine::look::filledButtonStyle(Qt::darkBlue, Qt::white)},
        {"outlined", engine::look::outlinedButtonStyle(Qt::white)},
        {"text", engine::look::textButtonStyle(Qt::white)},
    };
    for (const auto &[name, style] : looks) {
        for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
            SCOPED_TRACE(std::string(name) + (direction == Qt::RightToLeft ? ", right to left" : ", left to right"));
            QGuiApplication::setLayoutDirection(direction);
            QPushButton button(u"Continue"_s);
            button.setIcon(QIcon(red));
            // Black ground, white text and no border, so only the icon and the text stand out to the scan.
            button.setStyleSheet(style + u" QPushButton { background:#000000; color:#ffffff; border:none; }"_s);
            button.resize(400, 48);
            const QImage image = button.grab().toImage();
            const auto [iconLeft, iconRight] = inkSpan(image, isRed);
            const auto [textLeft, textRight] = inkSpan(image, isLight);
            ASSERT_GE(iconRight, 0);
            ASSERT_GE(textRight, 0);
            const int gap = direction == Qt::LeftToRight ? textLeft - iconRight : iconLeft - textRight;
            EXPECT_GE(gap, 0) << "the icon on the start side";
            EXPECT_LT(gap, 24) << "the text beside the icon";
        }
    }
}

TEST_F(DirectedIconsTest, ATextStandsAtTheWindowsStartSideWhateverItsScript)
{
    struct Case {
        const char *what;
        QString text;
        Qt::LayoutDirection direction;
        bool atRight;
    };
    const Case cases[] = {
        {"a Latin name, right to left", u"Main barn"_s, Qt::RightToLeft, true},
        {"an Arabic name, right to left", u"\u062D\u0638\u064A\u0631\u0629"_s, Qt::RightToLeft, true},
        {"digits, right to left", u"9001"_s, Qt::RightToLeft, true},
        {"a Latin name, left to right", u"Main barn"_s, Qt::LeftToRight, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QGuiApplication::setLayoutDirection(c.direction);
        std::unique_ptr<QLabel> label(engine::look::textLabel(c.text, engine::look::font(14), Qt::white));
        label->setStyleSheet(u"color:#ffffff; background:#000000;"_s);
        label->resize(400, 30);
        const auto [left, right] = inkSpan(label->grab().toImage(), isLight);
        ASSERT_GE(right, 0);
        if (c.atRight)
            EXPECT_GT(left, 200) << "at the right end: " << left << ".." << right;
        else
            EXPECT_LT(right, 200) << "at the left end: " << left << ".." << right;
    }
}
