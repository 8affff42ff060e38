#include "app/widgets/activitytab.h"

#include "activities/screens/activityschedulingscreen.h"
#include "app/appservices.h"
#include "app/appsession.h"
#include "app/farmdatastoresource.h"
#include "app/widgets/reportservices.h"
#include "database/farmdatabase.h"
#include "engine/widgets/look.h"
#include "locale/translations.h"
#include "reports/screens/reportinghub.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;
namespace look = tolvane::engine::look;

namespace tolvane::app {

activities::SchedulingServicesPtr schedulingServices(AppServices &services, AppSession &session)
{
    auto *source = dynamic_cast<FarmDataStoreSource *>(&session.farmData());
    if (!source)
        return nullptr;
    farm::FarmDataStore &store = source->store();
    const std::shared_ptr<const locale::Translations> t = services.translations();
    return std::make_shared<const activities::SchedulingServices>(activities::SchedulingServices{
        store, session.access(), session.activityOperations(), t,
        ui::SelectorServices{store, t, nullptr, nullptr, &services.secureStorage()}, services.secureStorage(),
        services.clock(), db::FarmDatabase::shared().options()});
}

void openSchedulingHub(AppServices &services, AppSession &session, QWidget *context)
{
    if (activities::SchedulingServicesPtr scheduling = schedulingServices(services, session))
        activities::showHelpSheet(context, std::move(scheduling));
}

QWidget *makeActivityTab(AppServices &services, AppSession &session)
{
    activities::SchedulingServicesPtr scheduling = schedulingServices(services, session);
    if (!scheduling)
        return nullptr;
    const std::shared_ptr<const locale::Translations> t = services.translations();

    auto *page = new QWidget;
    page->setObjectName(u"ActivityEntryPage"_s);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(24, 32, 24, 24);
    column->setSpacing(16);
    column->addWidget(look::textLabel(t->translate(u"activityEntry.title"_s), look::textFont(look::TextStyle::Headline),
                                      look::OnSurface, page));
    column->addWidget(look::textLabel(t->translate(u"activityEntry.subtitle"_s), look::font(14), look::Muted, page));

    const auto entry = [page](const QString &icon, const QString &text, const QString &name, bool filled) {
        auto *button = new QPushButton(look::icon(icon, 22, filled ? look::OnSurface : look::Orange), text, page);
        button->setObjectName(name);
        button->setMinimumHeight(52);
        button->setCursor(Qt::PointingHandCursor);
        button->setFont(look::font(15, QFont::Medium));
        button->setStyleSheet(filled ? look::filledButtonStyle(look::Primary) : look::outlinedButtonStyle(look::Orange));
        return button;
    };
    QPushButton *report = entry(u"assignment"_s, t->translate(u"dataReporting.reportData"_s), u"openReportingHub"_s, true);
    QObject::connect(report, &QPushButton::clicked, page, [&services, &session, page] {
        QCoro::Task<> showing = reports::showReportingHubSheet(page, reportScreenServices(services, session));
        Q_UNUSED(showing);
    });
    column->addWidget(report);
    QPushButton *hub =
        entry(u"schedule"_s, t->translate(u"activityEntry.schedulingHub"_s), u"schedulingHubEntry"_s, false);
    QObject::connect(hub, &QPushButton::clicked, page, [page, scheduling] { activities::showHelpSheet(page, scheduling); });
    column->addWidget(hub);
    column->addStretch(1);
    return page;
}

} // namespace tolvane::app
