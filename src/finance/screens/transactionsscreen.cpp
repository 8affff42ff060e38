/*
 * Shows the selected farm's transactions page by page, with search, filters, editing, and deletion
 * or duplication of selected rows. Signals from the farm data, the access rights and the dashboard
 * store drive it. reload() empties the model and asks for the first page; loadPage() merely sends
 * a request, and the rows arrive later in onPageData(), which accepts only those of the current
 * search and filters. Scrolling near the end asks for the page after the rows held. The delegate
 * paints from the model, the lookups and the selection, so a change to the latter two needs a
 * repaint.
 */
#include "finance/screens/transactionsscreen.h"

#include "access/accesscontroller.h"
#include "access/screens/noaccesspanel.h"
#include "dashboard/data/dashboarddatastore.h"
#include "dashboard/data/dashboardrequests.h"
#include "database/daynumbers.h"
#include "engine/widgets/look.h"
#include "engine/widgets/navigator.h"
#include "finance/financeoperationscontroller.h"
#include "finance/screens/financeicons.h"
#include "finance/screens/financewidgets.h"
#include "finance/screens/recordtransactionscreen.h"
#include "locale/numberforms.h"
#include "locale/translations.h"
#include "locale/textforms.h"
#include "ui/pullgesture.h"
#include "ui/pickers/datepicker.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListView>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QVBoxLayout>

#include <qcoro/qcorotimer.h>

using namespace Qt::StringLiterals;

namespace tolvane::finance {

namespace look = engine::look;

namespace {

const QString KeySuffix = u"transaction_screen"_s;
/// The list asks for the next page this close to its end.
constexpr int LoadMoreMargin = 200;

QColor withAlpha(QColor colour, double alpha)
{
    colour.setAlphaF(float(alpha));
    return colour;
}

QPushButton *barAction(const QString &icon, const QString &name, const QString &tip, QWidget *parent)
{
    QPushButton *button = widgets::iconButton(icon, look::OnSurface, 24, parent);
    button->setObjectName(name);
    // Qt renders a tooltip that looks like HTML as rich text, so the text is escaped to appear as
    // written.
    button->setToolTip(tip.toHtmlEscaped());
    return button;
}

/// What one deletion of several transactions has heard so far.
struct DeletionTally {
    // Has to be set before the first deletion starts: with 0 asked, done() is true at once.
    std::size_t asked = 0;
    std::size_t succeeded = 0;
    std::size_t failed = 0;
    // Keeps the first reason alone; later failures are just counted.
    QString firstFailure;
    bool finished = false;
    // Counts answers of both kinds, so failures also end the wait: 3 succeeded and 2 failed
    // complete 5 asked.
    bool done() const { return succeeded + failed >= asked; }
};

} // namespace

// ---- model ----

int TransactionListModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat: an item has no children.
    if (parent.isValid())
        return 0;
    // While more pages exist there is one extra row at the end for the loading note, so 50
    // transactions give 51 rows. Code that takes a row number must expect that at() has no
    // transaction for it.
    return int(m_rows.size()) + (m_hasMore ? 1 : 0);
}

QVariant TransactionListModel::data(const QModelIndex &index, int role) const
{
    const db::Transaction *row = index.isValid() ? at(index.row()) : nullptr;
    if (!row)
        return {};
    if (role == Qt::UserRole)
        return row->transactionId;
    return {};
}

// Gives nullptr for the extra last row, for -1 (the row of an invalid index) and for anything out
// of range. The pointer goes into the vector and is valid only until the rows next change.
const db::Transaction *TransactionListModel::at(int row) const
{
    return row >= 0 && std::size_t(row) < m_rows.size() ? &m_rows[std::size_t(row)] : nullptr;
}

