#include "app/widgets/activitytab.h"

#include "activities/screens/activityschedulingscreen.h"
#include "app/appservices.h"
#include "app/appsession.h"
#include "app/farmdatastoresource.h"
#include "database/farmdatabase.h"
#include "engine/widgets/look.h"
#include "locale/translations.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tolvane::app {

namespace {

QPushButton *entry(const QString &text, const QString &name, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setMinimumHeight(52);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(engine::look::font(15, QFont::Medium));
    button->setStyleSheet(engine::look::outlinedButtonStyle(engine::look::Orange));
    return button;
}

} // namespace

QWidget *makeActivityTab(AppServices &services, AppSession &session)
{
    auto *source = dynamic_cast<FarmDataStoreSource *>(&session.farmData());
    if (!source)
        return nullptr;
    farm::FarmDataStore &store = source->store();
    const std::shared_ptr<const locale::Translations> translations = services.translations();
    auto scheduling = std::make_shared<const activities::SchedulingServices>(activities::SchedulingServices{
        store, session.access(), session.activityOperations(), translations,
        ui::SelectorServices{store, translations, nullptr, nullptr, &services.secureStorage()}, services.secureStorage(),
        services.clock(), db::FarmDatabase::shared().options()});

    auto *page = new QWidget;
    page->setObjectName(u"activityEntryPage"_s);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(24, 32, 24, 24);
    column->setSpacing(16);
    column->addWidget(engine::look::textLabel(translations->translate(u"activityEntry.title"_s),
                                              engine::look::font(20, QFont::Bold), engine::look::OnSurface));
    column->addWidget(engine::look::textLabel(translations->translate(u"activityEntry.subtitle"_s), engine::look::font(14),
                                              engine::look::Muted));
    QPushButton *hub = entry(translations->translate(u"activityEntry.schedulingHub"_s), u"schedulingHubEntry"_s, page);
    QObject::connect(hub, &QPushButton::clicked, page, [page, scheduling] { activities::showHelpSheet(page, scheduling); });
    column->addWidget(hub);
    column->addStretch(1);
    return page;
}

} // namespace tolvane::app
