/*
 * Builds a no-access panel and a translated heading, shows both through AppDialogs and suspends
 * until the dialog closes.
 */
#include "ui/noaccesssheet.h"

#include "access/screens/noaccesspanel.h"
#include "engine/widgets/look.h"
#include "locale/translations.h"
#include "ui/appdialogs.h"

#include <QtWidgets/QLabel>

using namespace Qt::StringLiterals;

namespace tolvane::ui {

QCoro::Task<> showNoAccessSheet(QWidget *context, access::AccessController &access,
                                std::shared_ptr<const locale::Translations> translations, QString title,
                                qint64 featureCode)
{
    // Null translations are replaced by the identity set, so t can be dereferenced below.
    const auto t = translations ? translations : locale::Translations::identity();
    auto *panel = new access::NoAccessPanel(access, t, featureCode, std::move(title));
    panel->setObjectName(u"noAccessSheetPanel"_s);
    AppDialogOptions options;
    QLabel *heading = engine::look::textLabel(t->translate(u"noAccessWidget.title"_s),
                                              engine::look::textFont(engine::look::TextStyle::Title), engine::look::OnSurface);
    heading->setObjectName(u"noAccessSheetTitle"_s);
    heading->setContentsMargins(16, 0, 16, 4);
    // The heading is created without a parent and reaches the dialog only through these options,
    // so it must be set before they are moved into show().
    options.header = heading;
    // Awaited only to learn that the sheet has closed; the result itself carries nothing for the
    // caller.
    const std::optional<bool> closed = co_await AppDialogs::show<bool>(panel, context, 200, std::move(options));
    Q_UNUSED(closed);
}

} // namespace tolvane::ui
