#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>
#include <variant>

namespace tolvane::farm {

struct FarmDataInitializeEvent {};
struct FarmDataLoadEvent {};

/// Reload everything; `source` names the cause and is posted on the store's change stream afterwards.
struct RefreshData {
    std::optional<QString> source{};
};

/// Kept for its callers: every refresh reloads everything, so `tables` is not used.
struct RefreshDataSelective {
    QStringList tables{};
    QString source{};
};

/// A refresh an operation asks of the session's farm data store.
using FarmRefresh = std::variant<RefreshData, RefreshDataSelective>;

/// "RefreshData(source: <source>)", "null" for none.
QString describe(const RefreshData &event);
/// "RefreshDataSelective(tables: <t1>, <t2>, source: <source>)".
QString describe(const RefreshDataSelective &event);

} // namespace tolvane::farm
