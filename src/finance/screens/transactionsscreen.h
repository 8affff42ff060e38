#pragma once

#include "dashboard/data/transactionpages.h"
#include "database/rows/financetables.h"
#include "finance/screens/financescreenservices.h"
#include "finance/screens/transactionrows.h"

#include <QtCore/QAbstractListModel>
#include <QtCore/QDate>
#include <QtCore/QSet>
#include <QtWidgets/QStyledItemDelegate>
#include <QtWidgets/QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QPainter;
class QLineEdit;
class QListView;
class QPushButton;
class QStackedWidget;
class QTimer;

namespace tolvane::access { class NoAccessPanel; }

namespace tolvane::finance {

/// The listed transactions, as the page data holds them; one extra last row while more may follow.
class TransactionListModel final : public QAbstractListModel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TransactionListModel)
public:
    explicit TransactionListModel(QObject *parent = nullptr) : QAbstractListModel(parent) {}

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    /// Replaces the list; only the rows beyond those held are added when `rows` continues it.
    void setRows(std::vector<db::Transaction> rows);
    /// Adds rows at the end.
    void appendRows(std::vector<db::Transaction> rows);
    void setHasMore(bool hasMore);
    void setLoadingMore(bool loading);
    /// Asks the view to paint every row again (the selection or the farm data changed).
    void repaintAll();

    const std::vector<db::Transaction> &rows() const { return m_rows; }
    bool hasMore() const { return m_hasMore; }
    bool loadingMore() const { return m_loadingMore; }
    /// The row at `row`, null for the extra last row.
    const db::Transaction *at(int row) const;

private:
    std::vector<db::Transaction> m_rows;
    bool m_hasMore = true;
    bool m_loadingMore = false;
};

/// The full list of the selected farm's transactions, a page of 20 at a time from the dashboard figures, with a
/// search, filters by date range, account and record type, editing and recording, and a selection to delete
/// several or duplicate one. Rows are painted by a delegate over a model: a farm of 20,000 transactions builds
/// no widget per row.
class TransactionsScreen final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TransactionsScreen)
public:
    static constexpr int PageSize = 20;
    /// The data key of the screen's pages.
    static const QString &DataKey();

    explicit TransactionsScreen(FinanceServicesPtr services, QWidget *parent = nullptr);
    ~TransactionsScreen() override;

    // What the screen holds, for the rows' painter and the tests.
    const TransactionListModel &model() const { return *m_model; }
    bool selectionMode() const { return m_selectionMode; }
    const QSet<qint64> &selectedIds() const { return m_selected; }
    const RowLookups &lookups() const { return m_lookups; }
    const locale::Translations &translations() const;
    /// What "now" is for the rows' relative days (the services' clock).
    QDateTime now() const;
    qint64 offset() const { return m_offset; }
    /// The filters the next page request sends (empty: none).
    dashboard::TransactionFilters filters() const;
    QString searchText() const { return m_search; }
    bool showsAccessPanel() const;
    bool showsList() const;
    /// The text shown instead of the list (loading, an error, no farm data), empty while the list shows.
    QString messageText() const;

    QLineEdit *searchField() const { return m_searchField; }
    QListView *listView() const { return m_list; }
    QPushButton *addButton() const { return m_add; }
    QPushButton *selectionToggle() const { return m_selectToggle; }
    QPushButton *selectAllButton() const { return m_selectAll; }
    QPushButton *filterButton() const { return m_filter; }
    QPushButton *deleteButton() const { return m_delete; }
    QPushButton *duplicateButton() const { return m_duplicate; }
    QLabel *selectionCount() const { return m_count; }

    // The filter dialog's choices, written at once and used from the next reload on.
    void setDateRange(std::optional<QDate> start, std::optional<QDate> end);
    void setAccountFilter(std::optional<qint64> accountId);
    void setRecordTypeFilter(std::optional<QString> code);
    /// The dialog's "clear": no filter, then a reload.
    void clearFilters();

    /// Empties the list and asks for its first page again.
    void reload();
    /// Asks for the next page when the list is scrolled near its end and more may follow.
    void onScroll();
    void setSelectionMode(bool on);
    void toggleSelected(qint64 transactionId);
    /// Selects exactly the loaded rows.
    void selectAll();
    /// Deletes the selected transactions; completes when every answer came or the wait ended.
    QCoro::Task<> deleteSelected();
    /// Opens a new transaction filled in from the one selected transaction.
    QCoro::Task<> duplicateSelected();
    /// Opens `transaction` to edit.
    QCoro::Task<> edit(db::Transaction transaction);
    QCoro::Task<> openFilterDialog();

