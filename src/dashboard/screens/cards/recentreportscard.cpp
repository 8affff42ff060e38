/*
 * Draws a card of recent data reports from the shared dashboard state. render() empties the row
 * layout, looks up the entry stored for the selected farm, and fills the layout with either a
 * single note label or one row per report, while requestData() only sends requests and touches no
 * widget. The storage key contains the farm id, so watching and reading both go through dataKey()
 * and cannot drift apart. m_note tells which of the two contents is on show.
 */
#include "dashboard/screens/cards/recentreportscard.h"

#include "dashboard/cards/farmsummary.h"
#include "engine/widgets/look.h"
#include "locale/translations.h"

#include <QtCore/QLocale>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;
namespace look = tolvane::engine::look;

namespace tolvane::dashboard {

namespace {

// A missing key, a value of another type and an entry that is no JSON object all give an empty
// string, so callers test isEmpty() and never meet a JSON exception.
QString text(const nlohmann::json &entry, const char *key)
{
    const auto it = entry.find(key);
    return it != entry.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

/// "Feed · Pen 1A1 · 12.0 kg": the report's kind, its place and its main quantity, each when it has one.
QString reportLine(const nlohmann::json &entry)
{
    QString kind = text(entry, "report_type_name");
    if (kind.isEmpty())
        kind = text(entry, "report_type");
    QStringList parts{kind};
    if (const QString scope = text(entry, "scope_name"); !scope.isEmpty())
        parts << scope;
    // The first non-empty quantity wins, in the order feed, produce, water: a report with both
    // feed and water text shows the feed alone.
    for (const char *key : {"feed_quantity_formatted", "produce_quantity_formatted", "water_volume_formatted"}) {
        if (const QString quantity = text(entry, key); !quantity.isEmpty()) {
            parts << quantity;
            break;
        }
    }
    return parts.join(u" · "_s);
}

} // namespace

RecentReportsCard::RecentReportsCard(DashboardContextPtr context, QWidget *parent)
    : DashboardCard(std::move(context), u"RequestDataReportsData"_s, AnalyticsScreen, parent)
{
    setObjectName(u"RecentReportsCard"_s);
    setStyleSheet(look::cardStyle(objectName()));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(10);
    column->addWidget(look::textLabel(this->context().translations->translate(u"dataReports.title"_s),
                                      look::textFont(look::TextStyle::Title), look::OnSurface, this));
    m_rows = new QVBoxLayout;
    m_rows->setSpacing(8);
    column->addLayout(m_rows);
    // Comes last because render() fills m_rows, which must exist by now.
    render();
}

QString RecentReportsCard::dataKey() const
{
    // With no farm selected the key is "data_reports_0"; render() also demands a selected farm, so
    // nothing stored under that key is shown.
    const std::optional<qint64> farm = farm::farmData(context().farmData.state()).selectedFarmId;
    return u"data_reports_"_s + QString::number(farm.value_or(0));
}

QStringList RecentReportsCard::watchedKeys() const
{
    return {dataKey()};
}

void RecentReportsCard::requestData()
{
    send(dataReportsCardRequests(requestContext()));
}

int RecentReportsCard::rowCount() const
{
    // The note is a label inside m_rows too, so the layout's own count would be 1 when no report
    // is listed.
    return m_note.isEmpty() ? m_rows->count() : 0;
}

void RecentReportsCard::render()
{
    // takeAt() hands over the layout item but not its widget, so both are deleted; otherwise old
    // rows would stay visible under the new ones.
    while (QLayoutItem *item = m_rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const locale::Translations &t = *context().translations;
    const DashboardDataState &state = context().dashboard.state();
    const std::optional<qint64> farm = farm::farmData(context().farmData.state()).selectedFarmId;
    const auto entry = state.entries.constFind(dataKey());
    // The entry must hold a value and belong to the selected farm; without that the card shows a
    // note, never another farm's reports.
    const nlohmann::json *reports =
        entry != state.entries.cend() && entry->hasValue && farm && entry->farmId == *farm ? &entry->value.get() : nullptr;
    m_note.clear();
    if (!reports || !reports->is_array()) {
        const bool failed = computationStatusFor(state, dataKey()) == ComputationStatus::error;
        m_note = t.translate(failed ? u"dataReports.failed"_s : u"dataReports.loading"_s);
    } else if (reports->empty()) {
        m_note = t.translate(u"dataReports.none"_s);
    }
    if (!m_note.isEmpty()) {
        QLabel *label = look::textLabel(m_note, look::font(14), look::Muted, this);
        label->setObjectName(u"RecentReportsNote"_s);
        m_rows->addWidget(label);
        return;
    }
    for (const nlohmann::json &report : *reports) {
        auto *row = new QWidget(this);
        row->setObjectName(u"RecentReportRow"_s);
        auto *lines = new QVBoxLayout(row);
        lines->setContentsMargins(0, 0, 0, 0);
        lines->setSpacing(2);
        const bool pending = text(report, "deletion_status") == u"pending_deletion";
        QLabel *title = look::textLabel(reportLine(report), look::font(15, QFont::Medium), look::OnSurface, row);
        if (pending) {
            QFont struck = title->font();
            struck.setStrikeOut(true);
            title->setFont(struck);
        }
        lines->addWidget(title);
        QString detail = text(report, "staff_name");
        // The time is converted to local time for display; one that is absent or does not parse is
        // left out of the line.
        const QDateTime created = QDateTime::fromString(text(report, "created_at"), Qt::ISODateWithMs);
        if (created.isValid())
            detail += u" · "_s + QLocale().toString(created.toLocalTime(), QLocale::ShortFormat);
        if (pending)
            detail += u" · "_s + t.translate(u"dataReports.pendingDeletion"_s);
        lines->addWidget(look::textLabel(detail, look::font(13), look::Muted, row));
        m_rows->addWidget(row);
    }
}

} // namespace tolvane::dashboard
