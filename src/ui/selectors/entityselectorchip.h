#pragma once

#include <QtCore/QPointer>

#include "ui/selectors/entityquickpick.h"
#include "ui/selectors/selectableentity.h"
#include "ui/selectors/selectorservices.h"

#include <QtWidgets/QPushButton>

#include <qcoro/qcorotask.h>

class QLabel;

namespace tolvane::ui {

/// The compact stand-in of the selector in forms and filter bars: a chip naming the current place that opens
/// the full selector in a sheet when tapped, and reports the pick through the options' `onPicked`.
class EntitySelectorChip final : public QPushButton {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EntitySelectorChip)
public:
    /// `initialSelection` holds at most one bare id.
    EntitySelectorChip(SelectorServices services, EntitySelectorOptions options, QVariantList initialSelection = {},
                       QWidget *parent = nullptr);

    QString label() const;
    char32_t iconCodePoint() const;
    const QList<SelectableEntity> &allEntries() const { return m_allEntries; }
    const std::optional<QString> &pickedType() const { return m_pickedType; }
    const std::optional<qint64> &pickedId() const { return m_pickedId; }
    const std::optional<QString> &pickedName() const { return m_pickedName; }

    /// Shows a place chosen elsewhere (the overview card moved by a tile or a swipe) without building the
    /// entries again: the label, the icon's type and the selection the full selector opens with.
    void showCurrent(std::optional<QString> preselectedType, const QString &type, qint64 id, const QString &name);

    /// The tap: the full selector titled "select location"; a pick is stored and reported.
    QCoro::Task<> openFullSelector();

    /// Room for the whole name (up to the label's cap); the chip may be given less, and then cuts the name.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    /// Shows as much of the name as the label's present width holds, with an ellipsis where it is cut.
    void elideLabel();
    void loadEntries();
    void updateLabel();
    /// The entry a chip shows when its initial id is not among the entries.
    SelectableEntity placeholderEntry(qint64 id) const;
    QString typeWord(const std::optional<QString> &type) const;

    SelectorServices m_services;
    /// The farm data the services name; null once its holder is gone.
    QPointer<const QObject> m_farmData;
    EntitySelectorOptions m_options;
    QVariantList m_initialSelection;
    QList<SelectableEntity> m_allEntries;
    std::optional<QString> m_pickedType;
    std::optional<qint64> m_pickedId;
    std::optional<QString> m_pickedName;
    QLabel *m_icon = nullptr;
    QLabel *m_label = nullptr;
    QLabel *m_dropDown = nullptr;
    QString m_fullText;
};

/// The selector the options ask for: the chip when `compact` is set, else the full view.
QWidget *createEntitySelector(SelectorServices services, EntitySelectorOptions options,
                              QVariantList initialSelection = {},
                              std::function<void(const QList<SelectableEntity> &)> onSelectionChanged = {},
                              std::function<void(const SelectableEntity &)> onEntitySelected = {},
                              QuickPickHooks hooks = {}, QWidget *parent = nullptr);

} // namespace tolvane::ui
