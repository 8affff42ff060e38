#pragma once

#include "database/rows/typerow.h"
#include "finance/accountcolours.h"
#include "finance/screens/financescreenservices.h"

#include <QtWidgets/QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

namespace tolvane::ui { class TypePicker; }
namespace tolvane::finance {

/// A bottom sheet three quarters of the window high holding a title, a description and the type picker of one
/// category; it closes with the picked type.
class TypePickerSheet final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TypePickerSheet)
public:
    TypePickerSheet(FinanceServicesPtr services, QString category, const QString &title, const QString &description,
                    std::optional<db::TypeRow> selected, QWidget *parent = nullptr);

    ui::TypePicker *picker() const { return m_picker; }

private:
    FinanceServicesPtr m_services;
    ui::TypePicker *m_picker;
};

/// Opens a `TypePickerSheet` over `context`; the picked type, or none when the sheet was closed.
QCoro::Task<std::optional<db::TypeRow>> pickType(QWidget *context, FinanceServicesPtr services, QString category,
                                                 QString title, QString description, std::optional<db::TypeRow> selected);

/// Opens the colour picker with the account palette over `context`; the picked colour, or none.
QCoro::Task<std::optional<Argb>> pickAccountColour(QWidget *context, Argb current,
                                                   std::shared_ptr<const locale::Translations> t);

/// The top offset of a sheet `share` of the window high, over `context`'s window.
double sheetOffsetFor(QWidget *context, double share);

} // namespace tolvane::finance
