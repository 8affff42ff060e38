/*
 * Shows a farm's latest visits as rows of visitor, purpose, day and length. Its render() turns the
 * stored JSON into visit items and hands each one to visitRow(), which also draws the
 * half-transparent sample used when there are no items. There is no separate loading or error
 * view, so the sample also stands there until the first visits arrive.
 */
#include "dashboard/screens/cards/farmvisitinfocard.h"

#include "dashboard/cards/visitrules.h"
#include "dashboard/data/cardrequests.h"
#include "dashboard/data/listcardrules.h"
#include "engine/widgets/look.h"
#include "locale/translations.h"
#include "ui/cards/cardlook.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;
namespace look = tolvane::engine::look;

namespace tolvane::dashboard {

namespace {

// Used both for watching and for reading, so the card redraws on the same entry it shows. The key
// names no farm; the farm is passed separately when the value is read.
const QString VisitsKey = u"farmVisitInfoData"_s;
// Limits the rows only: with 8 visits, 6 are drawn while the assistant's summary is still made
// from all 8.
constexpr int MaxVisitsShown = 6;

} // namespace

FarmVisitInfoCard::FarmVisitInfoCard(ui::DashboardContextPtr context, QWidget *parent)
    : ui::ListCardFrame(std::move(context), u"RequestFarmVisitData"_s, AnalyticsScreen, u"farmVisit.info.title"_s,
                        parent)
{
    setCardName(u"FarmVisitInfoCard"_s);
    render();
}

QStringList FarmVisitInfoCard::watchedKeys() const
{
    return {VisitsKey};
}

void FarmVisitInfoCard::requestData()
{
    send(farmVisitCardRequests(requestContext()));
}

void FarmVisitInfoCard::render()
{
    const locale::Translations &t = texts();
    std::function<void()> viewAll;
    // An unset hasFeature counts as the feature being available, whereas an unset openAllVisits
    // leaves the action empty.
    if (context().openAllVisits && (!context().hasFeature || context().hasFeature(906)))
        viewAll = [this] { context().openAllVisits(this); };
    // Set before the visits are looked at, so the header is the same for an empty list.
    setHeader({}, t.translate(u"farmVisit.info.viewAll"_s), std::move(viewAll));

    const std::vector<FarmVisitItem> items =
        farmVisitItems(cardValue(context().dashboard.state(), VisitsKey, farmShown()));
    QVBoxLayout *rows = beginRows();
    if (items.empty()) {
        // Fills the fields that visitRow() would otherwise replace with its own fallback texts.
        // The status is not seen, because a sample row gets no status chip.
        FarmVisitItem placeholder;
        placeholder.visitorName = t.translate(u"farmVisit.info.empty.noVisits"_s);
        placeholder.visitorType = u"visitor"_s;
        placeholder.purpose = u"--"_s;
        placeholder.visitDate = context().clock.now().toLocalTime();
        placeholder.status = u"Completed"_s;
        rows->addWidget(visitRow(placeholder, true, this));
        addEmptyMessage(t.translate(u"farmVisit.info.empty.message"_s), true);
        setAssistant(u"farm_visit_info"_s, t.translate(u"insights.farmVisit"_s), {});
        return;
    }
    for (std::size_t i = 0; i < items.size() && i < std::size_t(MaxVisitsShown); ++i)
        rows->addWidget(visitRow(items[i], false, this));
    setAssistant(u"analytics_farm_visits"_s, farmVisitsSummary(items, t), t.translate(u"farmVisit.insight.details"_s));
}

QWidget *FarmVisitInfoCard::visitRow(const FarmVisitItem &item, bool sample, QWidget *parent)
{
    const locale::Translations &t = texts();
    // The sample takes a fixed grey person and skips the lookup by visitor type, so it can't pass
    // for a real visit.
    const VisitorTypeLook visitor = sample ? VisitorTypeLook{u"person"_s, ListGrey} : visitorTypeLook(item.visitorType);
    QFrame *row = ui::rowPanel(parent);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(10, 8, 10, 8);
    line->setSpacing(10);
    line->addWidget(ui::numberTile(visitor.icon, visitor.colour, item.position, 36, row), 0, Qt::AlignTop);

    const QColor strong = sample ? look::Muted : look::OnSurface;
    auto *column = new QVBoxLayout;
    column->setSpacing(2);
    auto *first = new QHBoxLayout;
    QLabel *name = look::textLabel(item.visitorName.isEmpty() ? t.translate(u"farmVisit.info.unknownVisitor"_s)
                                                              : item.visitorName,
                                   look::font(13, QFont::Bold), strong, row);
    name->setObjectName(u"visitName"_s);
    name->setWordWrap(false);
    first->addWidget(name, 1);
    if (!sample) {
        QLabel *badge = ui::tintedChip(visitStatusLetter(item.status), visitStatusColour(item.status), row);
        badge->setObjectName(u"visitStatus"_s);
        badge->setToolTip(visitStatusText(item.status, t).toHtmlEscaped());
        first->addWidget(badge);
    }
    column->addLayout(first);

    auto *second = new QHBoxLayout;
    QLabel *type = look::textLabel(visitorTypeLabel(item.visitorType, t), look::font(10), look::Muted, row);
    type->setWordWrap(false);
    second->addWidget(type, 2);
    QLabel *purpose = look::textLabel(item.purpose.isEmpty() ? t.translate(u"farmVisit.info.generalVisit"_s) : item.purpose,
                                      look::font(10), look::Grey, row);
    purpose->setObjectName(u"visitPurpose"_s);
    purpose->setWordWrap(false);
    purpose->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    second->addWidget(purpose, 3);
    column->addLayout(second);

    auto *third = new QHBoxLayout;
    const QDate today = context().clock.now().toLocalTime().date();
    // The visit date is optional; without one the row shows dashes. Today is taken in local time,
    // so the relative day changes at the user's midnight.
    QLabel *day = look::textLabel(item.visitDate ? visitDateLabel(item.visitDate->date(), today, t) : u"--"_s,
                                  look::font(10), look::Muted, row);
    day->setObjectName(u"visitDay"_s);
    // The day takes all the spare width, which pushes the length to the end of the line.
    third->addWidget(day, 1);
    QLabel *length = look::textLabel(visitDurationLabel(item.durationMinutes, t), look::font(9, QFont::Bold),
                                     look::Muted, row);
    length->setObjectName(u"visitLength"_s);
    third->addWidget(length);
    column->addLayout(third);
    line->addLayout(column, 1);
    if (sample)
        ui::setHalfOpacity(row);
    return row;
}

} // namespace tolvane::dashboard
