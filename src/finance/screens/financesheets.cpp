/*
 * Builds the two sheets in which the user picks a type or an account colour, and lets a caller
 * await the answer like a function result. A pick calls AppDialogs::close with the picked value,
 * and the awaited AppDialogs::show returns it. Both sides name the same value type, db::TypeRow
 * for types and Argb for colours. The sheet heights come from one shared offset calculation.
 */
#include "finance/screens/financesheets.h"

#include "ui/appdialogs.h"
#include "ui/colorpickerdialog.h"
#include "engine/widgets/look.h"
#include "ui/pickers/typepicker.h"

#include <QtCore/QPointer>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tolvane::finance {

namespace look = engine::look;

TypePickerSheet::TypePickerSheet(FinanceServicesPtr services, QString category, const QString &title,
                                 const QString &description, std::optional<db::TypeRow> selected, QWidget *parent)
    : QWidget(parent), m_services(std::move(services))
{
    setObjectName(u"TypePickerSheet"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 4, 16, 8);
    layout->setSpacing(6);
    auto *heading = engine::look::textLabel(title, engine::look::font(18, QFont::Bold), engine::look::OnSurface, this);
    heading->setObjectName(u"SheetTitle"_s);
    layout->addWidget(heading);
    if (!description.isEmpty())
        layout->addWidget(engine::look::textLabel(description, engine::look::font(13), engine::look::Muted, this));
    ui::TypePickerOptions options;
    options.category = std::move(category);
    options.selectedType = std::move(selected);
    // The picker does not close anything itself: this callback closes the sheet with the picked
    // row, which ends the wait in pickType.
    m_picker = new ui::TypePicker(m_services->selectors, std::move(options),
                                  [this](const db::TypeRow &type) { ui::AppDialogs::close(this, type); }, this);
    layout->addWidget(m_picker, 1);
}

// Turns a share of the window height into the gap above the sheet: with a window 800 high, a share
// of 0.75 gives 800 * 0.25 = 200. Without a context the gap is a fixed 200.
double sheetOffsetFor(QWidget *context, double share)
{
    const QWidget *window = context ? context->window() : nullptr;
    return window ? window->height() * (1.0 - share) : 200.0;
}

QCoro::Task<std::optional<db::TypeRow>> pickType(QWidget *context, FinanceServicesPtr services, QString category,
                                                 QString title, QString description, std::optional<db::TypeRow> selected)
{
    auto *sheet = new TypePickerSheet(std::move(services), std::move(category), title, description, std::move(selected));
    ui::AppDialogOptions options;
    options.cornerRadius = 16;
    const double offset = sheetOffsetFor(context, 0.75);
    co_return co_await ui::AppDialogs::show<db::TypeRow>(sheet, context, offset, std::move(options));
}

QCoro::Task<std::optional<Argb>> pickAccountColour(QWidget *context, Argb current,
                                                   std::shared_ptr<const locale::Translations> t)
{
    QList<QColor> palette;
    for (const Argb colour : AccountPalette)
        palette.append(QColor::fromRgba(colour));
    // The picker leaves closing to its holder: a pick closes the sheet with its colour.
    auto holder = std::make_shared<QPointer<QWidget>>();
    // The callback has to name the dialog before it exists, so it captures the shared holder,
    // which is filled right after construction. The QPointer inside turns null when the dialog is
    // destroyed, and a pick after that does nothing. The dialog gets a bare pointer to the
    // translations, while `t` in the coroutine's frame keeps them alive during the wait.
    auto *dialog = new ui::ColorPickerDialog(
        QColor::fromRgba(current),
        [holder](const QColor &colour) {
            if (*holder)
                ui::AppDialogs::close(*holder, Argb(colour.rgba()));
        },
        palette, t.get());
    *holder = dialog;
    ui::AppDialogOptions options;
    options.cornerRadius = 16;
    const double offset = sheetOffsetFor(context, 0.55);
    co_return co_await ui::AppDialogs::show<Argb>(dialog, context, offset, std::move(options));
}

} // namespace tolvane::finance
