#pragma once

#include "database/rows/typerow.h"
#include "farm/operationoutcome.h"
#include "flocks/typebody.h"

#include <QtCore/QString>

#include <nlohmann/json.hpp>

#include <qcoro/qcorotask.h>

#include <optional>

namespace tolvane::farm { class FarmOperationsController; }
namespace tolvane::flocks {

/// The stored row of a creation reply: the first type of the category whose name is `draft`'s (any case).
std::optional<db::TypeRow> storedTypeIn(const std::vector<db::TypeRow> &replyTypes, const db::TypeRow &draft);

struct CreatedType {
    /// The stored row, none when creating failed.
    std::optional<db::TypeRow> row;
    /// Why it failed, as the controller says it (in English, for the logs).
    QString error;
    /// The same in a table's words; unset where `error` is all there is.
    farm::Wording wording = {};

    /// Why it failed, as a person reads it in the language of `t`.
    QString errorText(const locale::Translations &t) const { return wording ? wording(t) : error; }
};

/// Creates a type defined in a type picker (id 0) on the server through the farm operations controller and
/// waits for this request's own outcome; a price is typed per `shownUnit` (see customTypeBody).
QCoro::Task<CreatedType> createCustomType(farm::FarmOperationsController &controller, qint64 farmId,
                                          db::TypeRow draft, QString shownUnit = {});

} // namespace tolvane::flocks
