/*
 * Assembles the animal guide from small constant tables and the translations. The tables hold
 * icons, colours and key parts, while the functions join those parts into translation keys and
 * return the translated texts. A topic's id leads from the topic list to its sections, and the
 * flock type's spelling selects the texts within a section. Topics and sections are built anew on
 * each call with the translations passed in; only the list of flock types is kept.
 */
#include "guides/animalguide.h"

#include "locale/translations.h"

using namespace Qt::StringLiterals;

namespace tolvane::guides {

namespace {

// One section before translation. Rows are filled by position, so the members' order matters. The
// struct has to stay an aggregate: the array behind keyPoints then lives as long as the static
// table, whereas a constructor taking the list would leave keyPoints pointing at an array that is
// gone.
struct SectionRow {
    // Matched against the ids in animalGuideTopics(), so both tables must spell a topic alike.
    const char16_t *topic;
    const char16_t *id;
    // The key prefix for the section's texts; title and subtitle hang directly below it, the other
    // texts one level deeper, per flock type.
    const char16_t *stem;
    std::initializer_list<const char16_t *> keyPoints;
    // The key part for the tips text, which differs between rows: the lifecycle row uses
    // "mortalityPrevention".
    const char16_t *tips;
    const char16_t *icon;
    quint32 colour;
};

// The lifecycle topic keeps its texts under the nurturing stem, as the translation files have them.
const SectionRow SectionRows[] = {
    {u"feeding", u"nutritional_requirements", u"animalGuide.content.feeding.nutritionalRequirements",
     {u"point1", u"point2", u"point3"}, u"tips", u"eco", 0x4caf50},
    {u"feeding", u"feeding_schedule", u"animalGuide.content.feeding.schedule", {u"point1", u"point2", u"point3"},
     u"tips", u"schedule", 0xff9800},
    {u"health", u"common_diseases", u"animalGuide.content.health.commonDiseases", {u"disease1", u"disease2"}, u"tips",
     u"coronavirus", 0xf44336},
    {u"health", u"preventive_care", u"animalGuide.content.health.preventiveCare",
     {u"schedule1", u"schedule2", u"schedule3"}, u"tips", u"vaccines", 0x2196f3},
    {u"nurturing", u"housing_requirements", u"animalGuide.content.nurturing.housing",
     {u"spaceRequirements", u"ventilation", u"temperature"}, u"tips", u"home", 0x2196f3},
    {u"lifecycle", u"lifecycle_management", u"animalGuide.content.nurturing.lifecycleManagement",
     {u"phase1", u"phase2", u"phase3"}, u"mortalityPrevention", u"timeline", 0x9c27b0},
};

} // namespace

const std::vector<AnimalGuideFlockType> &animalGuideFlockTypes()
{
    // Built on the first call and shared afterwards, so the returned reference stays valid. It can
    // outlive a language change because it holds a key for the subtitle, not a translated text.
    static const std::vector<AnimalGuideFlockType> types{
        {u"Bird"_s, u"\U0001F414"_s, {u"egg"_s}, 0xff9800, u"animalGuide.kinds.bird"_s, 6},
        {u"Pig"_s, u"\U0001F416"_s, {u"pets"_s}, 0xe91e63, u"animalGuide.kinds.pig"_s, 2},
        {u"Cow"_s, u"\U0001F404"_s, {u"agriculture"_s}, 0x795548, u"animalGuide.kinds.cow"_s, 2},
        {u"Goat"_s, u"\U0001F410"_s, {u"pets"_s}, 0x4caf50, u"animalGuide.kinds.goat"_s, 5},
        {u"Fish"_s, u"\U0001F41F"_s, {u"phishing"_s}, 0x2196f3, u"animalGuide.kinds.fish"_s, 5},
        {u"Sheep"_s, u"\U0001F411"_s, {u"pets"_s}, 0x9c27b0, u"animalGuide.kinds.sheep"_s, 4},
    };
    return types;
}

QString animalGuideTypeName(const AnimalGuideFlockType &type, const locale::Translations &translations)
{
    // Only this key uses the lower-case form; `type` itself must keep its spelling for the section
    // texts.
    return translations.translate(u"flockTypes."_s + type.type.toLower());
}

std::vector<AnimalGuideTopic> animalGuideTopics(const locale::Translations &translations)
{
    struct TopicRow {
        const char16_t *id;
        const char16_t *icon;
        quint32 colour;
    };
    static const TopicRow rows[] = {{u"feeding", u"restaurant", 0x4caf50},
                                    {u"health", u"health_and_safety", 0xf44336},
                                    {u"nurturing", u"home", 0x2196f3},
                                    {u"lifecycle", u"timeline", 0x9c27b0}};
    std::vector<AnimalGuideTopic> topics;
    for (const TopicRow &row : rows) {
        const QString id = QString::fromUtf16(row.id);
        // For "health" the stem is "animalGuide.topics.health", which leads to ".title",
        // ".description" and ".subtopic1" to ".subtopic4".
        const QString stem = u"animalGuide.topics."_s + id;
        AnimalGuideTopic topic{id, translations.translate(stem + u".title"_s),
                               translations.translate(stem + u".description"_s), {QString::fromUtf16(row.icon)},
                               row.colour, {}};
        // The keys count from 1, not 0.
        for (int i = 1; i <= 4; ++i)
            topic.subtopics.append(translations.translate(stem + u".subtopic"_s + QString::number(i)));
        topics.push_back(std::move(topic));
    }
    return topics;
}

std::vector<AnimalGuideSection> animalGuideSections(const QString &type, const QString &topicId,
                                                    const locale::Translations &translations)
{
    std::vector<AnimalGuideSection> sections;
    for (const SectionRow &row : SectionRows) {
        // Matching rows keep their table order, so feeding gives its requirements before its
        // schedule.
        if (topicId != QString::fromUtf16(row.topic))
            continue;
        const QString stem = QString::fromUtf16(row.stem);
        // Per-type texts end in the type exactly as stored ("Bird"), unlike the lower-case display-name keys.
        const auto perType = [&](const QString &part) { return translations.translate(stem + u'.' + part + u'.' + type); };
        AnimalGuideSection section{QString::fromUtf16(row.id), translations.translate(stem + u".title"_s),
                                   translations.translate(stem + u".subtitle"_s), {QString::fromUtf16(row.icon)},
                                   row.colour, perType(u"content"_s), {}, perType(QString::fromUtf16(row.tips))};
        // Each point is a key part, not a text: "point1" of the feeding schedule for "Bird"
        // becomes "animalGuide.content.feeding.schedule.point1.Bird".
        for (const char16_t *point : row.keyPoints)
            section.keyPoints.append(perType(QString::fromUtf16(point)));
        sections.push_back(std::move(section));
    }
    return sections;
}

} // namespace tolvane::guides
