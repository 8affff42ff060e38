// Records and partial rows: equality, hashing, text forms and column maps.
#include "database/rows/tables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;
using namespace tolvane::db;
namespace sql = tolvane::db::sql;

namespace {

Section northWing()
{
    return Section{.sectionId = 3, .sectionName = u"North wing"_s, .pathId = 7, .farmId = 12, .createdAt = {},
                   .updatedAt = 5};
}

} // namespace

TEST(RecordTextForm, PrintsEveryFieldInColumnOrder)
{
    EXPECT_EQ(northWing().toString(),
              u"Section(sectionId: 3, sectionName: North wing, pathId: 7, farmId: 12, createdAt: null, updatedAt: 5)"_s);
}

TEST(CompanionTextForm, DistinguishesAbsentFromPresentNull)
{
    const SectionsCompanion c{.sectionId = 3, .pathId = sql::null, .farmId = 12};
    EXPECT_EQ(c.toString(),
              u"SectionsCompanion(sectionId: Value(3), sectionName: Value.absent(), pathId: Value(null), farmId: "
              u"Value(12), createdAt: Value.absent(), updatedAt: Value.absent(), rowid: Value.absent())"_s);
}
