#pragma once

#include "engine/timings.h"
#include "qr/savedqrcodes.h"
#include "ui/selectors/selectorservices.h"

#include <QtCore/QStringList>

#include <qcoro/qcorotask.h>

#include <memory>

namespace tolvane::access { class AccessController; }
namespace tolvane::engine {
class Channels;
class Clock;
} // namespace tolvane::engine
namespace tolvane::qr {

class SavedQrCodeStore;

struct QrManagementTimings {
    /// How long the outcome of a generation, a deletion or an export stays on screen.
    engine::Duration notice{std::chrono::seconds(4)};
    /// The slide between two pages of saved codes.
    engine::Duration pageSlide{std::chrono::milliseconds(300)};
};

/// What the QR management screen and the full-screen view work with.
struct QrManagementServices {
    access::AccessController &access;
    /// The farm data and texts; the entity selector reads the same.
    ui::SelectorServices selectors;
    /// The documents folder and the share sheet.
    engine::Channels &channels;
    /// The session's saved codes.
    std::shared_ptr<SavedQrCodeStore> store;
    const engine::Clock &clock;
    QrManagementTimings timings{};
};

using QrManagementServicesPtr = std::shared_ptr<const QrManagementServices>;

/// The feature the screen needs.
inline constexpr qint64 kQrManagementFeature = 114;

/// The platform's documents folder; throws the channel's error.
QCoro::Task<QString> documentsFolder(engine::Channels &channels);
/// Hands `paths` and `text` to the share sheet and waits until it is dealt with; throws the channel's error. A
/// desktop asks for the folder to save them in under `folderTitle`.
QCoro::Task<> shareFiles(engine::Channels &channels, QStringList paths, QString text, QString folderTitle);
/// The title of the desktop's folder question when files are shared, in the language of `t`.
QString shareFolderTitle(const locale::Translations &t);
/// Shares one saved code's PNG with "QR Code for <entity> - <farm>" in the language of `t`; a code whose file
/// is not one of ours is not handed out. Never throws.
QCoro::Task<> shareSavedQrCode(engine::Channels &channels, SavedQrCode code, std::shared_ptr<const locale::Translations> t);

} // namespace tolvane::qr
