/*
 * Checks how loosely typed dates are read and how the subtitle of a scheduled activity is worded.
 * The date tests pass variants straight to the reader and tell three results apart: an instant, an
 * empty optional for unreadable input, and an exception for numbers out of range. The subtitle
 * test writes a small translation file, loads it, and passes it with a farm state first to the
 * text function and then to the label builder, whose label must show the same kind of text.
 */
#include "farm/activityitems.h"
#include "activities/widgets/scheduledactivitysubtitle.h"

#include "locale/translations.h"
#include "support/core/pickerfarm.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QLabel>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace Qt::StringLiterals;
using namespace tolvane;
using farm::readItemDate;

TEST(ReadItemDate, DatesTextsAndMilliseconds)
{
    const QDateTime mayFirst(QDate(2024, 5, 1), QTime(10, 0), Qt::UTC);
    const qint64 msecs = mayFirst.toMSecsSinceEpoch();
    // Built without a time zone, so it is midnight on the machine's own clock; date-only input is
    // expected to follow that zone, not UTC.
    const QDateTime localMidnight(QDate(2024, 5, 1), QTime(0, 0));
    struct Case {
        const char *name;
        QVariant value;
        std::optional<QDateTime> expected;
    };
    // The offset text 12:00+02:00 is 10:00 UTC and so equals mayFirst. The real number 1.7e12
    // would fit as milliseconds but is refused: of the numeric variants here, just the integer
    // ones are read.
    const Case cases[] = {
        {"date-time unchanged", QVariant(mayFirst), mayFirst},
        {"date at local midnight", QVariant(QDate(2024, 5, 1)), localMidnight},
        {"ISO text in UTC", QVariant(u"2024-05-01T10:00:00Z"_s), mayFirst},
        {"ISO text with milliseconds and offset", QVariant(u"2024-05-01T12:00:00.000+02:00"_s), mayFirst},
        {"ISO date only", QVariant(u"2024-05-01"_s), localMidnight},
        {"milliseconds (64 bit)", QVariant(qint64(msecs)), mayFirst},
        {"milliseconds (32 bit)", QVariant(int(86'400'000)), QDateTime(QDate(1970, 1, 2), QTime(0, 0), Qt::UTC)},
        {"negative milliseconds", QVariant(qint64(-86'400'000)), QDateTime(QDate(1969, 12, 31), QTime(0, 0), Qt::UTC)},
        {"largest value", QVariant(farm::MaxItemDateMsecs), QDateTime::fromMSecsSinceEpoch(farm::MaxItemDateMsecs)},
        {"text that is not a date", QVariant(u"next tuesday"_s), std::nullopt},
        {"empty text", QVariant(u""_s), std::nullopt},
        {"a real number", QVariant(1.7e12), std::nullopt},
        {"a boolean", QVariant(true), std::nullopt},
        {"none", QVariant(), std::nullopt},
    };
    for (const Case &c : cases) {
        const std::optional<QDateTime> read = farm::readItemDate(c.value);
        // Stops the test on a mismatch, because the comparison below dereferences both optionals.
        ASSERT_EQ(read.has_value(), c.expected.has_value()) << c.name;
        if (read) {
            EXPECT_EQ(*read, *c.expected) << c.name; // the same instant
        }
    }
    // A number is shown in local time.
    EXPECT_EQ(farm::readItemDate(QVariant(msecs))->timeSpec(), Qt::LocalTime);
}

TEST(ReadItemDate, MillisecondsBeyondTheRangeAreARangeError)
{
    // The unsigned value is a variant type of its own and exceeds the same limit by one.
    for (const QVariant &value : {QVariant(farm::MaxItemDateMsecs + 1), QVariant(-farm::MaxItemDateMsecs - 1),
                                  QVariant(qulonglong(farm::MaxItemDateMsecs) + 1)})
        EXPECT_THROW(farm::readItemDate(value), std::range_error) << value.toString().toStdString();
    // The limit itself is still accepted; the table above covers its positive side.
    EXPECT_NO_THROW(farm::readItemDate(QVariant(-farm::MaxItemDateMsecs)));
}

TEST(ScheduledActivitySubtitle, TypeNameOrNumberAndTheLocalisedScope)
{
    QTemporaryDir root;
    QFile file(root.filePath(u"en.json"_s));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"common": {"entireFarm": "Whole farm"}})");
    // Closing flushes the buffered text to disk before the translations are read from the same
    // path.
    file.close();
    const auto t = locale::Translations::load(u"en"_s, root.path());
    ASSERT_TRUE(t->isLoaded());
    const test::PickerFarm farm{{test::typeRow(12, u"Vaccination Day"_s, u"activity_type"_s)}};
    struct Case {
        const char *name;
        farm::FarmDataState state;
        qint64 typeId;
        QString scope;
        QString expected;
    };
    // Type 99 has no row, so its number stands in for the name. "Entire Farm" is swapped for the
    // file's "Whole farm".
    const Case cases[] = {
        {"known type", farm.loaded(), 12, u"Barn A"_s, u"Vaccination Day: Barn A"_s},
        {"no type row", farm.loaded(), 99, u"Barn A"_s, u"99: Barn A"_s},
        {"farm data not loaded", farm::FarmDataLoadingState{}, 12, u"Coop 3"_s, u"12: Coop 3"_s},
        {"entire farm", farm.loaded(), 99, u"Entire Farm"_s, u"99: Whole farm"_s},
        {"only the exact text is replaced", farm.loaded(), 99, u"entire farm"_s, u"99: entire farm"_s},
    };
    for (const Case &c : cases)
        EXPECT_EQ(farm::scheduledActivitySubtitleText(c.typeId, c.scope, c.state, *t), c.expected) << c.name;

    // No parent is passed, so the test owns the label.
    std::unique_ptr<QLabel> label(activities::scheduledActivitySubtitle(12, u"<b>Barn</b>"_s, farm.loaded(), *t));
    EXPECT_EQ(label->text(), u"Vaccination Day: <b>Barn</b>"_s);
    // Plain text keeps a scope name containing markup from being rendered as bold.
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_EQ(label->font().pixelSize(), 12);
    // Qt reads this as alpha first: 0x99 is 153 of 255, white at 60 percent.
    EXPECT_TRUE(label->styleSheet().contains(u"#99ffffff"_s)) << label->styleSheet().toStdString();
}
