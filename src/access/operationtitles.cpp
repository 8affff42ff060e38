/*
 * Gives a refused operation its title in two steps: the feature code is mapped to a table key, and
 * the key is translated. operationTitle accepts two kinds of miss, a code without a key and a key
 * without a text, and answers both with the caller's fallback. The map is built on the first call
 * and only read afterwards.
 */
#include "access/operationtitles.h"

#include "locale/translations.h"

#include <QtCore/QHash>

using namespace Qt::StringLiterals;

namespace tolvane::access {

// The entries hold just the last part of the key; the common prefix is added on return, so 1300
// becomes "privy.features.farmCreation". A code listed twice would silently keep its later entry.
// A new operation needs an entry here and a text in the translation tables, or its dialog shows
// the fallback title.
QString operationTitleKey(qint64 featureCode)
{
    // One entry per code the operation controllers check; 1316 guards both the update and the removal of an
    // animal under one title.
    static const QHash<qint64, QString> keys{
        {111, u"structureManagement"_s},
        {307, u"inventoryUpdate"_s},
        {401, u"feedingActivityCreation"_s},
        {402, u"cleaningActivityCreation"_s},
        {403, u"healthCheckActivityCreation"_s},
        {404, u"medicationActivityCreation"_s},
        {405, u"productionCollectionActivityCreation"_s},
        {406, u"visitationActivityCreation"_s},
        {407, u"transferActivityCreation"_s},
        {408, u"activityCreation"_s},
        {1001, u"activityMasterUpdate"_s},
        {1002, u"activityCompletionRecording"_s},
        {1003, u"activityMasterDeletion"_s},
        {1004, u"activityCompletionDeletion"_s},
        {1005, u"activityMastersAccess"_s},
        {1006, u"activityCompletionsAccess"_s},
        {1100, u"feedProduceWeightReporting"_s},
        {1101, u"animalDirectReporting"_s},
        {1102, u"dailyHealthStatusReporting"_s},
        {1103, u"illnessReporting"_s},
        {1104, u"medicationApplication"_s},
        {1105, u"dailySanitationStatusReporting"_s},
        {1106, u"itemMovementReporting"_s},
        {1107, u"farmVisitReporting"_s},
        {1108, u"mortalityReporting"_s},
        {1113, u"specializedReportsAccess"_s},
        {1126, u"produceSalesReporting"_s},
        {1127, u"produceSalesReversal"_s},
        {1200, u"accountCreation"_s},
        {1201, u"accountUpdate"_s},
        {1202, u"accountDeletion"_s},
        {1203, u"transactionRecording"_s},
        {1204, u"transactionUpdate"_s},
        {1205, u"transactionDeletion"_s},
        {1206, u"accountsAccess"_s},
        {1207, u"transactionsAccess"_s},
        {1300, u"farmCreation"_s},
        {1301, u"farmDeletion"_s},
        {1302, u"farmSettingsUpdate"_s},
        {1303, u"buildingCreation"_s},
        {1304, u"buildingUpdate"_s},
        {1305, u"buildingDeletion"_s},
        {1306, u"sectionCreation"_s},
        {1307, u"sectionUpdate"_s},
        {1308, u"sectionDeletion"_s},
        {1309, u"coopCreation"_s},
        {1310, u"coopUpdate"_s},
        {1311, u"coopDeletion"_s},
        {1312, u"flockCreation"_s},
        {1313, u"flockUpdate"_s},
        {1314, u"flockDeletion"_s},
        {1315, u"animalCreation"_s},
        {1316, u"animalUpdate"_s},
        {1321, u"staffCreation"_s},
        {1322, u"staffUpdate"_s},
        {1323, u"staffDeletion"_s},
        {1330, u"addAnimalsToFlock"_s},
        {1331, u"removeAnimalsFromFlock"_s},
        {1332, u"deleteFlockWithAnimals"_s},
    };
    const auto it = keys.constFind(featureCode);
    // A miss has to return an empty string without the prefix, because operationTitle recognises
    // an unknown code by isEmpty(); a bare "privy.features." would be looked up as if it were a
    // key.
    return it == keys.cend() ? QString() : u"privy.features."_s + *it;
}

QString operationTitle(qint64 featureCode, const QString &fallback, const locale::Translations &t)
{
    const QString key = operationTitleKey(featureCode);
    if (key.isEmpty())
        return fallback;
    // For 1300 the key is "privy.features.farmCreation": any other text coming back is taken as
    // the translation, while the key itself counts as a miss. The fallback is returned as given,
    // in whatever language the caller wrote it.
    const QString text = t.translate(key);
    // A table that lacks the key (the identity table of tests) gives the key back.
    return text == key ? fallback : text;
}

} // namespace tolvane::access
