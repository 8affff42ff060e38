/*
 * Builds the interim Analytics page, a scrolling column with a card of today's figures above a
 * card of the newest data reports. Each card sends its request to the session's dashboard data
 * store when it is built and again on every farm data change, and ignores the request's own
 * result. Data comes back through the store's entryChanged signal: a card compares the key with
 * its own and, on a match, rebuilds its rows from the store's current state. The cards guard their
 * store pointer but hold the farm data by plain reference, so the farm data store has to outlive
 * the page.
 */
#include "app/widgets/analyticstab.h"

#include "app/appservices.h"
#include "app/appsession.h"
#include "app/farmdatastoresource.h"
#include "dashboard/data/dashboardrequests.h"
#include "dashboard/data/farmdashboard.h"
#include "engine/widgets/look.h"
#include "locale/translations.h"
#include "locale/unitdisplay.h"

#include <QtCore/QLocale>

#include <cmath>
#include <QtCore/QPointer>
#include <QtWidgets/QFrame>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;
namespace look = tolvane::engine::look;

namespace tolvane::app {

namespace {

// Reads a field leniently: a missing key, a null or a number gives an empty string, so callers
// test isEmpty() instead of handling JSON errors.
QString text(const nlohmann::json &entry, const char *key)
{
    const auto it = entry.find(key);
    return it != entry.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

/// "Feed · Pen 1A1 · 12.0 kg": the report's kind, its place and its main quantity, each when it has one.
QString reportLine(const nlohmann::json &entry)
{
    QStringList parts;
    QString kind = text(entry, "report_type_name");
    // A report without a display name falls back on its raw report_type value.
    if (kind.isEmpty())
        kind = text(entry, "report_type");
    parts << kind;
    if (const QString scope = text(entry, "scope_name"); !scope.isEmpty())
        parts << scope;
    // The order is a priority and the break keeps the first hit: an entry with both a feed
    // quantity of "12.0 kg" and a water volume of "40 L" shows only the feed.
    for (const char *key : {"feed_quantity_formatted", "produce_quantity_formatted", "water_volume_formatted"}) {
        if (const QString quantity = text(entry, key); !quantity.isEmpty()) {
            parts << quantity;
            break;
        }
    }
    return parts.join(u" · "_s);
}

/// The newest reports, asked again whenever the farm data changes (a sync, a report sent here).
class LatestReportsSection final : public QFrame {
public:
    // The body has to use m_t, since t has been moved from by then. The rows get a layout of their
    // own, so that render can empty it without touching the card's title.
    LatestReportsSection(std::shared_ptr<const locale::Translations> t, dashboard::DashboardDataStore &store,
                         const farm::FarmDataStore &farmData, QWidget *parent)
        : QFrame(parent), m_t(std::move(t)), m_store(&store), m_farmData(farmData)
    {
        setObjectName(u"LatestReports"_s);
        setStyleSheet(look::cardStyle(objectName()));
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(16, 16, 16, 16);
        column->setSpacing(10);
        column->addWidget(look::textLabel(m_t->translate(u"analyticsInterim.latestReports"_s),
                                          look::textFont(look::TextStyle::Title), look::OnSurface, this));
        m_rows = new QVBoxLayout;
        m_rows->setSpacing(8);
        column->addLayout(m_rows);
        // The signal covers the store's other entries too, so the key is compared first. dataKey()
        // is worked out anew at each signal and so follows a change of the selected farm.
        connect(&store, &dashboard::DashboardDataStore::entryChanged, this, [this](const QString &key) {
            if (key == dataKey())
                render();
        });
        connect(&m_farmData, &engine::StateHolderBase::stateChanged, this, [this] { ask(); });
        ask();
        // Fills the card at once, with reports the store already holds or with a note, instead of
        // leaving it blank until entryChanged arrives.
        render();
    }

private:
    std::optional<qint64> farmId() const { return farm::farmData(m_farmData.state()).selectedFarmId; }
    // The signal filter and render share this key, for example data_reports_7 for farm 7. With no
    // farm selected it becomes data_reports_0, and ask sends nothing in that case.
    QString dataKey() const { return u"data_reports_"_s + QString::number(farmId().value_or(0)); }

    void ask()
    {
        if (!m_store || !farmId())
            return;
        // The callback is empty because the reports are read from the store, once entryChanged
        // names their key.
        QCoro::connect(m_store->add(dashboard::RequestDataReportsData{*farmId(), kShown, u"analytics_tab"_s}), this,
                       [] {});
    }

    void render()
    {
        // takeAt only unhooks an item, and a layout item does not own its widget, so both are
        // deleted here. Deleting a row takes its labels along, as they are its children. An empty
        // layout returns null, which ends the loop.
        while (QLayoutItem *item = m_rows->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        if (!m_store)
            return;
        const dashboard::DashboardDataState &state = m_store->state();
        const nlohmann::json *reports = dashboard::readComputedData(state, dataKey());
        const dashboard::ComputationStatus status = dashboard::computationStatusFor(state, dataKey());
        // The status decides the note only while no array is held. Reports that are already in the
        // store stay listed even if a later request fails.
        if (!reports || !reports->is_array()) {
            const bool failed = status == dashboard::ComputationStatus::error;
            addNote(m_t->translate(failed ? u"analyticsInterim.reportsFailed"_s : u"analyticsInterim.loading"_s));
            return;
        }
        // An empty array is an answer, unlike a missing one, so it gets its own note and not the
        // loading text.
        if (reports->empty()) {
            addNote(m_t->translate(u"analyticsInterim.noReports"_s));
            return;
        }
        for (const nlohmann::json &entry : *reports) {
            auto *row = new QWidget(this);
            row->setObjectName(u"LatestReportRow"_s);
            auto *lines = new QVBoxLayout(row);
            lines->setContentsMargins(0, 0, 0, 0);
            lines->setSpacing(2);
            lines->addWidget(look::textLabel(reportLine(entry), look::font(15, QFont::Medium), look::OnSurface, row));
            QString detail = text(entry, "staff_name");
            // A missing or unreadable time gives an invalid QDateTime, and the line then goes
            // without a date.
            const QDateTime created = QDateTime::fromString(text(entry, "created_at"), Qt::ISODateWithMs);
            if (created.isValid())
                detail += u" · "_s + QLocale().toString(created, QLocale::ShortFormat);
            // A report waiting for its deletion stays in the list and is only marked.
            if (text(entry, "deletion_status") == u"pending_deletion")
                detail += u" · "_s + m_t->translate(u"analyticsInterim.pendingDeletion"_s);
            lines->addWidget(look::textLabel(detail, look::font(13), look::Muted, row));
            m_rows->addWidget(row);
        }
    }

    // The note is added to m_rows like a report row, so the next render clears it with the same
    // loop.
    void addNote(const QString &note)
    {
        QLabel *label = look::textLabel(note, look::font(14), look::Muted, this);
        label->setObjectName(u"LatestReportsNote"_s);
        m_rows->addWidget(label);
    }

    // Sent along with the request. render applies no limit of its own and lists every entry of the
    // array it finds.
    static constexpr qint64 kShown = 5;
    std::shared_ptr<const locale::Translations> m_t;
    // Becomes null when the store is destroyed, which is why ask and render test it before use.
    QPointer<dashboard::DashboardDataStore> m_store;
    const farm::FarmDataStore &m_farmData;
    QVBoxLayout *m_rows = nullptr;
};

/// The farm dashboard's eight figures, today against yesterday, asked again whenever the farm data changes.
class TodayFiguresSection final : public QFrame {
public:
    TodayFiguresSection(std::shared_ptr<const locale::Translations> t, dashboard::DashboardDataStore &store,
                        const farm::FarmDataStore &farmData, QWidget *parent)
        : QFrame(parent), m_t(std::move(t)), m_store(&store), m_farmData(farmData)
    {
        setObjectName(u"TodayFigures"_s);
        setStyleSheet(look::cardStyle(objectName()));
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(16, 16, 16, 16);
        column->setSpacing(10);
        column->addWidget(look::textLabel(m_t->translate(u"analyticsInterim.todayFigures"_s),
                                          look::textFont(look::TextStyle::Title), look::OnSurface, this));
        m_rows = new QVBoxLayout;
        m_rows->setSpacing(8);
        column->addLayout(m_rows);
        // One request covers all the figures, but their entries are reported key by key. Any of
        // the keys rebuilds the whole card, and the return ends the search at the first match.
        connect(&store, &dashboard::DashboardDataStore::entryChanged, this, [this](const QString &key) {
            for (const Figure &figure : figures()) {
                if (key == figure.key)
                    return render();
            }
        });
        connect(&m_farmData, &engine::StateHolderBase::stateChanged, this, [this] { ask(); });
        ask();
        render();
    }

private:
    // Describes one row: the store key of its entry, the translation key of its label and the JSON
    // fields of its two values. The list below fills it by position, so a new or moved member
    // shifts the meaning of the flags there.
    struct Figure {
        QString key;
        QString label;
        const char *today;
        const char *yesterday;
        bool money = false;
        bool percent = false;
        bool weight = false; ///< grams, shown in the farm's weight unit
    };
    // Built on first use and shared by all cards. The order of the list is the order of the rows
    // on the card.
    static const std::vector<Figure> &figures()
    {
        static const std::vector<Figure> list{
            {u"dailyIncomeData"_s, u"analyticsInterim.income"_s, "todayIncome", "yesterdayIncome", true},
            {u"dailyExpensesData"_s, u"analyticsInterim.expenses"_s, "todayExpenses", "yesterdayExpenses", true},
            {u"dailyProduceData"_s, u"analyticsInterim.production"_s, "todayProduction", "yesterdayProduction"},
            {u"dailySoldProduceData"_s, u"analyticsInterim.soldProduce"_s, "todaySoldQuantity", "yesterdaySoldQuantity"},
            {u"dailyFeedData"_s, u"analyticsInterim.feedUsed"_s, "todayFeedUsed", "yesterdayFeedUsed", false, false,
             true},
            {u"feedStockData"_s, u"analyticsInterim.feedStock"_s, "currentStock", "yesterdayStock", false, false, true},
            {u"dailyIllnessData"_s, u"analyticsInterim.illness"_s, "todayIllnessRate", "yesterdayIllnessRate", false,
             true},
            {u"dailyMortalityData"_s, u"analyticsInterim.mortality"_s, "todayMortalityRate", "yesterdayMortalityRate",
             false, true},
        };
        return list;
    }

    std::optional<qint64> farmId() const { return farm::farmData(m_farmData.state()).selectedFarmId; }

    void ask()
    {
        if (!m_store || !farmId())
            return;
        // Names only the farm; the answers are picked up under the keys in figures(), which carry
        // no farm id.
        QCoro::connect(m_store->add(dashboard::RequestFarmDashboardData{*farmId()}), this, [] {});
    }

    // Formats one value by its figure's flags. Weight is handled first; money and percent get two
    // decimals, and other values get none when whole and one otherwise: 3 gives "3", 12.5 gives
    // one decimal, and a percentage of 2.5 gives two decimals and the sign.
    QString number(const nlohmann::json &value, const Figure &figure) const
    {
        const bool money = figure.money, percent = figure.percent;
        const double v = value.is_number() ? value.get<double>() : 0.0;
        const farm::FarmDataFields &fields = farm::farmData(m_farmData.state());
        // The weight unit comes from the farm's record, so without one the value falls through to
        // the plain number format. Grams are rounded to whole ones first, so 1499.6 is passed on
        // as 1500.
        if (figure.weight && fields.farm)
            return locale::formatWeightForDisplay(qint64(std::llround(v)), *fields.farm, *fields.types);
        const QString text = QLocale().toString(v, 'f', money || percent ? 2 : (v == std::floor(v) ? 0 : 1));
        return percent ? text + u" %"_s : text;
    }

    void render()
    {
        while (QLayoutItem *item = m_rows->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        if (!m_store)
            return;
        int shown = 0;
        // Entries that have not arrived are skipped, so the card fills up row by row as they come
        // in.
        for (const Figure &figure : figures()) {
            const nlohmann::json *value = dashboard::readComputedData(m_store->state(), figure.key);
            if (!value || !value->is_object())
                continue;
            ++shown;
            // An absent field counts as 0, so a figure with only one of its two values still gets
            // a full row.
            QString today = number(value->value(figure.today, nlohmann::json(0)), figure);
            QString yesterday = number(value->value(figure.yesterday, nlohmann::json(0)), figure);
            if (figure.money) {
                const QString currency = QString::fromStdString(value->value("currency", std::string()));
                today += u' ' + currency;
                yesterday += u' ' + currency;
            }
            const double change = value->value("percentageChange", 0.0);
            auto *row = new QWidget(this);
            row->setObjectName(u"TodayFigure_"_s + figure.key);
            auto *lines = new QVBoxLayout(row);
            lines->setContentsMargins(0, 0, 0, 0);
            lines->setSpacing(2);
            lines->addWidget(look::textLabel(m_t->translate(figure.label) + u": "_s + today,
                                             look::font(15, QFont::Medium), look::OnSurface, row));
            // Only the plus has to be added, since a negative number brings its own sign: 4.2
            // gives "+4.2 %" and 0 gives "+0.0 %", in the locale's notation.
            const QString changeText = (change >= 0 ? u"+"_s : QString()) + QLocale().toString(change, 'f', 1) + u" %"_s;
            lines->addWidget(look::textLabel(m_t->translate(u"analyticsInterim.yesterday"_s) + u" "_s + yesterday +
                                                 u" · "_s + changeText,
                                             look::font(13), change >= 0 ? look::Green : look::Red, row));
            m_rows->addWidget(row);
        }
        // The note appears only while there is no figure at all; a single entry is enough to
        // replace it.
        if (shown == 0) {
            QLabel *label = look::textLabel(m_t->translate(u"analyticsInterim.loading"_s), look::font(14), look::Muted, this);
            m_rows->addWidget(label);
        }
    }

    std::shared_ptr<const locale::Translations> m_t;
    QPointer<dashboard::DashboardDataStore> m_store;
    const farm::FarmDataStore &m_farmData;
    QVBoxLayout *m_rows = nullptr;
};

} // namespace

// The page is made without a parent, so the caller has to take ownership. It is also null when the
// session's farm data is not a FarmDataStoreSource, because the cards need the store behind it.
QWidget *makeAnalyticsTab(AppServices &services, AppSession &session)
{
    auto *source = dynamic_cast<FarmDataStoreSource *>(&session.farmData());
    dashboard::DashboardDataStore *store = session.dashboardData();
    if (!source || !store)
        return nullptr;
    const std::shared_ptr<const locale::Translations> t = services.translations();
    auto *page = new QWidget;
    page->setObjectName(u"AnalyticsInterimPage"_s);
    QWidget *content = look::scrollContent(page);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 24, 16, 24);
    column->setSpacing(16);
    column->addWidget(look::textLabel(t->translate(u"analyticsInterim.title"_s),
                                      look::textFont(look::TextStyle::Headline), look::OnSurface, content));
    column->addWidget(new TodayFiguresSection(t, *store, source->store(), content));
    column->addWidget(new LatestReportsSection(t, *store, source->store(), content));
    // The stretch takes up the spare height, which keeps the cards at their natural size at the
    // top.
    column->addStretch(1);
    return page;
}

} // namespace tolvane::app
