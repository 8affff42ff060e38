#pragma once

#include <QtCore/QPointer>

#include <vector>

#include "overview/overviewscope.h"
#include "overview/screens/overviewservices.h"

#include <QtWidgets/QWidget>

#include <qcoro/qcorotask.h>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace tolvane::ui { class EntitySelectorChip; }
namespace tolvane::overview {

class OverviewOptionsButton;
class VisualPage;

/// The farm overview panel, the Farm tab's content: a header (scope chip, scan button, options button, date
/// chip) over one card for the current scope. The card is rebuilt when its key (scope and data generation)
/// or the worker's assignment changes; every other farm-data state leaves it alone.
class OverviewPanel final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OverviewPanel)
public:
    explicit OverviewPanel(OverviewServices services, QWidget *parent = nullptr);
    ~OverviewPanel() override;

    const OverviewPanelModel &model() const { return m_model; }
    /// The key of the card on show; empty while no card is built.
    const QString &cardKey() const { return m_cardKey; }
    VisualPage *visualPage() const { return m_page; }
    ui::EntitySelectorChip *scopeChip() const { return m_chip; }
    QPushButton *scanButton() const { return m_scan; }
    QPushButton *dateChip() const { return m_date; }
    OverviewOptionsButton *optionsButton() const { return m_options; }
    /// How many cards were built: a card is rebuilt only when it must be.
    int cardBuilds() const { return m_cardBuilds; }

    /// A move from the chip, a swipe or a scan.
    void navigateToScope(const QString &type, std::optional<qint64> id, const std::optional<QString> &name);
    /// A move from a tile of the card.
    void showOverviewScope(const QString &type, qint64 id);
    /// The scan button: a code of an entity of this farm that the viewer may see moves the card.
    QCoro::Task<> scanQr();
    /// The date chip: a range picked from 2020-01-01 to today.
    QCoro::Task<> pickDate();

Q_SIGNALS:
    /// The card now shows this scope (with the farm's id for "Farm") over this date range, for loaded data.
    void scopeShown(const QString &type, qint64 id, const QDateTime &rangeStart, const QDateTime &rangeEnd);

private:
    /// Widgets taken out of the tree and waiting for their deferred deletion: they go with the panel at the
    /// latest, never after the session whose data they read.
    std::vector<QPointer<QWidget>> m_retired;
    void follow();
    void rebuildCard();
    void rebuildChip();
    void scopeMoved();
    void updateDateChip();
    void showSnack(const QString &text);
    QString translated(const QString &key) const;

    OverviewServices m_services;
    OverviewPanelModel m_model;
    QVBoxLayout *m_layout;
    QHBoxLayout *m_header;
    ui::EntitySelectorChip *m_chip = nullptr;
    QPushButton *m_scan;
    OverviewOptionsButton *m_options;
    QPushButton *m_date;
    QWidget *m_card = nullptr;
    VisualPage *m_page = nullptr;
    QString m_cardKey;
    QString m_cardRole;
    std::optional<farm::StaffScope> m_cardAssigned;
    qint64 m_chipGeneration = -1;
    int m_cardBuilds = 0;
};

} // namespace tolvane::overview
