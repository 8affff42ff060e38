/*
 * Shows the saved codes as pages of cards on a horizontal strip, or a progress bar or an empty
 * notice in their place. New codes rebuild the pages, after which a layout pass sizes pages and
 * cards to the strip's viewport and loads the pictures of the current page and its neighbours.
 * Buttons and sideways drags both lead to one page-turning method, which moves the current page at
 * once and lets the animation bring the scroll bar after it. Taps on cards and their buttons go
 * out through the caller's actions.
 */
#include "qr/widgets/savedqrcodesview.h"

#include "engine/widgets/look.h"
#include "engine/widgets/tapframe.h"
#include "locale/translations.h"

#include <QtCore/QVariantAnimation>
#include <QtGui/QImageReader>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QStackedLayout>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tolvane::qr {

namespace look = engine::look;

namespace {

constexpr int kMargin = 16;
constexpr int kGap = 4;
constexpr double kCellRatio = 0.8; // width : height
/// How far a drag must go sideways before it turns the page.
constexpr int kSwipeDistance = 40;

// The tip is escaped because Qt shows a tool tip that looks like markup as rich text.
QToolButton *cardButton(const QString &icon, const QColor &colour, const QString &tip, const QString &name, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setIcon(look::icon(icon, 16, colour));
    button->setIconSize(QSize(16, 16));
    button->setToolTip(tip.toHtmlEscaped());
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFixedSize(22, 22);
    button->setStyleSheet(u"QToolButton { border:none; background:transparent; }"_s);
    return button;
}

// Only the stretch above the content is added here; the caller adds its widgets and then a second
// stretch, or the content sinks to the bottom. Callers also cast the layout to QVBoxLayout, so its
// type must stay.
QWidget *centredColumn(QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(8);
    column->addStretch(1);
    return box;
}

} // namespace

