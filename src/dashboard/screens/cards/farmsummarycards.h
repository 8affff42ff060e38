#pragma once

#include "ui/cards/dashboardcard.h"

#include <array>

class QLabel;

namespace tolvane::dashboard {

/// The farm home's strip of four summary cards (finance, produce, feed, health), each today's two figures
/// with their change against yesterday. One request fills all eight; the labels change in place.
class FarmSummaryCards final : public ui::DashboardCard {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FarmSummaryCards)
public:
    static constexpr int StripHeight = 100;

    explicit FarmSummaryCards(ui::DashboardContextPtr context, QWidget *parent = nullptr);

    struct RowLabels {
        QLabel *label = nullptr;
        QLabel *figure = nullptr;
        QLabel *change = nullptr;
    };
    struct CardLabels {
        QLabel *icon = nullptr;
        QLabel *title = nullptr;
        std::array<RowLabels, 2> rows;
    };
    /// The labels of card `index` (0 finance ... 3 health), for tests and screenshots.
    const CardLabels &card(int index) const { return m_cards.at(index); }
    /// The icon name card `index` shows.
    QString iconName(int index) const { return m_icons.at(index); }

protected:
    void requestData() override;
    void render() override;
    QStringList watchedKeys() const override;
    void resizeEvent(QResizeEvent *event) override;

private:
    std::array<CardLabels, 4> m_cards;
    std::array<QString, 4> m_icons;
};

} // namespace tolvane::dashboard
