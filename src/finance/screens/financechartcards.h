#pragma once

// The finance dashboard's chart cards: the balance projection (bars of the past and projected daily balance
// with five milestones), the net cash flow (a line per day or month) and the operating-costs and
// source-of-income breakdowns (a pie by category or label over a picked range). Each keeps its chart for its
// whole life and redraws it in place.

#include "dashboard/cards/financecharts.h"
#include "ui/cards/chartcards.h"
#include "ui/cards/dashboardcard.h"

#include <qcoro/qcorotask.h>

class QPieSeries;
class QPushButton;

namespace tolvane::finance {

/// The "balance_projection" card.
class BalanceProjectionCard final : public ui::DashboardCard {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BalanceProjectionCard)
public:
    explicit BalanceProjectionCard(ui::DashboardContextPtr context, QWidget *parent = nullptr);
    ui::InsightChartCard *chartCard() const { return m_chart; }

protected:
    void requestData() override;
    void render() override;
    QStringList watchedKeys() const override;

private:
    ui::InsightChartCard *m_chart = nullptr;
};

/// The "cash_flow" card: tab 0 the past 30 days, tab 1 the past 12 months.
class CashFlowCard final : public ui::DashboardCard {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CashFlowCard)
public:
    explicit CashFlowCard(ui::DashboardContextPtr context, QWidget *parent = nullptr);
    int selectedTab() const { return m_tab; }
    ui::TrendChartCard *chartCard() const { return m_chart; }
    /// The tab chosen: shows that period's figures at once, then asks for them.
    void onTabChanged(int index);

protected:
    void requestData() override;
    void render() override;
    QStringList watchedKeys() const override;

private:
    int m_tab = 0;
    ui::TrendChartCard *m_chart = nullptr;
};

/// The pie of a breakdown card, on the chart card frame: title, range, total, the period row, the two tabs, the
/// pie with its legend and the insight strip.
class CategoryBreakdownChart final : public ui::ChartCardFrame {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CategoryBreakdownChart)
public:
    struct Args {
        dashboard::BreakdownChartData data;
        QString title;
        QString subtitle;
        QStringList tabLabels;
        QString insightKey;
        dashboard::InsightTexts insight;
        /// The legend's one line while there is no figure yet to break down.
        QString emptyLegend;
    };
    CategoryBreakdownChart(ui::ChartAssistantHooks hooks, std::shared_ptr<const locale::Translations> translations = {},
                           QWidget *parent = nullptr);
    void setArgs(const Args &args);
    const Args &args() const { return m_args; }
    QPieSeries *pie() const { return m_pie; }
    /// The section drawn enlarged (-1 for none).
    int touchedSection() const { return m_touched; }
    void touchSection(int index);

private:
    Args m_args;
    QPieSeries *m_pie = nullptr;
    int m_touched = -1;
};

/// The "operating_costs" and "source_of_income" cards: a breakdown by category (tab 0) or label (tab 1) over a
/// range that starts as the 30 days up to the card's creation.
class BreakdownCard final : public ui::DashboardCard {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BreakdownCard)
public:
    BreakdownCard(ui::DashboardContextPtr context, dashboard::BreakdownCardKind kind, QWidget *parent = nullptr);
    int groupingTab() const { return m_tab; }
    QDateTime rangeStart() const { return m_start; }
    QDateTime rangeEnd() const { return m_end; }
    CategoryBreakdownChart *chartCard() const { return m_chart; }
    /// The operating costs' panel while the farm data is not loaded; null on the source of income.
    QWidget *loadingPanel() const { return m_loading; }
    QPushButton *changeButton() const { return m_change; }
    /// Shows the other grouping's figures already held; the next request asks for it.
    void onTabChanged(int index);
    /// A range chosen in the picker: longer than a year is refused, else shown and asked for.
    void applyRange(QDate start, QDate end);
    QCoro::Task<> pickDateRange();

protected:
    void requestData() override;
    void render() override;
    QStringList watchedKeys() const override;

private:
    QString stem() const;
    QString dataKey() const;
    std::vector<dashboard::DashboardRequest> requests() const;

    dashboard::BreakdownCardKind m_kind;
    int m_tab = 0;
    QDateTime m_start;
    QDateTime m_end;
    bool m_picking = false;
    CategoryBreakdownChart *m_chart = nullptr;
    QWidget *m_loading = nullptr;
    QWidget *m_periodRow = nullptr;
    class QLabel *m_periodText = nullptr;
    QPushButton *m_change = nullptr;
};

} // namespace tolvane::finance
