#include "app/widgets/analyticstab.h"

#include "app/widgets/analyticstrends.h"
#include "app/appservices.h"
#include "app/appsession.h"
#include "app/farmdatastoresource.h"
#include "dashboard/data/dashboardrequests.h"
#include "dashboard/data/farmdashboard.h"
#include "dashboard/data/farmvisits.h"
#include "dashboard/data/inventoryinfo.h"
#include "dashboard/data/producesales.h"
#include "engine/widgets/look.h"
#include "locale/translations.h"
#include "locale/unitdisplay.h"

#include <QtCore/QLocale>

#include <cmath>
#include <functional>
#include <QtCore/QPointer>
#include <QtWidgets/QFrame>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;
namespace look = tolvane::engine::look;

namespace tolvane::app {

namespace {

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
    if (kind.isEmpty())
        kind = text(entry, "report_type");
    parts << kind;
    if (const QString scope = text(entry, "scope_name"); !scope.isEmpty())
        parts << scope;
    for (const char *key : {"feed_quantity_formatted", "produce_quantity_formatted", "water_volume_formatted"}) {
        if (const QString quantity = text(entry, key); !quantity.isEmpty()) {
            parts << quantity;
            break;
        }
    }
    return parts.join(u" · "_s);
}

/// One entry of a list section: its line, the line under it and that line's colour.
struct ListLine {
    QString text;
    QString detail;
    QColor detailColour = look::Muted;
};

/// What a list section shows: one request's list, each entry as a line.
struct ListSpec {
    QString objectName;
    QString titleKey;
    QString emptyKey;
    /// The request for the selected farm (its inputs are also what the value is read with).
    std::function<dashboard::DashboardRequest(qint64 farmId, const dashboard::DashboardDataStore &)> request;
    std::function<ListLine(const nlohmann::json &entry)> line;
    /// At most this many entries are shown.
    std::size_t shown = 5;
};

/// A card listing the entries of one data key, asked again whenever the farm data changes (a sync, a report
/// sent here) and read with its own inputs, so another card's page or filter never shows here.
class ListSection final : public QFrame {
public:
    ListSection(std::shared_ptr<const locale::Translations> t, ListSpec spec, dashboard::DashboardDataStore &store,
                const farm::FarmDataStore &farmData, QWidget *parent)
        : QFrame(parent), m_t(std::move(t)), m_spec(std::move(spec)), m_store(&store), m_farmData(farmData)
    {
        setObjectName(m_spec.objectName);
        setStyleSheet(look::cardStyle(objectName()));
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(16, 16, 16, 16);
        column->setSpacing(10);
        column->addWidget(look::textLabel(m_t->translate(m_spec.titleKey), look::textFont(look::TextStyle::Title),
                                          look::OnSurface, this));
        m_rows = new QVBoxLayout;
        m_rows->setSpacing(8);
        column->addLayout(m_rows);
        connect(&store, &dashboard::DashboardDataStore::entryChanged, this, [this](const QString &key) {
            if (key == m_key)
                render();
        });
        connect(&m_farmData, &engine::StateHolderBase::stateChanged, this, [this] { ask(); });
        ask();
        render();
    }

private:
    void ask()
    {
        const std::optional<qint64> farmId = farm::farmData(m_farmData.state()).selectedFarmId;
        if (!m_store || !farmId)
            return;
        m_request = m_spec.request(*farmId, *m_store);
        if (!m_request.spec)
            return;
        // A paged value is kept under its inputs without its page: the card reads the first page, whoever asked.
        const dashboard::RequestSpec &spec = *m_request.spec;
        m_readInputs = spec.paging == dashboard::Paging::offset
                           ? m_request.inputs.without({spec.offsetInput, spec.limitInput})
                           : m_request.inputs;
        const QString key = spec.dataKeys(m_request.inputs).front().key;
        const bool moved = key != m_key;
        m_key = key;
        QCoro::connect(m_store->request(m_request), this, [] {});
        if (moved)
            render();
    }