SavedQrCodesView::SavedQrCodesView(std::shared_ptr<const locale::Translations> translations, Actions actions,
                                   engine::Duration slide, QWidget *parent)
    : QWidget(parent), m_t(translations ? std::move(translations) : locale::Translations::identity()),
      m_actions(std::move(actions)), m_slide(slide)
{
    setObjectName(u"savedQrCodesView"_s);
    // display() picks the modes by index, so they must be added in this order: progress 0, empty
    // notice 1, list 2.
    m_modes = new QStackedLayout(this);

    QWidget *progress = centredColumn(this);
    progress->setObjectName(u"savedProgress"_s);
    auto *bar = new QProgressBar(progress);
    // An equal minimum and maximum of 0 makes the bar show activity without an amount.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedSize(160, 6);
    static_cast<QVBoxLayout *>(progress->layout())->addWidget(bar, 0, Qt::AlignCenter);
    static_cast<QVBoxLayout *>(progress->layout())->addStretch(1);
    m_modes->addWidget(progress);

    QWidget *empty = centredColumn(this);
    empty->setObjectName(u"savedEmpty"_s);
    auto *emptyColumn = static_cast<QVBoxLayout *>(empty->layout());
    emptyColumn->addWidget(look::iconLabel(u"qr_code_2"_s, 80, look::Muted, empty), 0, Qt::AlignCenter);
    QFont bold = look::textFont(look::TextStyle::Subtitle);
    bold.setBold(true);
    QLabel *none = look::textLabel(m_t->translate(u"overviewOptions.qrManagement.noQRCodes"_s), bold, look::OnSurface, empty);
    none->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(none);
    QLabel *hint = look::textLabel(m_t->translate(u"overviewOptions.qrManagement.tapToGenerateFirst"_s),
                                   look::textFont(look::TextStyle::Body), look::Muted, empty);
    hint->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(hint);
    auto *first = new QPushButton(look::icon(u"qr_code_2"_s, 18, look::OnSurface),
                                  m_t->translate(u"overviewOptions.qrManagement.generateQRCodes"_s), empty);
    first->setObjectName(u"generateFirst"_s);
    first->setStyleSheet(look::filledButtonStyle(look::Green));
    first->setCursor(Qt::PointingHandCursor);
    connect(first, &QPushButton::clicked, this, [this] {
        if (m_actions.generateFirst)
            m_actions.generateFirst();
    });
    emptyColumn->addSpacing(8);
    emptyColumn->addWidget(first, 0, Qt::AlignCenter);
    emptyColumn->addStretch(1);
    m_modes->addWidget(empty);

    auto *list = new QWidget(this);
    auto *listColumn = new QVBoxLayout(list);
    listColumn->setContentsMargins(0, 0, 0, 0);
    listColumn->setSpacing(0);
    m_strip = new QScrollArea(list);
    m_strip->setObjectName(u"savedPages"_s);
    m_strip->setFrameShape(QFrame::NoFrame);
    m_strip->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The content keeps the size that layoutPages() gives it, one viewport width per page; a
    // resizable widget would be fitted to the viewport instead.
    m_strip->setWidgetResizable(false);
    m_strip->setStyleSheet(u"QScrollArea { background: transparent; }"_s);
    m_strip->viewport()->setAutoFillBackground(false);
    // The filter sees the viewport's resize, which lays out the pages, and drags that begin
    // between the cards.
    m_strip->viewport()->installEventFilter(this);
    m_stripContent = new QWidget;
    m_stripContent->setAutoFillBackground(false);
    m_strip->setWidget(m_stripContent);
    listColumn->addWidget(m_strip, 1);

    m_pager = new QWidget(list);
    m_pager->setObjectName(u"savedPager"_s);
    auto *pagerRow = new QHBoxLayout(m_pager);
    pagerRow->setContentsMargins(16, 4, 16, 8);
    m_previous = new QPushButton(look::icon(u"chevron_left"_s, 22, look::OnSurface), {}, m_pager);
    m_previous->setObjectName(u"previousPage"_s);
    m_next = new QPushButton(look::icon(u"chevron_right"_s, 22, look::OnSurface), {}, m_pager);
    m_next->setObjectName(u"nextPage"_s);
    for (QPushButton *button : {m_previous, m_next}) {
        button->setFlat(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setFixedSize(40, 36);
    }
    QFont pageFont = look::textFont(look::TextStyle::Body);
    pageFont.setBold(true);
    m_pageLabel = look::textLabel({}, pageFont, look::OnSurface, m_pager);
    m_pageLabel->setObjectName(u"pageLabel"_s);
    pagerRow->addStretch(1);
    pagerRow->addWidget(m_previous);
    pagerRow->addWidget(m_pageLabel);
    pagerRow->addWidget(m_next);
    pagerRow->addStretch(1);
    // Neither button checks its bounds, since goToPage() clamps the number.
    connect(m_previous, &QPushButton::clicked, this, [this] { goToPage(m_page - 1); });
    connect(m_next, &QPushButton::clicked, this, [this] { goToPage(m_page + 1); });
    listColumn->addWidget(m_pager);
    m_modes->addWidget(list);

    m_animation = new QVariantAnimation(this);
    m_animation->setEasingCurve(look::cubic(0.42, 0, 0.58, 1));
    // Each animation step sets the scroll bar, so the hidden bar remains the single record of
    // where the strip stands.
    connect(m_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { m_strip->horizontalScrollBar()->setValue(value.toInt()); });
}

SavedQrCodesView::~SavedQrCodesView() = default;

void SavedQrCodesView::display(const std::vector<SavedQrCode> &codes, bool busy)
{
    // The pages and `m_codes` are left alone while busy, so the same codes coming back afterwards
    // need no rebuild and the page is kept.
    if (busy) {
        m_modes->setCurrentIndex(0);
        return;
    }
    if (codes.empty()) {
        // Clearing the codes makes any later non-empty list differ from `m_codes`, which forces a
        // rebuild even though the old page widgets still exist.
        m_codes.clear();
        m_modes->setCurrentIndex(1);
        return;
    }
    const bool same = codes == m_codes && !m_pages.isEmpty();
    m_modes->setCurrentIndex(2);
    if (same)
        return;
    m_codes = codes;
    qDeleteAll(m_pages);
    m_pages.clear();
    // A widget takes a new layout only once the old one is gone. On the first call there is none,
    // and deleting null does nothing.
    delete m_stripContent->layout();
    auto *row = new QHBoxLayout(m_stripContent);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (int page = 0; page < pageCount(); ++page) {
        auto *pageWidget = new QWidget(m_stripContent);
        pageWidget->setObjectName(u"savedPage%1"_s.arg(page));
        auto *grid = new QGridLayout(pageWidget);
        grid->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
        grid->setSpacing(kGap);
        const int from = page * PerPage;
        const int to = std::min<int>(from + PerPage, static_cast<int>(m_codes.size()));
        for (int i = from; i < to; ++i)
            grid->addWidget(buildCard(m_codes[static_cast<std::size_t>(i)], pageWidget), (i - from) / Columns,
                            (i - from) % Columns, Qt::AlignTop | Qt::AlignLeft);
        // The rounded-up row count is the index of the first unused row. Columns + 1 cards fill
        // rows 0 and 1, so row 2 takes the spare height and the cards stay at the top.
        grid->setRowStretch((to - from + Columns - 1) / Columns, 1);
        row->addWidget(pageWidget);
        m_pages.append(pageWidget);
    }
    // The list may have become shorter: when the only card of the last page is deleted, the page
    // before it is shown. The list is not empty here, so the upper bound is at least 0.
    m_page = std::clamp(m_page, 0, pageCount() - 1);
    layoutPages();
    updatePager();
}

int SavedQrCodesView::pageCount() const
{
    // The division rounds up: PerPage codes make one page, PerPage + 1 make two, and no codes make
    // none.
    return static_cast<int>((m_codes.size() + PerPage - 1) / PerPage);
}

// A page number out of range gives an empty list, which loadPicturesNear() relies on at both ends
// of the strip.
QList<QWidget *> SavedQrCodesView::cards(int page) const
{
    if (page < 0 || page >= m_pages.size())
        return {};
    return m_pages[page]->findChildren<QWidget *>(u"savedQrCard"_s, Qt::FindDirectChildrenOnly);
}

QWidget *SavedQrCodesView::buildCard(const SavedQrCode &code, QWidget *parent)
{
    auto *card = new engine::TapFrame(parent);
    card->setObjectName(u"savedQrCard"_s);
    // The card carries its path so that loadPicture() can read the file later, when its page comes
    // near.
    card->setProperty("filePath", code.filePath);
    card->setCursor(Qt::PointingHandCursor);
    card->setStyleSheet(look::cardStyle(u"savedQrCard"_s, 10));
    card->installEventFilter(this);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(4, 4, 4, 2);
    column->setSpacing(1);
    auto *picture = new QLabel(card);
    picture->setObjectName(u"savedQrPicture"_s);
    picture->setAlignment(Qt::AlignCenter);
    picture->setStyleSheet(u"background:#ffffff; border-radius:4px;"_s);
    // Its box settles only once the name above the actions has wrapped: a loaded picture follows its box.
    picture->installEventFilter(this);
    column->addWidget(picture, 1);
    QFont nameFont = look::textFont(look::TextStyle::Caption);
    nameFont.setBold(true);
    QLabel *name = look::textLabel(code.entityName, nameFont, look::OnSurface, card);
    name->setObjectName(u"savedQrName"_s);
    name->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // A long name is held to two lines so that it cannot take the room of the picture.
    name->setMaximumHeight(QFontMetrics(nameFont).lineSpacing() * 2);
    column->addWidget(name);
    QLabel *id = look::textLabel(u"#"_s + QString::number(code.entityId), look::textFont(look::TextStyle::Caption),
                                 look::Muted, card);
    id->setAlignment(Qt::AlignHCenter);
    column->addWidget(id);
    auto *actions = new QHBoxLayout;
    actions->setSpacing(0);
    actions->setContentsMargins(0, 0, 0, 0);
    QToolButton *share = cardButton(u"share"_s, look::Muted, m_t->translate(u"common.share"_s), u"shareQr"_s, card);
    QToolButton *full = cardButton(u"fullscreen"_s, look::Muted, m_t->translate(u"overviewOptions.qrManagement.fullScreen"_s),
                                   u"fullScreenQr"_s, card);
    QToolButton *remove = cardButton(u"delete"_s, look::Red, m_t->translate(u"common.delete"_s), u"deleteQr"_s, card);
    actions->addStretch(1);
    for (QToolButton *button : {share, full, remove})
        actions->addWidget(button);
    actions->addStretch(1);
    column->addLayout(actions);
    // The handlers copy the code: `code` refers to an element of `m_codes`, which display() may
    // replace later. An action that is not set makes its button do nothing.
    connect(share, &QToolButton::clicked, this, [this, code] {
        if (m_actions.share)
            m_actions.share(code);
    });
    connect(full, &QToolButton::clicked, this, [this, code] {
        if (m_actions.open)
            m_actions.open(code);
    });
    connect(remove, &QToolButton::clicked, this, [this, code] {
        if (m_actions.remove)
            m_actions.remove(code);
    });
    connect(card, &engine::TapFrame::tapped, this, [this, code] {
        if (m_actions.open)
            m_actions.open(code);
    });
    return card;
}

void SavedQrCodesView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutPages();
}

