#pragma once

#include "ui/cards/dashboardcard.h"

#include <optional>

class QHBoxLayout;

namespace tolvane::dashboard {

/// The stored completion of a gauge: a percentage limited to 0..100 (a value at most 1 is a percentage too, not
/// a fraction); 0 for none or anything that is not a finite number.
double completionTilePercent(const nlohmann::json *value);

/// The top of the activity dashboard: four completion rings for today (produce collection, feeding,
/// sanitation, health checks), each under its own feature and grey at 0% when that feature is denied. Asks
/// for the activity dashboard figures (feature 701).
class ActivityCompletionTiles final : public ui::DashboardCard {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ActivityCompletionTiles)
public:
    explicit ActivityCompletionTiles(ui::DashboardContextPtr context, QWidget *parent = nullptr);

    /// For tests: each tile's text ("66%") and whether it is drawn in its own colour.
    QStringList tileTexts() const { return m_texts; }
    QList<bool> tilesAllowed() const { return m_allowed; }

protected:
    void requestData() override;
    void render() override;
    QStringList watchedKeys() const override;

private:
    QHBoxLayout *m_row = nullptr;
    QStringList m_texts;
    QList<bool> m_allowed;
};

} // namespace tolvane::dashboard
