/*
 * Shows locations either as a paged row of tiles for one level or, while there is search text, as
 * a scrolling grid of matches. Search text, level, page and options are kept in `m_state`, and the
 * widgets are made from it. Typing, clearing the search and relevant farm data changes all lead to
 * `rebuild()`, which refreshes the state and replaces the whole body, while turning a page refills
 * just the row of cells. A chosen tile or level is only emitted as a signal, so acting on it is
 * left to the owner. Pointers into the body are null whenever the present body lacks that part,
 * and handlers test them before use.
 */
#include "ui/selectors/locationlistview.h"

#include "locale/translations.h"
#include "engine/stateholder.h"
#include "engine/widgets/look.h"
#include "ui/screenstarts.h"
#include "ui/selectors/locationtile.h"

#include <QtGui/QMouseEvent>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tolvane::ui {

namespace {

constexpr int kColumns = 5;
constexpr int kSpacing = 8;
// Besides the height of a cell on a level page, this is the distance from the bottom at which more
// search results are added.
constexpr int kCellHeight = 90;
/// Search-result tiles are made in batches as the list scrolls, so a search over a large herd stays quick.
const std::size_t kResultBatch = static_cast<std::size_t>(starts::LocationSelectorStart{}.pageSize);

// These five lists decide whether the view is rebuilt. A new state that differs elsewhere leaves
// the body, and with it the scroll position, alone.
bool sameLists(const farm::FarmDataLoadedState &a, const farm::FarmDataLoadedState &b)
{
    return a.buildings.isSameAs(b.buildings) && a.sections.isSameAs(b.sections) && a.coops.isSameAs(b.coops)
           && a.flocks.isSameAs(b.flocks) && a.animals.isSameAs(b.animals);
}

// The glyph is the button's text in the icon font, so the style sheet's `color` tints it, also
// when disabled.
QToolButton *iconButton(char32_t codePoint, int size, const QColor &colour, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setFont(engine::look::iconFont(size));
    button->setText(engine::look::directedIconName(engine::look::iconNameForCodePoint(codePoint)));
    button->setCursor(Qt::PointingHandCursor);
    button->setAutoRaise(true);
    button->setStyleSheet(u"QToolButton { color:%1; background:transparent; border:none; padding:2px; }"
                          "QToolButton:disabled { color:#616161; }"_s.arg(colour.name()));
    return button;
}

} // namespace

// `m_seen` starts as the farm data state that the first `rebuild()` shows, so the first change
// signal is compared with what is on screen.
LocationListView::LocationListView(const SelectorServices &services, LocationListState &state,
                                   LocationListTexts texts, Highlight isHighlighted, int screenHeight,
                                   QWidget *trailing, QWidget *parent)
    : QWidget(parent), m_services(services), m_state(state), m_texts(std::move(texts)),
      m_isHighlighted(std::move(isHighlighted)), m_screenHeight(screenHeight), m_seen(services.farmData.state())
{
    setObjectName(u"LocationListView"_s);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(16, 8, 16, 16);
    m_column->setSpacing(12);

    m_searchRow = new QWidget(this);
    auto *searchRow = new QHBoxLayout(m_searchRow);
    searchRow->setContentsMargins(0, 0, 0, 0);
    searchRow->setSpacing(8);
    auto *box = new QFrame(m_searchRow);
    box->setObjectName(u"SearchBox"_s);
    box->setStyleSheet(u"#SearchBox { background:%1; border:1px solid %2; border-radius:8px; }"_s.arg(
        engine::look::Card.name(), engine::look::Outline.name()));
    auto *boxRow = new QHBoxLayout(box);
    boxRow->setContentsMargins(8, 2, 4, 2);
    boxRow->setSpacing(4);
    boxRow->addWidget(selectorIcon(0xe567, 20, engine::look::Muted, box));
    m_search = new QLineEdit(box);
    m_search->setObjectName(u"SearchField"_s);
    m_search->setPlaceholderText(m_texts.searchHint);
    m_search->setFrame(false);
    m_search->setStyleSheet(u"QLineEdit { background:transparent; border:none; color:#ffffff; padding:6px 0; }"_s);
    m_search->setText(m_state.searchText);
    boxRow->addWidget(m_search, 1);
    m_clear = iconButton(0xe168, 18, engine::look::Muted, box);
    m_clear->setObjectName(u"ClearSearch"_s);
    m_clear->setVisible(!m_state.searchText.isEmpty());
    boxRow->addWidget(m_clear);
    searchRow->addWidget(box, 1);
    // `trailing` may be null; otherwise the search row becomes its parent and so its owner.
    if (trailing) {
        trailing->setParent(m_searchRow);
        searchRow->addWidget(trailing);
    }
    m_column->addWidget(m_searchRow);

    // `textEdited` fires for the user's typing and not for `setText()`, so `rebuild()` can write
    // to the field without calling itself again.
    connect(m_search, &QLineEdit::textEdited, this, &LocationListView::onSearchEdited);
    connect(m_clear, &QToolButton::clicked, this, &LocationListView::clearSearch);
    connect(&services.farmData, &engine::StateHolderBase::stateChanged, this, &LocationListView::followFarmData);
    rebuild();
}

