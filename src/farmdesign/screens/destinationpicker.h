#pragma once

#include "farmdesign/designops.h"
#include "farmdesign/farmdesign.h"
#include "farmdesign/screens/createfarmservices.h"

#include <QtWidgets/QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QVBoxLayout;

namespace tolvane::farmdesign {

class DestinationModel;

/// The places of a design an item can go to, as tiles: narrowed by typed text and by place kind. Up to 12
/// tiles are laid out as a grid; more go into a list view that paints only the rows in sight.
class MoveDestinationPicker final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MoveDestinationPicker)
public:
    /// `instruction` is the banner's text; empty: the one for adding new items of `itemKind`.
    MoveDestinationPicker(const CreateFarmServices &services, const FarmDesign &design, const QString &itemKind,
                          std::function<void(const DestinationEntry &)> onSelected, QWidget *parent = nullptr,
                          const QString &instruction = {});
    ~MoveDestinationPicker() override;

    void setQuery(const QString &query);
    void setScopeFilter(const QString &scopeType);
    const std::vector<DestinationEntry> &shown() const { return m_shown; }
    QStringList filterOptions() const;
    /// The list view in use for more than 12 places; null while the grid shows.
    QListView *longList() const { return m_list; }
    /// The tiles of the grid (12 places or fewer).
    int gridTiles() const;
    void select(const DestinationEntry &entry);
    QLineEdit *searchField() const { return m_search; }
    QString instructionText() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void refresh();

    CreateFarmServices m_services;
    std::function<void(const DestinationEntry &)> m_onSelected;
    QString m_itemKind;
    std::vector<DestinationEntry> m_all;
    std::vector<DestinationEntry> m_shown;
    QString m_query;
    QString m_filter = QStringLiteral("All");
    QLineEdit *m_search = nullptr;
    QPushButton *m_clear = nullptr;
    QComboBox *m_filterBox = nullptr;
    QLabel *m_instruction = nullptr;
    QVBoxLayout *m_bodyLayout = nullptr;
    QWidget *m_body = nullptr;
    QListView *m_list = nullptr;
    DestinationModel *m_model = nullptr;
};

/// Opens the picker in a sheet over `context`; the chosen place, or none when the sheet is closed. The
/// banner says `instruction`, or (when empty) where new items of `itemKind` go.
QCoro::Task<std::optional<DestinationEntry>> pickDestination(QWidget *context, const FarmDesign &design, QString itemKind,
                                                             CreateFarmServices services, QString instruction = {});

/// Asks on the number pad how many items to add to `placeName`: a whole number from 1 to 1000; none when
/// the sheet is closed.
QCoro::Task<std::optional<int>> askDesignQuantity(QWidget *context, QString title, QString placeName,
                                                  CreateFarmServices services);

} // namespace tolvane::farmdesign
