#include "dashboard/screens/cards/overviewfigurescard.h"

#include "dashboard/data/dashboarddatastore.h"
#include "dashboard/data/overviewrequests.h"
#include "engine/widgets/look.h"
#include "locale/translations.h"

#include <QtCore/QLocale>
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
    static const QHash<QString, QStringList> keys{
        {u"Farm"_s,
         {u"illAnimalsCount"_s, u"deadAnimalsCount"_s, u"riskScore"_s, u"financialHealth"_s, u"sustainabilityScore"_s,
          u"totalFeedIntake"_s, u"dailyFeedIntake"_s, u"totalWaterIntake"_s, u"feedType"_s,
          u"averageFeedConversionRatio"_s, u"averageAge"_s, u"farmManager"_s}},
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
         {u"healthStatus"_s, u"currentWeight"_s, u"animalAge"_s, u"dailyFeedIntake"_s, u"growthRateTrend"_s,
          u"overallCondition"_s}},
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
    const farm::FarmDataFields &fields = farm::farmData(this->context().farmData.state());
    m_id = fields.selectedFarmId.value_or(0);
    m_end = this->context().clock.now();
    m_start = m_end.addDays(-7);
    render();
}

void OverviewFiguresCard::showScope(const QString &type, qint64 id, const QDateTime &start, const QDateTime &end)
{
    const bool moved = type != m_type || id != m_id || start != m_start || end != m_end;
    m_type = type;
    m_id = id;
    m_start = start;
    m_end = end;
    if (!moved)
        return;
    requestData();
    render();
}

QStringList OverviewFiguresCard::watchedKeys() const
{
    return shownKeys(m_type);
}

void OverviewFiguresCard::requestData()
{
    QCoro::connect(context().dashboard.add(RequestOverviewData{m_type, m_id, m_start, m_end, u"overview_card_widget"_s}),
                   this, [] {});
}

QString OverviewFiguresCard::valueText(const QString &key) const
{
    const DashboardDataState &state = context().dashboard.state();
    const std::optional<qint64> farm = farm::farmData(context().farmData.state()).selectedFarmId;
    const auto entry = state.entries.constFind(key);
    const bool ours = entry != state.entries.cend() && entry->hasValue && farm && entry->farmId == *farm &&
                      entry->inputs.value(u"scope") == nlohmann::json(m_type.toStdString()) &&
                      entry->inputs.integer(u"scopeId") == m_id;
    if (!ours) {
        const ComputationStatus status = computationStatusFor(state, key);
        return status == ComputationStatus::queued || status == ComputationStatus::computing ? u"…"_s : u"--"_s;
    }
    const nlohmann::json &v = entry->value.get();
    if (v.is_string())
        return QString::fromStdString(v.get<std::string>());
    if (key == u"feedType" && v.is_number_integer()) {
        for (const db::TypeRow &t : *farm::farmData(context().farmData.state()).types) {
            if (t.typeId == v.get<qint64>())
                return t.typeName;
        }
        return u"--"_s;
    }
    if (v.is_number_integer())
        return QLocale().toString(v.get<qint64>());
    if (v.is_number()) {
        const double d = v.get<double>();
        if (key == u"riskScore")
            return QLocale().toString(d, 'f', 0) + u" / 100"_s;
        if (key == u"farmRevenueShare" || key == u"overallCapacity" || key == u"overallCondition")
            return QLocale().toString(d, 'f', 1) + u'%';
        return QLocale().toString(d, 'f', d == std::floor(d) ? 0 : 2);
    }
    return u"--"_s;
}

void OverviewFiguresCard::render()
{
    const locale::Translations &t = *context().translations;
    m_title->setText(t.translate(u"overviewFigures.title"_s));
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
        auto *name = look::textLabel(label, look::font(13), look::Muted, this);
        auto *shown = look::textLabel(value, look::font(14, QFont::Medium), look::OnSurface, this);
        shown->setObjectName(u"overviewFigure_"_s + key);
        m_grid->addWidget(name, row / 2, (row % 2) * 2);
        m_grid->addWidget(shown, row / 2, (row % 2) * 2 + 1);
        ++row;
    }
}

QList<std::pair<QString, QString>> OverviewFiguresCard::shownFigures() const
{
    return m_shown;
}

} // namespace tolvane::dashboard
