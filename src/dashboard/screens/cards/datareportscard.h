#pragma once

#include "ui/cards/listcardframe.h"

class QTimer;

namespace tolvane::dashboard {

/// The analytics dashboard's "data_reports" card: the farm's latest data reports of the last three days, each
/// with what it says, who reported it and when; a report waiting for its deletion is struck through with its
/// countdown; any other report can be deleted after a confirmation, through the data-report operations.
class DataReportsCard final : public ui::ListCardFrame {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DataReportsCard)
public:
    explicit DataReportsCard(ui::DashboardContextPtr context, QWidget *parent = nullptr,
                             ui::ListCardTimings timings = {});

    /// Runs a row's button: asks again for a pending report, else confirms and deletes it. Completes when the
    /// delete's own outcome came (or nothing was sent).
    QCoro::Task<> onRowAction(qint64 reportId);

protected:
    void requestData() override;
    void render() override;
    QStringList watchedKeys() const override;

private:
    QString dataKey() const;
    QWidget *reportRow(const nlohmann::json &report, bool sample, QWidget *parent);

    QTimer *m_countdown;
};

} // namespace tolvane::dashboard