void SavedQrCodesView::layoutPages()
{
    if (m_pages.isEmpty())
        return;
    // Pages are sized from the viewport, with a floor of 200 x 100 for a strip that has no real
    // size yet.
    const QSize viewport = m_strip->viewport()->size();
    const int width = std::max(viewport.width(), 200);
    const int cellWidth = (width - 2 * kMargin - (Columns - 1) * kGap) / Columns;
    // The height follows from the ratio: a cell 120 wide becomes 120 / 0.8 = 150 high.
    const int cellHeight = static_cast<int>(cellWidth / kCellRatio);
    for (QWidget *page : std::as_const(m_pages)) {
        page->setFixedSize(width, std::max(viewport.height(), 100));
        for (QWidget *card : page->findChildren<QWidget *>(u"savedQrCard"_s, Qt::FindDirectChildrenOnly)) {
            card->setFixedSize(cellWidth, cellHeight);
            // The picture's side comes from the room its card leaves it, so lay the card out now.
            card->layout()->activate();
        }
    }
    // The content is resized before scrolling, since the scroll bar's range follows its width and
    // would otherwise cut the value off.
    m_stripContent->resize(width * static_cast<int>(m_pages.size()), std::max(viewport.height(), 100));
    // A running slide aims at a position worked out from the old width, so it is stopped and the
    // strip jumps to the current page.
    m_animation->stop();
    m_strip->horizontalScrollBar()->setValue(m_page * width);
    loadPicturesNear(m_page);
}

