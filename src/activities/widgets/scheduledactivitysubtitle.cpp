#include "activities/widgets/scheduledactivitysubtitle.h"

#include "activities/activityitems.h"
#include "ui/look.h"

#include <QtWidgets/QLabel>

namespace tolvane::activities {

QLabel *scheduledActivitySubtitle(qint64 activityTypeId, const QString &scopeName, const farm::FarmDataState &farmData,
                                  const locale::Translations &translations, QWidget *parent)
{
    QColor colour = ui::look::OnSurface;
    colour.setAlphaF(0.6);
    QFont font = ui::look::font(12);
    font.setPixelSize(12);
    QLabel *label = ui::look::textLabel(
        scheduledActivitySubtitleText(activityTypeId, scopeName, farmData, translations), font, colour, parent);
    label->setObjectName(QStringLiteral("scheduledActivitySubtitle"));
    return label;
}

} // namespace tolvane::activities