Q_SIGNALS:
    /// A page was taken into the list.
    void pageShown();
    /// A deletion ended (after its message showed).
    void deletionEnded();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void placeAddButton();
    void refreshGate();
    void refreshBody();
    void refreshSelectionBar();
    void onPageData();
    void loadPage();
    void onFarmData();
    QCoro::Task<> openNew();
    QString tr(const QString &key) const;
    void snack(const QString &text, std::optional<QColor> colour = std::nullopt);

    FinanceServicesPtr m_services;
    TransactionListModel *m_model;
    RowLookups m_lookups;
    QStackedWidget *m_gate;
    QWidget *m_full = nullptr;
    QWidget *m_messagePage = nullptr;
    QLabel *m_message = nullptr;
    access::NoAccessPanel *m_panel = nullptr;
    QLineEdit *m_searchField = nullptr;
    QListView *m_list = nullptr;
    QPushButton *m_add = nullptr;
    QPushButton *m_selectToggle = nullptr;
    QPushButton *m_selectAll = nullptr;
    QPushButton *m_filter = nullptr;
    QWidget *m_selectionBar = nullptr;
    QLabel *m_count = nullptr;
    QPushButton *m_delete = nullptr;
    QPushButton *m_duplicate = nullptr;

    bool m_selectionMode = false;
    QSet<qint64> m_selected;
    QString m_search;
    std::optional<QDate> m_rangeStart, m_rangeEnd;
    std::optional<qint64> m_accountFilter;
    std::optional<QString> m_recordTypeFilter;
    qint64 m_offset = 0;
    bool m_started = false;
    /// The first page of the list shown, to tell a further page of it from a new list.
    const void *m_firstPage = nullptr;
    /// The farm and data generation the list was read at.
    std::optional<qint64> m_farmId;
    qint64 m_generation = -1;
    /// A deletion's wait is running; a second tap on delete waits for it.
    bool m_deleting = false;
};

/// What one transaction row shows besides the transaction itself.
struct TransactionRowLook {
    /// Position in its list, from 1.
    int number = 1;
    QString category;
    QString account;
    QString currency;
    QString paymentMethod;
    QString day;
    /// The icon of the control at the row's end, and whether the row is a selected one.
    QString controlIcon = QStringLiteral("edit");
    bool selected = false;
};
/// Paints a transaction row into `rect`: the numbered record-type badge, category and amount chip, account and
/// record type, payment method and day, and the control icon at the end. Shared by the transactions list and the
/// recent transactions card.
void paintTransactionRow(QPainter *painter, const QRect &rect, Qt::LayoutDirection direction,
                         const db::Transaction &transaction, const TransactionRowLook &look,
                         const locale::Translations &t);

/// Paints one transaction row of `TransactionsScreen`: the numbered record-type badge, category and amount chip,
/// account and record type, payment method and day, and the edit button or the check box.
class TransactionRowDelegate final : public QStyledItemDelegate {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TransactionRowDelegate)
public:
    static constexpr int RowHeight = 92;
    /// The width of the edit button's or check box's area at the row's end.
    static constexpr int ControlWidth = 52;

    explicit TransactionRowDelegate(const TransactionsScreen &screen, QObject *parent = nullptr)
        : QStyledItemDelegate(parent), m_screen(screen)
    {
    }
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    const TransactionsScreen &m_screen;
};

} // namespace tolvane::finance