void LocationListView::followFarmData()
{
    const farm::FarmDataState &now = m_services.farmData.state();
    const farm::FarmDataLoadedState *before = farm::loadedFarmData(m_seen);
    const farm::FarmDataLoadedState *after = farm::loadedFarmData(now);
    // Two loaded states are compared by their lists; in other cases a change of the kind of state
    // counts. Going from loading to loaded rebuilds, while loaded to loaded with the same lists
    // does not.
    const bool changed = before && after ? !sameLists(*before, *after) : m_seen.index() != now.index();
    // `before` points into `m_seen`, so this assignment must come after the comparison.
    m_seen = now;
    if (changed)
        rebuild();
}

void LocationListView::onSearchEdited(const QString &text)
{
    m_state.searchText = text;
    rebuild();
}

// Clearing the field from code emits no `textEdited`, so the state and the body are brought up to
// date by hand.
void LocationListView::clearSearch()
{
    m_search->clear();
    m_state.searchText.clear();
    rebuild();
}

// Without loaded data the state is left as it is, the search row is hidden and a busy indicator
// fills the body. With loaded data, `m_services.translations` must not be null.
void LocationListView::rebuild()
{
    const farm::FarmDataLoadedState *data = farm::loadedFarmData(m_services.farmData.state());
    if (data)
        m_state.rebuild(*data, *m_services.translations);
    // `setText()` moves the cursor to the end, so the field is written only when it differs;
    // otherwise typing in the middle of a word would lose its place.
    if (m_search->text() != m_state.searchText)
        m_search->setText(m_state.searchText);
    m_clear->setVisible(!m_state.searchText.isEmpty());
    m_searchRow->setVisible(data != nullptr);

    // The old body may be the sender of the signal being handled (the drop-down): delete it later.
    if (m_body) {
        // The old body stays in the layout until the event loop deletes it; hidden, it takes no
        // room beside the new one.
        m_body->hide();
        m_body->deleteLater();
    }
    // These pointed into the old body. `buildBody()` sets again those belonging to the view it
    // makes, and the others stay null.
    m_levelBox = nullptr;
    m_pageCells = nullptr;
    m_pageLabel = nullptr;
    m_previous = m_next = nullptr;
    m_resultsScroll = nullptr;
    m_resultsGrid = nullptr;
    m_body = buildBody(data);
    m_column->addWidget(m_body, 1);
}

QWidget *LocationListView::buildBody(const farm::FarmDataLoadedState *data)
{
    if (!data) {
        auto *holder = new QWidget(this);
        auto *column = new QVBoxLayout(holder);
        column->addStretch(1);
        column->addWidget(busyIndicator(engine::look::Primary, holder), 0, Qt::AlignCenter);
        column->addStretch(1);
        return holder;
    }
    return m_state.searchText.isEmpty() ? buildLevelView() : buildResults();
}

