#include "reports/reportlists.h"

#include "locale/dateforms.h"
#include "locale/translations.h"
#include "locale/typenames.h"
#include "locale/unitdisplay.h"

#include <QtCore/QHash>
#include <QtCore/QLocale>

#include <cmath>

using namespace Qt::StringLiterals;
using nlohmann::json;

namespace tolvane::reports {

namespace {

const json *member(const json &row, const char *key)
{
    if (!row.is_object())
        return nullptr;
    const auto it = row.find(key);
    return it == row.end() || it->is_null() ? nullptr : &*it;
}

bool present(const json &row, const char *key)
{
    return member(row, key) != nullptr;
}

std::optional<QString> textOf(const json &row, const char *key)
{
    const json *v = member(row, key);
    if (!v)
        return std::nullopt;
    if (v->is_string())
        return QString::fromStdString(v->get<std::string>());
    if (v->is_number_integer())
        return QString::number(v->get<qint64>());
    if (v->is_number())
        return QString::number(v->get<double>());
    return std::nullopt;
}

std::optional<qint64> integerOf(const json &row, const char *key)
{
    const json *v = member(row, key);
    if (!v)
        return std::nullopt;
    if (v->is_number_integer())
        return v->get<qint64>();
    if (v->is_number_float() && std::isfinite(v->get<double>()))
        return qint64(std::llround(v->get<double>()));
    return std::nullopt;
}

/// A number as it is, or decimal text read as a number; none when absent or unreadable.
std::optional<double> numberOf(const json &row, const char *key)
{
    const json *v = member(row, key);
    if (!v)
        return std::nullopt;
    if (v->is_number())
        return v->get<double>();
    if (v->is_string()) {
        bool ok = false;
        const double d = QString::fromStdString(v->get<std::string>()).trimmed().toDouble(&ok);
        if (ok && std::isfinite(d))
            return d;
    }
    return std::nullopt;
}

double cents(double amount)
{
    return std::round(amount * 100.0) / 100.0;
}

const db::TypeRow *typeWithId(std::span<const db::TypeRow> types, qint64 id)
{
    for (const db::TypeRow &type : types) {
        if (type.typeId == id)
            return &type;
    }
    return nullptr;
}

/// The name of the type a row names by `idKey`: the farm's type, translated, else the name the list gave it
/// under `nameKey`; none when neither is known.
std::optional<QString> typeNameOf(const json &row, const char *idKey, const char *nameKey,
                                  const ReportRowContext &context, const locale::Translations &t)
{
    const std::optional<qint64> id = integerOf(row, idKey);
    if (!id)
        return std::nullopt;
    if (const db::TypeRow *type = typeWithId(context.types, *id))
        return locale::localizedTypeName(*type, t);
    if (std::optional<QString> name = textOf(row, nameKey); name && !name->trimmed().isEmpty())
        return name;
    return std::nullopt;
}

QString animalCount(qint64 count, const locale::Translations &t)
{
    return QString::number(count) + u' ' + t.translate(count == 1 ? u"dataReports.animal"_s : u"dataReports.animals"_s);
}

QString money(const QString &currency, double amount)
{
    return currency + u' ' + QString::number(cents(amount), 'f', 2);
}

QString lower(const QString &text)
{
    return text.trimmed().toLower();
}

} // namespace

std::optional<RowWindow> movedRowWindow(const RowWindow &current, double offset, double viewport)
{
    const int first = std::max(0, int(std::floor(offset / kRowSlotHeight)));
    const int last = std::max(0, int(std::ceil((offset + viewport) / kRowSlotHeight)));
    const RowWindow next{std::max(0, first - kRowWindowMargin), std::max(0, last + kRowWindowMargin)};
    if (std::abs(next.start - current.start) <= kRowWindowMargin && std::abs(next.end - current.end) <= kRowWindowMargin)
        return std::nullopt;
    return next;
}

namespace {

struct ReportGroup {
    std::initializer_list<const char16_t *> words;
    const char16_t *icon;
    quint32 colour;
};

/// The first group whose word the lower-cased kind contains; none of them: the last entry.
const ReportGroup &reportGroupOf(const QString &typeText)
{
    static const ReportGroup groups[] = {
        {{u"feed"}, u"restaurant", 0xff4caf50},
        {{u"health", u"illness"}, u"healing", 0xfff44336},
        {{u"mortality"}, u"report", 0xdd000000},
        {{u"production", u"produce", u"product", u"egg", u"milk"}, u"egg", 0xffffc107},
        {{u"sanitation", u"cleaning"}, u"cleaning_services", 0xff2196f3},
        {{u"medication"}, u"medication", 0xff9c27b0},
        {{u"visit"}, u"people", 0xff009688},
        {{}, u"description", 0xff9e9e9e},
    };
    const QString text = typeText.toLower();
    for (const ReportGroup &group : groups) {
        for (const char16_t *word : group.words) {
            if (text.contains(QStringView(word)))
                return group;
        }
    }
    return groups[std::size(groups) - 1];
}

} // namespace

QString reportTypeIcon(const QString &typeText)
{
    return QString::fromUtf16(reportGroupOf(typeText).icon);
}

quint32 reportTypeColor(const QString &typeText)
{
    return reportGroupOf(typeText).colour;
}

QString reportDisplayName(const json &row, const ReportRowContext &context, const locale::Translations &t)
{
    if (const std::optional<qint64> id = integerOf(row, "report_type_id"); id && *id > 0) {
        if (const db::TypeRow *type = typeWithId(context.types, *id))
            return locale::localizedTypeName(*type, t);
    }
    // Reports name their kind in their own data ("Feed", "ProduceSale"); a type id the farm lacks is never
    // named after another type.
    if (const auto kind = textOf(row, "report_type_name"); kind && !kind->trimmed().isEmpty()) {
        const QString key = u"dataReports.kinds."_s + kind->trimmed();
        const QString text = t.translate(key);
        return text == key ? *kind : text;
    }
    if (!present(row, "report_type_id")) {
        if (const auto name = textOf(row, "report_type"); name && !name->trimmed().isEmpty())
            return *name;
    }
    return t.translate(u"dataReports.unknownReport"_s);
}

QString reportKindText(const json &row, const ReportRowContext &context)
{
    if (const std::optional<qint64> id = integerOf(row, "report_type_id"); id && *id > 0) {
        if (const db::TypeRow *type = typeWithId(context.types, *id))
            return type->typeName;
    }
    if (const auto kind = textOf(row, "report_type_name"))
        return *kind;
    return textOf(row, "report_type").value_or(QString());
}

QString reportRelativeDateLabel(const QDate &date, std::optional<qint64> secondsOfDay, const QDate &today,
                                const locale::Translations &t)
{
    QString time;
    if (secondsOfDay) {
        const qint64 s = std::clamp<qint64>(*secondsOfDay, 0, 86399);
        time = u" %1:%2"_s.arg(s / 3600, 2, 10, QChar(u'0')).arg((s % 3600) / 60, 2, 10, QChar(u'0'));
    }
    // Calendar days: a report of yesterday 23:00 seen at 08:00 is yesterday's, not today's.
    const qint64 days = date.daysTo(today);
    if (days == 0)
        return t.translate(u"dataReports.today"_s) + time;
    if (days == 1)
        return t.translate(u"dataReports.yesterday"_s) + time;
    if (days >= 2 && days <= 7)
        return t.translate(u"dataReports.daysAgo"_s, {{u"days"_s, days}}) + time;
    return locale::monthDayText(date, t) + time;
}

std::optional<QString> reportDetailsLine(const json &row, const ReportRowContext &context, const locale::Translations &t)
{
    if (!context.farm || !row.is_object())
        return std::nullopt;
    QStringList parts;
    const auto add = [&parts](const std::optional<QString> &part) {
        if (part && !part->isEmpty())
            parts << *part;
    };
    std::optional<QString> scope;
    if (const auto name = textOf(row, "scope_name"); name && present(row, "scope_type"))
        scope = t.translate(u"dataReports.scope"_s) + u": "_s + *name;

    if (present(row, "feed_quantity_formatted") || present(row, "water_volume_formatted") ||
        present(row, "produce_quantity_formatted") || present(row, "avg_weight")) {
        if (const auto feed = textOf(row, "feed_quantity_formatted"); feed && *feed != u"0")
            add(*feed + u' ' + t.translate(u"dataReports.feed"_s));
        if (const auto water = textOf(row, "water_volume_formatted"); water && *water != u"0")
            add(*water + u' ' + t.translate(u"dataReports.water"_s));
        if (const auto produce = textOf(row, "produce_quantity_formatted");
            produce && *produce != u"0" && present(row, "product_type_id")) {
            const auto product = typeNameOf(row, "product_type_id", "product_type_name", context, t);
            add(product ? *produce + u' ' + *product : *produce);
        }
        if (const auto weight = integerOf(row, "avg_weight"); weight && *weight > 0)
            add(t.translate(u"dataReports.weight"_s) + u": "_s +
                locale::formatWeightForDisplay(*weight, *context.farm, context.types));
        if (textOf(row, "scope_type") != u"Animal"_s)
            add(scope);
    } else if (const auto visitor = textOf(row, "visitor_name")) {
        add(typeNameOf(row, "visitor_type_id", "visitor_type_name", context, t));
        add(*visitor);
        add(scope);
    } else if (present(row, "mortality_cause_id") || present(row, "mortality_count") ||
               present(row, "affected_animal_count")) {
        const std::optional<qint64> count =
            present(row, "mortality_count") ? integerOf(row, "mortality_count") : integerOf(row, "affected_animal_count");
        if (count && *count > 0)
            add(animalCount(*count, t));
        add(typeNameOf(row, "mortality_cause_id", "mortality_cause_name", context, t));
        add(scope);
    } else if (present(row, "illness_type_id") || present(row, "illness_count")) {
        if (const auto count = integerOf(row, "illness_count"); count && *count > 0)
            add(animalCount(*count, t));
        add(typeNameOf(row, "illness_type_id", "illness_type_name", context, t));
        if (const auto symptoms = textOf(row, "symptoms"); symptoms && symptoms->size() >= 1 && symptoms->size() < 30)
            add(*symptoms);
        add(scope);
    } else if (const auto medication = textOf(row, "medication_name")) {
        add(*medication);
        if (const auto dosage = integerOf(row, "dosage"); dosage && *dosage > 0)
            add(t.translate(u"dataReports.dosage"_s) + u": "_s +
                locale::formatVolumeForDisplay(*dosage, *context.farm, context.types));
        add(scope);
    } else if (present(row, "item_type_name") || present(row, "quantity")) {
        if (const auto action = textOf(row, "inventory_action")) {
            static const QHash<QString, QString> actionKeys{
                {u"add"_s, u"dataReports.action_add"_s},
                {u"remove"_s, u"dataReports.action_remove"_s},
                {u"transfer"_s, u"dataReports.action_transfer"_s},
                {u"update_transfer_status"_s, u"dataReports.action_update_transfer_status"_s},
            };
            const auto key = actionKeys.constFind(*action);
            add(key != actionKeys.cend() ? t.translate(*key) : *action);
        }
        const auto quantity = textOf(row, "quantity");
        const auto item = textOf(row, "item_type_name");
        if (quantity && item)
            add(*quantity + u' ' + *item);
        const auto from = textOf(row, "from_scope");
        const auto to = textOf(row, "to_scope");
        if (from && to)
            add(*from + u" → "_s + *to);
    } else if (present(row, "sale_id") || present(row, "buyer_name")) {
        if (const auto buyer = textOf(row, "buyer_name"); buyer && !buyer->trimmed().isEmpty())
            add(*buyer);
        if (present(row, "total_amount")) {
            const double total = numberOf(row, "total_amount").value_or(0);
            const double paid = numberOf(row, "paid_amount").value_or(0);
            // The farm's own currency: a report's amounts were entered in it.
            add(money(context.currency, total) + u" ("_s +
                (cents(paid) > 0 ? money(context.currency, paid) + u" paid"_s : u"unpaid"_s) + u')');
        }
    } else {
        return std::nullopt;
    }
    if (parts.isEmpty())
        return std::nullopt;
    return parts.join(u" • "_s);
}

bool isPendingDeletion(const json &row)
{
    return textOf(row, "deletion_status") == u"pending_deletion"_s;
}

std::optional<qint64> hoursRemaining(const json &row, const QDateTime &now)
{
    if (const auto deadline = textOf(row, "deletion_deadline")) {
        const QDateTime at = QDateTime::fromString(*deadline, Qt::ISODateWithMs);
        if (at.isValid() && now.isValid())
            return std::max<qint64>(0, now.secsTo(at) / 3600);
    }
    if (const auto hours = integerOf(row, "hours_remaining"))
        return std::max<qint64>(0, *hours);
    return std::nullopt;
}

// --- visits --------------------------------------------------------------------------------------------------

std::optional<FarmVisitItem> FarmVisitItem::fromMap(const json &map, int position)
{
    if (!map.is_object() || !map.contains("visitId") || !map["visitId"].is_number_integer())
        return std::nullopt;
    FarmVisitItem item;
    item.id = position + 1;
    item.visitorName = textOf(map, "visitorName").value_or(u"Unknown Visitor"_s);
    item.visitorType = textOf(map, "visitorType").value_or(u"Visitor"_s);
    item.purpose = textOf(map, "purpose").value_or(u"General Visit"_s);
    item.visitDate = QDateTime::fromString(textOf(map, "visitDate").value_or(QString()), Qt::ISODateWithMs);
    item.durationMinutes = integerOf(map, "duration");
    if (const auto arrival = integerOf(map, "arrivalTime"); arrival && *arrival > 0)
        item.arrivalTime = arrival;
    item.notes = textOf(map, "notes");
    item.status = textOf(map, "status").value_or(QString());
    return item;
}

QString visitDurationLabel(std::optional<qint64> minutes, const locale::Translations &t)
{
    if (!minutes)
        return t.translate(u"farmVisit.info.noDuration"_s);
    if (*minutes < 60)
        return QString::number(*minutes) + u'm';
    const qint64 hours = *minutes / 60;
    const qint64 rest = *minutes % 60;
    if (rest == 0)
        return QString::number(hours) + u'h';
    return u"%1h %2m"_s.arg(hours).arg(rest);
}

QString visitorTypeLabel(const QString &type, const locale::Translations &t)
{
    const QString key = u"farmVisit.visitorType."_s + type.toLower();
    const QString text = t.translate(key);
    return text == key ? type : text;
}

namespace {

struct Look {
    const char16_t *key;
    const char16_t *icon;
    quint32 colour;
};

/// Visitor types compared whole, in lower case; the last entry is any other.
constexpr Look VisitorLooks[] = {
    {u"veterinarian", u"medical_services", 0xfff44336}, {u"inspector", u"search", 0xffff9800},
    {u"supplier", u"local_shipping", 0xff2196f3},       {u"buyer", u"storefront", 0xff4caf50},
    {u"consultant", u"support_agent", 0xff9c27b0},      {u"maintenance", u"build", 0xff795548},
    {u"", u"person", 0xff9e9e9e},
};

/// Visit statuses compared whole, in lower case; the last entry is any other.
constexpr Look StatusLooks[] = {
    {u"scheduled", nullptr, 0xff2196f3}, {u"in_progress", nullptr, 0xffff9800}, {u"completed", nullptr, 0xff4caf50},
    {u"cancelled", nullptr, 0xfff44336}, {u"", nullptr, 0xff9e9e9e},
};

/// Payment statuses compared whole, in lower case; the last entry is any other.
constexpr Look PaymentLooks[] = {
    {u"fully_paid", u"check_circle", 0xff4caf50},   {u"paid_and_verified", u"check_circle", 0xff4caf50},
    {u"partially_paid", u"hourglass_top", 0xffff9800}, {u"unpaid", u"error_outline", 0xfff44336},
    {u"free", u"card_giftcard", 0xff2196f3},        {u"", u"help_outline", 0xff9e9e9e},
};

template<std::size_t N>
const Look &lookOf(const Look (&table)[N], const QString &text)
{
    const QString key = lower(text);
    for (std::size_t i = 0; i + 1 < N; ++i) {
        if (key == QStringView(table[i].key))
            return table[i];
    }
    return table[N - 1];
}

} // namespace

QString visitorTypeIcon(const QString &type)
{
    return QString::fromUtf16(lookOf(VisitorLooks, type).icon);
}

quint32 visitorTypeColor(const QString &type)
{
    return lookOf(VisitorLooks, type).colour;
}

quint32 visitStatusColor(const QString &status)
{
    return lookOf(StatusLooks, status).colour;
}

// --- sales ---------------------------------------------------------------------------------------------------

ProduceSaleRow produceSaleRow(const json &sale, std::span<const db::TypeRow> types, const locale::Translations &t)
{
    ProduceSaleRow row;
    row.saleId = integerOf(sale, "sale_id").value_or(0);
    row.productName = t.translate(u"common.unknown"_s);
    if (const auto typeId = integerOf(sale, "produce_type_id")) {
        for (const db::TypeRow &type : types) {
            if (type.typeId == *typeId && type.typeType == u"produce_type"_s) {
                row.productName = locale::localizedTypeName(type, t);
                break;
            }
        }
    }
    if (const auto time = textOf(sale, "sale_time")) {
        const QDateTime at = QDateTime::fromString(*time, Qt::ISODateWithMs);
        if (at.isValid())
            row.timeText = at.time().toString(u"HH:mm"_s);
    }
    const Look &status = lookOf(PaymentLooks, textOf(sale, "payment_status").value_or(QString()));
    row.statusIcon = QString::fromUtf16(status.icon);
    row.statusColor = status.colour;
    if (const auto quantity = numberOf(sale, "quantity"))
        row.quantityText = QString::number(*quantity, 'f', 1);
    if (const auto total = numberOf(sale, "total_amount")) {
        QString currency = textOf(sale, "currency_code").value_or(QString()).trimmed();
        if (currency.isEmpty())
            currency = u"USD"_s;
        row.totalText = money(currency, *total);
        // Compared in cents (D18): 39.999 paid of 40.00 is paid in full.
        if (const auto paid = numberOf(sale, "paid_amount"); paid && cents(*paid) < cents(*total))
            row.paidText = u" ("_s + QString::number(cents(*paid), 'f', 2) + u')';
    }
    if (const auto buyer = textOf(sale, "buyer_name"); buyer && !buyer->trimmed().isEmpty()) {
        row.personText = *buyer;
    } else if (const auto seller = textOf(sale, "seller_name")) {
        row.personText = *seller;
        row.personIsBuyer = false;
    }
    const auto report = integerOf(sale, "data_report_id");
    const auto hours = integerOf(sale, "hours_remaining");
    if (report && hours && *hours >= 1)
        row.reversalReportId = report;
    return row;
}

} // namespace tolvane::reports
