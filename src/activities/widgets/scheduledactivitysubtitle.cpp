/*
 * Builds the faded subtitle label of a scheduled activity, with its wording taken from the farm
 * code and its base look from the engine.
 */
#include "activities/widgets/scheduledactivitysubtitle.h"

#include "engine/widgets/look.h"
#include "farm/activityitems.h"

#include <QtWidgets/QLabel>

namespace tolvane::activities {

QLabel *scheduledActivitySubtitle(qint64 activityTypeId, const QString &scopeName, const farm::FarmDataState &farmData,
                                  const locale::Translations &translations, QWidget *parent)
{
    // A copy is faded, so the shared colour stays as it is.
    QColor colour = engine::look::OnSurface;
    colour.setAlphaF(0.6);
    QFont font = engine::look::font(12);
    // Fixes the size in pixels, replacing whatever size the font came with.
    font.setPixelSize(12);
    QLabel *label = engine::look::textLabel(
        farm::scheduledActivitySubtitleText(activityTypeId, scopeName, farmData, translations), font, colour, parent);
    label->setObjectName(QStringLiteral("scheduledActivitySubtitle"));
    return label;
}

} // namespace tolvane::activities