// Fills `holder` with a message as tall as the list it stands in for: 0.4 of the screen height, so
// 320 for a screen of 800.
QWidget *LocationListView::addEmptyState(QWidget *holder, char32_t icon, const QString &title, const QString &hint)
{
    auto *empty = new QWidget(holder);
    empty->setObjectName(u"EmptyState"_s);
    empty->setFixedHeight(static_cast<int>(0.4 * m_screenHeight));
    auto *column = new QVBoxLayout(empty);
    column->setSpacing(8);
    column->addStretch(1);
    column->addWidget(selectorIcon(icon, 48, engine::look::Grey, empty), 0, Qt::AlignHCenter);
    auto *titleLabel = engine::look::textLabel(title, engine::look::textFont(engine::look::TextStyle::Subtitle), engine::look::OnSurface, empty);
    titleLabel->setAlignment(Qt::AlignCenter);
    column->addWidget(titleLabel);
    auto *hintLabel = engine::look::textLabel(hint, engine::look::textFont(engine::look::TextStyle::Caption), engine::look::Muted, empty);
    hintLabel->setAlignment(Qt::AlignCenter);
    column->addWidget(hintLabel);
    column->addStretch(1);
    // The cast is unchecked, so `holder` must already have a `QVBoxLayout`, as both callers give
    // it.
    auto *outer = static_cast<QVBoxLayout *>(holder->layout());
    outer->addWidget(empty);
    outer->addStretch(1);
    return holder;
}

LocationTile *LocationListView::makeTile(const LocationOption &option, QWidget *parent)
{
    auto *tile = new LocationTile(option, m_isHighlighted(option), parent);
    // The option is captured by copy, so a click still reports the right place after the list the
    // tile came from has been replaced.
    connect(tile, &LocationTile::clicked, this, [this, option] { Q_EMIT optionChosen(option); });
    return tile;
}

QWidget *LocationListView::buildResults()
{
    // The matches are kept as a member because later batches are taken from the same list by
    // index; the count of shown tiles restarts with the new grid.
    m_results = m_state.searchResults();
    m_resultsShown = 0;
    auto *holder = new QWidget(this);
    auto *column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto *heading = engine::look::textLabel(m_texts.resultsHeading(static_cast<int>(m_results.size())),
                                    engine::look::textFont(engine::look::TextStyle::Label), engine::look::Muted, holder);
    heading->setObjectName(u"ResultsHeading"_s);
    column->addWidget(heading);
    const int boxHeight = static_cast<int>(0.4 * m_screenHeight);
    if (m_results.empty()) {
        // Returning here leaves the scroll area and the grid null, so `addResultTiles()` has
        // nothing to do.
        return addEmptyState(holder, 0xe568, m_texts.noMatchesTitle, m_texts.noMatchesHint);
    }
    auto *box = new QWidget(holder);
    box->setObjectName(u"SearchResults"_s);
    box->setFixedHeight(boxHeight);
    QWidget *grid = engine::look::scrollContent(box);
    m_resultsScroll = box->findChild<QScrollArea *>();
    m_resultsScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The rows keep the tiles' own height; what the box has left stays below them.
    auto *stack = new QVBoxLayout(grid);
    stack->setContentsMargins(0, 0, 0, 0);
    m_resultsGrid = new QGridLayout;
    m_resultsGrid->setContentsMargins(0, 0, 0, 0);
    m_resultsGrid->setSpacing(kSpacing);
    stack->addLayout(m_resultsGrid);
    stack->addStretch(1);
    // Equal stretch gives all five columns the same width, even when fewer than five matches fill
    // the first row.
    for (int c = 0; c < kColumns; ++c)
        m_resultsGrid->setColumnStretch(c, 1);
    column->addWidget(box);
    column->addStretch(1);
    addResultTiles();
    connect(m_resultsScroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        // With a maximum of 500, scrolling to 410 or beyond adds the next batch, so new tiles are
        // there before the end is reached.
        if (m_resultsScroll && value >= m_resultsScroll->verticalScrollBar()->maximum() - kCellHeight)
            addResultTiles();
    });
    return holder;
}

