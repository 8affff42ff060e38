#pragma once

#include "flocks/screens/flockmanagementservices.h"

#include <QtWidgets/QWidget>

#include <qcoro/qcorotask.h>

#include <functional>

class QVBoxLayout;

namespace tolvane::flocks {

/// The hub of the selected farm's flocks: the flock and animal totals, the four flock operations and one card
/// per flock. It writes nothing itself; everything shown is read from the farm data on every change.
class FlockManagementScreen final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FlockManagementScreen)
public:
    /// The feature the screen is gated by.
    static constexpr qint64 FeatureCode = 112;
    /// `back` runs for the banner's back control; empty closes the page.
    explicit FlockManagementScreen(FlockManagementServicesPtr services, std::function<void()> back = {},
                                   QWidget *parent = nullptr);

    /// The action cards in order: add a flock, add animals, remove animals, delete a flock (null under the
    /// access panel).
    QWidget *actionCard(int index) const;
    void runAction(int index);

Q_SIGNALS:
    void rebuilt();

private:
    void rebuild();
    void goBack();
    QWidget *buildStatistics(const farm::FarmDataLoadedState &data, QWidget *parent);
    QWidget *buildActionCard(int index, const QString &icon, const QColor &colour, const QString &titleKey,
                             const QString &descriptionKey, QWidget *parent);
    QWidget *buildFlockCard(const farm::FlockSummary &flock, qsizetype animals, QWidget *parent);
    void openReportingHubInstead();
    QString tr(const QString &key) const;

    FlockManagementServicesPtr m_services;
    std::function<void()> m_back;
    QVBoxLayout *m_body = nullptr;
    std::vector<QWidget *> m_actions;
};

/// The texts of the no-flocks dialog; the farm overview's menu passes its own.
struct NoFlocksTexts {
    QString titleKey = QStringLiteral("flockManagement.noFlocks.title");
    QString messageKey = QStringLiteral("flockManagement.noFlocks.message");
    QString buttonKey = QStringLiteral("flockManagement.noFlocks.createFirstFlock");
};

/// Tells that the farm has no flock yet; its button closes it and opens the flock creation wizard.
QCoro::Task<> showNoFlocksDialog(QWidget *context, FlockManagementServicesPtr services, NoFlocksTexts texts = {});

} // namespace tolvane::flocks
