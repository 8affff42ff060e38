#pragma once

#include "database/rows/typerow.h"
#include "flocks/addanimalsformdata.h"
#include "flocks/screens/flockscreenservices.h"

#include <QtWidgets/QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tolvane::flocks {

/// The wizard page that says which produce the new flock yields: a grid of the farm's produce types with a
/// search, or a type defined in the type picker, which is created on the server before it is chosen.
class ProduceSelectionStep final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProduceSelectionStep)
public:
    ProduceSelectionStep(FlockServicesPtr services, std::shared_ptr<AddAnimalsFormData> record,
                         std::function<void()> onNext, std::function<void()> onBack, QWidget *parent = nullptr);
    ~ProduceSelectionStep() override;

    const std::optional<db::TypeRow> &selectedProduce() const { return m_selected; }
    /// The produce types of the tiles shown.
    std::vector<db::TypeRow> visibleProduce() const;
    QLineEdit *searchField() const { return m_search; }
    QPushButton *showAllButton() const { return m_showAllButton; }
    QPushButton *continueButton() const { return m_continue; }
    bool creating() const { return m_creating; }

    void selectProduce(const db::TypeRow &row);
    /// A type the picker handed over: a listed one is selected; a defined one (id 0) is created first.
    QCoro::Task<> takePickedType(db::TypeRow row);
    QCoro::Task<> openCustomProduceDialog();
    void setShowAll();

private:
    QString tr(const QString &key, const locale::TranslationParams &params = {}) const;
    void build();
    void restoreSelection();
    void rebuild();
    void refreshSelection();

    FlockServicesPtr m_services;
    std::shared_ptr<AddAnimalsFormData> m_record;
    std::function<void()> m_onNext;
    std::function<void()> m_onBack;
    std::optional<db::TypeRow> m_selected;
    QString m_searchText;
    bool m_showAll = false;
    bool m_creating = false;

    QWidget *m_selectedCard = nullptr;
    QLabel *m_selectedIcon = nullptr;
    QLabel *m_selectedName = nullptr;
    QLabel *m_selectedUnit = nullptr;
    QLineEdit *m_search = nullptr;
    QWidget *m_gridHost = nullptr;
    QGridLayout *m_grid = nullptr;
    QPushButton *m_showAllButton = nullptr;
    QPushButton *m_createCustom = nullptr;
    QPushButton *m_continue = nullptr;
};

} // namespace tolvane::flocks
