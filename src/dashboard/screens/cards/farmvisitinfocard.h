#pragma once

#include "ui/cards/listcardframe.h"

namespace tolvane::dashboard {

struct FarmVisitItem;

/// The analytics dashboard's "farm_visit_info" card: the farm's latest visits (who, of which visitor type, the
/// status badge, purpose, day and length), the summary by status, and the way to every visit.
class FarmVisitInfoCard final : public ui::ListCardFrame {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FarmVisitInfoCard)
public:
    explicit FarmVisitInfoCard(ui::DashboardContextPtr context, QWidget *parent = nullptr);

protected:
    void requestData() override;
    void render() override;
    QStringList watchedKeys() const override;

private:
    QWidget *visitRow(const FarmVisitItem &item, bool sample, QWidget *parent);
};

} // namespace tolvane::dashboard
