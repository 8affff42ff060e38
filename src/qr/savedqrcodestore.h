#pragma once

#include "qr/savedqrcodes.h"

#include <QtCore/QCborArray>
#include <QtCore/QString>

#include <vector>

#include <qcoro/qcorotask.h>

namespace tolvane::engine { class Clock; }
namespace tolvane::settings { class PreferencesStore; }
namespace tolvane::qr {

/// The codes the signed-in user generated on this device, in their preferences entry "saved_qr_codes_<user id>"
/// (a list of JSON texts; the device's "saved_qr_codes" of before goes to the first user who loads it). One per
/// session, so a generation that ends after its screen closed is still saved.
class SavedQrCodeStore {
public:
    static constexpr char16_t Key[] = u"saved_qr_codes";

    SavedQrCodeStore(settings::PreferencesStore &preferences, const engine::Clock &clock, QString userId);

    /// Reads the stored codes whose PNG is one of ours in `folder`, newest first, as the current list. Entries
    /// that cannot be read stay stored: every save writes them back; so do the codes whose PNG exists when
    /// `folder` is empty or not there (its lookup failed). A store failure gives an empty list, and so does an
    /// entry that is no list, which no save then replaces.
    QCoro::Task<std::vector<SavedQrCode>> load(QString folder);
    /// The current list: the last load's, with the changes made since.
    const std::vector<SavedQrCode> &codes() const { return m_codes; }
    /// Puts a batch in front of the current list, in its order, and saves.
    QCoro::Task<> prepend(std::vector<SavedQrCode> batch);
    /// Takes one code (the first equal one) out of the current list and saves.
    QCoro::Task<> remove(SavedQrCode code);
    /// Writes the current list, followed by the entries no load could read. A failure of the store is ignored.
    QCoro::Task<> save();

private:
    settings::PreferencesStore &m_preferences;
    const engine::Clock &m_clock;
    QString m_userId;
    std::vector<SavedQrCode> m_codes;
    /// What the last load could not read, written back by every save.
    QCborArray m_unreadable;
    /// The codes the last load could not show for want of the documents folder, written back by every save.
    std::vector<SavedQrCode> m_unseen;
    /// The stored entry could not be read, or is no list: nothing is written over it.
    bool m_readFailed = false;
};

} // namespace tolvane::qr