// Replaces the transactions but leaves the extra row's flag alone; callers set that afterwards.
void TransactionListModel::setRows(std::vector<db::Transaction> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

void TransactionListModel::appendRows(std::vector<db::Transaction> rows)
{
    // An empty insertion has to stop here, as Qt requires the last row announced not to lie before
    // the first.
    if (rows.empty())
        return;
    // New rows go in before the extra row. With 50 held and 30 new, rows 50 to 79 are announced
    // and the extra row moves from 50 to 80.
    const int first = int(m_rows.size());
    beginInsertRows({}, first, first + int(rows.size()) - 1);
    m_rows.insert(m_rows.end(), std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
    endInsertRows();
}

void TransactionListModel::setHasMore(bool hasMore)
{
    if (hasMore == m_hasMore)
        return;
    // The extra row sits right behind the transactions, so its index equals their count. The flag
    // changes between the begin and end calls because rowCount() depends on it and must change
    // exactly there.
    const int extra = int(m_rows.size());
    if (hasMore) {
        beginInsertRows({}, extra, extra);
        m_hasMore = true;
        endInsertRows();
    } else {
        beginRemoveRows({}, extra, extra);
        m_hasMore = false;
        endRemoveRows();
    }
}

void TransactionListModel::setLoadingMore(bool loading)
{
    if (loading == m_loadingMore)
        return;
    m_loadingMore = loading;
    // The flag shows only in the extra row, so just that row is repainted, and nothing is when the
    // row is absent.
    if (m_hasMore) {
        const QModelIndex extra = index(int(m_rows.size()));
        Q_EMIT dataChanged(extra, extra);
    }
}

// For changes that lie outside the model but show in the rows, such as the selection or the
// lookups. The check avoids indexes into an empty list.
void TransactionListModel::repaintAll()
{
    if (rowCount() > 0)
        Q_EMIT dataChanged(index(0), index(rowCount() - 1));
}

// ---- screen ----

const QString &TransactionsScreen::DataKey()
{
    // Names the store entry this screen listens to. It ends in the same suffix that the requests
    // and the clear event carry, so all three must stay in step.
    static const QString key = u"paginatedTransactionsData_"_s + KeySuffix;
    return key;
}

// Builds a stack of two pages, the message and the list; the no-access panel joins it when first
// needed. The signals are connected near the end, and the current farm state is then read once by
// hand.
TransactionsScreen::TransactionsScreen(FinanceServicesPtr services, QWidget *parent)
    : QWidget(parent), m_services(std::move(services)), m_model(new TransactionListModel(this)),
      m_gate(new QStackedWidget(this))
{
    setObjectName(u"TransactionsScreen"_s);
    widgets::paintBackground(this, look::Background);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_gate);

    // The page shown instead of the list: the title over a message.
    m_messagePage = new QWidget(m_gate);
    auto *messageColumn = new QVBoxLayout(m_messagePage);
    messageColumn->setContentsMargins(0, 0, 0, 0);
    messageColumn->addWidget(widgets::topBar(m_messagePage, tr(u"transactionScreen.title"_s)));
    m_message = look::textLabel(QString(), look::font(14), look::Muted, m_messagePage);
    m_message->setObjectName(u"TransactionsMessage"_s);
    m_message->setAlignment(Qt::AlignCenter);
    messageColumn->addWidget(m_message, 1);
    m_gate->addWidget(m_messagePage);

    m_full = new QWidget(m_gate);
    m_full->setObjectName(u"TransactionsList"_s);
    auto *column = new QVBoxLayout(m_full);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *actions = new QWidget;
    auto *actionRow = new QHBoxLayout(actions);
    actionRow->setContentsMargins(0, 0, 0, 0);
    actionRow->setSpacing(4);
    m_selectAll = barAction(u"select_all"_s, u"SelectAllButton"_s, tr(u"transactionScreen.selection.selectAll"_s), actions);
    m_selectToggle = barAction(u"check_box_outline_blank"_s, u"SelectionToggle"_s,
                               tr(u"transactionScreen.selection.toggle"_s), actions);
    m_filter = barAction(u"filter_list"_s, u"FilterButton"_s, tr(u"transactionScreen.filter.title"_s), actions);
    actionRow->addWidget(m_selectAll);
    actionRow->addWidget(m_selectToggle);
    actionRow->addWidget(m_filter);
    column->addWidget(widgets::topBar(m_full, tr(u"transactionScreen.title"_s), actions));
    connect(m_selectAll, &QPushButton::clicked, this, &TransactionsScreen::selectAll);
    connect(m_selectToggle, &QPushButton::clicked, this, [this] { setSelectionMode(!m_selectionMode); });
    connect(m_filter, &QPushButton::clicked, this, [this] {
        // The task object is dropped at once. A QCoro coroutine starts when called and runs on
        // without it, which is why the coroutines below watch for the screen's end themselves.
        QCoro::Task<> shown = openFilterDialog();
        Q_UNUSED(shown);
    });

    m_searchField = new QLineEdit(m_full);
    m_searchField->setObjectName(u"SearchField"_s);
    m_searchField->setPlaceholderText(tr(u"transactionScreen.search"_s));
    m_searchField->addAction(icons::icon(u"search"_s, 20, look::Muted), QLineEdit::LeadingPosition);
    m_searchField->setClearButtonEnabled(true);
    widgets::styleField(m_searchField);
    auto *searchRow = new QWidget(m_full);
    auto *searchLayout = new QHBoxLayout(searchRow);
    searchLayout->setContentsMargins(16, 4, 16, 8);
    searchLayout->addWidget(m_searchField);
    column->addWidget(widgets::centred(searchRow, m_full));
    connect(m_searchField, &QLineEdit::textChanged, this, [this](const QString &text) {
        // Stored at once, although the reload waits. In between, onPageData() already compares
        // with the new text, so a late page of the old search is turned away.
        m_search = text;
        // Only the last text of a burst of typing reloads, once it stood still.
        QTimer::singleShot(std::chrono::duration_cast<std::chrono::milliseconds>(m_services->timings.searchSettle), this,
                           [this, text] {
                               if (m_search == text)
                                   reload();
                           });
    });

    m_list = new QListView(m_full);
    m_list->setObjectName(u"TransactionsView"_s);
    m_list->setModel(m_model);
    // The delegate keeps a reference to this screen; as a child of the list it goes when the
    // screen does.
    m_list->setItemDelegate(new TransactionRowDelegate(*this, m_list));
    // The view measures one row and assumes the rest alike. This holds because sizeHint() gives
    // the same height to all rows, the extra one included.
    m_list->setUniformItemSizes(true);
    // The view's own selection is off. The selected transactions are kept as ids in m_selected,
    // which do not shift when rows are added or the model is reset.
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->verticalScrollBar()->setSingleStep(24);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setMouseTracking(true);
    m_list->setStyleSheet(u"QListView { background: transparent; }"_s);
    // Taps on a row's control are read from the viewport's mouse releases in eventFilter().
    m_list->viewport()->installEventFilter(this);
    // Pulled down at its top, the list loads again from its first page.
    new ui::PullGesture(m_list, [this] { reload(); });
    column->addWidget(m_list, 1);
    connect(m_list->verticalScrollBar(), &QScrollBar::valueChanged, this, &TransactionsScreen::onScroll);
    // The range matters as well as the position: a page too short to scroll does not change the
    // value, so the range signal is what asks for the next one.
    connect(m_list->verticalScrollBar(), &QScrollBar::rangeChanged, this, &TransactionsScreen::onScroll);

    m_selectionBar = new QWidget(m_full);
    m_selectionBar->setObjectName(u"SelectionBar"_s);
    m_selectionBar->setAttribute(Qt::WA_StyledBackground, true);
    m_selectionBar->setStyleSheet(u"#SelectionBar { background: #1e1e1e; border-top: 1px solid #424242; }"_s);
    auto *barRow = new QHBoxLayout(m_selectionBar);
    barRow->setContentsMargins(16, 10, 16, 10);
    m_count = look::textLabel(QString(), look::font(14, QFont::Medium), look::OnSurface, m_selectionBar);
    m_count->setObjectName(u"SelectionCount"_s);
    m_count->setWordWrap(false);
    barRow->addWidget(m_count, 1);
    m_delete = new QPushButton(icons::icon(u"delete"_s, 18, look::Red), tr(u"transactionScreen.selection.delete"_s),
                               m_selectionBar);
    m_delete->setObjectName(u"DeleteSelected"_s);
    m_delete->setStyleSheet(look::outlinedButtonStyle(look::Red));
    m_delete->setCursor(Qt::PointingHandCursor);
    m_duplicate = new QPushButton(icons::icon(u"content_copy"_s, 18, look::Primary),
                                  tr(u"transactionScreen.selection.duplicate"_s), m_selectionBar);
    m_duplicate->setObjectName(u"DuplicateSelected"_s);
    m_duplicate->setStyleSheet(look::outlinedButtonStyle(look::Primary));
    m_duplicate->setCursor(Qt::PointingHandCursor);
    barRow->addWidget(m_delete);
    barRow->addWidget(m_duplicate);
    column->addWidget(m_selectionBar);
    connect(m_delete, &QPushButton::clicked, this, [this] {
        QCoro::Task<> deleting = deleteSelected();
        Q_UNUSED(deleting);
    });
    connect(m_duplicate, &QPushButton::clicked, this, [this] {
        QCoro::Task<> opening = duplicateSelected();
        Q_UNUSED(opening);
    });

    // Not part of the column layout: the button floats over the list, and placeAddButton()
    // positions it by hand.
    m_add = new QPushButton(icons::icon(u"add"_s, 28, Qt::white), QString(), m_full);
    m_add->setObjectName(u"AddTransaction"_s);
    m_add->setToolTip(tr(u"recordTransaction.header.addRecord"_s).toHtmlEscaped());
    m_add->setFixedSize(56, 56);
    m_add->setIconSize(QSize(28, 28));
    m_add->setCursor(Qt::PointingHandCursor);
    m_add->setStyleSheet(u"QPushButton { background: #4caf50; border: none; border-radius: 16px; }"
                         "QPushButton:pressed { background: #43a047; }"_s);
    // Installed after the selection bar and the button exist, since a resize leads to
    // placeAddButton(), which uses both.
    m_full->installEventFilter(this);
    connect(m_add, &QPushButton::clicked, this, [this] {
        QCoro::Task<> opening = openNew();
        Q_UNUSED(opening);
    });
    m_gate->addWidget(m_full);

    connect(&m_services->farmData, &engine::StateHolderBase::stateChanged, this, &TransactionsScreen::onFarmData);
    connect(&m_services->access, &engine::StateHolderBase::stateChanged, this, &TransactionsScreen::refreshGate);
    // The store may be absent; refreshBody() then keeps the message page up, and the loading
    // methods return early.
    if (m_services->dashboardData)
        connect(m_services->dashboardData, &dashboard::DashboardDataStore::entryChanged, this,
                [this](const QString &key) {
                    // The store announces changes of its other entries too, so the key is checked
                    // first.
                    if (key == DataKey())
                        onPageData();
                });
    // The lookups, farm and generation are taken now, so that the first signal is compared with
    // what the screen was built from and does not pass for a change of farm.
    m_lookups = RowLookups(m_services->farmData.state());
    const farm::FarmDataFields &fields = farm::farmData(m_services->farmData.state());
    m_farmId = fields.selectedFarmId;
    m_generation = fields.generation;
    refreshGate();
    refreshSelectionBar();
}

TransactionsScreen::~TransactionsScreen() = default;

QString TransactionsScreen::tr(const QString &key) const
{
    return m_services->translations->translate(key);
}

QDateTime TransactionsScreen::now() const
{
    return m_services->clock->now();
}

const locale::Translations &TransactionsScreen::translations() const
{
    return *m_services->translations;
}

void TransactionsScreen::snack(const QString &text, std::optional<QColor> colour)
{
    widgets::showMessage(this, *m_services, text, colour);
}

bool TransactionsScreen::showsAccessPanel() const
{
    return m_panel && m_gate->currentWidget() == m_panel;
}

bool TransactionsScreen::showsList() const
{
    return m_gate->currentWidget() == m_full;
}

QString TransactionsScreen::messageText() const
{
    return m_gate->currentWidget() == m_messagePage ? m_message->text() : QString();
}

void TransactionsScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A widget gets a show event whenever it reappears; only the first one loads.
    if (m_started)
        return;
    m_started = true;
    // The first page is asked for once the screen is on show.
    QTimer::singleShot(0, this, &TransactionsScreen::reload);
}

