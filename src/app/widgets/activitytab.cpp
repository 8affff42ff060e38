#include "app/widgets/activitytab.h"

#include "app/appservices.h"
#include "app/appsession.h"
#include "app/farmdatastoresource.h"
#include "app/widgets/reportservices.h"
#include "engine/widgets/look.h"
#include "reports/screens/reportinghub.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;
namespace look = tolvane::engine::look;

namespace tolvane::app {

QWidget *makeActivityTab(AppServices &services, AppSession &session)
{
    auto *source = dynamic_cast<FarmDataStoreSource *>(&session.farmData());
    if (!source)
        return nullptr;
    const std::shared_ptr<const locale::Translations> t = services.translations();
    auto *page = new QWidget;
    page->setObjectName(u"ActivityEntryPage"_s);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(24, 32, 24, 24);
    column->setSpacing(16);
    auto *title = look::textLabel(t->translate(u"navigation.activity"_s), look::textFont(look::TextStyle::Headline),
                                  look::OnSurface, page);
    column->addWidget(title);

    auto *report = new QPushButton(look::icon(u"assignment"_s, 22, look::OnSurface),
                                   t->translate(u"dataReporting.reportData"_s), page);
    report->setObjectName(u"openReportingHub"_s);
    report->setMinimumHeight(52);
    report->setCursor(Qt::PointingHandCursor);
    report->setStyleSheet(look::filledButtonStyle(look::Primary));
    QObject::connect(report, &QPushButton::clicked, page, [&services, &session, page] {
        QCoro::Task<> showing = reports::showReportingHubSheet(page, reportScreenServices(services, session));
        Q_UNUSED(showing);
    });
    column->addWidget(report);
    column->addStretch(1);
    return page;
}

} // namespace tolvane::app
