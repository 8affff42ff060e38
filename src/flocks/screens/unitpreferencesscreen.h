#pragma once

#include "flocks/screens/flockmanagementservices.h"
#include "flocks/unitpreferences.h"

#include <QtCore/QHash>
#include <QtWidgets/QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QComboBox;
class QLineEdit;
class QVBoxLayout;

namespace tolvane::flocks {

/// The farm's measurement units: a kind choice (weight, volume, temperature, area, length) with a mark on the
/// kinds that have a unit, a search and the kind's units, the current one first. Choosing a unit marks it at once
/// and sends it; the mark stays on success (green) and goes back to the unit before on a refusal (red, with the
/// controller's text). The current units are read once, when the screen opens.
class UnitSettingsScreen final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UnitSettingsScreen)
public:
    UnitSettingsScreen(FlockManagementServicesPtr services, std::function<void()> onChanged = {},
                       QWidget *parent = nullptr);

    QComboBox *kindChoice() const { return m_kind; }
    QLineEdit *searchField() const { return m_search; }
    /// The kind's current unit as the screen marks it.
    std::optional<db::TypeRow> currentUnit(const QString &category) const;
    /// The ids of the units listed, in order.
    std::vector<qint64> listedIds() const { return m_listed; }
    QWidget *entry(qint64 typeId) const;
    bool busy() const { return m_busy; }

    void selectKind(const QString &category);
    /// Marks `unit` as its kind's and sends it.
    QCoro::Task<> chooseUnit(db::TypeRow unit);

Q_SIGNALS:
    void rebuilt();

private:
    const UnitKind &selectedKind() const;
    void loadUnitList();
    void rebuild();
    void refreshKindMarks();
    QWidget *buildEntry(const db::TypeRow &unit, QWidget *parent);
    QString tr(const QString &key) const;

    FlockManagementServicesPtr m_services;
    std::function<void()> m_onChanged;
    QHash<QString, std::optional<db::TypeRow>> m_current;
    bool m_loading = true;
    bool m_busy = false;
    std::vector<db::TypeRow> m_units;
    QString m_searchText;
    QComboBox *m_kind = nullptr;
    QLineEdit *m_search = nullptr;
    QVBoxLayout *m_list = nullptr;
    std::vector<qint64> m_listed;
};

/// The units screen in the shared dialog frame under "overviewOptions.farmSettings.measurementUnits".
QCoro::Task<> showUnitSettingsScreen(QWidget *context, FlockManagementServicesPtr services,
                                     std::function<void()> onChanged = {});

} // namespace tolvane::flocks
