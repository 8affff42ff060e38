#pragma once

#include "guides/guidecatalogue.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <vector>

namespace tolvane::locale { class Translations; }
namespace tolvane::guides {

// The animal guide: a small reference on keeping six kinds of livestock, four topics each, whose texts live in the
// translation files. Nothing of it is stored or read from the farm.

struct AnimalGuideFlockType {
    /// The flock type as the translation keys spell it ("Bird"); its display name is "flockTypes.<lower case>".
    QString type;
    /// The picture of the type: an animal drawn from the emoji font (no picture files are shipped).
    QString picture;
    /// Shown when the picture cannot be drawn.
    GuideIcon icon;
    quint32 colour = 0;
    /// The table key of the kinds covered.
    QString subtitleKey;
    int animalCount = 0;
};

struct AnimalGuideTopic {
    QString id;
    QString title;
    QString description;
    GuideIcon icon;
    quint32 colour = 0;
    /// Always four; the topic list shows the first three.
    QStringList subtopics;
};

struct AnimalGuideSection {
    QString id;
    QString title;
    QString subtitle;
    GuideIcon icon;
    quint32 colour = 0;
    QString content;
    QStringList keyPoints;
    QString tips;
};

const std::vector<AnimalGuideFlockType> &animalGuideFlockTypes();
/// The display name of a flock type ("flockTypes.bird").
QString animalGuideTypeName(const AnimalGuideFlockType &type, const locale::Translations &translations);
/// Feeding, health, nurturing and lifecycle, translated.
std::vector<AnimalGuideTopic> animalGuideTopics(const locale::Translations &translations);
/// The sections of `topicId` for the flock type `type` (empty for an unknown topic), translated.
std::vector<AnimalGuideSection> animalGuideSections(const QString &type, const QString &topicId,
                                                    const locale::Translations &translations);

} // namespace tolvane::guides