bool TransactionsScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_full && event->type() == QEvent::Resize) {
        placeAddButton();
    } else if (watched == m_list->viewport() && event->type() == QEvent::MouseButtonRelease) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // A release below the last row gives an invalid index with row -1, for which at() returns
        // nullptr, as it does for the extra row.
        const QModelIndex index = m_list->indexAt(mouse->position().toPoint());
        const db::Transaction *row = m_model->at(index.row());
        if (!row || mouse->button() != Qt::LeftButton)
            return false;
        const QRect rect = m_list->visualRect(index);
        // The control lies at the trailing end of the row, which is the left side in a
        // right-to-left layout. The delegate mirrors the drawing in the same way, so a change
        // there must be repeated here.
        const bool onControl = layoutDirection() == Qt::RightToLeft
                                   ? mouse->position().x() < rect.left() + TransactionRowDelegate::ControlWidth
                                   : mouse->position().x() > rect.right() - TransactionRowDelegate::ControlWidth;
        if (!onControl)
            return false; // the row itself has no tap action
        // The same strip has two roles: it ticks the row in selection mode and opens the editor
        // otherwise.
        if (m_selectionMode) {
            toggleSelected(row->transactionId);
        } else {
            QCoro::Task<> editing = edit(*row);
            Q_UNUSED(editing);
        }
        // Reports the release as handled, so the view does not process it as well.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Access is decided before anything else: without it the panel covers both other pages, and with
// it refreshBody() picks between them. It runs again on each change of the access state.
void TransactionsScreen::refreshGate()
{
    const bool allowed = m_services->access.hasFeatureAccess(502);
    if (!allowed) {
        // The panel is made once and reused while access stays denied.
        if (!m_panel) {
            m_panel = new access::NoAccessPanel(m_services->access, m_services->translations, 502,
                                                tr(u"finance_settings.shortTitle"_s));
            m_gate->addWidget(m_panel);
        }
        m_gate->setCurrentWidget(m_panel);
        return;
    }
    if (m_panel) {
        // Deletion waits for the event loop, but the pointer is cleared at once: refreshBody()
        // returns early while it is set, and the list would not come back.
        m_panel->deleteLater();
        m_panel = nullptr;
    }
    refreshBody();
}

