#pragma once

#include "reports/screens/reportsteps.h"

#include <QtWidgets/QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class QAbstractButton;

namespace tolvane::reports {

/// A kind tile of the hub.
struct HubKind {
    /// The kind text passed on to the location selector ("FeedReport").
    const char16_t *kindText;
    const char16_t *labelKey;
    const char16_t *subtitleKey;
    const char16_t *icon;
    qint64 featureCode;
    QRgb colour;
};
/// The eight tiles in their order: Feed, Product, Weight, Health, Clean, Stock, Visit, Other.
std::span<const HubKind> hubKinds();

/// The screen from which every data report starts: a tile per report kind, and the finance entry. A tile
/// asks for the location; the wizard then opens over the hub, which stays open. A tile is faded with a lock
/// when the user's role may not use its feature, and disabled while the wizard lacks a page of its kind.
class DataReportHub final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DataReportHub)
public:
    explicit DataReportHub(ReportScreenServices services, QWidget *parent = nullptr);

    /// The farm the hub reports on; none shows the no-farm panel.
    std::optional<qint64> farmId() const { return m_farmId; }
    QString farmName() const { return m_farmName; }
    /// The tile of a kind text; nullptr when there is none (or no farm).
    QAbstractButton *tile(const QString &kindText) const;
    /// The record-transaction button; nullptr when there is none.
    QAbstractButton *recordTransactionButton() const { return m_record; }
    /// The way to the recent reports; nullptr without the dashboard's lists.
    QAbstractButton *recentReportsButton() const { return m_recent; }

    /// What a tap on the tile of `kindText` does: the no-access sheet when denied, else the location
    /// selector and then the wizard.
    QCoro::Task<> openKind(QString kindText);

private:
    void loadCurrentFarm();
    void build();
    QWidget *buildTile(const HubKind &kind);

    ReportScreenServices m_services;
    /// What `build` fills; made anew when the access maps change, so tiles and locks follow them.
    QWidget *m_body = nullptr;
    std::optional<qint64> m_farmId;
    QString m_farmName;
    QAbstractButton *m_record = nullptr;
    QAbstractButton *m_recent = nullptr;
    QList<QAbstractButton *> m_tiles;
};

/// Shows the hub in a sheet over `context`.
QCoro::Task<> showReportingHubSheet(QWidget *context, ReportScreenServices services);

} // namespace tolvane::reports
