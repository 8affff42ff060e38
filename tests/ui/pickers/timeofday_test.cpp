#include "ui/pickers/timepicker.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tolvane::ui {
namespace {

TEST(TimeOfDayText, TheLocalesShortFormatToTheMinute)
{
    // The C locale's short format carries seconds ("HH:mm:ss"); a shift's time is shown without them.
    const std::pair<QLocale, QString> cases[] = {
        {QLocale::c(), u"08:05"_s},
        {QLocale(QLocale::German, QLocale::Germany), u"08:05"_s},
        {QLocale(QLocale::English, QLocale::UnitedStates), u"8:05\u202fAM"_s},
    };
    for (const auto &[locale, shown] : cases) {
        QString text = timeOfDayText(QTime(8, 5, 30), locale);
        // Some ICU data put a plain blank before AM, others a narrow one.
        if (locale.language() == QLocale::English)
            text.replace(u' ', u'\u202f');
        EXPECT_EQ(text, shown) << locale.name().toStdString();
    }
}

} // namespace
} // namespace tolvane::ui