// Continues where the last call stopped. With a batch of 20 and 45 matches, successive calls add
// 20, 20, 5 and then none.
void LocationListView::addResultTiles()
{
    if (!m_resultsGrid)
        return;
    const std::size_t end = std::min(m_results.size(), m_resultsShown + kResultBatch);
    for (; m_resultsShown < end; ++m_resultsShown) {
        LocationTile *tile = makeTile(m_results[m_resultsShown], m_resultsScroll->widget());
        tile->setAspectRatio(0.8);
        const int index = static_cast<int>(m_resultsShown);
        // Integer division gives the row and the remainder the column: index 7 goes to row 1,
        // column 2.
        m_resultsGrid->addWidget(tile, index / kColumns, index % kColumns);
    }
}

QWidget *LocationListView::buildLevelView()
{
    auto *holder = new QWidget(this);
    auto *column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    m_levelBox = new QComboBox(holder);
    m_levelBox->setObjectName(u"LevelBox"_s);
    if (!m_texts.levelHint.isEmpty())
        m_levelBox->setPlaceholderText(m_texts.levelHint);
    // Each item carries the level itself as data beside its translated label, and the handler
    // below reads that data rather than the shown text.
    for (const QString &level : locations::levels())
        m_levelBox->addItem(m_texts.levelLabel(level), level);
    // A level that is not in the list gives -1, which selects nothing and lets the placeholder
    // text show.
    m_levelBox->setCurrentIndex(static_cast<int>(locations::levels().indexOf(m_state.level)));
    m_levelBox->setEnabled(!m_state.levelChanging);
    // The arrow is drawn over the box; while a level change is pending the box shows none.
    if (!m_state.levelChanging) {
        auto *arrowRow = new QHBoxLayout(m_levelBox);
        arrowRow->setContentsMargins(0, 0, 6, 0);
        arrowRow->addStretch(1);
        QLabel *arrow = selectorIcon(0xe098, 24, engine::look::Muted, m_levelBox);
        arrow->setObjectName(u"LevelArrow"_s);
        arrow->setAttribute(Qt::WA_TransparentForMouseEvents);
        arrowRow->addWidget(arrow);
    }
    // `activated` reports the user's choices, not `setCurrentIndex()`. It also fires when the
    // present level is chosen again, hence the comparison before emitting.
    connect(m_levelBox, &QComboBox::activated, this, [this](int index) {
        if (!m_levelBox)
            return;
        const QString level = m_levelBox->itemData(index).toString();
        if (level != m_state.level)
            Q_EMIT levelPicked(level);
    });
    column->addWidget(m_levelBox);

    const int boxHeight = static_cast<int>(0.4 * m_screenHeight);
    if (m_state.filteredOptions.empty()) {
        return addEmptyState(holder, 0xe33d, m_texts.emptyTitle, m_texts.emptyHint);
    }
    auto *pages = new QWidget(holder);
    pages->setObjectName(u"LevelPages"_s);
    pages->setFixedHeight(boxHeight);
    auto *pagesColumn = new QVBoxLayout(pages);
    pagesColumn->setContentsMargins(0, 0, 0, 0);
    m_pageCells = new QWidget(pages);
    m_pageCells->setObjectName(u"PageCells"_s);
    m_pageCells->setFixedHeight(kCellHeight);
    m_pageCells->installEventFilter(this);
    auto *cells = new QHBoxLayout(m_pageCells);
    cells->setContentsMargins(0, 0, 0, 0);
    cells->setSpacing(kSpacing);
    pagesColumn->addWidget(m_pageCells);

    auto *bar = new QHBoxLayout;
    m_previous = iconButton(0xe5cb, 24, engine::look::OnSurface, pages);
    m_previous->setObjectName(u"PreviousPage"_s);
    m_next = iconButton(0xe5cc, 24, engine::look::OnSurface, pages);
    m_next->setObjectName(u"NextPage"_s);
    m_pageLabel = engine::look::textLabel(QString(), engine::look::textFont(engine::look::TextStyle::Caption), engine::look::Muted, pages);
    m_pageLabel->setObjectName(u"PageLabel"_s);
    // Keeps a text such as "10 / 12" on one line between the two buttons.
    m_pageLabel->setWordWrap(false);
    bar->addStretch(1);
    bar->addWidget(m_previous);
    bar->addWidget(m_pageLabel);
    bar->addWidget(m_next);
    bar->addStretch(1);
    pagesColumn->addLayout(bar);
    pagesColumn->addStretch(1);
    // The page is read at the moment of the click, and `showPage()` turns down a step past either
    // end.
    connect(m_previous, &QToolButton::clicked, this, [this] { showPage(m_state.page - 1); });
    connect(m_next, &QToolButton::clicked, this, [this] { showPage(m_state.page + 1); });
    column->addWidget(pages);
    column->addStretch(1);
    // Comes last because it writes to the cells, the label and both buttons made above.
    fillPage();
    return holder;
}

