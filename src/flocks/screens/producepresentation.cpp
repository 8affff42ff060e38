/*
 * Maps a produce name to a colour and to an icon name through two fixed tables, both searched by
 * the same helper. The tables are separate and do not list the same names, so a new name has to be
 * added to each of them.
 */
#include "flocks/screens/producepresentation.h"

#include <QtCore/QList>
#include <QtCore/QStringList>

using namespace Qt::StringLiterals;

namespace tolvane::flocks {

namespace {

// Compares whole names, so the table's names must be lower case. "Duck Eggs" becomes "duck eggs"
// and matches, while "brown eggs" matches no entry and gets the fallback. If a name stood in two
// rows, the earlier row would win.
template<typename Value>
Value firstMatch(const QList<std::pair<QStringList, Value>> &table, const QString &name, Value fallback)
{
    const QString lower = name.toLower();
    for (const auto &[names, value] : table)
        if (names.contains(lower))
            return value;
    return fallback;
}

} // namespace

QColor produceColour(const QString &produceName)
{
    static const QList<std::pair<QStringList, QColor>> table{
        {{u"eggs"_s, u"chicken eggs"_s, u"duck eggs"_s, u"quail eggs"_s, u"goose eggs"_s, u"turkey eggs"_s},
         QColor(0xff, 0x98, 0x00)},
        {{u"milk"_s, u"cow milk"_s, u"goat milk"_s, u"sheep milk"_s}, QColor(0x21, 0x96, 0xf3)},
        {{u"meat"_s, u"chicken meat"_s, u"pork"_s, u"beef"_s, u"mutton"_s, u"lamb"_s}, QColor(0xf4, 0x43, 0x36)},
        {{u"fish"_s, u"tilapia"_s, u"catfish"_s, u"salmon"_s, u"shrimp"_s}, QColor(0x00, 0xbc, 0xd4)},
        {{u"wool"_s, u"mohair"_s, u"cashmere"_s}, QColor(0x79, 0x55, 0x48)},
        {{u"feathers"_s, u"down"_s}, QColor(0x9e, 0x9e, 0x9e)},
        {{u"manure"_s, u"compost"_s}, QColor(0x4c, 0xaf, 0x50)},
        {{u"honey"_s, u"beeswax"_s}, QColor(0xff, 0xc1, 0x07)},
    };
    // Names without a row get this colour: "buffalo milk" has an icon of its own below but takes
    // the fallback here.
    return firstMatch(table, produceName, QColor(0x00, 0x96, 0x88));
}

QString produceIcon(const QString &produceName)
{
    // One icon per group; shrimp has the fish colour but the icon of prawns and crayfish.
    static const QList<std::pair<QStringList, QString>> table{
        {{u"eggs"_s, u"chicken eggs"_s, u"duck eggs"_s, u"quail eggs"_s, u"goose eggs"_s, u"turkey eggs"_s},
         u"egg"_s},
        {{u"milk"_s, u"cow milk"_s, u"goat milk"_s, u"sheep milk"_s, u"buffalo milk"_s}, u"water_drop"_s},
        {{u"meat"_s, u"chicken meat"_s, u"pork"_s, u"beef"_s, u"mutton"_s, u"lamb"_s, u"goat meat"_s, u"duck meat"_s,
          u"turkey meat"_s},
         u"kebab_dining"_s},
        {{u"fish"_s, u"tilapia"_s, u"catfish"_s, u"salmon"_s}, u"set_meal"_s},
        {{u"shrimp"_s, u"prawns"_s, u"crayfish"_s}, u"phishing"_s},
        {{u"wool"_s, u"mohair"_s, u"cashmere"_s}, u"checkroom"_s},
        {{u"feathers"_s, u"down"_s}, u"air"_s},
        {{u"manure"_s, u"compost"_s, u"fertilizer"_s}, u"compost"_s},
        {{u"honey"_s, u"beeswax"_s, u"propolis"_s}, u"hive"_s},
        {{u"leather"_s, u"hides"_s, u"skins"_s}, u"dry_cleaning"_s},
    };
    return firstMatch(table, produceName, u"agriculture"_s);
}

} // namespace tolvane::flocks
