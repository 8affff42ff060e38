#pragma once

#include "database/rows/typerow.h"
#include "finance/screens/financescreenservices.h"

#include <QtWidgets/QWidget>

#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace tolvane::finance {

/// The chosen category's type id and, for a subcategory or a picked catalogue type, its main category's id.
using CategorySelected = std::function<void(qint64 typeId, std::optional<qint64> mainCategoryId)>;

/// The picker of transaction categories: the main categories (of one record type when filtered), then the
/// subcategories of the one opened, or the catalogue types a type-picking category is refined by. A choice is
/// reported to `onSelected` and closes the screen. The categories are read when it opens and on "Retry".
class TransactionCategoriesScreen final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TransactionCategoriesScreen)
public:
    TransactionCategoriesScreen(FinanceServicesPtr services, std::optional<QString> recordTypeFilter = std::nullopt,
                                CategorySelected onSelected = {}, QWidget *parent = nullptr);

    bool loading() const { return m_loading; }
    /// The main categories on show, in order.
    const std::vector<db::TypeRow> &mainCategories() const { return m_mains; }
    const std::optional<db::TypeRow> &openMain() const { return m_open; }
    QString title() const;
    /// The tile of a listed main category or subcategory, or nullptr.
    QWidget *tile(qint64 typeId) const;
    QWidget *useMainCategoryCard() const { return m_useMain; }
    QPushButton *retryButton() const { return m_retry; }

    /// Reads the farm data's categories once.
    void load();
    /// Opens a main category (clearing any choice below it); none goes back to the main list.
    void openMainCategory(std::optional<db::TypeRow> main);
    /// Chooses a subcategory or picked type of the open main category, or none for the main category itself,
    /// and finishes.
    void choose(std::optional<db::TypeRow> below);

private:
    void rebuild();
    QWidget *categoryTile(const db::TypeRow &row, const QColor &colour, bool subcategory, QWidget *parent);
    void finishSelection();
    QString displayName(const db::TypeRow &row) const;

    FinanceServicesPtr m_services;
    std::optional<QString> m_filter;
    CategorySelected m_onSelected;
    bool m_loading = true;
    std::vector<db::TypeRow> m_types;
    std::vector<db::TypeRow> m_mains;
    std::optional<db::TypeRow> m_open;
    std::optional<db::TypeRow> m_choice;
    QLabel *m_title;
    QPushButton *m_leading;
    QPushButton *m_done;
    QStackedWidget *m_body;
    QWidget *m_content = nullptr;
    QWidget *m_useMain = nullptr;
    QPushButton *m_retry = nullptr;
};

} // namespace tolvane::finance
