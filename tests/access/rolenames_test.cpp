#include "access/roles.h"
#include "locale/translations.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using tolvane::locale::Translations;

// A role reads in the language wherever it is shown: the access kinds by their badges' texts, the other
// offered roles by their own names, and only a role a farm made up as it named it.
TEST(RoleNames, RolesReadInTheLanguage)
{
    const auto de = Translations::load(u"de"_s);
    const auto ar = Translations::load(u"ar"_s);
    struct Case {
        QString role;
        QString german;
    };
    const Case cases[] = {
        {u"Worker"_s, u"Mitarbeiter"_s},
        {u"Farm Manager"_s, u"Leiter"_s},
        {u"Vet"_s, u"Tierarzt"_s},
        {u"Supervisor"_s, u"Vorarbeiter"_s},
        {u"Security"_s, u"Sicherheitsdienst"_s},
        {u"Beekeeper"_s, u"Beekeeper"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.role.toStdString());
        EXPECT_EQ(tolvane::access::roleDisplayName(c.role, *de), c.german);
        // Arabic names every offered role in its own words too.
        if (c.role != u"Beekeeper")
            EXPECT_NE(tolvane::access::roleDisplayName(c.role, *ar), c.role);
    }
}
