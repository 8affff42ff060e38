#include "reports/screens/steppage.h"

#include "engine/widgets/look.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;
namespace look = tolvane::engine::look;

namespace tolvane::reports {

QWidget *stepPage(const QString &title, const QString &line)
{
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(8, 0, 8, 0);
    column->setSpacing(8);
    auto *heading = look::textLabel(title, look::textFont(look::TextStyle::Title), look::OnSurface, page);
    heading->setObjectName(u"stepTitle"_s);
    heading->setAlignment(Qt::AlignCenter);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    column->addWidget(heading);
    if (!line.isEmpty()) {
        auto *text = look::textLabel(line, look::textFont(look::TextStyle::Body), look::Muted, page);
        text->setObjectName(u"stepLine"_s);
        text->setAlignment(Qt::AlignCenter);
        column->addWidget(text);
    }
    return page;
}

} // namespace tolvane::reports
