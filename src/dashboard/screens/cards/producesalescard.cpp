/*
 * Lists the farm's latest produce sales, each with its status, amounts and, where allowed, a
 * delete button. render() first lets the status view take over, then draws either the stored sales
 * or one dimmed placeholder row, and sets the header and assistant text to match. saleRow() builds
 * a row for both cases. Its delete button starts confirmDeleteSale(), which words the question and
 * leaves the confirmation and deletion to the base class.
 */
#include "dashboard/screens/cards/producesalescard.h"

#include "dashboard/cards/salerules.h"
#include "dashboard/data/cardrequests.h"
#include "dashboard/data/listcardrules.h"
#include "engine/widgets/look.h"
#include "locale/translations.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;
namespace look = tolvane::engine::look;

namespace tolvane::dashboard {

ProduceSalesCard::ProduceSalesCard(ui::DashboardContextPtr context, QWidget *parent, ui::ListCardTimings timings)
    : ui::ListCardFrame(std::move(context), u"RequestProduceSalesData"_s, AnalyticsScreen, u"produceSales.title"_s,
                        parent, timings)
{
    setCardName(u"ProduceSalesCard"_s);
    render();
}

QString ProduceSalesCard::dataKey() const
{
    // The key holds the farm, so each farm's sales are stored and watched separately.
    return farmKey(u"produce_sales_"_s);
}

QStringList ProduceSalesCard::watchedKeys() const
{
    return {dataKey()};
}

void ProduceSalesCard::requestData()
{
    send(produceSalesCardRequests(requestContext()));
}

void ProduceSalesCard::render()
{
    const locale::Translations &t = texts();
    const DashboardDataState &state = context().dashboard.state();
    const std::optional<qint64> farm = farmShown();
    // Only the list of the card's own request counts: a filtered page of the full view is not the latest sales.
    const RequestInputs asked = produceSalesCardInputs(farm.value_or(0), requestContext());
    // Without a farm the status is fixed to notStarted, so the 0 used as farm id in the inputs
    // above is not looked up here.
    const ComputationStatus status =
        farm ? computationStatusFor(state, dataKey(), &asked) : ComputationStatus::notStarted;
    if (showStatusView(status, u"produceSales.errorLoading"_s))
        return;
    const nlohmann::json *stored = cardValue(state, dataKey(), farm, &asked);
    QVBoxLayout *rows = beginRows();
    if (stored && stored->is_array() && !stored->empty()) {
        std::function<void()> seeAll;
        // The function stays empty when the context offers no full view, because calling an empty
        // std::function from the header would throw.
        if (context().openAllSales)
            seeAll = [this] { context().openAllSales(this); };
        setHeader({}, t.translate(u"common.seeAll"_s), std::move(seeAll));
        // The cut list feeds both the rows and the summary below, so the assistant text speaks
        // only of sales the user can see. The size is checked before adding, which keeps the list
        // at MaxSalesShown entries or fewer.
        nlohmann::json shown = nlohmann::json::array();
        for (const nlohmann::json &sale : *stored) {
            if (shown.size() >= std::size_t(MaxSalesShown))
                break;
            shown.push_back(sale);
        }
        for (const nlohmann::json &sale : shown)
            rows->addWidget(saleRow(saleRowOf(sale, loadedFarm(), t), false, this));
        setAssistant(u"analytics_produce_sales"_s, produceSalesSummary(shown, t),
                     t.translate(u"produceSales.insight.details"_s));
        return;
    }
    // Reached when nothing is stored, when the value is not an array and when the array is empty.
    setHeader(u"point_of_sale"_s, {}, {});
    // Only the name, party and colour are filled in; saleRow() leaves out the labels whose text is
    // empty.
    SaleRow placeholder;
    placeholder.produceName = t.translate(u"produceSales.noSales"_s);
    placeholder.party = u"--"_s;
    placeholder.statusColour = ListGrey;
    rows->addWidget(saleRow(placeholder, true, this));
    addEmptyMessage(t.translate(u"produceSales.noSalesMessage"_s), false);
    setAssistant(u"produce_sales"_s, t.translate(u"insights.produceSales"_s), {});
}

QWidget *ProduceSalesCard::saleRow(const SaleRow &sale, bool dimmed, QWidget *parent)
{
    const locale::Translations &t = texts();
    QFrame *row = ui::rowPanel(parent);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(10, 8, 6, 8);
    line->setSpacing(10);
    QLabel *mark = look::iconLabel(u"shopping_basket"_s, 18, look::Green, row);
    // The radius of 16 in the style below is half this size, which makes the background a circle;
    // change both together.
    mark->setFixedSize(32, 32);
    mark->setStyleSheet(u"color:%1; background:rgba(76,175,80,0.12); border-radius:16px;"_s.arg(look::Green.name()));
    line->addWidget(mark, 0, Qt::AlignTop);

    auto *column = new QVBoxLayout;
    column->setSpacing(2);
    auto *first = new QHBoxLayout;
    first->setSpacing(6);
    QLabel *name = look::textLabel(sale.produceName, look::font(13, QFont::Bold), look::OnSurface, row);
    name->setObjectName(u"saleProduce"_s);
    name->setWordWrap(false);
    first->addWidget(name);
    if (!sale.time.isEmpty())
        first->addWidget(look::textLabel(sale.time, look::font(10), look::Muted, row));
    // Takes the spare width, so the badge sits at the far end whether or not a time is shown.
    first->addStretch(1);
    if (!sale.statusLabel.isEmpty()) {
        QLabel *badge = ui::tintedChip(sale.statusLabel, sale.statusColour, row);
        badge->setObjectName(u"saleStatus"_s);
        first->addWidget(badge);
    }
    column->addLayout(first);

    auto *second = new QHBoxLayout;
    second->setSpacing(6);
    if (!sale.quantity.isEmpty())
        second->addWidget(look::textLabel(sale.quantity, look::font(11), look::Muted, row));
    if (!sale.total.isEmpty()) {
        QLabel *total = look::textLabel(sale.total, look::font(11, QFont::Bold), look::Green, row);
        total->setObjectName(u"saleTotal"_s);
        total->setWordWrap(false);
        second->addWidget(total);
    }
    if (!sale.paidPart.isEmpty())
        second->addWidget(look::textLabel(sale.paidPart, look::font(11), look::Orange, row));
    second->addStretch(1);
    QLabel *party = look::textLabel(sale.party, look::font(10), look::Muted, row);
    party->setObjectName(u"saleParty"_s);
    party->setWordWrap(false);
    second->addWidget(party);
    column->addLayout(second);
    line->addLayout(column, 1);

    // The button needs a report id, a real row and the right to change records. The callback is
    // tested before it is called because it may be unset. The right is read while the row is
    // built, so a later change shows only after the next redraw.
    if (sale.deletableReportId && !dimmed && context().mayChangeRecords && context().mayChangeRecords()) {
        const qint64 reportId = *sale.deletableReportId;
        auto *remove = new QToolButton(row);
        remove->setObjectName(u"saleDelete"_s);
        remove->setAutoRaise(true);
        remove->setCursor(Qt::PointingHandCursor);
        remove->setIcon(look::icon(u"delete_outline"_s, 20, look::Red));
        remove->setIconSize(QSize(20, 20));
        remove->setToolTip(t.translate(u"common.delete"_s).toHtmlEscaped());
        // A redraw during a running deletion builds a new button, so the disabled state is taken
        // from the card and not from the old widget.
        remove->setEnabled(!isDeleting(reportId));
        // The id and name are copied into the handler, since the sale is a temporary that is gone
        // by the time of a click. A QCoro task starts at once and runs on after its handle is
        // destroyed, so the handle can be dropped.
        connect(remove, &QToolButton::clicked, this, [this, reportId, produce = sale.produceName] {
            QCoro::Task<> deleting = confirmDeleteSale(reportId, produce);
            Q_UNUSED(deleting);
        });
        line->addWidget(remove, 0, Qt::AlignVCenter);
    }
    if (dimmed)
        ui::setHalfOpacity(row);
    return row;
}

// The name is taken by value because a coroutine may outlive its caller's arguments once it
// suspends.
QCoro::Task<> ProduceSalesCard::confirmDeleteSale(qint64 dataReportId, QString produceName)
{
    const locale::Translations &t = texts();
    ui::DeleteConfirmTexts question{t.translate(u"common.confirmDelete"_s), saleDeletionQuestion(produceName, t),
                                    t.translate(u"common.cancel"_s), t.translate(u"common.delete"_s)};
    // The question is built completely before this point and moved in, so nothing here uses the
    // translations after the wait.
    co_await deleteReportOnConfirm(dataReportId, std::move(question));
}

} // namespace tolvane::dashboard