// The neighbours are loaded as well so that a slide brings in finished pictures; pages further
// away wait, which spares reading every file at once.
void SavedQrCodesView::loadPicturesNear(int page)
{
    for (int p = page - 1; p <= page + 1; ++p)
        for (QWidget *card : cards(p))
            loadPicture(card);
}

void SavedQrCodesView::loadPicture(QWidget *card)
{
    auto *picture = card->findChild<QLabel *>(u"savedQrPicture"_s);
    if (!picture)
        return;
    // A square as large as the picture's box allows in both directions: a side taken from the width alone is
    // taller than the box under the name and the actions, and the label would show only its middle band, which
    // no scanner reads.
    int side = card->width() - 8;
    if (picture->height() > 0)
        side = std::min(side, picture->height());
    // The floor also keeps the side above 0, the value "loadedSide" reads as before the first
    // load. A card 120 wide allows 112, and a picture box 90 high lowers that to 90.
    side = std::max(side, 24);
    // An unchanged side means nothing to do, so repeated layout passes and resizes do not read the
    // file again.
    if (picture->property("loadedSide").toInt() == side)
        return;
    QImageReader reader(card->property("filePath").toString());
    reader.setScaledSize(QSize(side, side));
    const QImage image = reader.read();
    // A missing or unreadable file shows an error sign instead.
    if (image.isNull()) {
        picture->setFont(look::iconFont(28));
        picture->setText(look::iconGlyph(u"error"_s));
        picture->setStyleSheet(u"background:#ffffff; color:#f44336; border-radius:4px;"_s);
    } else {
        picture->setPixmap(QPixmap::fromImage(image));
    }
    // The side is recorded after a failure too, so a bad file is tried again only when its size
    // changes.
    picture->setProperty("loadedSide", side);
}

