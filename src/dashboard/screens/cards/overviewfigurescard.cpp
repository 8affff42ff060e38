/*
 * Shows a grid of labelled figures for one scope, such as a farm, a flock or an animal, over a
 * date range. The scope type picks the list of data keys, and that list drives both what is
 * watched and what is drawn. showScope() stores a new scope, renews the watch, sends the request
 * and redraws; the answers are read from the dashboard state, not from the request. render() asks
 * valueText() for each figure, which checks that a stored value belongs to this scope before
 * formatting it.
 */
#include "dashboard/screens/cards/overviewfigurescard.h"

#include "dashboard/data/dashboarddatastore.h"
#include "dashboard/data/overviewrequests.h"
#include "engine/widgets/look.h"
#include "locale/translations.h"
#include "locale/unitdisplay.h"

#include <QtCore/QLocale>

#include <cmath>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;
namespace look = tolvane::engine::look;

namespace tolvane::dashboard {

namespace {

/// The figures each scope shows, by data key, in order; each key's label is "overviewFigures.<key>".
const QStringList &shownKeys(const QString &type)
{
    // The lists are static because the function returns a reference to them. For the same reason
    // the empty list for an unknown type is static too; such a type gives an empty grid and
    // nothing to watch.
    static const QHash<QString, QStringList> keys{
        {u"Farm"_s,
         {u"illAnimalsCount"_s, u"deadAnimalsCount"_s, u"riskScore"_s, u"financialHealth"_s, u"sustainabilityScore"_s,
          u"operationalEfficiency"_s, u"totalFeedIntake"_s, u"dailyFeedIntake"_s, u"totalWaterIntake"_s,
          u"dailyWaterIntake"_s, u"averageFeedConversionRatio"_s, u"averageAge"_s, u"farmManager"_s}},
        {u"Building"_s,
         {u"illAnimalsCount"_s, u"riskScore"_s, u"totalFeedIntake"_s, u"totalWaterIntake"_s, u"farmRevenueShare"_s,
          u"averageAge"_s, u"overallCapacity"_s}},
        {u"Section"_s,
         {u"illAnimalsCount"_s, u"riskScore"_s, u"totalFeedIntake"_s, u"totalWaterIntake"_s, u"averageWeight"_s,
          u"animalAverageAge"_s}},
        {u"Coop"_s,
         {u"illAnimalsCount"_s, u"riskScore"_s, u"overallCondition"_s, u"totalFeedIntake"_s, u"totalWaterIntake"_s,
          u"averageWeight"_s, u"animalAverageAge"_s}},
        {u"Flock"_s,
         {u"illAnimalsCount"_s, u"riskScore"_s, u"totalFeedIntake"_s, u"averageWeight"_s, u"averageGrowth"_s,
          u"averageAge"_s, u"productionStage"_s}},
        {u"Animal"_s,
         {u"healthStatus"_s, u"currentWeight"_s, u"animalAge"_s, u"dailyFeedIntake"_s, u"feedType"_s,
          u"growthRateTrend"_s, u"overallCondition"_s}},
    };
    static const QStringList none;
    const auto it = keys.constFind(type);
    return it == keys.cend() ? none : *it;
}

} // namespace

OverviewFiguresCard::OverviewFiguresCard(DashboardContextPtr context, QWidget *parent)
    : DashboardCard(std::move(context), u"RequestOverviewData"_s, FarmHomeScreen, parent)
{
    setObjectName(u"OverviewFiguresCard"_s);
    setStyleSheet(look::cardStyle(objectName()));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(8);
    m_title = look::textLabel(QString(), look::textFont(look::TextStyle::Title), look::OnSurface, this);
    column->addWidget(m_title);
    m_grid = new QGridLayout;
    m_grid->setHorizontalSpacing(16);
    m_grid->setVerticalSpacing(6);
    column->addLayout(m_grid);
    // Written with this-> because the constructor parameter of the same name hides the method and
    // has already been moved from.
    const farm::FarmDataFields &fields = farm::farmData(this->context().farmData.state());
    m_id = fields.selectedFarmId.value_or(0);
    m_end = this->context().clock.now();
    // The starting range ends at the moment of construction and does not move with the clock; it
    // changes only through showScope().
    m_start = m_end.addDays(-7);
    render();
}

void OverviewFiguresCard::showScope(const QString &type, qint64 id, const QDateTime &start, const QDateTime &end)
{
    // Compared before the members are overwritten, so a repeated call with the same scope and
    // range sends no second request.
    const bool moved = type != m_type || id != m_id || start != m_start || end != m_end;
    m_type = type;
    m_id = id;
    m_start = start;
    m_end = end;
    if (!moved)
        return;
    // Must come after m_type is set, since watchedKeys() builds its list from it. The redraw comes
    // last and puts the new scope's labels up without waiting for its values.
    rewatch();
    requestData();
    render();
}

QStringList OverviewFiguresCard::watchedKeys() const
{
    return shownKeys(m_type);
}

void OverviewFiguresCard::requestData()
{
    // The callback is empty because the results are read from the dashboard state when the card is
    // redrawn.
    QCoro::connect(context().dashboard.add(RequestOverviewData{m_type, m_id, m_start, m_end, u"overview_card_widget"_s}),
                   this, [] {});
}

namespace {

/// Figures some scopes do not ask for but the card derives: the range's daily mean of a total.
const QHash<QString, QString> &derivedDaily()
{
    static const QHash<QString, QString> daily{{u"dailyFeedIntake"_s, u"totalFeedIntake"_s},
                                               {u"dailyWaterIntake"_s, u"totalWaterIntake"_s}};
    return daily;
}

bool isWeightKey(const QString &key)
{
    static const QStringList keys{u"totalFeedIntake"_s, u"dailyFeedIntake"_s, u"averageWeight"_s, u"currentWeight"_s,
                                  u"averageGrowth"_s, u"growthRateTrend"_s};
    return keys.contains(key);
}

bool isVolumeKey(const QString &key)
{
    return key == u"totalWaterIntake" || key == u"dailyWaterIntake";
}

} // namespace

// Turns one key into display text by the first rule that fits: a derived daily mean, a placeholder
// for a missing value, plain text, a feed type name, a weight or volume in the farm's units, then
// a bare number. The order matters, because the earlier rules catch values that the general number
// rules would also accept.
QString OverviewFiguresCard::valueText(const QString &key) const
{
    const DashboardDataState &state = context().dashboard.state();
    const farm::FarmDataFields &fields = farm::farmData(context().farmData.state());
    // The mean is worked out only when the scope's own metric list lacks the daily key; otherwise
    // the stored daily value is used below.
    if (derivedDaily().contains(key) && !overviewMetricKeys(m_type).contains(key)) {
        // The scope's list has only the total: the card shows its mean over the range's days.
        const auto total = state.entries.constFind(derivedDaily().value(key));
        // Without a usable total for this scope id, the total's own text is shown, which is
        // usually a placeholder. The recursion goes one level deep, as the totals are not
        // themselves derived keys.
        if (total == state.entries.cend() || !total->hasValue || !total->value->is_number() ||
            total->inputs.integer(u"scopeId") != m_id)
            return valueText(derivedDaily().value(key));
        // Both end days count: from the 3rd to the 10th, daysTo() gives 7 and the divisor is 8, so
        // a total of 800 shows a mean of 100. The lower bound of 1 prevents a zero or negative
        // divisor when the end lies before the start.
        const qint64 days = std::max<qint64>(m_start.date().daysTo(m_end.date()) + 1, 1);
        const double daily = total->value->get<double>() / double(days);
        if (fields.farm)
            return isVolumeKey(key) ? locale::formatVolumeForDisplay(qint64(std::llround(daily)), *fields.farm, *fields.types)
                                    : locale::formatWeightForDisplay(qint64(std::llround(daily)), *fields.farm, *fields.types);
        return QLocale().toString(daily, 'f', 0);
    }
    const std::optional<qint64> farm = farm::farmData(context().farmData.state()).selectedFarmId;
    const auto entry = state.entries.constFind(key);
    // Entries are stored by metric key alone, and scopes share keys such as riskScore. Farm, scope
    // type and scope id must therefore all match, or a value left from the previous scope would
    // appear under the new one.
    const bool ours = entry != state.entries.cend() && entry->hasValue && farm && entry->farmId == *farm &&
                      entry->inputs.value(u"scope") == nlohmann::json(m_type.toStdString()) &&
                      entry->inputs.integer(u"scopeId") == m_id;
    if (!ours) {
        // An ellipsis means the figure is queued or being computed; dashes cover the other states.
        const ComputationStatus status = computationStatusFor(state, key);
        return status == ComputationStatus::queued || status == ComputationStatus::computing ? u"…"_s : u"--"_s;
    }
    const nlohmann::json &v = entry->value.get();
    if (v.is_string())
        return QString::fromStdString(v.get<std::string>());
    // The stored number is a type id, so it is replaced by the type's name. This has to precede
    // the integer rule, which would print the bare id.
    if (key == u"feedType" && v.is_number_integer()) {
        for (const db::TypeRow &t : *farm::farmData(context().farmData.state()).types) {
            if (t.typeId == v.get<qint64>())
                return t.typeName;
        }
        return u"--"_s;
    }
    if (v.is_number() && fields.farm && (isWeightKey(key) || isVolumeKey(key))) {
        // The formatters take whole base units, so a mean of 1834.6 is passed on as 1835.
        const qint64 base = qint64(std::llround(v.get<double>()));
        return isVolumeKey(key) ? locale::formatVolumeForDisplay(base, *fields.farm, *fields.types)
                                : locale::formatWeightForDisplay(base, *fields.farm, *fields.types);
    }
    if (v.is_number_integer())
        return QLocale().toString(v.get<qint64>());
    if (v.is_number()) {
        const double d = v.get<double>();
        if (key == u"riskScore")
            return QLocale().toString(d, 'f', 0) + u" / 100"_s;
        // The value is not scaled, so it must already be a percentage: 83.26 is shown as 83.3%.
        if (key == u"farmRevenueShare" || key == u"overallCapacity" || key == u"overallCondition" ||
            key == u"operationalEfficiency")
            return QLocale().toString(d, 'f', 1) + u'%';
        // Whole values lose their decimals and others get two, so 12.0 reads 12 and 12.5 reads
        // 12.50 where the locale uses a point.
        return QLocale().toString(d, 'f', d == std::floor(d) ? 0 : 2);
    }
    // Null, boolean, array and object values end up here.
    return u"--"_s;
}

void OverviewFiguresCard::render()
{
    const locale::Translations &t = *context().translations;
    m_title->setText(t.translate(u"overviewFigures.title"_s));
    // takeAt() hands the item over to the caller, and deleting a layout item does not delete its
    // widget. Both are therefore deleted, the widget first because it is reached through the item.
    while (QLayoutItem *item = m_grid->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_shown.clear();
    int row = 0;
    for (const QString &key : shownKeys(m_type)) {
        const QString label = t.translate(u"overviewFigures."_s + key);
        const QString value = valueText(key);
        m_shown.append({label, value});
        // Each figure is its label over its value, so the pair reads the same in either writing direction.
        auto *cell = new QWidget(this);
        auto *lines = new QVBoxLayout(cell);
        lines->setContentsMargins(0, 0, 0, 0);
        lines->setSpacing(1);
        lines->addWidget(look::textLabel(label, look::font(12), look::Muted, cell));
        auto *shown = look::textLabel(value, look::font(15, QFont::Medium), look::OnSurface, cell);
        shown->setObjectName(u"overviewFigure_"_s + key);
        lines->addWidget(shown);
        // The counter numbers the figures, not the grid rows, and fills three columns from the
        // start of each line. The farm's thirteenth figure has index 12 and lands in row 4, column
        // 0.
        m_grid->addWidget(cell, row / 3, row % 3);
        ++row;
    }
}

QList<std::pair<QString, QString>> OverviewFiguresCard::shownFigures() const
{
    return m_shown;
}

} // namespace tolvane::dashboard