void TransactionsScreen::refreshBody()
{
    // While the no-access panel exists, a change in the farm data must not switch the stack away
    // from it.
    if (m_panel)
        return;
    const farm::FarmDataState &state = m_services->farmData.state();
    // The list needs both a loaded farm and the store its pages come from; otherwise the message
    // page tells why there is none.
    if (farm::loadedFarmData(state) && m_services->dashboardData) {
        m_gate->setCurrentWidget(m_full);
        return;
    }
    QString text;
    // Loading and failure have their own texts; any other state, or a loaded farm without a store,
    // reads as no data.
    if (std::holds_alternative<farm::FarmDataLoadingState>(state))
        text = tr(u"common.loading"_s);
    else if (const auto *error = std::get_if<farm::FarmDataErrorState>(&state))
        text = farm::shownMessage(*error, *m_services->translations);
    else
        text = tr(u"transactionScreen.noData"_s);
    m_message->setText(text);
    m_gate->setCurrentWidget(m_messagePage);
}

void TransactionsScreen::onFarmData()
{
    const farm::FarmDataState &state = m_services->farmData.state();
    const farm::FarmDataFields &fields = farm::farmData(state);
    // Both comparisons must come before the members take the new values, or no change would be
    // noticed.
    const bool farmChanged = fields.selectedFarmId != m_farmId;
    const bool dataChanged = fields.generation != m_generation;
    m_farmId = fields.selectedFarmId;
    m_generation = fields.generation;
    // Renewed before any reload, so that rows are painted with names from the current state.
    m_lookups = RowLookups(state);
    refreshBody();
    if (farmChanged) {
        // Another farm's ids mean nothing here.
        setSelectionMode(false);
        reload();
    } else if (dataChanged && farm::loadedFarmData(state)) {
        // Bookings changed here or on another device: the list is read again, so no deleted row stays listed.
        reload();
    }
    // Names of accounts and categories are looked up while painting, so rows that stay in the
    // model still need a repaint when the lookups change.
    m_model->repaintAll();
}

dashboard::TransactionFilters TransactionsScreen::filters() const
{
    dashboard::TransactionFilters f;
    f.accountId = m_accountFilter;
    f.recordType = m_recordTypeFilter;
    // The range counts only with both ends set; one end alone filters nothing. The days go out as
    // day numbers, taken from the local start of each day.
    if (m_rangeStart && m_rangeEnd) {
        f.startDay = db::dayNumberFromDate(m_rangeStart->startOfDay());
        f.endDay = db::dayNumberFromDate(m_rangeEnd->startOfDay());
    }
    return f;
}

// Like the two setters below, this just stores the choice. The list changes with the next reload,
// which the dialog's apply button triggers.
void TransactionsScreen::setDateRange(std::optional<QDate> start, std::optional<QDate> end)
{
    m_rangeStart = start;
    m_rangeEnd = end;
}

void TransactionsScreen::setAccountFilter(std::optional<qint64> accountId)
{
    m_accountFilter = accountId;
}

void TransactionsScreen::setRecordTypeFilter(std::optional<QString> code)
{
    m_recordTypeFilter = std::move(code);
}

void TransactionsScreen::clearFilters()
{
    m_rangeStart.reset();
    m_rangeEnd.reset();
    m_accountFilter.reset();
    m_recordTypeFilter.reset();
    // Unlike the setters, this loads at once.
    reload();
}

void TransactionsScreen::reload()
{
    const farm::FarmDataState &state = m_services->farmData.state();
    // Without a loaded farm, a selected one and the store, nothing is touched: the rows on show
    // stay rather than give way to a list that cannot load.
    if (!farm::loadedFarmData(state) || !farm::farmData(state).selectedFarmId || !m_services->dashboardData)
        return;
    m_offset = 0;
    // Forgets which first page is on show, so the next page data replaces the rows instead of
    // being joined to them.
    m_firstPage = nullptr;
    m_model->setRows({});
    // Assumes more rows until the answer says otherwise. The extra row stays blank, and onScroll()
    // does not ask for a page while no rows are held.
    m_model->setHasMore(true);
    m_model->setLoadingMore(false);
    // The store's old pages are cleared before the new request goes out, so the first page does
    // not meet rows of the previous list.
    QCoro::Task<> cleared = m_services->dashboardData->add(dashboard::ClearPaginatedTransactionsData{KeySuffix});
    Q_UNUSED(cleared);
    loadPage();
}

void TransactionsScreen::loadPage()
{
    const farm::FarmDataState &state = m_services->farmData.state();
    const std::optional<qint64> farmId = farm::farmData(state).selectedFarmId;
    if (!farm::loadedFarmData(state) || !farmId || !m_services->dashboardData)
        return;
    // A search of blanks alone counts as none. onPageData() trims in the same way and has to, as
    // the two requests are compared.
    const QString search = m_search.trimmed();
    dashboard::RequestPaginatedTransactionsData event{*farmId,
                                                      m_offset,
                                                      PageSize,
                                                      search.isEmpty() ? std::nullopt : std::optional<QString>(search),
                                                      filters(),
                                                      KeySuffix};
    // No result is awaited here: the rows come back through the store's signal to onPageData().
    QCoro::Task<> asked = m_services->dashboardData->add(std::move(event));
    Q_UNUSED(asked);
}

void TransactionsScreen::onScroll()
{
    // Guards against asking twice. The loading flag holds back further scroll signals while a page
    // is on its way, and an empty list is still waiting for its first page.
    if (!m_model->hasMore() || m_model->loadingMore() || m_model->rows().empty())
        return;
    const QScrollBar *bar = m_list->verticalScrollBar();
    // With a maximum of 1000 the next page is asked for from position 800 on. A list with less
    // than the margin to scroll asks at once, which fills a tall window page by page.
    if (bar->value() < bar->maximum() - LoadMoreMargin)
        return;
    // Set before the request, so scroll signals that come during the call already find it.
    m_model->setLoadingMore(true);
    // The next page starts after the rows held (the store joins a page only there).
    m_offset = qint64(m_model->rows().size());
    loadPage();
}

