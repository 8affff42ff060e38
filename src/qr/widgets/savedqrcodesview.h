#pragma once

#include "engine/timings.h"
#include "qr/savedqrcodes.h"

#include <QtWidgets/QWidget>

#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QPushButton;
class QScrollArea;
class QStackedLayout;
class QVariantAnimation;

namespace tolvane::locale { class Translations; }
namespace tolvane::qr {

/// The saved tab: a progress indicator while busy, an invitation to generate while empty, else the codes in
/// pages of 20 (4 columns) that slide sideways, with a pager row when there is more than one page. A card's
/// picture is read, scaled down, only when its page or a neighbour is shown.
class SavedQrCodesView final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SavedQrCodesView)
public:
    static constexpr int PerPage = 20;
    static constexpr int Columns = 4;

    struct Actions {
        std::function<void(const SavedQrCode &)> open;
        std::function<void(const SavedQrCode &)> share;
        std::function<void(const SavedQrCode &)> remove;
        std::function<void()> generateFirst;
    };

    SavedQrCodesView(std::shared_ptr<const locale::Translations> translations, Actions actions,
                     engine::Duration slide, QWidget *parent = nullptr);
    ~SavedQrCodesView() override;

    /// Shows `codes` (or the progress indicator while `busy`); the current page stays where it still exists.
    void display(const std::vector<SavedQrCode> &codes, bool busy);
    int pageCount() const;
    int currentPage() const { return m_page; }
    /// Slides to `page` (clamped).
    void goToPage(int page);
    QPushButton *previousButton() const { return m_previous; }
    QPushButton *nextButton() const { return m_next; }
    QWidget *pagerRow() const { return m_pager; }
    /// The cards of one page, in order.
    QList<QWidget *> cards(int page) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *buildCard(const SavedQrCode &code, QWidget *parent);
    void layoutPages();
    void loadPicturesNear(int page);
    /// Loads the card's picture at the size of its box, unless it is loaded at that size.
    void loadPicture(QWidget *card);
    void updatePager();

    std::shared_ptr<const locale::Translations> m_t;
    Actions m_actions;
    engine::Duration m_slide;
    std::vector<SavedQrCode> m_codes;
    int m_page = 0;
    QStackedLayout *m_modes = nullptr;
    QScrollArea *m_strip = nullptr;
    QWidget *m_stripContent = nullptr;
    QList<QWidget *> m_pages;
    QWidget *m_pager = nullptr;
    QPushButton *m_previous = nullptr;
    QPushButton *m_next = nullptr;
    QLabel *m_pageLabel = nullptr;
    QVariantAnimation *m_animation = nullptr;
    int m_dragStartX = -1;
};

} // namespace tolvane::qr
