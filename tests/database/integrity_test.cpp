// The integrity check that runs before every insert, upsert and update.
#include "fixture.h"

#include <functional>

using namespace Qt::StringLiterals;
using namespace tolvane::db;
namespace sql = tolvane::db::sql;

namespace {

// Reported when a column that must be given is absent from an inserted row. The wording is
// compared character for character, here and inside the full exception message below.
const QString kRequired = u"This value was required, but isn't present"_s;
// Reported when a column is present but holds null. Unlike the missing-value text, it applies to
// updates as well as inserts.
const QString kNotNullable =
    u"This column is not nullable and doesn't have a default value. Null fields thus can't be inserted."_s;

// The check is stored as a function because each case uses a different table and companion type.
// Wrapping them gives one type that fits in a single list.
struct IntegrityCase {
    const char *name;
    std::function<sql::IntegrityReport()> check;
    // The failures in the order they must be reported; empty means that the row passes.
    std::vector<sql::IntegrityReport::Failure> expected;
};

// T has to be named at the call, since it can't be deduced from `typename T::CompanionType`.
// Naming it is also what lets a braced list with designated fields become the right companion.
template<typename T>
std::function<sql::IntegrityReport()> check(typename T::CompanionType row, bool isInserting)
{
    // The row is captured by copy, so it outlives the call that built the case. The table is
    // default-constructed with no database object, because the check needs only the column rules
    // and the row.
    return [row, isInserting] { return T().checkIntegrity(row, isInserting); };
}

} // namespace

