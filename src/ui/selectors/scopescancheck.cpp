/*
 * Turns a scanned text into a selectable option or the key of a refusal message. The checks run
 * from the text itself to the farm data, and the first one that fails decides the key.
 */
#include "ui/selectors/scopescancheck.h"

#include "qr/qrpayload.h"

using namespace Qt::StringLiterals;

namespace tolvane::ui {

namespace {
ScannedScope refused(const char16_t *key)
{
    return ScannedScope{std::nullopt, QString::fromUtf16(key)};
}
} // namespace

ScannedScope checkScannedScope(const QString &text, const farm::FarmDataState &state,
                               const locale::Translations &translations)
{
    // Tested before parsing, so the parser never gets an overlong text; one of exactly the limit
    // passes.
    if (text.size() > qr::kMaxQrTextLength)
        return refused(u"scopeSelector.qrScanner.invalidCode");
    const qr::QrScanResult parsed = qr::parseQrText(text);
    if (!parsed.isSuccess())
        return refused(u"scopeSelector.qrScanner.invalidCode");
    const qr::QrPayload &payload = *parsed.payload;
    if (!locations::isScopeType(payload.entityType))
        return refused(u"scopeSelector.qrScanner.unsupportedType");
    const farm::FarmDataLoadedState *data = farm::loadedFarmData(state);
    if (!data || !data->selectedFarmId)
        return refused(u"scopeSelector.qrScanner.unknownLocation");
    if (payload.farmId != *data->selectedFarmId)
        return refused(u"scopeSelector.qrScanner.wrongFarm");
    if (std::optional<LocationOption> option =
            locations::optionFor(*data, payload.entityType, payload.entityId, translations))
        return ScannedScope{locations::scopeOption(*option), {}};
    // Tell a place outside the worker's scope from one the farm does not have.
    farm::FarmDataLoadedState unlimited = *data;
    // The scope is lifted on a copy, leaving the loaded state as it was. An entity found only by
    // this second lookup exists but lies outside the staff scope, hence `notAssigned`.
    unlimited.staffScope.reset();
    if (locations::optionFor(unlimited, payload.entityType, payload.entityId, translations))
        return refused(u"scopeSelector.qrScanner.notAssigned");
    return refused(u"scopeSelector.qrScanner.unknownLocation");
}

} // namespace tolvane::ui
