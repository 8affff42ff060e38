/*
 * Shows the activity figures of the selected farm in four sections: today's gauges, the completion
 * trend, the staff ranking and the activities due. The constructor lays out the headings and the
 * empty containers once; render() then empties and refills them from the dashboard state whenever
 * it runs. Staff, trend and due lists are read through value(), which hides data of another farm,
 * while the gauges make the same check on raw JSON numbers. Next to the widgets, render() fills
 * plain lists of what it shows, which the accessors return.
 */
#include "dashboard/screens/cards/activityfigurescard.h"

#include "dashboard/cards/activityfigurerequests.h"
#include "dashboard/data/activitycharts.h"
#include "dashboard/data/activitylists.h"
#include "dashboard/screens/cardlook.h"
#include "engine/widgets/look.h"
#include "locale/translations.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;
namespace look = tolvane::engine::look;

namespace tolvane::dashboard {

namespace {

// Traffic-light colour of a percentage, each limit belonging to the better level: 80 is green,
// 79.9 and 50 are orange, 49.9 is red.
QColor levelColour(double percent)
{
    return percent >= 80 ? look::Green : percent >= 50 ? look::Orange : look::Red;
}

} // namespace

/// The daily completion of the window as a line over a faint 0-100 frame.
class TrendLine final : public QWidget {
public:
    explicit TrendLine(QWidget *parent) : QWidget(parent) { setMinimumHeight(90); }
    void setValues(std::vector<double> values)
    {
        // The widget keeps its own copy, so painting does not depend on the card's list; update()
        // queues the repaint.
        m_values = std::move(values);
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The inset leaves room for the thick line, which would otherwise be cut at the edges when
        // a day stands at 0 or 100.
        const QRectF area = QRectF(rect()).adjusted(4, 6, -4, -6);
        p.setPen(QPen(look::Outline, 1, Qt::DashLine));
        // Three dashed lines at the top, middle and bottom, standing for 100, 50 and 0 percent.
        for (int i = 0; i <= 2; ++i)
            p.drawLine(QPointF(area.left(), area.top() + area.height() * i / 2),
                       QPointF(area.right(), area.top() + area.height() * i / 2));
        // A single point makes no line, and the spacing below would divide by zero; only the frame
        // is drawn.
        if (m_values.size() < 2)
            return;
        QPainterPath path;
        for (std::size_t i = 0; i < m_values.size(); ++i) {
            // Points are spread evenly from edge to edge, so three values sit at 0, 1/2 and 1 of
            // the width. Height counts up from the bottom: 25 lies a quarter of the way up, and
            // anything above 100 stays on the top line.
            const QPointF point(area.left() + area.width() * double(i) / double(m_values.size() - 1),
                                area.bottom() - area.height() * std::clamp(m_values[i], 0.0, 100.0) / 100.0);
            i == 0 ? path.moveTo(point) : path.lineTo(point);
        }
        p.setPen(QPen(look::Primary, 2.5));
        p.drawPath(path);
    }

private:
    std::vector<double> m_values;
};

ActivityFiguresCard::ActivityFiguresCard(DashboardContextPtr context, QWidget *parent)
    : DashboardCard(std::move(context), u"RequestActivityDashboardData"_s, ActivityScreen, parent)
{
    setObjectName(u"ActivityFiguresCard"_s);
    setStyleSheet(look::cardStyle(objectName()));
    // The parameter hides the method and has been moved from, so the context is read through
    // `this->`.
    const locale::Translations &t = *this->context().translations;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(10);
    const auto heading = [&](const QString &key) {
        column->addWidget(look::textLabel(t.translate(key), look::textFont(look::TextStyle::Title), look::OnSurface,
                                          this));
    };
    heading(u"activityFigures.today"_s);
    m_gauges = new QGridLayout;
    m_gauges->setHorizontalSpacing(8);
    column->addLayout(m_gauges);
    heading(u"activityFigures.trend"_s);
    m_trendLine = new TrendLine(this);
    column->addWidget(m_trendLine);
    heading(u"activityFigures.staffRanking"_s);
    m_staff = new QVBoxLayout;
    m_staff->setSpacing(6);
    column->addLayout(m_staff);
    heading(u"activityFigures.dueToday"_s);
    m_due = new QVBoxLayout;
    m_due->setSpacing(6);
    column->addLayout(m_due);
    // Comes last because render() writes into all the containers made above.
    render();
}

QStringList ActivityFiguresCard::watchedKeys() const
{
    QStringList keys{u"staffCompletionCurrentMonthData"_s, u"activityCompletionTrendData"_s,
                     u"allScheduledActivitiesData"_s};
    // The gauge keys come from the shared list, so a figure added there is watched here without a
    // change.
    for (const ActivityFigureKey &k : activityFigureKeys())
        keys << QString::fromLatin1(k.key);
    return keys;
}

void ActivityFiguresCard::requestData()
{
    send(activityFigureRequests(requestContext(), context().dashboard.requestContext()));
}

// Gives the stored value of a key as T, or nullptr when no farm is selected, nothing is stored or
// the value belongs to another farm. render() treats nullptr as still loading, which is different
// from a list that arrived empty.
template<typename T>
const T *ActivityFiguresCard::value(const QString &key) const
{
    const DashboardDataState &state = context().dashboard.state();
    const std::optional<qint64> farm = farm::farmData(context().farmData.state()).selectedFarmId;
    const auto entry = state.entries.constFind(key);
    if (!farm || entry == state.entries.cend() || !entry->hasValue || entry->farmId != *farm)
        return nullptr;
    return entry->typed.template get<T>();
}

// Deletes the widgets and the items of a layout but keeps the layout itself for refilling. It
// looks only at direct widgets, so each row has to be wrapped in one QWidget; the contents of a
// bare nested layout would be left behind.
void ActivityFiguresCard::clear(QVBoxLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

QStringList ActivityFiguresCard::gaugeTexts() const
{
    return m_gaugeTexts;
}

QStringList ActivityFiguresCard::rankedStaff() const
{
    return m_ranked;
}

QStringList ActivityFiguresCard::dueActivities() const
{
    return m_dueTypes;
}

// Redraws all four sections from the current state. Each one handles missing data by itself, so a
// section can fill up while the others are still waiting.
void ActivityFiguresCard::render()
{
    const locale::Translations &t = *context().translations;
    const DashboardDataState &state = context().dashboard.state();
    const std::optional<qint64> farm = farm::farmData(context().farmData.state()).selectedFarmId;
    const auto note = [&](QVBoxLayout *into, const QString &key) {
        QLabel *label = look::textLabel(t.translate(key), look::font(13), look::Muted, this);
        into->addWidget(label);
    };

    // The grid has the same rule as clear(), which takes only a QVBoxLayout: first the widget,
    // then its item.
    while (QLayoutItem *item = m_gauges->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_gaugeTexts.clear();
    static const char *const gaugeNames[] = {"activityFigures.produceCollection", "activityFigures.feeding",
                                             "activityFigures.sanitation", "activityFigures.healthChecks"};
    // Names and keys are paired by position, so gaugeNames must keep the order of the first four
    // entries of activityFigureKeys(), and that list must have at least four.
    for (int i = 0; i < 4; ++i) {
        const QString key = QString::fromLatin1(activityFigureKeys()[std::size_t(i)].key);
        const auto entry = state.entries.constFind(key);
        // The tests run in this order so that the entry is read only once it is known to exist,
        // and the value only once it is known to be set and of the right farm.
        const bool shown =
            farm && entry != state.entries.cend() && entry->hasValue && entry->farmId == *farm && entry->value->is_number();
        const double percent = shown ? entry->value->get<double>() : 0.0;
        // The ring and its text are limited to 0..100, and the text is rounded: 66.6 is shown as
        // 67%.
        auto *gauge = new CompletionRing(std::clamp(percent, 0.0, 100.0), levelColour(percent),
                                        QString::number(std::clamp(percent, 0.0, 100.0), 'f', 0) + u'%', 76, this);
        gauge->setObjectName(u"ActivityGauge"_s);
        // Without a figure the ring is hidden and the label carries a dash, so a missing value
        // does not look like a red 0%.
        gauge->setVisible(shown);
        m_gauges->addWidget(gauge, 0, i, Qt::AlignHCenter);
        const QString name = t.translate(QString::fromLatin1(gaugeNames[i]));
        QLabel *label = look::textLabel(shown ? name : name + u"\n–"_s, look::font(11), look::Muted, this);
        label->setAlignment(Qt::AlignHCenter);
        label->setWordWrap(true);
        // The label goes under its ring in the same column, and stays there when the ring is
        // hidden.
        m_gauges->addWidget(label, 1, i);
        m_gaugeTexts << (shown ? name + u' ' + QString::number(percent, 'f', 0) + u'%' : name);
    }

    m_trend.clear();
    if (const CompletionChart *chart = value<CompletionChart>(u"activityCompletionTrendData"_s)) {
        for (const CompletionPoint &p : chart->points)
            m_trend.push_back(p.dailyAverage);
    }
    // Runs without a chart too: the empty list takes the old farm's line away and leaves the
    // frame.
    m_trendLine->setValues(m_trend);

    clear(m_staff);
    m_ranked.clear();
    const StaffCompletionChart *staff = value<StaffCompletionChart>(u"staffCompletionCurrentMonthData"_s);
    // No entry yet and an entry without staff are told apart, so the card does not claim there is
    // no staff while it is still waiting.
    if (!staff) {
        note(m_staff, u"activityFigures.loading"_s);
    } else if (staff->staff.empty()) {
        note(m_staff, u"activityFigures.noStaff"_s);
    } else {
        // Rows keep the order in which the list came; nothing is sorted here.
        for (const StaffCompletion &s : staff->staff) {
            auto *row = new QWidget(this);
            auto *line = new QHBoxLayout(row);
            line->setContentsMargins(0, 0, 0, 0);
            auto *names = new QVBoxLayout;
            names->setSpacing(0);
            QLabel *name = look::textLabel(s.name, look::font(14, QFont::Medium), look::OnSurface, row);
            // Names are data, so markup in them is shown as typed.
            name->setTextFormat(Qt::PlainText);
            names->addWidget(name);
            // Shows the counts behind the score together with the role; the translation places the
            // two numbers by name, so each language can order them freely.
            names->addWidget(look::textLabel(
                t.translate(u"activityFigures.doneOfDue"_s, {{u"done"_s, s.completedActivities},
                                                             {u"due"_s, s.totalActivities}}) +
                    u" · "_s + s.role,
                look::font(12), look::Muted, row));
            line->addLayout(names, 1);
            // Nothing due is no score at all, not a score of 0.
            line->addWidget(s.totalActivities > 0
                                ? look::textLabel(QString::number(s.completionPercentage, 'f', 1) + u'%',
                                                  look::font(15, QFont::Medium), levelColour(s.completionPercentage),
                                                  row)
                                : look::textLabel(u"–"_s, look::font(15), look::Muted, row));
            m_staff->addWidget(row);
            m_ranked << s.name;
        }
    }

    clear(m_due);
    m_dueTypes.clear();
    const DueActivities *due = value<DueActivities>(u"allScheduledActivitiesData"_s);
    if (!due) {
        note(m_due, u"activityFigures.loading"_s);
    } else if (due->items.empty()) {
        note(m_due, u"activityFigures.noneDue"_s);
    } else {
        for (const DueActivity &a : due->items) {
            auto *row = new QWidget(this);
            auto *line = new QHBoxLayout(row);
            line->setContentsMargins(0, 0, 0, 0);
            // Rank 0 is red, 1 orange, 2 blue, and any other rank grey.
            const QColor chip = a.priorityRank == 0 ? look::Red : a.priorityRank == 1 ? look::Orange
                                : a.priorityRank == 2                                 ? look::Blue
                                                                                      : look::Grey;
            QLabel *priority = look::textLabel(a.priority, look::font(11, QFont::Medium), chip, row);
            priority->setTextFormat(Qt::PlainText);
            // A fixed width makes the text after the priority start at the same place in each row.
            priority->setFixedWidth(56);
            line->addWidget(priority);
            QLabel *what = look::textLabel(a.activityType + u" · "_s + a.scopeName, look::font(14), look::OnSurface, row);
            what->setTextFormat(Qt::PlainText);
            line->addWidget(what, 1);
            line->addWidget(look::textLabel(QString::number(a.completionPercentage, 'f', 0) + u'%', look::font(13),
                                            levelColour(a.completionPercentage), row));
            m_due->addWidget(row);
            m_dueTypes << a.priority + u' ' + a.activityType;
        }
    }
}

} // namespace tolvane::dashboard
