#pragma once

#include "flocks/screens/flockmanagementservices.h"

#include <QtWidgets/QWidget>

#include <qcoro/qcorotask.h>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace tolvane::flocks {

/// The default market prices of the farm's produce, feed and medication types: a category choice, a search, one
/// entry per type with its price chip, and a price dialog. A change waits for its own outcome under a busy cover:
/// green "updated" on success, the controller's text in red on failure; other screens' operations show nothing.
class ItemPricesSettingsScreen final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ItemPricesSettingsScreen)
public:
    ItemPricesSettingsScreen(FlockManagementServicesPtr services, std::function<void()> onChanged = {},
                             QWidget *parent = nullptr);

    QComboBox *categoryChoice() const { return m_category; }
    QLineEdit *searchField() const { return m_search; }
    bool saving() const { return m_saving; }
    /// The ids of the types listed, in order.
    std::vector<qint64> listedIds() const { return m_listed; }
    QWidget *entry(qint64 typeId) const;

    /// Opens the price dialog of the type and sends what it is saved with.
    QCoro::Task<> editPrice(db::TypeRow type);
    /// Sends the type's new price and waits for its outcome.
    QCoro::Task<> sendPrice(db::TypeRow type, double cents);

Q_SIGNALS:
    void rebuilt();

private:
    void rebuild();
    QWidget *buildEntry(const db::TypeRow &type, QWidget *parent);
    void setSaving(bool saving);
    QString tr(const QString &key) const;

    FlockManagementServicesPtr m_services;
    std::function<void()> m_onChanged;
    QString m_searchText;
    bool m_saving = false;
    QComboBox *m_category = nullptr;
    QLineEdit *m_search = nullptr;
    QVBoxLayout *m_list = nullptr;
    QWidget *m_cover = nullptr;
    std::vector<qint64> m_listed;
};

/// The price dialog: the type's name and unit and the price field; completes with the price in hundredths when
/// saved (0 for an empty field: no price), none when cancelled. A price that does not read is refused in the
/// field, never saved.
QCoro::Task<std::optional<qint64>> askTypePrice(QWidget *context, FlockManagementServicesPtr services,
                                                db::TypeRow type);

/// The prices screen in the shared dialog frame under "overviewOptions.farmSettings.itemPrices".
QCoro::Task<> showItemPricesScreen(QWidget *context, FlockManagementServicesPtr services,
                                   std::function<void()> onChanged = {});

} // namespace tolvane::flocks
