#pragma once

#include "engine/timings.h"
#include "guides/animalguide.h"

#include <QtWidgets/QWidget>

#include <map>
#include <memory>

class QVariantAnimation;

namespace tolvane::locale { class Translations; }
namespace tolvane::guides {

struct AnimalGuideTimings {
    engine::Duration header{std::chrono::milliseconds(800)};
    engine::Duration contentDelay{std::chrono::milliseconds(300)};
    engine::Duration content{std::chrono::milliseconds(1200)};
    /// A section opening or closing, and its arrow turning.
    engine::Duration expand{std::chrono::milliseconds(300)};
};

struct AnimalGuideContext {
    std::shared_ptr<const locale::Translations> translations;
    AnimalGuideTimings timings{};
};

// The animal guide runs as a chain of three sheets, one open at a time: the flock types, the topics of one type and
// one topic's sections. Each next sheet opens once the current one has been asked to close.

/// The first sheet: the six flock types.
void showAnimalGuideDialog(QWidget *context, AnimalGuideContext guide);
void showAnimalGuideTopicPicker(QWidget *context, AnimalGuideContext guide, AnimalGuideFlockType type);
void showAnimalGuideTopic(QWidget *context, AnimalGuideContext guide, AnimalGuideFlockType type, AnimalGuideTopic topic);

/// The grid of flock-type cards.
class AnimalGuideFlockTypePicker final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AnimalGuideFlockTypePicker)
public:
    AnimalGuideFlockTypePicker(AnimalGuideContext guide, int screenHeight, QWidget *parent = nullptr);
    /// What tapping the card of `type` does: closes this sheet and opens that type's topics.
    void choose(const AnimalGuideFlockType &type);

private:
    AnimalGuideContext m_guide;
};

/// The four topics of one flock type.
class AnimalGuideScreen final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AnimalGuideScreen)
public:
    AnimalGuideScreen(AnimalGuideContext guide, AnimalGuideFlockType type, int screenHeight, QWidget *parent = nullptr);
    void choose(const AnimalGuideTopic &topic);

private:
    AnimalGuideContext m_guide;
    AnimalGuideFlockType m_type;
};

/// One section: a header that opens and closes it, and its text, key points and tip.
class AnimalGuideSectionCard final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AnimalGuideSectionCard)
public:
    AnimalGuideSectionCard(const AnimalGuideSection &section, bool expanded, engine::Duration expand,
                           const locale::Translations &t, QWidget *parent = nullptr);
    void setExpanded(bool expanded);
    bool isExpanded() const { return m_expanded; }
    QWidget *body() const { return m_body; }

Q_SIGNALS:
    void toggled();

private:
    bool m_expanded;
    QWidget *m_body;
    QWidget *m_arrow;
    QVariantAnimation *m_height;
    QVariantAnimation *m_turn;
};

/// One topic of one flock type: a header and its sections, all closed at first.
class AnimalGuideTopicScreen final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AnimalGuideTopicScreen)
public:
    AnimalGuideTopicScreen(AnimalGuideContext guide, AnimalGuideFlockType type, AnimalGuideTopic topic, int screenHeight,
                           QWidget *parent = nullptr);
    ~AnimalGuideTopicScreen() override;

    /// Opens a closed section and closes an open one.
    void toggle(const QString &sectionId);
    bool isExpanded(const QString &sectionId) const;
    std::vector<AnimalGuideSectionCard *> cards() const { return m_cards; }

private:
    AnimalGuideContext m_guide;
    std::map<QString, bool> m_expanded;
    std::vector<AnimalGuideSectionCard *> m_cards;
    std::vector<QString> m_ids;
    QVariantAnimation *m_header;
    QVariantAnimation *m_content;
};

} // namespace tolvane::guides
