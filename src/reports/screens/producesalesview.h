#pragma once

#include "dashboard/cards/salerules.h"
#include "dashboard/data/dashboarddatastate.h"
#include "database/rows/typerow.h"
#include "farm/immutable.h"
#include "reports/reportlists.h"
#include "reports/screens/listviewparts.h"
#include "reports/screens/reportsteps.h"
#include "ui/pickers/datepicker.h"

#include <QtCore/QSet>
#include <QtWidgets/QWidget>

#include <nlohmann/json.hpp>

#include <qcoro/qcorotask.h>

#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;
class QStackedLayout;

namespace tolvane::dashboard { class CardDataWatch; }
namespace tolvane::reports {

class WindowedList;

/// The farm's produce sales, newest first, twenty more each time the list is scrolled into its last fifth,
/// filtered by produce type and sale days. A sale recorded in the last 72 hours can be reversed: its report is
/// deleted, and the server gives back its stock and takes its income off the account. The pages come from the
/// dashboard store, which keeps them under the view's own key (the sales card's five stay apart) with the filters
/// they were asked with; the view shows only pages of its own filters.
class ProduceSalesFullView final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProduceSalesFullView)
public:
    static constexpr int PageSize = 20;

    explicit ProduceSalesFullView(ReportScreenServices services, QWidget *parent = nullptr);
    ~ProduceSalesFullView() override;

    /// Asks for `page` of the current filters (feature 908 and a loaded farm, or nothing).
    void requestPage(int page);
    /// The next-page step: one further page while no load is under way and the list may have more.
    void loadNextPage();
    /// Sets the filters (page 0 again) and asks for them.
    void setProduceType(std::optional<db::TypeRow> type);
    void setDateRange(std::optional<ui::DateRange> range);
    void clearFilters();
    /// Opens the produce type sheet / the date range picker.
    QCoro::Task<> pickProduceType();
    QCoro::Task<> pickDateRange();
    /// The confirmation and reversal behind a row's reverse button.
    QCoro::Task<> reverseSale(qint64 reportId, QString productName);

    int page() const { return m_page; }
    bool loading() const { return m_loading; }
    const std::optional<db::TypeRow> &produceType() const { return m_type; }
    const std::optional<ui::DateRange> &dateRange() const { return m_range; }
    QPushButton *produceTypeButton() const { return m_typeButton; }
    QPushButton *dateRangeButton() const { return m_rangeButton; }
    QPushButton *clearFiltersButton() const { return m_clear; }
    WindowedList *list() const { return m_list; }
    bool showsEmptyPanel() const;
    /// The sales listed now.
    int saleCount() const;

private:
    dashboard::RequestInputs askedInputs() const;
    void send(qint64 limit, qint64 offset, QString source);
    void render();
    void renderFilters();
    void onFarmDataChanged();
    void reloadShownPages();
    QWidget *buildRow(int index);
    QString dataKey() const;

    ReportScreenServices m_services;
    dashboard::CardDataWatch *m_watch = nullptr;
    QPushButton *m_typeButton = nullptr;
    QPushButton *m_rangeButton = nullptr;
    QPushButton *m_clear = nullptr;
    QStackedLayout *m_lists = nullptr;
    QWidget *m_empty = nullptr;
    WindowedList *m_list = nullptr;
    QProgressBar *m_progress = nullptr;
    std::optional<db::TypeRow> m_type;
    std::optional<ui::DateRange> m_range;
    int m_page = 0;
    bool m_loading = false;
    /// The pages on show (of the current filters), shared with the store's state, and whether they are all.
    farm::Immutable<nlohmann::json> m_sales;
    bool m_complete = false;
    ListDeletions m_reversals;
    std::optional<qint64> m_farmId;
    qint64 m_generation = 0;
};

/// The row of one sale as both produce sales lists draw it: product, time, payment badge, quantity, amounts and
/// buyer (or seller); while the sale may be reversed, a red button that runs `onReverse` (disabled while
/// `reverseWaiting`: its reversal waits for an answer). `dimmed` draws it at half strength (a card's sample row).
QWidget *produceSaleRowWidget(const dashboard::SaleRow &sale, const locale::Translations &translations,
                              std::function<void()> onReverse, bool reverseWaiting = false, bool dimmed = false);

/// Shows the produce sales under the header "produceSales.allSales" in a sheet over `context`.
QCoro::Task<> showProduceSalesFullView(QWidget *context, ReportScreenServices services);

} // namespace tolvane::reports