TEST(IntegrityCheck, CasesAcrossTheCatalogue)
{
    const QString name51(51, u'n');
    // A field left out of the braces is absent, which differs from a field set to sql::null.
    // Absence matters only when inserting; a present null fails either way in a NOT NULL column.
    // An empty QString is a value, so it meets the length rule and not the null rule. In the
    // UTF-16 case, 25 high surrogates, one low surrogate and 25 letters make 51 code units but
    // only 50 code points, since one pair combines. Counting code points would wrongly let it
    // pass.
    const std::vector<IntegrityCase> cases = {
        {"farm with the three required texts passes; its id is the row id",
         check<FarmsTable>({.farmOwner = u"u"_s, .farmName = u"F"_s, .farmType = u"t"_s}, true),
         {}},
        {"farm without a name",
         check<FarmsTable>({.farmOwner = u"u"_s, .farmType = u"t"_s}, true),
         {{u"farmName"_s, kRequired}}},
        {"farm without a name, not an insert", check<FarmsTable>({.farmOwner = u"u"_s}, false), {}},
        {"empty farm: the three required texts, in column order",
         check<FarmsTable>({}, true),
         {{u"farmOwner"_s, kRequired}, {u"farmName"_s, kRequired}, {u"farmType"_s, kRequired}}},
        {"null in a NOT NULL column with a default fails too",
         check<FarmsTable>({.farmOwner = u"u"_s, .farmName = u"F"_s, .farmType = u"t"_s, .timezone = sql::null}, true),
         {{u"timezone"_s, kNotNullable}}},
        {"building without farmId", check<BuildingsTable>({.buildingId = 1, .buildingName = u"B"_s}, true),
         {{u"farmId"_s, kRequired}}},
        {"building with farmId present but null, not an insert",
         check<BuildingsTable>({.farmId = sql::null}, false),
         {{u"farmId"_s, kNotNullable}}},
        {"other tables need the first key column",
         check<CoopsTable>({.coopName = u"C"_s, .farmId = 1}, true),
         {{u"coopId"_s, kRequired}}},
        {"nullable column present with null passes",
         check<CoopsTable>({.coopId = 1, .coopName = u"C"_s, .pathId = sql::null, .farmId = 1}, true),
         {}},
        {"flock: initialAnimalCount present but null fails any write",
         check<FlocksTable>({.initialAnimalCount = sql::null}, false),
         {{u"initialAnimalCount"_s, kNotNullable}}},
        {"account without excludeFromStats",
         check<AccountsTable>({.accountId = 1, .accountName = u"Cash"_s, .currency = u"USD"_s, .farmId = 1}, true),
         {{u"excludeFromStats"_s, kRequired}}},
        {"staff: booleans with a default are optional, isActive is not",
         check<StaffsTable>({.staffId = 1, .name = u"Ana"_s, .farmId = 1}, true),
         {{u"isActive"_s, kRequired}}},
        {"transaction: date present but null",
         check<TransactionsTable>({.date = sql::null}, false),
         {{u"date"_s, kNotNullable}}},
        {"activity completion without completionPercentage",
         check<ActivityCompletionsTable>({.completionId = 1, .parentActivityId = 2, .farmId = 1}, true),
         {{u"completionPercentage"_s, kRequired}}},
        {"produce sale: paidAmount has a default, saleTime does not",
         check<ProduceSalesTable>({.saleId = 1, .saleDate = 2, .saleQuantity = 1.5, .sellerStaffId = 3,
                                   .totalAmount = 9.0, .farmId = 1},
                                  true),
         {{u"saleTime"_s, kRequired}}},
        {"sanitation: the nullable key column is optional",
         check<DailySanitationStatusesTable>({.sanitationDate = 10, .farmId = 1}, true),
         {}},
        {"entity sync without isHighVolume passes",
         check<EntitySyncsTable>(EntitySyncsCompanion::withValues(u"staff"_s, 5, 1), true),
         {}},
        {"insight needs its three texts",
         check<FarmWidgetInsightsTable>({.insightId = u"i"_s, .farmId = 1}, true),
         {{u"widgetKey"_s, kRequired}, {u"shortInsight"_s, kRequired}, {u"longInsight"_s, kRequired}}},
        {"type name of 1 and of 50 characters pass",
         check<TypesTable>({.typeId = 1, .typeName = QString(50, u'n'), .typeType = u"t"_s, .farmId = 1}, true),
         {}},
        {"type name of 0 characters",
         check<TypesTable>({.typeId = 1, .typeName = QString(), .typeType = u"t"_s, .farmId = 1}, true),
         {{u"typeName"_s, u"Must at least be 1 characters long."_s}}},
        {"type name of 51 characters, also for an update",
         check<TypesTable>({.typeName = name51}, false),
         {{u"typeName"_s, u"Must at most be 50 characters long."_s}}},
        {"type name bound counts UTF-16 code units",
         check<TypesTable>({.typeName = QString(25, QChar(0xD83D)) + QString(1, QChar(0xDE00)) + QString(25, u'x')},
                           false),
         {{u"typeName"_s, u"Must at most be 50 characters long."_s}}},
        {"null type name is left to the NOT NULL rule",
         check<TypesTable>({.typeName = sql::null}, false),
         {{u"typeName"_s, kNotNullable}}},
    };
    for (const IntegrityCase &c : cases) {
        // The check runs only here, not while the list is built, so each failure is reported under
        // its case's name.
        const sql::IntegrityReport report = c.check();
        // Comparing whole vectors checks the columns, the texts and their order together, so an
        // extra failure is caught as well as a missing one.
        EXPECT_EQ(report.failures, c.expected) << c.name;
        // Ties isValid to the list: it must be true exactly when no failure is expected.
        EXPECT_EQ(report.isValid(), c.expected.empty()) << c.name;
    }
    // A one-character name passes as well.
    EXPECT_TRUE(TypesTable().checkIntegrity(TypesCompanion{.typeName = u"a"_s}).isValid());
}

TEST(IntegrityCheck, RefusedWriteNamesTheRowAndEveryFailureAndWritesNothing)
{
    test::DatabaseFolder folder;
    FarmDatabase db(folder.options());
    // This row breaks both rules at once. buildingId and farmId are absent and primaryCaretaker is
    // null, so the message must list three failures in column order, with the null one between the
    // two missing ones.
    const BuildingsCompanion row{.buildingName = u"Barn"_s, .primaryCaretaker = sql::null};
    try {
        db.into(db.buildings()).insert(row);
        FAIL() << "the insert was accepted";
    } catch (const sql::InvalidDataError &e) {
        // The whole message is compared, including the row's own text at the start and the line
        // break after the last failure.
        EXPECT_EQ(e.message(), u"Sorry, "_s + row.toString() +
                                   u" cannot be used for that because: \n"
                                   u"• buildingId: This value was required, but isn't present\n"
                                   u"• primaryCaretaker: "_s +
                                   kNotNullable + u"\n• farmId: This value was required, but isn't present\n"_s);
    }
    // The same object is still usable after the refusal, and the table holds no part of the
    // refused row.
    EXPECT_TRUE(db.select(db.buildings()).get().empty());
    // An update is checked as not an insert: absent columns are fine, a null in a NOT NULL column is not.
    EXPECT_THROW(db.update(db.buildings()).write({.buildingName = sql::null}), sql::InvalidDataError);
}
