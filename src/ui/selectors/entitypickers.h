#pragma once

#include "ui/selectors/entityquickpick.h"
#include "ui/selectors/selectableentity.h"
#include "ui/selectors/selectorservices.h"

#include <QtCore/QVariantMap>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QWidget;

namespace tolvane::ui {

/// Opens the full selector in a sheet over `context`, titled `title`, and completes with the picked entries:
/// one after a single pick that closes, the selection after "confirm", none when the sheet closes otherwise.
QCoro::Task<std::optional<QList<SelectableEntity>>> showEntitySelector(QWidget *context, SelectorServices services,
                                                                       QString title, EntitySelectorOptions options,
                                                                       QVariantList initialSelection = {},
                                                                       QuickPickHooks hooks = {});

/// The place of a new activity of `activityType`: a single pick limited by the signed-in user's scope whose
/// choice opens the activity follow-up. {"scope", "id", "name", "activityType"}, or none when dismissed.
QCoro::Task<std::optional<QVariantMap>> selectLocationForActivity(QWidget *context, SelectorServices services,
                                                                  QString activityType, QuickPickHooks hooks = {});

/// The scope filter of an activity list.
struct ScopeFilter {
    QString type;
    qint64 id = 0;
    QString name;
    /// The type tab the picker opens on next time (the same as `type`).
    QString typeTab;
    bool operator==(const ScopeFilter &) const = default;
};

/// The scope picker of the activity lists: `currentType` is the list's filter type ("All" when unfiltered).
/// On a choice it calls `refresh` once and completes with the new filter; none when dismissed.
QCoro::Task<std::optional<ScopeFilter>> pickScopeFilter(QWidget *context, SelectorServices services,
                                                        QString currentType, std::function<void()> refresh);

} // namespace tolvane::ui
