/*
 * Draws the trend card, a titled line chart for each entry of charts(). The section builds every
 * chart's request from the selected farm and the store's request context, remembers the request
 * and its data key, and sends it. When the store reports one of those keys as changed, the section
 * reads all the trends again, turns their points into series and hands them to the sparklines. The
 * chart list and the shown widgets are parallel vectors, matched by index, and a farm data change
 * starts the round again.
 */
#include "app/widgets/analyticstrends.h"

#include "dashboard/data/dashboarddatastore.h"
#include "dashboard/data/trends.h"
#include "engine/widgets/look.h"
#include "farm/farmdatastore.h"
#include "locale/translations.h"

#include <QtCore/QLocale>
#include <QtCore/QPointer>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QFrame>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;
namespace look = tolvane::engine::look;

namespace tolvane::app {

namespace {

/// One series of a chart: its values oldest first and its colour; each series is scaled to its own maximum.
struct Series {
    std::vector<double> values;
    QColor colour;
};

/// A small line chart of a trend's points with the first and last labels under it.
class Sparkline final : public QWidget {
public:
    // The height of 64 is shared out in paintEvent: 4 above the plot, 42 for the plot and 18 below
    // it for the labels.
    explicit Sparkline(QWidget *parent) : QWidget(parent)
    {
        setMinimumHeight(64);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    // Hides QWidget::show() for calls through a Sparkline, so this name only replaces the data.
    // The repaint is scheduled by update() and happens later, from the stored copies.
    void show(std::vector<Series> series, QString first, QString last)
    {
        m_series = std::move(series);
        m_first = std::move(first);
        m_last = std::move(last);
        update();
    }
    std::size_t points() const { return m_series.empty() ? 0 : m_series.front().values.size(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The 18 left at the bottom hold the label strip, which starts 2 below the base line and
        // is 16 high. Changing one of these numbers means changing the others.
        const QRectF area = QRectF(rect()).adjusted(2, 4, -2, -18);
        p.setPen(QPen(look::Outline, 1));
        p.drawLine(area.bottomLeft(), area.bottomRight());
        for (const Series &s : m_series) {
            // One point makes no line, and the x step below would divide by zero.
            if (s.values.size() < 2)
                continue;
            // The floor of 1e-9 keeps a series of zeros from dividing by zero, so it is drawn flat
            // on the base line.
            const double top = std::max(*std::max_element(s.values.begin(), s.values.end()), 1e-9);
            QPainterPath line;
            for (std::size_t i = 0; i < s.values.size(); ++i) {
                // Spreads the points evenly and scales them to the series' own maximum, with
                // negative values held at the base line. Values 2, 4 and 1 sit at the left edge,
                // the middle and the right edge, at a half, the full and a quarter of the height.
                // Series in one chart therefore share no scale, and their heights cannot be
                // compared.
                const QPointF at(area.left() + area.width() * double(i) / double(s.values.size() - 1),
                                 area.bottom() - area.height() * std::max(s.values[i], 0.0) / top);
                i == 0 ? line.moveTo(at) : line.lineTo(at);
            }
            p.setPen(QPen(s.colour, 2));
            p.drawPath(line);
        }
        p.setPen(look::Muted);
        p.setFont(look::font(11));
        const QRectF labels(area.left(), area.bottom() + 2, area.width(), 16);
        p.drawText(labels, Qt::AlignLeft | Qt::AlignVCenter, m_first);
        p.drawText(labels, Qt::AlignRight | Qt::AlignVCenter, m_last);
    }

private:
    std::vector<Series> m_series;
    QString m_first, m_last;
};

/// Which figures of a trend's points a chart draws.
struct Chart {
    // A translation key, looked up again at each render.
    QString titleKey;
    // Builds the request at the time of asking, because the farm and the context's clock can
    // change while the card lives.
    std::function<dashboard::DashboardRequest(qint64 farmId, const dashboard::RequestContext &)> request;
    // Pairs a field of the trend's points with its line colour. The names are kept as bare
    // pointers, so they have to be string literals.
    std::vector<std::pair<const char *, QColor>> fields;
};

// Prefers the month label and falls back on the day label, so the same code serves both kinds of
// points. A point with neither gives an empty text.
QString label(const nlohmann::json &point)
{
    for (const char *key : {"monthLabel", "dayLabel"}) {
        if (const auto it = point.find(key); it != point.end() && it->is_string())
            return QString::fromStdString(it->get<std::string>());
    }
    return {};
}

// Lists the charts from top to bottom. The season chart has to stay last, because render
// recognises it by its position and adds the monthly counts to its title.
std::vector<Chart> charts()
{
    // Returns a request builder for one window. The inner lambda keeps only the pointer to
    // chartType, which is sound for the string literals passed below.
    const auto feed = [](const char *chartType) {
        return [chartType](qint64 farmId, const dashboard::RequestContext &c) {
            return dashboard::toRequest(
                dashboard::RequestFeedWeightTrendData{.farmId = farmId, .chartType = QString::fromLatin1(chartType),
                                                      .source = u"analytics_tab"_s},
                c);
        };
    };
    const auto production = [](const char *chartType) {
        return [chartType](qint64 farmId, const dashboard::RequestContext &c) {
            return dashboard::toRequest(
                dashboard::RequestProductionTrendChartData{
                    .farmId = farmId, .chartType = QString::fromLatin1(chartType), .source = u"analytics_tab"_s},
                c);
        };
    };
    const auto health = [](const char *chartType) {
        return [chartType](qint64 farmId, const dashboard::RequestContext &c) {
            return dashboard::toRequest(
                dashboard::RequestHealthTrendChartData{.farmId = farmId, .chartType = QString::fromLatin1(chartType),
                                                       .source = u"analytics_tab"_s},
                c);
        };
    };
    const std::vector<std::pair<const char *, QColor>> feedFields{{"avgFeedPerAnimal", look::Blue},
                                                                  {"avgWeight", look::Green}};
    const std::vector<std::pair<const char *, QColor>> healthFields{{"mortalityCount", look::Red},
                                                                    {"illnessCount", look::Orange}};
    return {
        {u"analyticsInterim.feedWeight30"_s, feed("past_30_days"), feedFields},
        {u"analyticsInterim.feedWeight12"_s, feed("past_12_months"), feedFields},
        {u"analyticsInterim.production30"_s, production("past_30_days"), {{"productionCount", look::Amber}}},
        {u"analyticsInterim.production12"_s, production("past_12_months"), {{"productionCount", look::Amber}}},
        {u"analyticsInterim.health30"_s, health("past_30_days"), healthFields},
        {u"analyticsInterim.health12"_s, health("past_12_months"), healthFields},
        // This year's 15 January to 10 March: three month points, the first and last counting only their days.
        {u"analyticsInterim.healthSeason"_s,
         [](qint64 farmId, const dashboard::RequestContext &c) {
             // The year comes from the request context's clock, so the range moves on by itself at
             // New Year. Before 15 January it lies wholly in the future.
             const int year = c.now.date().year();
             return dashboard::toRequest(
                 dashboard::RequestHealthTrendChartData{.farmId = farmId, .chartType = u"custom_range"_s,
                                                        .customStartDate = QDateTime(QDate(year, 1, 15), QTime(0, 0)),
                                                        .customEndDate = QDateTime(QDate(year, 3, 10), QTime(23, 59)),
                                                        .source = u"analytics_tab"_s},
                 c);
         },
         healthFields},
    };
}

/// The trend card: a chart per trend and window, each asked again whenever the farm data changes.
class TrendsSection final : public QFrame {
public:
    TrendsSection(std::shared_ptr<const locale::Translations> t, dashboard::DashboardDataStore &store,
                  const farm::FarmDataStore &farmData, QWidget *parent)
        : QFrame(parent), m_t(std::move(t)), m_store(&store), m_farmData(farmData), m_charts(charts())
    {
        setObjectName(u"Trends"_s);
        setStyleSheet(look::cardStyle(objectName()));
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(16, 16, 16, 16);
        column->setSpacing(8);
        column->addWidget(look::textLabel(m_t->translate(u"analyticsInterim.trends"_s),
                                          look::textFont(look::TextStyle::Title), look::OnSurface, this));
        // Adds one Shown per chart in the same order, which is what lets ask and render use one
        // index for both vectors. The request stays empty until ask fills it.
        for (const Chart &chart : m_charts) {
            Shown shown;
            shown.title = look::textLabel(m_t->translate(chart.titleKey), look::font(13), look::Muted, this);
            shown.line = new Sparkline(this);
            shown.line->setObjectName(u"TrendChart"_s);
            column->addWidget(shown.title);
            column->addWidget(shown.line);
            m_shown.push_back(shown);
        }
        // Compares with the keys stored by the latest ask, so a signal for a farm chosen earlier
        // matches nothing once the keys have changed. One match redraws all the charts.
        connect(&store, &dashboard::DashboardDataStore::entryChanged, this, [this](const QString &key) {
            for (const Shown &s : m_shown) {
                if (s.key == key)
                    return render();
            }
        });
        connect(&m_farmData, &engine::StateHolderBase::stateChanged, this, [this] { ask(); });
        ask();
    }

private:
    // The widgets of one chart with the request last sent for it. The widgets are children of the
    // section, so copying this struct into the vector copies only pointers to them.
    struct Shown {
        QLabel *title = nullptr;
        Sparkline *line = nullptr;
        dashboard::DashboardRequest request;
        QString key;
    };

    void ask()
    {
        const std::optional<qint64> farmId = farm::farmData(m_farmData.state()).selectedFarmId;
        if (!m_store || !farmId)
            return;
        // Taken once before the loop, so that all the charts are built against the same moment.
        const dashboard::RequestContext context = m_store->requestContext();
        for (std::size_t i = 0; i < m_charts.size(); ++i) {
            Shown &s = m_shown[i];
            s.request = m_charts[i].request(*farmId, context);
            // The first data key stands for the chart, both in the signal filter and when its
            // result is read. It is set before the request is sent, so a change reported during
            // sending already finds it.
            s.key = s.request.spec->dataKeys(s.request.inputs).front().key;
            QCoro::connect(m_store->request(s.request), this, [] {});
        }
        // Shows the new keys' state at once: trends already in the store, or the loading text in
        // place of the previous farm's lines.
        render();
    }

    void render()
    {
        if (!m_store)
            return;
        for (std::size_t i = 0; i < m_charts.size(); ++i) {
            const Shown &s = m_shown[i];
            // No request has been built yet, as when no farm was selected at the start. The chart
            // then keeps its bare title.
            if (!s.request.spec)
                continue;
            // The inputs are passed with the key, so the lookup is made for this very request and
            // not by the key alone.
            const nlohmann::json *value = dashboard::readComputedData(m_store->state(), s.key, &s.request.inputs);
            const nlohmann::json points = value ? value->value("dailyData", nlohmann::json::array()) : nlohmann::json::array();
            std::vector<Series> series;
            for (const auto &[field, colour] : m_charts[i].fields) {
                Series one{{}, colour};
                // A point without the field counts as 0, which keeps every series as long as the
                // list of points and the lines aligned.
                for (const nlohmann::json &point : points)
                    one.values.push_back(point.value(field, 0.0));
                series.push_back(std::move(one));
            }
            QString title = m_t->translate(m_charts[i].titleKey);
            // Tells an answer without points from one that has not come: a value with an empty
            // dailyData gives the no-trend text, no value gives the loading text.
            if (points.empty())
                title += u" · "_s + m_t->translate(value ? u"analyticsInterim.noTrend"_s : u"analyticsInterim.loading"_s);
            else
                title += u" · "_s + m_t->translate(u"analyticsInterim.points"_s, {{u"count"_s, qint64(points.size())}});
            // Picks the season chart by its place at the end of charts(). Only this one spells out
            // its counts, since it has a point per month and the list stays short.
            if (i == m_charts.size() - 1 && !points.empty()) {
                // The season's months, each with its deaths / illnesses: "Jan 26 2/5 · Feb 26 1/0 · Mar 26 0/3".
                QStringList months;
                for (const nlohmann::json &point : points)
                    months << label(point) + u' ' + QString::number(point.value("mortalityCount", 0)) + u'/' +
                                  QString::number(point.value("illnessCount", 0));
                title += u" · "_s + months.join(u" · "_s);
            }
            s.title->setText(title);
            // The series are moved into the sparkline, so they cannot be used after this call.
            // front() and back() need at least one point, hence the empty labels otherwise.
            s.line->show(std::move(series), points.empty() ? QString() : label(points.front()),
                         points.empty() ? QString() : label(points.back()));
        }
    }

    std::shared_ptr<const locale::Translations> m_t;
    // Cleared by Qt when the store is destroyed; ask and render then return without doing
    // anything.
    QPointer<dashboard::DashboardDataStore> m_store;
    // A plain reference, so the farm data store has to outlive this section.
    const farm::FarmDataStore &m_farmData;
    // Filled before the constructor's body runs, which loops over it, and not changed afterwards;
    // its indexes stay valid for m_shown.
    std::vector<Chart> m_charts;
    std::vector<Shown> m_shown;
};

} // namespace

// Hands the section out as a plain QWidget, which keeps its class private to this file. The parent
// owns it.
QWidget *makeTrendsSection(std::shared_ptr<const locale::Translations> t, dashboard::DashboardDataStore &store,
                           const farm::FarmDataStore &farmData, QWidget *parent)
{
    return new TrendsSection(std::move(t), store, farmData, parent);
}

} // namespace tolvane::app
