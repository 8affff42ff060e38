/*
 * Picks an animal's picture and accent colour from two fixed tables, each with its own fallback
 * for names it lacks.
 */
#include "overview/animallook.h"

#include <QtCore/QHash>

using namespace Qt::StringLiterals;

namespace tolvane::overview {

AnimalLook animalLook(const QString &shownTypeName)
{
    // Built once, on the first call. Keys must be lower case to be found, and several may share a
    // picture: "goat" and "nubian" both give "nubiangoat".
    static const QHash<QString, QString> pictures = {
        {u"chicken"_s, u"chicken"_s},          {u"turkey"_s, u"turkey"_s},
        {u"duck"_s, u"duck"_s},                {u"goose"_s, u"goose"_s},
        {u"quail"_s, u"quail"_s},              {u"pheasant"_s, u"pheasant"_s},
        {u"domestic pig"_s, u"domesticpig"_s}, {u"pig"_s, u"domesticpig"_s},
        {u"wild boar"_s, u"wildboar"_s},       {u"dairy cow"_s, u"dairycow"_s},
        {u"beef cow"_s, u"beefcow"_s},         {u"cow"_s, u"beefcow"_s},
        {u"nubian"_s, u"nubiangoat"_s},        {u"goat"_s, u"nubiangoat"_s},
        {u"boer"_s, u"boargoat"_s},            {u"saanen"_s, u"saanengoat"_s},
        {u"kiko"_s, u"kikogoat"_s},            {u"lamancha"_s, u"lamanchagoat"_s},
        {u"kalahari"_s, u"kalaharigoat"_s},    {u"merino"_s, u"merinosheep"_s},
        {u"sheep"_s, u"merinosheep"_s},        {u"suffolk"_s, u"suffolksheep"_s},
        {u"dorper"_s, u"dorpersheep"_s},       {u"hampshire"_s, u"hampshiresheep"_s},
        {u"katahdin"_s, u"katahdinsheep"_s},   {u"tilapia"_s, u"tilapiafish"_s},
        {u"fish"_s, u"tilapiafish"_s},         {u"catfish"_s, u"catfish"_s},
        {u"salmon"_s, u"salmonfish"_s},        {u"trout"_s, u"troutfish"_s},
        {u"bass"_s, u"bassfish"_s},
    };
    // Holds fewer names than the picture table, so a name such as "salmon" has its own picture but
    // falls back to the default accent.
    static const QHash<QString, quint32> accents = {
        {u"chicken"_s, 0xFF9800}, {u"turkey"_s, 0xFF9800}, {u"duck"_s, 0xFF9800}, {u"pig"_s, 0xE91E63},
        {u"cow"_s, 0x795548},     {u"goat"_s, 0x9E9E9E},   {u"sheep"_s, 0x9E9E9E}, {u"fish"_s, 0x2196F3},
    };
    const QString key = shownTypeName.toLower();
    // The lookups are independent: "Goat" gives nubiangoat with 0x9E9E9E, "Boer" gives boargoat
    // with 0x009688.
    return {pictures.value(key, u"chicken"_s), accents.value(key, 0x009688)};
}

} // namespace tolvane::overview
