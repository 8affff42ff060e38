/*
 * Checks how the text of a scanned QR code is turned into a selectable place or a refusal key,
 * without any widget. A table of codes runs against the loaded farm, some with a staff scope, and
 * each row names either the place or the refusal it must give. A second test covers farm data that
 * is still loading.
 */
#include "ui/selectors/scopescancheck.h"

#include "locale/translations.h"
#include "qr/qrpayload.h"
#include "support/core/selectorfarm.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace tolvane;
using namespace tolvane::ui;

namespace {

// Builds the JSON text of a label. The name inside is deliberately unlike any expected one, so a
// result that took its name from the code instead of the farm data would fail.
QString code(qint64 farmId, const QString &type, qint64 id)
{
    return QString::fromUtf8(QJsonDocument(QJsonObject{{u"farmId"_s, farmId},
                                                       {u"entityType"_s, type},
                                                       {u"entityId"_s, id},
                                                       {u"entityName"_s, u"Code's own name"_s}})
                                 .toJson(QJsonDocument::Compact));
}

} // namespace

// Coop 101 is loaded, so in the rows for farm 8 and farm 0 the farm id alone causes the refusal.
// In "farm id mismatch" the code's farm is right but its entity id is 8, not 7, which counts as an
// unknown place and not as another farm.
TEST(ScopeScanCheck, AcceptsOnlyLoadedPlacesOfThisFarmInsideTheScope)
{
    const auto en = locale::Translations::load(u"en"_s);
    const qint64 farm = test::SelectorFarm::kFarm;
    QString padded = code(farm, u"Coop"_s, 101);
    // Spaces after the opening brace keep the JSON valid, so the length is the only reason left to
    // refuse it.
    padded.insert(1, QString(qr::kMaxQrTextLength, u' '));
    struct Case {
        const char *what;
        QString text;
        std::optional<farm::StaffScope> scope;
        // A place has a fourth part, the level label, as in "Coop:101:Coop One:Coops". An
        // expectation that ends in a colon is compared as a prefix only.
        QString expected; // "Type:id:name" or the refusal key
    };
    const std::vector<Case> cases{
        {"coop", code(farm, u"Coop"_s, 101), std::nullopt, u"Coop:101:Coop One:Coops"_s},
        {"farm", code(farm, u"Farm"_s, farm), std::nullopt, u"Farm:7:Hillside:Farm"_s},
        {"unnamed flock", code(farm, u"Flock"_s, 2), std::nullopt, u"Flock:2:Flock 2:Flocks"_s},
        {"assigned animal", code(farm, u"Animal"_s, 1001), test::SelectorFarm::partialScope(), u"Animal:1001:"_s},
        {"another farm", code(8, u"Coop"_s, 101), std::nullopt, u"scopeSelector.qrScanner.wrongFarm"_s},
        {"no farm", code(0, u"Coop"_s, 101), std::nullopt, u"scopeSelector.qrScanner.wrongFarm"_s},
        {"unknown id", code(farm, u"Coop"_s, 999), std::nullopt, u"scopeSelector.qrScanner.unknownLocation"_s},
        {"farm id mismatch", code(farm, u"Farm"_s, 8), std::nullopt, u"scopeSelector.qrScanner.unknownLocation"_s},
        {"out of scope", code(farm, u"Coop"_s, 201), test::SelectorFarm::partialScope(),
         u"scopeSelector.qrScanner.notAssigned"_s},
        {"farm for a partial worker", code(farm, u"Farm"_s, farm), test::SelectorFarm::partialScope(),
         u"scopeSelector.qrScanner.notAssigned"_s},
        {"whole-farm worker", code(farm, u"Coop"_s, 102), test::SelectorFarm::wholeFarmScope(),
         u"Coop:102:Coop Two:Coops"_s},
        {"other kind", code(farm, u"AllAssigned"_s, 1), std::nullopt, u"scopeSelector.qrScanner.unsupportedType"_s},
        {"room is not a kind of code", code(farm, u"Room"_s, 11), std::nullopt,
         u"scopeSelector.qrScanner.unsupportedType"_s},
        {"not a code", u"hello"_s, std::nullopt, u"scopeSelector.qrScanner.invalidCode"_s},
        {"oversized", padded, std::nullopt, u"scopeSelector.qrScanner.invalidCode"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const ScannedScope scanned = checkScannedScope(c.text, test::SelectorFarm::loaded(c.scope), *en);
        // The common prefix of the refusal keys tells the two sorts of row apart; a place string
        // starts with its type instead.
        if (c.expected.startsWith(u"scopeSelector."_s)) {
            EXPECT_FALSE(scanned.option.has_value());
            EXPECT_EQ(scanned.refusalKey, c.expected);
            // A key that translates to itself is taken as having no text, which would put the raw
            // key in front of the user.
            EXPECT_NE(en->translate(scanned.refusalKey), scanned.refusalKey) << "a text for the snack bar";
            continue;
        }
        ASSERT_TRUE(scanned.option.has_value());
        const QString got = scanned.option->scopeType + u":"_s + QString::number(scanned.option->id) + u":"_s
                            + scanned.option->name + u":"_s + scanned.option->levelLabel;
        // "Animal:1001:" fixes the type and id but leaves the animal's name and label open.
        if (c.expected.endsWith(u':'))
            EXPECT_TRUE(got.startsWith(c.expected)) << got.toStdString();
        else
            EXPECT_EQ(got, c.expected);
    }
}

// The code is the same one that is accepted once the farm is loaded, so only the loading state can
// cause the refusal. It shares the key used for an unknown id.
TEST(ScopeScanCheck, NothingIsSelectedBeforeTheFarmDataLoads)
{
    const auto en = locale::Translations::load(u"en"_s);
    const ScannedScope scanned =
        checkScannedScope(code(test::SelectorFarm::kFarm, u"Coop"_s, 101), farm::FarmDataLoadingState{}, *en);
    EXPECT_FALSE(scanned.option.has_value());
    EXPECT_EQ(scanned.refusalKey, u"scopeSelector.qrScanner.unknownLocation"_s);
}
