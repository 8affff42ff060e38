#pragma once

#include "farm/farmdatastates.h"

class QLabel;
class QWidget;

namespace tolvane::locale { class Translations; }
namespace tolvane::activities {

/// The subtitle line of a scheduled-activity row (`scheduledActivitySubtitleText`): 12 px, in the body
/// text colour at 60 % opacity, shown as plain text.
QLabel *scheduledActivitySubtitle(qint64 activityTypeId, const QString &scopeName, const farm::FarmDataState &farmData,
                                  const locale::Translations &translations, QWidget *parent = nullptr);

} // namespace tolvane::activities
