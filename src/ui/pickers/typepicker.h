#pragma once

#include "database/farmdatabase.h"
#include "database/rows/typerow.h"
#include "ui/pickers/stockquantities.h"
#include "ui/selectors/selectorservices.h"

#include <QtWidgets/QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <vector>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QStackedWidget;
class QTabBar;
class QVBoxLayout;

namespace tolvane::ui {

class CustomTypeForm;

struct TypePickerOptions {
    /// The category key listed ("produce_type", "feed_type", "visitor_type", ...).
    QString category{};
    /// A second tab, "tabs.createCustom", beside the list.
    bool allowCustomCreation = false;
    /// Each row shows the quantity in stock.
    bool showStock = false;
    /// Only types with a quantity in stock above 0 are listed.
    bool inStockOnly = false;
    /// The heading and the line under it, already translated; none when empty.
    QString title{};
    QString subtitle{};
    /// The form's current choice, highlighted.
    std::optional<db::TypeRow> selectedType{};
    /// Where the stock quantities are read from (the application's database by default).
    db::FarmDatabaseOptions database{};
};

/// The list of one category's catalogue types a form picks from: a search field over the types in the
/// picker's order (recent picks and the farm's defaults first), with their stock when asked. A pick goes to
/// `onTypeSelected` and is remembered for the category and farm; the picker never closes itself.
class TypePicker final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TypePicker)
public:
    TypePicker(const SelectorServices &services, TypePickerOptions options,
               std::function<void(const db::TypeRow &)> onTypeSelected, QWidget *parent = nullptr);
    ~TypePicker() override;

    const TypePickerOptions &options() const { return m_options; }
    /// 2 with custom creation, else 1.
    int tabCount() const { return m_tabCount; }
    QTabBar *tabBar() const { return m_tabs; }
    QLineEdit *searchField() const { return m_search; }
    const QString &searchText() const { return m_searchText; }
    const std::vector<db::TypeRow> &loadedTypes() const { return m_loaded; }
    const std::vector<db::TypeRow> &shownTypes() const { return m_shown; }
    const StockByType &stockByType() const { return m_stock; }
    /// The stock quantities load has ended (it may end before the constructor returns).
    bool stockLoadEnded() const { return m_stockLoadEnded; }
    /// The creation tab's form, null without custom creation.
    CustomTypeForm *createForm() const { return m_createForm; }
    /// The row of the type with `typeId`, or nullptr.
    QAbstractButton *row(qint64 typeId) const;

    /// Fills the shown list from the loaded farm data; keeps it when the farm data is not loaded.
    QCoro::Task<> loadTypes();
    /// Reads the stock per type of the selected farm; a failure leaves it empty.
    QCoro::Task<> loadQuantities();

Q_SIGNALS:
    /// The shown list was replaced.
    void typesShown();
    /// The stock quantities load ended (with an empty map after a failure).
    void stockLoaded();

private:
    void setSearchText(const QString &text);
    void rebuildList();
    QWidget *buildRow(const db::TypeRow &type);
    void pick(const db::TypeRow &type);

    const SelectorServices &m_services;
    TypePickerOptions m_options;
    std::function<void(const db::TypeRow &)> m_onTypeSelected;
    int m_tabCount = 1;
    QTabBar *m_tabs = nullptr;
    CustomTypeForm *m_createForm = nullptr;
    QStackedWidget *m_pages = nullptr;
    QLineEdit *m_search = nullptr;
    QVBoxLayout *m_rows = nullptr;
    QString m_searchText;
    std::vector<db::TypeRow> m_loaded;
    std::vector<db::TypeRow> m_shown;
    StockByType m_stock;
    bool m_stockLoadEnded = false;
    /// Loads are numbered as they start; one that ends after a newer one was shown is dropped.
    quint64 m_loadsStarted = 0;
    quint64 m_loadShown = 0;
};

} // namespace tolvane::ui