void SavedQrCodesView::goToPage(int page)
{
    page = std::clamp(page, 0, std::max(pageCount() - 1, 0));
    const int width = m_strip->viewport()->width();
    // The page changes before the slide ends, so a quick second click counts on from the new page.
    m_page = page;
    loadPicturesNear(page);
    updatePager();
    m_animation->stop();
    m_animation->setDuration(static_cast<int>(m_slide.count()));
    // Starting from where the bar stands now lets a turn made in the middle of a slide go on
    // without a jump.
    m_animation->setStartValue(m_strip->horizontalScrollBar()->value());
    m_animation->setEndValue(page * width);
    // A slide of zero or less goes straight to the page without the animation.
    if (m_slide.count() <= 0)
        m_strip->horizontalScrollBar()->setValue(page * width);
    else
        m_animation->start();
}

void SavedQrCodesView::updatePager()
{
    const int pages = pageCount();
    // With a single page there is nothing to turn, so the pager is hidden.
    m_pager->setVisible(m_codes.size() > static_cast<std::size_t>(PerPage));
    m_pageLabel->setText(u"%1 / %2"_s.arg(m_page + 1).arg(pages));
    m_previous->setEnabled(m_page > 0);
    m_next->setEnabled(m_page < pages - 1);
}

// Watches the strip's viewport, each card and each picture. Apart from a completed swipe, which is
// swallowed, events go on to their widget.
bool SavedQrCodesView::eventFilter(QObject *watched, QEvent *event)
{
    // The pages take the strip's own size. A view built while hidden gets its resize before the strip inside it
    // has one, so the strip's resize is what lays the pages out.
    if (watched == m_strip->viewport() && event->type() == QEvent::Resize) {
        layoutPages();
        return QWidget::eventFilter(watched, event);
    }
    if (event->type() == QEvent::Resize && watched->objectName() == u"savedQrPicture"_s) {
        auto *picture = static_cast<QWidget *>(watched);
        // Only a picture loaded before is loaded again at its new size; the others wait until
        // loadPicturesNear() reaches their page.
        if (picture->property("loadedSide").toInt() > 0 && picture->parentWidget())
            loadPicture(picture->parentWidget());
        return QWidget::eventFilter(watched, event);
    }
    // A sideways drag anywhere on the pages turns the page, as a swipe would.
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // Global coordinates keep the distance comparable when press and release arrive through
        // different widgets.
        m_dragStartX = qRound(mouse->globalPosition().x());
        break;
    }
    case QEvent::MouseButtonRelease: {
        if (m_dragStartX < 0)
            break;
        const auto *mouse = static_cast<QMouseEvent *>(event);
        const int dx = qRound(mouse->globalPosition().x()) - m_dragStartX;
        // The reset makes a release count once, even if the filter sees it at the picture and
        // again at the card below it.
        m_dragStartX = -1;
        if (std::abs(dx) >= kSwipeDistance) {
            // Left to right, a drag of -60 goes forward to the next page; right to left, the same
            // drag goes back. A drag of exactly 40 already counts.
            const bool forward = (dx < 0) != (layoutDirection() == Qt::RightToLeft);
            goToPage(m_page + (forward ? 1 : -1));
            return true; // a swipe is no tap on the card under it
        }
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace tolvane::qr
