#pragma once

#include "ui/selectors/selectorservices.h"

#include <QtWidgets/QFrame>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QLabel;

namespace tolvane::ui {

/// A card titled "Select Location" that shows the current choice and opens the location dialog when its row
/// is tapped; a choice made there becomes the field's own and goes to `onSelected`.
class LocationSelectorField final : public QFrame {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LocationSelectorField)
public:
    using Selected = std::function<void(const QString &scopeType, qint64 id, const QString &name)>;

    LocationSelectorField(const SelectorServices &services, Selected onSelected, QWidget *parent = nullptr);

    /// "Select location" without a choice, "Farm" for the farm, else the type, ": " and the name ("Select" in
    /// place of a missing name).
    static QString labelFor(const std::optional<QString> &scopeType, const std::optional<QString> &name,
                            const locale::Translations &t);
    QString label() const;

    /// What a tap on the row does: the dialog, then the choice it comes back with.
    QCoro::Task<> open();

    std::optional<QString> scopeType() const { return m_scopeType; }
    std::optional<qint64> id() const { return m_id; }
    std::optional<QString> name() const { return m_name; }
    QWidget *row() const { return m_row; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    SelectorServices m_services;
    Selected m_onSelected;
    std::optional<QString> m_scopeType;
    std::optional<qint64> m_id;
    std::optional<QString> m_name;
    QWidget *m_row;
    QLabel *m_label;
};

} // namespace tolvane::ui
