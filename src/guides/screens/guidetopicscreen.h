#pragma once

#include "guides/guidecatalogue.h"
#include "guides/screens/guidewidgets.h"

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <functional>

class QGridLayout;
class QLabel;

namespace tolvane::guides {

class GuideProgress;

/// One category of the guide: its progress and a grid of its subtopics. A subtopic opens in the reader; its
/// completion goes back, by id, to the guide centre, which records it. Redraws whenever the shared progress changes.
class GuideTopicScreen final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GuideTopicScreen)
public:
    using Completed = std::function<void(const QString &subtopicId)>;

    GuideTopicScreen(GuideServicesPtr services, GuideCategory category, GuideProgress *progress, Completed completed,
                     QWidget *parent = nullptr);

    const GuideCategory &category() const { return m_category; }
    /// The subtopic of `id` with this screen's actions, or the "Topic Not Found" placeholder.
    GuideSubtopic subtopicFor(const QString &id);
    /// Opens the reader of the subtopic at `index` of the category.
    void openSubtopic(int index);

    /// The placeholder of an id the catalogue lacks.
    static GuideSubtopic placeholder(const QString &id, const locale::Translations &t);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void redraw();
    QWidget *subtopicCard(int index, const QString &id, QWidget *parent);
    void sizeCards();

    GuideServicesPtr m_services;
    GuideCategory m_category;
    QPointer<GuideProgress> m_progress;
    Completed m_completed;
    QWidget *m_headerFigures = nullptr;
    QLabel *m_countText = nullptr;
    QLabel *m_percentChip = nullptr;
    GuideProgressBar *m_bar = nullptr;
    QWidget *m_doneMark = nullptr;
    QWidget *m_gridHost = nullptr;
    QGridLayout *m_grid = nullptr;
    std::vector<QWidget *> m_cards;
};

} // namespace tolvane::guides