// With three pages, 0 to 2 are accepted and anything else is ignored. A view without a page row,
// such as the search results, ignores the call too.
void LocationListView::showPage(int page)
{
    if (!m_pageCells || page < 0 || page >= pageCount())
        return;
    m_state.page = page;
    fillPage();
}

int LocationListView::pageCount() const
{
    return locations::pageCount(m_state.filteredOptions.size());
}

void LocationListView::fillPage()
{
    auto *cells = static_cast<QHBoxLayout *>(m_pageCells->layout());
    // `takeAt()` hands the item over to the caller, and deleting an item does not delete its
    // widget, so both are deleted here. It returns null once the layout is empty, which ends the
    // loop.
    while (QLayoutItem *item = cells->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const int pages = pageCount();
    // The options may have shrunk since the page was set. With no pages the upper bound would be
    // -1, below the lower one, which `std::clamp` does not allow, so it is raised to 0.
    m_state.page = std::clamp(m_state.page, 0, std::max(pages - 1, 0));
    const std::size_t first = static_cast<std::size_t>(m_state.page) * locations::kPageSize;
    for (std::size_t i = first; i < first + locations::kPageSize; ++i) {
        // Blank widgets fill up the last page so that its tiles stay as wide as on a full one.
        // With a page size of 4 and 10 options, page 2 starts at 8 and gets two tiles and two
        // blanks.
        QWidget *cell = i < m_state.filteredOptions.size() ? makeTile(m_state.filteredOptions[i], m_pageCells)
                                                            : new QWidget(m_pageCells);
        cell->setFixedHeight(kCellHeight);
        cells->addWidget(cell, 1);
    }
    // Pages count from 0 inside and from 1 on screen, so page 2 of three reads "3 / 3".
    m_pageLabel->setText(QString::number(m_state.page + 1) + u" / "_s + QString::number(pages));
    m_previous->setEnabled(m_state.page > 0);
    m_next->setEnabled(m_state.page + 1 < pages);
    const bool paged = pages > 1;
    m_previous->setVisible(paged);
    m_next->setVisible(paged);
    m_pageLabel->setVisible(paged);
}

bool LocationListView::eventFilter(QObject *watched, QEvent *event)
{
    // A sideways drag over the page turns it, as a swipe would.
    if (watched == m_pageCells) {
        if (event->type() == QEvent::MouseButtonPress)
            m_pressAt = static_cast<QMouseEvent *>(event)->position().toPoint();
        if (event->type() == QEvent::MouseButtonRelease) {
            const int dx = static_cast<QMouseEvent *>(event)->position().toPoint().x() - m_pressAt.x();
            // Moves of up to 40 pixels count as no swipe. A press at 200 released at 150 gives -50
            // and turns to the next page; a drag to the right goes back. The event is still passed
            // on below.
            if (std::abs(dx) > 40)
                showPage(m_state.page + (dx < 0 ? 1 : -1));
        }
    }
    return QWidget::eventFilter(watched, event);
}

QList<LocationTile *> LocationListView::tiles() const
{
    QList<LocationTile *> out;
    if (m_body) {
        // Searches the present body alone, since a replaced one may still be waiting for deletion.
        // During a search this finds the tiles made so far, not one for each match.
        out = m_body->findChildren<LocationTile *>();
    }
    return out;
}

} // namespace tolvane::ui