    void render()
    {
        while (QLayoutItem *item = m_rows->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        if (!m_store || !m_request.spec)
            return;
        const dashboard::DashboardDataState &state = m_store->state();
        const nlohmann::json *list = dashboard::readComputedData(state, m_key, &m_readInputs);
        if (!list || !list->is_array()) {
            const bool failed = dashboard::computationStatusFor(state, m_key, &m_readInputs) ==
                                dashboard::ComputationStatus::error;
            addNote(m_t->translate(failed ? u"analyticsInterim.readFailed"_s : u"analyticsInterim.loading"_s));
            return;
        }
        if (list->empty()) {
            addNote(m_t->translate(m_spec.emptyKey));
            return;
        }
        for (std::size_t i = 0; i < list->size() && i < m_spec.shown; ++i) {
            const ListLine line = m_spec.line((*list)[i]);
            auto *row = new QWidget(this);
            row->setObjectName(m_spec.objectName + u"Row"_s);
            auto *lines = new QVBoxLayout(row);
            lines->setContentsMargins(0, 0, 0, 0);
            lines->setSpacing(2);
            lines->addWidget(look::textLabel(line.text, look::font(15, QFont::Medium), look::OnSurface, row));
            if (!line.detail.isEmpty())
                lines->addWidget(look::textLabel(line.detail, look::font(13), line.detailColour, row));
            m_rows->addWidget(row);
        }
    }

    void addNote(const QString &note)
    {
        QLabel *label = look::textLabel(note, look::font(14), look::Muted, this);
        label->setObjectName(m_spec.objectName + u"Note"_s);
        m_rows->addWidget(label);
    }

    std::shared_ptr<const locale::Translations> m_t;
    ListSpec m_spec;
    QPointer<dashboard::DashboardDataStore> m_store;
    const farm::FarmDataStore &m_farmData;
    dashboard::DashboardRequest m_request;
    dashboard::RequestInputs m_readInputs;
    QString m_key;
    QVBoxLayout *m_rows = nullptr;
};

QString localTime(const nlohmann::json &entry, const char *key)
{
    const QDateTime at = QDateTime::fromString(text(entry, key), Qt::ISODateWithMs);
    return at.isValid() ? QLocale().toString(at.toLocalTime(), QLocale::ShortFormat) : QString();
}

/// The newest reports: "Feed · Pen 1A1 · 12.0 kg", its reporter and time.
ListSpec latestReports(const std::shared_ptr<const locale::Translations> &t)
{
    return {u"LatestReports"_s, u"analyticsInterim.latestReports"_s, u"analyticsInterim.noReports"_s,
            [](qint64 farmId, const dashboard::DashboardDataStore &) {
                return dashboard::toRequest(dashboard::RequestDataReportsData{farmId, 5, u"analytics_tab"_s});
            },
            [t](const nlohmann::json &entry) {
                QString detail = text(entry, "staff_name");
                if (const QString at = localTime(entry, "created_at"); !at.isEmpty())
                    detail += u" · "_s + at;
                if (text(entry, "deletion_status") == u"pending_deletion")
                    detail += u" · "_s + t->translate(u"analyticsInterim.pendingDeletion"_s);
                return ListLine{reportLine(entry), detail};
            }};
}

QString number(const nlohmann::json &entry, const char *key, int decimals)
{
    const auto it = entry.find(key);
    const double v = it != entry.end() && it->is_number() ? it->get<double>() : 0.0;
    return QLocale().toString(v, 'f', decimals);
}

/// The latest sales: "Eggs · 60 · 15.00 USD · partially_paid" and the buyer, the time and the report's hours left.
ListSpec produceSales(const std::shared_ptr<const locale::Translations> &t)
{
    return {u"ProduceSales"_s, u"analyticsInterim.produceSales"_s, u"analyticsInterim.noSales"_s,
            [](qint64 farmId, const dashboard::DashboardDataStore &) {
                return dashboard::toRequest(dashboard::RequestProduceSalesData{.farmId = farmId, .limit = 5,
                                                                               .source = u"analytics_tab"_s});
            },
            [t](const nlohmann::json &entry) {
                const QString amount = number(entry, "total_amount", 2) + u' ' + text(entry, "currency_code");
                const QString line = QStringList{text(entry, "produce_type_name"), number(entry, "quantity", 0), amount,
                                                 text(entry, "payment_status")}
                                         .join(u" · "_s);
                QStringList detail{text(entry, "buyer_name"), localTime(entry, "sale_time")};
                if (const auto hours = entry.find("hours_remaining"); hours != entry.end() && hours->is_number())
                    detail << t->translate(u"analyticsInterim.hoursLeft"_s, {{u"hours"_s, hours->get<qint64>()}});
                detail.removeAll(QString());
                return ListLine{line, detail.join(u" · "_s)};
            }};
}

/// The latest visits: "Dr. Wambui Kariuki · Veterinarian" and the status, day and purpose.
ListSpec farmVisits(const std::shared_ptr<const locale::Translations> &t)
{
    return {u"FarmVisits"_s, u"analyticsInterim.farmVisits"_s, u"analyticsInterim.noVisits"_s,
            [](qint64 farmId, const dashboard::DashboardDataStore &store) {
                return dashboard::toRequest(dashboard::RequestFarmVisitData{farmId, 6, u"analytics_tab"_s},
                                            store.requestContext());
            },
            [t](const nlohmann::json &entry) {
                const QString status = text(entry, "status");
                const QDate day = QDateTime::fromString(text(entry, "visitDate"), Qt::ISODateWithMs).date();
                const QString statusKey = status == u"Completed"   ? u"analyticsInterim.visitCompleted"_s
                                          : status == u"Scheduled" ? u"analyticsInterim.visitScheduled"_s
                                                                   : u"analyticsInterim.visitInProgress"_s;
                QStringList detail{t->translate(statusKey),
                                   QLocale().toString(day, QLocale::ShortFormat), text(entry, "purpose")};
                if (const auto minutes = entry.find("duration"); minutes != entry.end() && minutes->is_number())
                    detail << t->translate(u"analyticsInterim.minutes"_s, {{u"minutes"_s, minutes->get<qint64>()}});
                const QColor colour = status == u"Completed"  ? look::Green
                                      : status == u"Scheduled" ? look::Amber
                                                               : look::Orange;
                return ListLine{text(entry, "visitorName") + u" · "_s + text(entry, "visitorType"),
                                detail.join(u" · "_s), colour};
            },
            6};
}

/// The newest stock: "Layer Mash · 120.0 kg · Feed Store" and its level and expiry.
ListSpec stock(const std::shared_ptr<const locale::Translations> &t)
{
    return {u"Stock"_s, u"analyticsInterim.stock"_s, u"analyticsInterim.noStock"_s,
            [](qint64 farmId, const dashboard::DashboardDataStore &) {
                return dashboard::toRequest(dashboard::RequestInventoryInfoData{farmId, 50, u"analytics_tab"_s});
            },
            [t](const nlohmann::json &entry) {
                QStringList line{text(entry, "itemName"), text(entry, "quantityFormatted"), text(entry, "location")};
                line.removeAll(QString());
                const QString level = text(entry, "status");
                const QString levelKey = level == u"High"     ? u"analyticsInterim.stockHigh"_s
                                         : level == u"Medium" ? u"analyticsInterim.stockMedium"_s
                                                              : u"analyticsInterim.stockLow"_s;
                QStringList detail{t->translate(levelKey)};
                const QDate expiry = QDateTime::fromString(text(entry, "expiryDate"), Qt::ISODateWithMs).date();
                if (expiry.isValid())
                    detail << t->translate(u"analyticsInterim.expires"_s,
                                            {{u"date"_s, QLocale().toString(expiry, QLocale::ShortFormat)}});
                const QColor colour = level == u"High" ? look::Green : level == u"Medium" ? look::Amber : look::Red;
                return ListLine{line.join(u" · "_s), detail.join(u" · "_s), colour};
            },
            12};
}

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
    struct Figure {
        QString key;
        QString label;
        const char *today;
        const char *yesterday;
        bool money = false;
        bool percent = false;
        bool weight = false; ///< grams, shown in the farm's weight unit
    };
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
        QCoro::connect(m_store->add(dashboard::RequestFarmDashboardData{*farmId()}), this, [] {});
    }

    QString number(const nlohmann::json &value, const Figure &figure) const
    {
        const bool money = figure.money, percent = figure.percent;
        const double v = value.is_number() ? value.get<double>() : 0.0;
        const farm::FarmDataFields &fields = farm::farmData(m_farmData.state());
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
        for (const Figure &figure : figures()) {
            const nlohmann::json *value = dashboard::readComputedData(m_store->state(), figure.key);
            if (!value || !value->is_object())
                continue;
            ++shown;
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
            const QString changeText = (change >= 0 ? u"+"_s : QString()) + QLocale().toString(change, 'f', 1) + u" %"_s;
            lines->addWidget(look::textLabel(m_t->translate(u"analyticsInterim.yesterday"_s) + u" "_s + yesterday +
                                                 u" · "_s + changeText,
                                             look::font(13), change >= 0 ? look::Green : look::Red, row));
            m_rows->addWidget(row);
        }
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
    column->addWidget(makeTrendsSection(t, *store, source->store(), content));
    for (ListSpec spec : {produceSales(t), farmVisits(t), stock(t), latestReports(t)})
        column->addWidget(new ListSection(t, std::move(spec), *store, source->store(), content));
    column->addStretch(1);
    return page;
}

} // namespace tolvane::app
