#pragma once

// The chart cards of the activity and analytics dashboards: the staff comparison (bars of completion), the
// health trend (deaths and illnesses, with a picked range), the feed and weight trend and the production trend
// (both filtered by a place or group of the farm). Each keeps one chart for its life and redraws it in place.

#include "dashboard/cards/activityfigurerequests.h"
#include "dashboard/data/cardrequests.h"
#include "ui/cards/chartcards.h"
#include "ui/cards/dashboardcard.h"

#include "ui/pickers/datepicker.h"

#include <qcoro/qcorotask.h>

class QComboBox;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace tolvane::ui {
class EntitySelectorChip;
class ScopeSelector;
} // namespace tolvane::ui
namespace tolvane::dashboard {

/// The activity dashboard's "staff_comparison" card: one bar per staff member on 0..100 %, coloured by
/// completion, over the last 30 or 60 days. `build` makes the store's request of one period.
class StaffComparisonCard final : public ui::DashboardCard {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StaffComparisonCard)
public:
    enum class View { loading, error, chart };

    explicit StaffComparisonCard(ui::DashboardContextPtr context, StaffCompletionRequestFn build = {},
                                 QWidget *parent = nullptr);

    View view() const;
    int selectedPeriodIndex() const { return m_periodIndex; }
    ui::InsightChartCard *chartCard() const { return m_chart; }
    QPushButton *retryButton() const { return m_retry; }

protected:
    void requestData() override;
    void render() override;
    QStringList watchedKeys() const override;

private:
    void onPeriodTabChanged(int index);
    QString selectedPeriod() const;

    StaffCompletionRequestFn m_build;
    int m_periodIndex = 0;
    QStackedWidget *m_pages = nullptr;
    ui::InsightChartCard *m_chart = nullptr;
    QPushButton *m_retry = nullptr;
};

/// The analytics dashboard's "health_trend" card: deaths and illnesses per day or month over the last 30 days,
/// the last 12 months or a picked range of days.
class HealthTrendCard final : public ui::DashboardCard {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HealthTrendCard)
public:
    explicit HealthTrendCard(ui::DashboardContextPtr context, QWidget *parent = nullptr);

    const HealthSelection &selection() const { return m_selection; }
    ui::TrendChartCard *chartCard() const { return m_chart; }
    QPushButton *rangeChip() const { return m_rangeChip; }
    /// Shows a confirmed range as the picker does: the range's days, then a request for them.
    void applyCustomRange(QDate start, QDate end);
    /// The picker over the card, between today - 730 days and today.
    QCoro::Task<> pickCustomRange();

protected:
    void requestData() override;
    void render() override;
    QStringList watchedKeys() const override;

private:
    void onPeriodTabChanged(int index);
    void requestSelection(const QString &source);

    HealthSelection m_selection;
    ui::TrendChartCard *m_chart = nullptr;
    QPushButton *m_rangeChip = nullptr;
    bool m_picking = false;
};

/// What the two scope-filtered cards share: the place chip ("All" for the farm), its clear button, the
/// selection and its reset on a farm switch.
class ScopedTrendCard : public ui::DashboardCard {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ScopedTrendCard)
public:
    const TrendSelection &selection() const { return m_selection; }
    const std::optional<QString> &scopeName() const { return m_scopeName; }
    ui::EntitySelectorChip *scopeChip() const { return m_chip; }
    QToolButton *clearButton() const { return m_clear; }
    /// A place picked in the chip: "Farm" is the whole farm again.
    void onScopeChosen(const QString &type, qint64 id, const QString &name);
    /// Back to the whole farm (and, for production, its primary produce).
    void clearFilters();

protected:
    ScopedTrendCard(ui::DashboardContextPtr context, QString requestName, QString clearTooltipKey, QWidget *parent);

    /// The selection changed by the user: redraw, then ask at once.
    void selectionChanged();
    /// A new farm: back to its whole farm (the previous farm's ids mean nothing here).
    bool followFarm();
    void rebuildChip();
    /// The period tabs and the filter row (`filters`, then the chip and the clear button), with the feature only.
    void showControls(ui::ChartCardFrame &chart, bool access, QList<QWidget *> filters);
    /// Whether the clear button shows.
    virtual bool filtered() const { return m_selection.scopeType != u"Farm"; }

    TrendSelection m_selection;
    std::optional<QString> m_scopeName;
    ui::EntitySelectorChip *m_chip = nullptr;
    QToolButton *m_clear = nullptr;