// Takes over what the store holds for the current list: rows are appended when it is a longer
// version of the list on show, and replaced otherwise. It runs for each change of the entry,
// including those that bring no rows.
void TransactionsScreen::onPageData()
{
    if (!m_services->dashboardData)
        return;
    const dashboard::DashboardDataState &state = m_services->dashboardData->state();
    const QString search = m_search.trimmed();
    const std::optional<qint64> farmId = farm::farmData(m_services->farmData.state()).selectedFarmId;
    // Only the list of the current search and filters: a late page of an earlier one is not shown.
    dashboard::RequestPaginatedTransactionsData current{farmId.value_or(0), 0, PageSize,
                                                        search.isEmpty() ? std::nullopt : std::optional<QString>(search),
                                                        filters(), KeySuffix};
    // Offset and limit are left out because they differ from page to page; what remains identifies
    // the list. The values must be built just as in loadPage(), or no page would match.
    const dashboard::RequestInputs asked = dashboard::toRequest(current).inputs.without({u"offset"_s, u"limit"_s});
    const dashboard::PagedRows *paged = dashboard::readTypedData<dashboard::PagedRows>(state, DataKey(), &asked);
    if (!paged || paged->pages.empty())
        return;
    const void *first = paged->pages.front().get();
    const qint64 held = qint64(m_model->rows().size());
    // The list on show goes on when the store's first page is still the same object and holds no
    // fewer rows than the model. After a reload m_firstPage is null, so this is false and the rows
    // are replaced.
    const bool continues = first == m_firstPage && paged->rowCount >= held;
    // While a page is awaited the method goes on even without new rows: an empty last page must
    // still clear the loading flag and update the extra row.
    if (continues && paged->rowCount == held && !m_model->loadingMore())
        return; // the same list; only its status changed
    std::vector<db::Transaction> rows;
    const qint64 farm = farmId.value_or(0);
    // Reads just what the model lacks. With 50 rows held and 100 in the store it starts at 50,
    // while a new list is read from 0.
    paged->forEachFrom(continues ? held : 0,
                       [&rows, farm](const nlohmann::json &row) { rows.push_back(transactionOfPageRow(row, farm)); });
    m_firstPage = first;
    if (continues)
        m_model->appendRows(std::move(rows));
    else
        m_model->setRows(std::move(rows));
    const auto hasMore = paged->members.find("hasMore");
    // The note is switched off first; the extra row then stays or goes, depending on the answer.
    m_model->setLoadingMore(false);
    // A missing member or one that is not a boolean counts as the end of the list, which stops
    // further requests.
    m_model->setHasMore(hasMore != paged->members.end() && hasMore->is_boolean() && hasMore->get<bool>());
    Q_EMIT pageShown();
}

// Leaving the mode also drops the selection, so entering it again starts with nothing ticked.
// Callers that still need the ids must copy them first.
void TransactionsScreen::setSelectionMode(bool on)
{
    m_selectionMode = on;
    if (!on)
        m_selected.clear();
    m_selectToggle->setIcon(icons::icon(on ? u"check_box"_s : u"check_box_outline_blank"_s, 24, look::OnSurface));
    refreshSelectionBar();
    m_model->repaintAll();
}

void TransactionsScreen::toggleSelected(qint64 transactionId)
{
    // remove() reports whether the id was there, so a second tap on a row takes it out again.
    if (!m_selected.remove(transactionId))
        m_selected.insert(transactionId);
    refreshSelectionBar();
    m_model->repaintAll();
}

void TransactionsScreen::selectAll()
{
    m_selected.clear();
    // Covers the rows loaded so far, not those of pages still to come.
    for (const db::Transaction &row : m_model->rows())
        m_selected.insert(row.transactionId);
    refreshSelectionBar();
    m_model->repaintAll();
}

void TransactionsScreen::refreshSelectionBar()
{
    m_selectAll->setVisible(m_selectionMode);
    m_selectionBar->setVisible(m_selectionMode);
    m_count->setText(QString(tr(u"transactionScreen.selection.selected"_s))
                         .replace(u"{0}"_s, QString::number(m_selected.size())));
    // A running deletion blocks the button; deleteSelected() calls this method again when it ends.
    m_delete->setEnabled(!m_deleting);
    // The bar may have just appeared or gone, which moves the floating button up or down.
    placeAddButton();
}

void TransactionsScreen::placeAddButton()
{
    // Above the selection bar while it shows, at the end of the list's bottom.
    const int bottom = m_selectionBar->isVisible() ? m_selectionBar->sizeHint().height() : 0;
    // A gap of 20 pixels to the trailing edge: in a list 400 wide the 56 wide button starts at
    // 324, and right to left it starts at 20.
    const int x = layoutDirection() == Qt::RightToLeft ? 20 : m_full->width() - m_add->width() - 20;
    m_add->move(x, m_full->height() - bottom - m_add->height() - 20);
    // Nothing in the layout keeps the button clear of the list, so it is brought to the front to
    // stay visible and clickable.
    m_add->raise();
}

QCoro::Task<> TransactionsScreen::deleteSelected()
{
    if (m_deleting)
        co_return; // the running deletion answers first
    // A copy of the ids, which has to be taken before setSelectionMode(false) empties the set.
    const QList<qint64> ids = m_selected.values();
    if (ids.isEmpty()) {
        snack(tr(u"financeMessages.noneSelected"_s));
        co_return;
    }
    // The screen can be destroyed while this coroutine sleeps, so the guard is tested after each
    // wait before a member is used.
    QPointer<TransactionsScreen> self(this);
    const FinanceServicesPtr services = m_services;
    // Set before the selection mode ends, because that call refreshes the bar and so disables the
    // delete button.
    m_deleting = true;
    snack(tr(u"transactionScreen.deleting"_s), look::Orange);
    setSelectionMode(false);
    // Shared with the callbacks, which can still write to it after this coroutine has given up
    // waiting.
    auto tally = std::make_shared<DeletionTally>();
    tally->asked = std::size_t(ids.size());
    auto finished = std::make_shared<bool>(false);
    // Every deletion runs at once; each answer is its own (a denial or a network failure counts as a failure),
    // and "deleted" is said only when every one succeeded.
    for (const qint64 id : ids) {
        // The loop starts the deletions without waiting for one another. With this screen as the
        // context, answers are no longer delivered once it is gone.
        QCoro::Task<farm::OperationOutcome> running = services->operations.run(DeleteTransactionRequested{id});
        QCoro::connect(std::move(running), this, [tally, services](const farm::OperationOutcome &outcome) {
            if (outcome.succeeded()) {
                ++tally->succeeded;
            } else {
                if (tally->firstFailure.isEmpty())
                    tally->firstFailure = farm::shownFailureText(outcome, *services->translations);
                ++tally->failed;
            }
        });
    }
    // One deadline covers the whole batch, however many ids it has. The steady clock is used
    // because a change of the system time does not move it.
    const auto deadline = std::chrono::steady_clock::now() + services->timings.deleteWait;
    while (!tally->done() && std::chrono::steady_clock::now() < deadline) {
        // The sleep hands control back to the event loop, which lets the answers arrive; without
        // it the loop would spin with the tally unchanged.
        co_await QCoro::sleepFor(std::chrono::milliseconds(20));
        if (!self)
            co_return;
    }
    tally->finished = true;
    // From here on a new deletion may start, even if answers of this one are still outstanding;
    // those go to the old tally.
    m_deleting = false;
    refreshSelectionBar();
    // Checked first: when time runs out the outcome is unknown, so neither success nor a count of
    // failures is claimed.
    if (!tally->done()) {
        snack(services->translations->translate(
                  u"financeMessages.deleteManyLate"_s,
                  {{u"seconds"_s, locale::integerText(std::chrono::duration_cast<std::chrono::seconds>(services->timings.deleteWait).count())}}),
              look::Red);
    } else if (tally->failed == 0) {
        snack(tr(u"transactionScreen.deleteSuccess"_s), look::Green);
    } else {
        // With 2 of 5 failed the placeholders get 2 and 5, and the plural form follows the 5.
        QString text = locale::translateCount(*services->translations, u"transactionScreen.deleteFailed"_s, qint64(tally->asked),
                                              {{u"0"_s, QString::number(tally->failed)}, {u"1"_s, QString::number(tally->asked)}});
        if (!tally->firstFailure.isEmpty())
            text += u": "_s + tally->firstFailure;
        snack(text, look::Red);
    }
    // Reloads after failure and timeout too, since part of the deletions may have gone through.
    reload();
    Q_EMIT deletionEnded();
}

