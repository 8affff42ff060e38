#pragma once

#include "guides/guidecatalogue.h"
#include "guides/guidemarkup.h"
#include "guides/screens/guidewidgets.h"

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QVariantAnimation;

namespace tolvane::guides {

/// The pages of an article side by side, one filling the view: moved by the reader's buttons with a slide, or
/// dragged with the mouse and let go to the neighbour (or back, for a short drag).
class GuidePageStrip final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GuidePageStrip)
public:
    GuidePageStrip(engine::Duration slide, QWidget *parent = nullptr);
    ~GuidePageStrip() override;

    void addPage(QWidget *page);
    int count() const { return int(m_pages.size()); }
    int current() const { return m_current; }
    QWidget *page(int index) const { return m_pages.at(std::size_t(index)); }
    /// Slides to `index` (clamped); `currentChanged` follows at once.
    void slideTo(int index);

Q_SIGNALS:
    void currentChanged(int index);

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place(double offset);

    std::vector<QWidget *> m_pages;
    int m_current = 0;
    double m_offset = 0; // in pages
    QVariantAnimation *m_animation;
    std::optional<QPointF> m_pressAt;
    bool m_dragging = false;
};

/// One subtopic in a sheet: a header with its figures, its article cut into pages, and "Complete" on the last page.
/// It records nothing itself: a first completion runs `completed`, says so, and closes the sheet half a second
/// later; pressing again meanwhile does nothing.
class GuideSubtopicReader final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GuideSubtopicReader)
public:
    /// The article stays as written; the reader's own words come from `translations`.
    GuideSubtopicReader(GuideSubtopic subtopic, QColor accent, bool completed, std::function<void()> onCompleted,
                        std::shared_ptr<const locale::Translations> translations, GuideTimings timings = {},
                        QWidget *parent = nullptr);

    const std::vector<GuidePage> &pages() const { return m_pages; }
    int currentPage() const;
    GuidePageStrip *strip() const { return m_strip; }
    void next();
    void previous();

private:
    QWidget *header();
    QWidget *pageView(const GuidePage &page, bool last);
    QWidget *tryItNow();
    void followPage();
    void complete();

    GuideSubtopic m_subtopic;
    QColor m_accent;
    bool m_completed;
    std::function<void()> m_onCompleted;
    std::shared_ptr<const locale::Translations> m_t;
    GuideTimings m_timings;
    std::vector<GuidePage> m_pages;
    GuidePageStrip *m_strip = nullptr;
    QLabel *m_counter = nullptr;
    QPushButton *m_previous = nullptr;
    QWidget *m_previousSpace = nullptr;
    QPushButton *m_next = nullptr;
    QPushButton *m_finish = nullptr;
    bool m_closing = false;
};

} // namespace tolvane::guides
