#pragma once

#include "ui/cards/listcardframe.h"

#include <qcoro/qcorotask.h>

namespace tolvane::dashboard {

struct SaleRow;

/// The analytics dashboard's "produce_sales" card: the farm's latest produce sales with their payment state,
/// the summary by payment state, and the delete of a recent sale (its sale report, through the data-report
/// operations) after a confirmation.
class ProduceSalesCard final : public ui::ListCardFrame {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProduceSalesCard)
public:
    /// The most sales the card lists, whatever another reader stored under its key.
    static constexpr int MaxSalesShown = 5;

    explicit ProduceSalesCard(ui::DashboardContextPtr context, QWidget *parent = nullptr,
                              ui::ListCardTimings timings = {});

    /// The delete control of a sale row: confirms, then deletes the report that recorded the sale and
    /// completes when that request's own outcome came (or nothing was sent).
    QCoro::Task<> confirmDeleteSale(qint64 dataReportId, QString produceName);

protected:
    void requestData() override;
    void render() override;
    QStringList watchedKeys() const override;

private:
    QString dataKey() const;
    QWidget *saleRow(const SaleRow &sale, bool dimmed, QWidget *parent);
};

} // namespace tolvane::dashboard