QCoro::Task<> TransactionsScreen::duplicateSelected()
{
    // Duplicating opens one prefilled form, so it needs exactly one selected row.
    if (m_selected.size() != 1) {
        snack(tr(u"transactionScreen.selection.selectOne"_s));
        co_return;
    }
    const qint64 id = *m_selected.cbegin();
    std::optional<db::Transaction> original;
    // Copied out of the model, because a reload while the form is open would free the row. If the
    // id is no longer listed, nothing opens.
    for (const db::Transaction &row : m_model->rows())
        if (row.transactionId == id)
            original = row;
    if (!original)
        co_return;
    QPointer<TransactionsScreen> self(this);
    const std::optional<bool> saved = co_await showDuplicateTransactionScreen(this, m_services, *original);
    // A form closed without saving gives none or false; the selection then stays as it was.
    if (!self || !saved.value_or(false))
        co_return;
    setSelectionMode(false);
    reload();
}

// Takes the transaction by value: the caller passes a row of the model, which may be replaced
// while the form is open.
QCoro::Task<> TransactionsScreen::edit(db::Transaction transaction)
{
    QPointer<TransactionsScreen> self(this);
    const std::optional<bool> saved = co_await showRecordTransactionScreen(this, m_services, std::move(transaction));
    if (self && saved.value_or(false))
        reload();
}

QCoro::Task<> TransactionsScreen::openNew()
{
    QPointer<TransactionsScreen> self(this);
    const std::optional<bool> saved = co_await showRecordTransactionScreen(this, m_services);
    // The new booking may belong anywhere in the list or fall outside the filters, so the first
    // page is loaded again instead of inserting a row.
    if (self && saved.value_or(false))
        reload();
}

// Shows the filter choices in a sheet. They are written to the screen as they are made; the two
// buttons decide whether those are applied or cleared.
QCoro::Task<> TransactionsScreen::openFilterDialog()
{
    engine::Navigator *navigator = engine::Navigator::of(this);
    if (!navigator)
        co_return;
    QPointer<TransactionsScreen> self(this);
    auto *dialog = new QWidget;
    dialog->setObjectName(u"TransactionFilterDialog"_s);
    dialog->setStyleSheet(u"background: #1e1e1e;"_s);
    auto *column = new QVBoxLayout(dialog);
    column->setContentsMargins(20, 20, 20, 12);
    column->setSpacing(12);
    column->addWidget(look::textLabel(tr(u"transactionScreen.filter.title"_s), look::font(18, QFont::Bold),
                                      look::OnSurface, dialog));

    auto *range = new QPushButton(icons::icon(u"event"_s, 18, look::Primary),
                                  tr(u"transactionScreen.filter.selectDateRange"_s), dialog);
    range->setObjectName(u"DateRangeButton"_s);
    range->setStyleSheet(look::outlinedButtonStyle(look::Primary));
    range->setMinimumHeight(42);
    column->addWidget(range);
    const std::shared_ptr<const locale::Translations> t = m_services->translations;
    const engine::Clock *clock = m_services->clock;
    // The picker hangs on the dialog and goes with it, while the choice belongs to the screen,
    // hence the separate guard for it here and in the inner callback.
    connect(range, &QPushButton::clicked, dialog, [self, dialog, t, clock] {
        if (!self)
            return;
        ui::DatePickerOptions options;
        options.range = true;
        options.first = QDate(2000, 1, 1);
        options.last = clock->today();
        options.initial = options.last;
        QCoro::Task<std::optional<ui::DateRange>> picking = ui::showDateRangePicker(dialog, *t, options);
        QCoro::connect(std::move(picking), dialog, [self](const std::optional<ui::DateRange> &picked) {
            // Cancelling the picker gives none and keeps the range chosen before.
            if (self && picked)
                self->setDateRange(picked->start, picked->end);
        });
    });

    const auto comboStyle = u"QComboBox { background: #262626; color: white; border: 1px solid #424242; "
                            "border-radius: 8px; padding: 8px 10px; min-height: 24px; }"_s;
    auto *accounts = new QComboBox(dialog);
    accounts->setObjectName(u"AccountFilter"_s);
    accounts->setStyleSheet(comboStyle);
    // The first entry carries an invalid QVariant, which stands for no filter and is read back as
    // none below.
    accounts->addItem(tr(u"transactionScreen.filter.selectAccount"_s), QVariant());
    if (const farm::FarmDataLoadedState *loaded = farm::loadedFarmData(m_services->farmData.state()))
        for (const db::Account &account : *loaded->accounts)
            accounts->addItem(account.accountName, QVariant::fromValue<qint64>(account.accountId));
    // The earlier choice is set before the signal is connected, so this does not call the setter.
    // An account that is not listed gives -1, which is raised to the first entry.
    if (m_accountFilter)
        accounts->setCurrentIndex(std::max(0, accounts->findData(QVariant::fromValue<qint64>(*m_accountFilter))));
    column->addWidget(accounts);
    connect(accounts, &QComboBox::currentIndexChanged, dialog, [self, accounts](int) {
        if (!self)
            return;
        const QVariant id = accounts->currentData();
        self->setAccountFilter(id.isValid() ? std::optional<qint64>(id.value<qint64>()) : std::nullopt);
    });

    auto *types = new QComboBox(dialog);
    types->setObjectName(u"RecordTypeFilter"_s);
    types->setStyleSheet(comboStyle);
    types->addItem(tr(u"transactionScreen.filter.selectRecordType"_s), QVariant());
    for (const QString &code : {u"I"_s, u"E"_s, u"T"_s})
        types->addItem(recordTypeLabel(code, *t), code);
    // As with the accounts, set before connecting, and an unlisted code falls back to the first
    // entry.
    if (m_recordTypeFilter)
        types->setCurrentIndex(std::max(0, types->findData(*m_recordTypeFilter)));
    column->addWidget(types);
    connect(types, &QComboBox::currentIndexChanged, dialog, [self, types](int) {
        if (!self)
            return;
        const QVariant code = types->currentData();
        self->setRecordTypeFilter(code.isValid() ? std::optional<QString>(code.toString()) : std::nullopt);
    });

    auto *buttons = new QHBoxLayout;
    auto *clear = new QPushButton(tr(u"transactionScreen.filter.clearFilters"_s), dialog);
    clear->setObjectName(u"ClearFilters"_s);
    clear->setFlat(true);
    clear->setStyleSheet(look::textButtonStyle(look::Red));
    auto *apply = new QPushButton(tr(u"transactionScreen.filter.apply"_s), dialog);
    apply->setObjectName(u"ApplyFilters"_s);
    apply->setFlat(true);
    apply->setStyleSheet(look::textButtonStyle(look::Primary));
    buttons->addWidget(clear);
    buttons->addStretch(1);
    buttons->addWidget(apply);
    column->addLayout(buttons);
    // The navigator is looked up at the time of the click, and the text passed to it becomes the
    // result awaited below.
    connect(clear, &QPushButton::clicked, dialog, [dialog] {
        if (auto *owner = engine::Navigator::of(dialog))
            owner->finish(dialog, QStringLiteral("clear"));
    });
    connect(apply, &QPushButton::clicked, dialog, [dialog] {
        if (auto *owner = engine::Navigator::of(dialog))
            owner->finish(dialog, QStringLiteral("apply"));
    });
    engine::SheetOptions options;
    options.placement = engine::SheetPlacement::Centre;
    options.widthShare = widgets::dialogWidthShare(navigator);
    const std::optional<QString> answer = co_await navigator->showSheet<QString>(dialog, std::move(options));
    if (!self || !answer)
        co_return; // dismissed: the choices stay and count from the next reload
    if (*answer == u"clear"_s)
        clearFilters();
    else
        reload();
}

