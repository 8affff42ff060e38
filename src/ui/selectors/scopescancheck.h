#pragma once

#include "farm/farmdatastates.h"
#include "ui/selectors/locationoptions.h"

#include <QtCore/QString>

#include <optional>

namespace tolvane::locale { class Translations; }
namespace tolvane::ui {

/// What a text read by the scanner selects: an option of the loaded farm data, or the translation key of the
/// reason it selects nothing.
struct ScannedScope {
    std::optional<ScopeOption> option{};
    QString refusalKey{};
};

/// Reads a scanned text as the scope it names. The text is untrusted: it must fit `qr::kMaxQrTextLength`, parse,
/// name one of the six kinds of this (the selected) farm, and name an entity that is loaded and inside the staff
/// scope. The option is the loaded entity's own, never the code's names or extra data.
ScannedScope checkScannedScope(const QString &text, const farm::FarmDataState &state,
                               const locale::Translations &translations);

} // namespace tolvane::ui
