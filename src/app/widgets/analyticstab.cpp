#include "app/widgets/analyticstab.h"

#include "app/appservices.h"
#include "app/appsession.h"
#include "app/farmdatastoresource.h"
#include "dashboard/data/dashboardrequests.h"
#include "engine/widgets/look.h"
#include "locale/translations.h"

#include <QtCore/QLocale>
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

/// The newest reports, asked again whenever the farm data changes (a sync, a report sent here).
class LatestReportsSection final : public QFrame {
public:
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
        connect(&store, &dashboard::DashboardDataStore::entryChanged, this, [this](const QString &key) {
            if (key == dataKey())
                render();
        });
        connect(&m_farmData, &engine::StateHolderBase::stateChanged, this, [this] { ask(); });
        ask();
        render();
    }

private:
    std::optional<qint64> farmId() const { return farm::farmData(m_farmData.state()).selectedFarmId; }
    QString dataKey() const { return u"data_reports_"_s + QString::number(farmId().value_or(0)); }

    void ask()
    {
        if (!m_store || !farmId())
            return;
        QCoro::connect(m_store->add(dashboard::RequestDataReportsData{*farmId(), kShown, u"analytics_tab"_s}), this,
                       [] {});
    }

    void render()
    {
        while (QLayoutItem *item = m_rows->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        if (!m_store)
            return;
        const dashboard::DashboardDataState &state = m_store->state();
        const nlohmann::json *reports = dashboard::readComputedData(state, dataKey());
        const dashboard::ComputationStatus status = dashboard::computationStatusFor(state, dataKey());
        if (!reports || !reports->is_array()) {
            const bool failed = status == dashboard::ComputationStatus::error;
            addNote(m_t->translate(failed ? u"analyticsInterim.reportsFailed"_s : u"analyticsInterim.loading"_s));
            return;
        }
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
            const QDateTime created = QDateTime::fromString(text(entry, "created_at"), Qt::ISODateWithMs);
            if (created.isValid())
                detail += u" · "_s + QLocale().toString(created, QLocale::ShortFormat);
            if (text(entry, "deletion_status") == u"pending_deletion")
                detail += u" · "_s + m_t->translate(u"analyticsInterim.pendingDeletion"_s);
            lines->addWidget(look::textLabel(detail, look::font(13), look::Muted, row));
            m_rows->addWidget(row);
        }
    }

    void addNote(const QString &note)
    {
        QLabel *label = look::textLabel(note, look::font(14), look::Muted, this);
        label->setObjectName(u"LatestReportsNote"_s);
        m_rows->addWidget(label);
    }

    static constexpr qint64 kShown = 5;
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
    column->addWidget(new LatestReportsSection(t, *store, source->store(), content));
    column->addStretch(1);
    return page;
}

} // namespace tolvane::app