private:
    std::optional<qint64> m_farm;
    QString m_clearTooltipKey;
};

/// The analytics dashboard's "feed_weight_trend" card: average feed per animal and average weight in the
/// farm's weight unit, for the farm or one place or group of it.
class FeedWeightTrendCard final : public ScopedTrendCard {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FeedWeightTrendCard)
public:
    explicit FeedWeightTrendCard(ui::DashboardContextPtr context, QWidget *parent = nullptr);

    ui::TrendChartCard *chartCard() const { return m_chart; }

protected:
    void requestData() override;
    void render() override;
    QStringList watchedKeys() const override;

private:
    ui::TrendChartCard *m_chart = nullptr;
};

/// The analytics dashboard's "production_trend" card: bars of one produce type in its unit, for the farm or
/// one place or group of it, the produce picked in a drop-down when the farm has several.
class ProductionTrendCard final : public ScopedTrendCard {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProductionTrendCard)
public:
    explicit ProductionTrendCard(ui::DashboardContextPtr context, QWidget *parent = nullptr);

    ui::InsightChartCard *chartCard() const { return m_chart; }
    QComboBox *produceBox() const { return m_produce; }
    /// A produce type picked in the drop-down; the primary one is stored as none.
    void onProduceTypePicked(std::optional<qint64> id);

protected:
    void requestData() override;
    void render() override;
    QStringList watchedKeys() const override;
    bool filtered() const override;

private:
    void fillProduceBox(const std::vector<db::TypeRow> &options, qint64 charted, qint64 primary);

    ui::InsightChartCard *m_chart = nullptr;
    QComboBox *m_produce = nullptr;
    std::vector<qint64> m_produceIds;
};

/// Builds the completion chart's requests of `chartTypes` for a selection; handed in by whoever owns the store.
using CompletionChartRequestFn = std::function<std::vector<DashboardRequest>(
    const CardRequestContext &context, const CompletionChartSelection &selection, const QStringList &chartTypes)>;

/// The activity dashboard's "completion_chart" card: the farm's daily completion over the last 30 days and its
/// running average over the last 60, filtered by a scope type and place and by a staff member.
class CompletionChartCard final : public ui::DashboardCard {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CompletionChartCard)
public:
    enum class View { loading, error, chart };

    explicit CompletionChartCard(ui::DashboardContextPtr context, CompletionChartRequestFn build = {},
                                 QWidget *parent = nullptr);

    View view() const;
    int selectedTab() const { return m_tab; }
    const CompletionChartSelection &selection() const { return m_selection; }
    ui::TrendChartCard *chartCard() const { return m_chart; }
    QComboBox *scopeBox() const { return m_scopeBox; }
    QComboBox *staffBox() const { return m_staffBox; }
    QToolButton *clearButton() const { return m_clear; }
    QPushButton *retryButton() const { return m_retry; }
    /// A scope type picked in the drop-down ("All" forgets the place).
    void onScopeTypePicked(const QString &scopeType);
    /// A place of the scope type picked in the chip.
    void onPlacePicked(qint64 id, const QString &name);
    /// A place chosen in the scope selector, which may be of another kind than the drop-down's.
    void onPlaceChosen(const QString &scopeType, qint64 id, const QString &name);
    void onStaffPicked(std::optional<qint64> staffId);
    void clearFilters();

protected:
    void requestData() override;
    void render() override;
    QStringList watchedKeys() const override;

private:
    void onTabChanged(int index);
    void filtersChanged();
    void rebuildChip();
    void fillStaffBox();
    std::vector<DashboardRequest> requestsFor(const QStringList &chartTypes) const;

    CompletionChartRequestFn m_build;
    CompletionChartSelection m_selection;
    std::optional<QString> m_scopeName;
    std::optional<qint64> m_farm;
    int m_tab = 0;
    QStackedWidget *m_pages = nullptr;
    ui::TrendChartCard *m_chart = nullptr;
    QPushButton *m_retry = nullptr;
    QComboBox *m_scopeBox = nullptr;
    ui::ScopeSelector *m_chip = nullptr;
    QComboBox *m_staffBox = nullptr;
    std::vector<std::optional<qint64>> m_staffIds;
    QToolButton *m_clear = nullptr;
};

} // namespace tolvane::dashboard
