/*
 * Checks that the disease filter sheet edits a private copy of the filter it is given and hands
 * that copy out only when it is applied. Its date picking is driven through a scripted picker and
 * a fixed clock, so the day and range it offers can be compared exactly.
 */
#include "maps/diseasefilter.h"

#include "support/core/coro.h"
#include "support/core/fakeclock.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace tolvane;
using maps::DiseaseFilter;
using maps::DiseaseFilterSheetState;
using maps::FilterDate;

namespace {

// The start date is set and the end date is empty, so one value serves both picker cases: opening
// on a stored day and falling back to today.
const DiseaseFilter InForce{{u"high"_s, u"low"_s}, {u"active"_s}, {u"Cattle"_s}, QDateTime(QDate(2025, 2, 3), QTime(0, 0)),
                            std::nullopt};

/// A date picker that answers at once with `answer` and records what it was asked.
maps::DatePickFn answering(std::optional<QDate> answer, std::optional<maps::DatePickRequest> *asked)
{
    // A coroutine lambda reads its captures through the lambda object, so that object, and the
    // optional behind `asked`, must live until the task ends.
    return [answer, asked](maps::DatePickRequest request) -> QCoro::Task<std::optional<QDate>> {
        *asked = request;
        co_return answer;
    };
}

} // namespace

TEST(DiseaseFilterSheet, EditsStayInTheWorkingCopyUntilApplied)
{
    DiseaseFilter filter = InForce;
    std::vector<DiseaseFilter> applied;
    {
        DiseaseFilterSheetState sheet(filter, [&](const DiseaseFilter &f) { applied.push_back(f); });
        EXPECT_EQ(sheet.working(), InForce);
        // A toggle removes a value that is present and appends one that is not: {high, low}
        // becomes {high}, then {high, critical}.
        sheet.toggleSeverity(u"low"_s);
        sheet.toggleSeverity(u"critical"_s);
        sheet.toggleStatus(u"resolved"_s);
        sheet.toggleSpecies(u"Cattle"_s);
        sheet.setDate(FilterDate::End, QDateTime(QDate(2025, 3, 1), QTime(0, 0)));
        EXPECT_EQ(sheet.severities(), (QStringList{u"high"_s, u"critical"_s}));
        EXPECT_EQ(sheet.statuses(), (QStringList{u"active"_s, u"resolved"_s}));
        EXPECT_TRUE(sheet.species().isEmpty());
        EXPECT_EQ(filter, InForce); // dismissed without applying
    }
    EXPECT_TRUE(applied.empty());

    DiseaseFilterSheetState reopened(filter, [&](const DiseaseFilter &f) { applied.push_back(f); });
    EXPECT_EQ(reopened.working(), InForce);
    reopened.toggleSpecies(u"Goats"_s);
    reopened.apply();
    // Both sheets append to the same vector, so a count of one also proves that the dismissed
    // sheet never called back.
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_EQ(applied[0].species, (QStringList{u"Cattle"_s, u"Goats"_s}));
    EXPECT_EQ(applied[0].severities, InForce.severities);
    EXPECT_EQ(applied[0].startDate, InForce.startDate);
    EXPECT_EQ(filter, InForce);
}

TEST(DiseaseFilterSheet, PickDateOffersTheRangeAndChangesOnlyOnConfirm)
{
    test::FakeClock clock(QDateTime(QDate(2026, 3, 14), QTime(9, 30)));
    DiseaseFilterSheetState sheet(InForce, {}, clock);
    int changes = 0;
    QObject::connect(&sheet, &DiseaseFilterSheetState::changed, &sheet, [&] { ++changes; });
    std::optional<maps::DatePickRequest> asked;

    // The end date is unset: the picker opens on today.
    test::runTask(sheet.pickDate(FilterDate::End, answering(std::nullopt, &asked)));
    ASSERT_TRUE(asked);
    // With no stored end date the clock supplies the initial day, and the last day offered falls
    // one year after it.
    EXPECT_EQ(asked->initial, QDate(2026, 3, 14));
    EXPECT_EQ(asked->first, QDate(2020, 1, 1));
    EXPECT_EQ(asked->last, QDate(2027, 3, 14));
    EXPECT_FALSE(sheet.endDate());
    // An empty answer means the picker was cancelled, so neither the date nor the change signal
    // may move.
    EXPECT_EQ(changes, 0);

    // The start date is set: the picker opens on it; a confirmed date replaces it in one change.
    test::runTask(sheet.pickDate(FilterDate::Start, answering(QDate(2025, 6, 30), &asked)));
    EXPECT_EQ(asked->initial, QDate(2025, 2, 3));
    EXPECT_EQ(sheet.startDate(), QDateTime(QDate(2025, 6, 30), QTime(0, 0)));
    EXPECT_FALSE(sheet.endDate());
    EXPECT_EQ(changes, 1);
}