// ---- row painting ----

QSize TransactionRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    // The width follows the view and the height is fixed, which the view's uniform row sizes
    // depend on.
    return {option.rect.width(), RowHeight};
}

void TransactionRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // Gathers what the row shows from the screen's lookups and clock; the drawing itself is left
    // to paintTransactionRow(), which needs neither screen nor model.
    const TransactionListModel &model = m_screen.model();
    const db::Transaction *row = model.at(index.row());
    if (!row) {
        // The extra last row: a note while the next page loads, else nothing.
        if (model.loadingMore()) {
            painter->save();
            painter->setPen(look::Muted);
            painter->setFont(look::font(13));
            painter->drawText(option.rect, Qt::AlignCenter, m_screen.translations().translate(u"common.loading"_s));
            painter->restore();
        }
        return;
    }
    const locale::Translations &t = m_screen.translations();
    const db::Account account = m_screen.lookups().accountOfTransaction(*row, t);
    TransactionRowLook shown;
    // Counts from 1 by position in the list, so a transaction's number can change when the list
    // reloads.
    shown.number = index.row() + 1;
    shown.category = m_screen.lookups().categoryLabel(row->subcategory, t, row->recordType);
    shown.account = account.accountName;
    shown.currency = account.currency;
    shown.paymentMethod = m_screen.lookups().paymentMethodLabel(row->paymentMethodId, t);
    shown.day = relativeDayLabel(row->date, m_screen.now(), t);
    // Tested by id, so the marking follows the transaction and not the row position.
    shown.selected = m_screen.selectionMode() && m_screen.selectedIds().contains(row->transactionId);
    if (m_screen.selectionMode())
        shown.controlIcon = shown.selected ? u"check_box"_s : u"check_box_outline_blank"_s;
    paintTransactionRow(painter, option.rect, option.direction, *row, shown, t);
}

// Draws one card from the data given: a badge at the start, the control at the end and three lines
// of text in between. Each rectangle is worked out for both directions, and later ones build on
// earlier ones, so their order matters.
void paintTransactionRow(QPainter *painter, const QRect &rect, Qt::LayoutDirection direction,
                         const db::Transaction &transaction, const TransactionRowLook &shown,
                         const locale::Translations &t)
{
    const db::Transaction *row = &transaction;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect area = rect.adjusted(12, 4, -12, -4);
    const int ControlWidth = TransactionRowDelegate::ControlWidth;
    const bool selected = shown.selected;
    QPainterPath card;
    // Moved in by half a pixel, so that a line one pixel wide falls on whole pixels and stays
    // sharp.
    card.addRoundedRect(QRectF(area).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    painter->fillPath(card, selected ? withAlpha(look::Primary, 0.3) : look::Card);
    painter->setPen(QPen(selected ? look::Primary : QColor(0x52, 0x68, 0x50), selected ? 2 : 1));
    painter->drawPath(card);

    const bool rtl = direction == Qt::RightToLeft;
    const RecordTypeBadge &badge = recordTypeStyle(row->recordType);
    const int inner = 12;
    QRect content = area.adjusted(inner, 10, -inner, -10);
    // The numbered badge.
    const QRect badgeRect = rtl ? QRect(content.right() - 36, content.top() + 6, 36, 36)
                                : QRect(content.left(), content.top() + 6, 36, 36);
    QPainterPath badgePath;
    badgePath.addRoundedRect(QRectF(badgeRect), 8, 8);
    painter->fillPath(badgePath, withAlpha(badge.colour, 0.1));
    painter->setPen(badge.colour);
    painter->setFont(look::iconFont(16));
    // The icon is a character of an icon font. It gets the upper 20 of the badge's 36 pixels, and
    // the number starts 19 pixels down, so the two sit one above the other.
    painter->drawText(badgeRect.adjusted(0, 1, 0, -15), Qt::AlignHCenter | Qt::AlignTop, icons::glyph(badge.icon));
    painter->setFont(look::font(10, QFont::Bold));
    painter->drawText(badgeRect.adjusted(0, 19, 0, 0), Qt::AlignHCenter | Qt::AlignTop,
                      QString::number(shown.number));
    // The control at the end: the edit button, or the check box in selection mode.
    const QRect control = rtl ? QRect(area.left(), area.top(), ControlWidth, area.height())
                              : QRect(area.right() - ControlWidth, area.top(), ControlWidth, area.height());
    painter->setFont(look::iconFont(22));
    painter->setPen(selected ? look::Primary : look::Muted);
    painter->drawText(control, Qt::AlignCenter, icons::glyph(shown.controlIcon));
    // The texts between them.
    QRect texts = rtl ? QRect(control.right() + 4, content.top(), badgeRect.left() - 12 - control.right() - 4, content.height())
                      : QRect(badgeRect.right() + 12, content.top(), control.left() - 4 - badgeRect.right() - 12,
                              content.height());
    QString chip = amountChipText(row->amount, shown.currency);
    const QColor chipColour = amountChipIsGain(row->amount) ? look::Green : look::Red;
    // Whole-number division: a height of 70 gives three lines of 23 and leaves one pixel unused.
    const int lineHeight = texts.height() / 3;
    // The sides are already chosen for the direction: absolute, or the painter's own right-to-left mirrors them
    // back and every piece drifts to the middle of its line (an account name running into its record type).
    const Qt::Alignment start = (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter | Qt::AlignAbsolute;
    const Qt::Alignment end = (rtl ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter | Qt::AlignAbsolute;
    // First line: the category, then the amount chip.
    QFont chipFont = look::font(12, QFont::Bold);
    const QRect first(texts.left(), texts.top(), texts.width(), lineHeight);
    // The chip keeps room for the category; an amount too long for it goes in its compact form, never cut.
    if (QFontMetrics(chipFont).horizontalAdvance(chip) + 16 > first.width() * 3 / 5)
        chip = compactAmountChipText(row->amount, shown.currency);
    // Measured again, as the text may have become the compact one; the padding is 8 pixels on each
    // side.
    const int chipWidth = QFontMetrics(chipFont).horizontalAdvance(chip) + 16;
    const QRect chipRect = rtl ? QRect(first.left(), first.top() + 2, chipWidth, lineHeight - 4)
                               : QRect(first.right() - chipWidth, first.top() + 2, chipWidth, lineHeight - 4);
    QPainterPath chipPath;
    chipPath.addRoundedRect(QRectF(chipRect), 8, 8);
    painter->fillPath(chipPath, withAlpha(chipColour, 0.1));
    painter->setPen(QPen(withAlpha(chipColour, 0.3), 1));
    painter->drawPath(chipPath);
    painter->setPen(chipColour);
    painter->setFont(chipFont);
    painter->drawText(chipRect, Qt::AlignCenter, chip);
    // The category gets what the chip leaves, less a gap of 8 pixels, and is cut with an ellipsis
    // when it is longer.
    const QRect categoryRect = rtl ? QRect(chipRect.right() + 8, first.top(), first.right() - chipRect.right() - 8, lineHeight)
                                   : QRect(first.left(), first.top(), chipRect.left() - 8 - first.left(), lineHeight);
    QFont bold = look::font(14, QFont::Bold);
    painter->setFont(bold);
    painter->setPen(look::OnSurface);
    painter->drawText(categoryRect, start,
                      QFontMetrics(bold).elidedText(shown.category, Qt::ElideRight, categoryRect.width()));
    // Second line: the account (three parts) and the record type (two parts, at the end).
    QFont small = look::font(12);
    painter->setFont(small);
    const QFontMetrics metrics(small);
    const QRect second(texts.left(), texts.top() + lineHeight, texts.width(), lineHeight);
    const int accountWidth = second.width() * 3 / 5;
    const QRect accountRect = rtl ? QRect(second.right() - accountWidth, second.top(), accountWidth, lineHeight)
                                  : QRect(second.left(), second.top(), accountWidth, lineHeight);
    const QRect typeRect = rtl ? QRect(second.left(), second.top(), second.width() - accountWidth, lineHeight)
                               : QRect(second.left() + accountWidth, second.top(), second.width() - accountWidth, lineHeight);
    painter->setPen(look::Muted);
    painter->drawText(accountRect, start, metrics.elidedText(shown.account, Qt::ElideRight, accountRect.width()));
    painter->setPen(badge.colour);
    painter->drawText(typeRect, end, metrics.elidedText(recordTypeLabel(row->recordType, t), Qt::ElideRight, typeRect.width()));
    // Third line: the payment method and the day.
    const QRect third(texts.left(), texts.top() + 2 * lineHeight, texts.width(), lineHeight);
    painter->setPen(look::Muted);
    const QString &day = shown.day;
    // The day is measured first and keeps its full width; the payment method takes the rest and is
    // shortened if need be.
    const int dayWidth = metrics.horizontalAdvance(day) + 4;
    const QRect dayRect = rtl ? QRect(third.left(), third.top(), dayWidth, lineHeight)
                              : QRect(third.right() - dayWidth, third.top(), dayWidth, lineHeight);
    const QRect methodRect = rtl ? QRect(dayRect.right() + 8, third.top(), third.right() - dayRect.right() - 8, lineHeight)
                                 : QRect(third.left(), third.top(), dayRect.left() - 8 - third.left(), lineHeight);
    painter->drawText(methodRect, start,
                      metrics.elidedText(shown.paymentMethod, Qt::ElideRight, methodRect.width()));
    painter->drawText(dayRect, end, day);
    // Pairs with the save() at the top: the view uses the same painter for the next row, which
    // must not inherit this one's pen, font or antialiasing.
    painter->restore();
}

} // namespace tolvane::finance
