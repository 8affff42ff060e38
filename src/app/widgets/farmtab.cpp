#include "app/widgets/farmtab.h"

#include "dashboard/screens/overviewquadrant.h"
#include "app/widgets/mapsentry.h"
#include "farmdesign/screens/locationpages.h"

#include "app/widgets/staffentry.h"

#include "app/appservices.h"
#include "app/appsession.h"
#include "app/farmdatastoresource.h"
#include "app/widgets/assistantentry.h"
#include "app/widgets/comingsoonscreen.h"
#include "app/widgets/dashboardwiring.h"
#include "dashboard/screens/farmhomedashboard.h"
#include "app/widgets/farmmenu.h"
#include "app/widgets/farmswitching.h"
#include "app/widgets/staffentry.h"
#include "farmdesign/screens/createfarmservices.h"
#include "farmdesign/screens/structuremanagementscreen.h"
#include "flocks/screens/flockmanagementscreen.h"
#include "flocks/screens/addflockscreen.h"
#include "flocks/screens/flockscreenservices.h"
#include "app/widgets/flockmanagemententry.h"
#include "overview/menufacts.h"
#include "overview/screens/overviewpanel.h"
#include "qr/widgets/qrscannerservice.h"
#include "ui/appdialogs.h"
#include "ui/screenpush.h"
#include "engine/widgets/look.h"

#include <QtCore/QEvent>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tolvane::app {

namespace {

/// The sheet of a screen that a later version brings.
void showComingSoon(AppServices &services, QWidget *context, const QString &topic)
{
    auto *screen = new ComingSoonScreen(topic, u"auto_awesome"_s, engine::look::Green, *services.translations());
    ui::AppDialogs::open(screen, context, 120);
}

/// The flock screens' and structure management's entry row, until the overview's options menu opens them.
QWidget *flockEntryRow(AppServices &services, AppSession &session, flocks::FlockServicesPtr flockServices, QWidget *parent)
{
    const locale::Translations &t = *services.translations();
    auto *row = new QWidget(parent);
    row->setObjectName(u"FlockCreationEntryRow"_s);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(12, 8, 12, 0);
    layout->setSpacing(8);
    const auto entry = [&](const QString &icon, const QString &key, const QString &name) {
        auto *button = new QPushButton(engine::look::icon(icon, 18, engine::look::Primary), t.translate(key), row);
        button->setObjectName(name);
        button->setCursor(Qt::PointingHandCursor);
        button->setStyleSheet(u"QPushButton { background:transparent; color:%1; border:1px solid %2; border-radius:16px;"
                              " padding:6px 8px; font-family:Roboto; font-size:12px; font-weight:500; }"
                              " QPushButton:pressed { background:rgba(255,255,255,0.08); }"_s.arg(
                                  engine::look::OnSurface.name(), engine::look::Outline.name()));
        button->setMinimumHeight(34);
        layout->addWidget(button, 1);
        return button;
    };
    QPushButton *addFlock = entry(u"add"_s, u"farmTab.addFlock"_s, u"AddFlockEntry"_s);
    QObject::connect(addFlock, &QPushButton::clicked, row, [row, flockServices] {
        QCoro::Task<std::any> pushed = ui::pushScreenDynamic(row, new flocks::AddFlockScreen(flockServices));
        Q_UNUSED(pushed);
    });
    QPushButton *structures =
        entry(u"account_tree"_s, u"overviewOptions.structureManagement.title"_s, u"StructureManagementEntry"_s);
    QObject::connect(structures, &QPushButton::clicked, row,
                     [&services, &session, row] { showStructureManagement(services, session, row); });
    return row;
}

/// The farm tab's two rows of shortcuts: stacked as on a phone (two buttons, then a grid of two columns), and
/// side by side in one line of six where the window is wide, so a desktop window does not stretch each button
/// across half of it.
class ShortcutLines final : public QObject {
public:
    ShortcutLines(QWidget *host, QWidget *first, QWidget *second) : QObject(host), m_host(host), m_first(first), m_second(second)
    {
        m_lines = new QBoxLayout(QBoxLayout::TopToBottom, host);
        m_lines->setContentsMargins(0, 0, 0, 0);
        m_lines->setSpacing(0);
        m_lines->addWidget(first);
        m_lines->addWidget(second);
        host->installEventFilter(this);
        arrange();
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_host && event->type() == QEvent::Resize)
            arrange();
        return QObject::eventFilter(watched, event);
    }

private:
    // Six buttons of about 150 px each with their gaps.
    static constexpr int OneLineWidth = 960;

    void arrange()
    {
        const bool oneLine = m_host->width() >= OneLineWidth;
        if (m_arranged && oneLine == m_oneLine)
            return;
        m_arranged = true;
        m_oneLine = oneLine;
        m_lines->setDirection(oneLine ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
        // Side by side the inner edges meet at the rows' own spacing, not at two margins.
        if (QLayout *first = m_first->layout())
            first->setContentsMargins(12, 8, oneLine ? 4 : 12, 0);
        if (QLayout *second = m_second->layout())
            second->setContentsMargins(oneLine ? 4 : 12, 8, 12, 0);
        m_lines->setStretch(0, oneLine ? 2 : 0);
        m_lines->setStretch(1, oneLine ? 4 : 0);
        auto *grid = qobject_cast<QGridLayout *>(m_second->layout());
        if (!grid)
            return;
        QList<QWidget *> buttons;
        for (int i = 0; i < grid->count(); ++i)
            if (QWidget *w = grid->itemAt(i)->widget())
                buttons << w;
        for (QWidget *button : buttons)
            grid->removeWidget(button);
        const int columns = oneLine ? int(buttons.size()) : 2;
        for (int i = 0; i < buttons.size(); ++i)
            grid->addWidget(buttons[i], i / columns, i % columns);
    }

    QWidget *m_host;
    QWidget *m_first;
    QWidget *m_second;
    QBoxLayout *m_lines = nullptr;
    bool m_arranged = false;
    bool m_oneLine = false;
};

} // namespace

farmdesign::CreateFarmServices createFarmServices(AppServices &services, AppSession &session)
{
    farmdesign::CreateFarmServices created{session.access(), session.farmOperations(), services.auth(),
                                           services.secureStorage(), services.translations()};
    // The success step previews the journey: the farm is there, its animals come next.
    created.journeyPanel = [&services, &session](QWidget *parent) -> QWidget * {
        assistant::JourneyMapServicesPtr journey = journeyMapServices(services, session);
        if (!journey)
            return nullptr;
        return new assistant::JourneyMapPanel(std::move(journey), {u"farm"_s, u"population"_s, true}, parent);
    };
    return created;
}

void showCreateFarm(AppServices &services, AppSession &session, QWidget *context)
{
    farmdesign::showCreateFarmScreen(context, createFarmServices(services, session),
                                     mapLocationPages(services, session.access()));
}

void showStructureManagement(AppServices &services, AppSession &session, QWidget *context)
{
    auto *source = dynamic_cast<FarmDataStoreSource *>(&session.farmData());
    if (!source)
        return;
    farm::FarmDataStore &store = source->store();
    farmdesign::StructureManagementServices screenServices{
        createFarmServices(services, session), store,
        [&services, &session, &store](QWidget *context) {
            QCoro::Task<std::any> pushed = ui::pushScreenDynamic(
                context, new flocks::FlockManagementScreen(flockManagementServices(
                             services, session, store, flockScreenServices(services, session, store))));
            Q_UNUSED(pushed);
        },
        {}};
    farmdesign::showStructureManagementScreen(context, screenServices);
}

QWidget *makeFarmTab(AppServices &services, AppSession &session)
{
    auto *source = dynamic_cast<FarmDataStoreSource *>(&session.farmData());
    if (!source)
        return nullptr;
    farm::FarmDataStore &store = source->store();
    auto scanner = std::make_shared<qr::QrScannerService>(services.channels());
    ui::SelectorServices selectors{store, services.translations(), scanner.get(), nullptr, &services.secureStorage()};
    const auto comingSoon = [&services](QWidget *context) { showComingSoon(services, context, u"default"_s); };
    overview::OverviewServices overviewServices{
        std::move(selectors),
        [&store](qint64 animalId) { return store.findAnimalRow(animalId); },
        [&services] {
            return overview::viewerRole(std::get_if<net::Authenticated>(&services.auth().state()));
        },
        services.clock(),
        overview::OverviewLinks{
            [&services, &session](QWidget *context, const QString &type, std::optional<qint64> id, const QString &name) {
                openFarmMenu(services, session, context, type, id, name);
            },
            [&services, &session](QWidget *context) { showCreateFarm(services, session, context); },
            [&services, &session](QWidget *context) { openMyEmployment(services, session, context); },
            [&services, &session](QWidget *context) { openFarmSwitcher(services, session, context); }},
        {}};
    flocks::FlockServicesPtr flockServices = flockScreenServices(services, session, store, scanner.get());
    auto *tab = new QWidget();
    tab->setObjectName(u"FarmTab"_s);
    auto *column = new QVBoxLayout(tab);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *shortcutLines = new QWidget(tab);
    shortcutLines->setObjectName(u"FarmShortcuts"_s);
    QWidget *shortcuts = flockEntryRow(services, session, flockServices, shortcutLines);
    QWidget *settingsShortcuts =
        makeFlockEntryRow(flockManagementServices(services, session, store, flockServices), shortcutLines);
    new ShortcutLines(shortcutLines, shortcuts, settingsShortcuts);
    column->addWidget(shortcutLines);
    // The shortcuts open the owner's and manager's editing screens (flocks, structures, produce, prices, units):
    // a worker, who may change none of them, does not get offered them. They follow the signed-in role.
    const auto offerForRole = [&services, shortcuts, settingsShortcuts] {
        const bool manages = overview::menuFactsFor(services.auth().state(), farm::FarmDataState{}).isOwnerOrManager;
        shortcuts->setVisible(manages);
        settingsShortcuts->setVisible(manages);
        shortcuts->parentWidget()->setVisible(manages);
    };
    offerForRole();
    QObject::connect(&services.auth(), &engine::StateHolderBase::stateChanged, shortcuts, offerForRole);
    dashboard::DashboardContextPtr context = dashboardContext(services, session);
    // The overview card shows its scope's figures in the quadrant around the Visual page.
    if (context)
        overviewServices.cardContent = [context](const QString &type, qint64 id, const QDateTime &start,
                                                 const QDateTime &end, QWidget *visualPage, QWidget *parent) -> QWidget * {
            return new dashboard::OverviewQuadrant(context, type, id, start, end, visualPage, parent);
        };
    auto *panel = new overview::OverviewPanel(std::move(overviewServices), tab);
    column->addWidget(panel, 1);
    // The scanner lives as long as the panel that points at it.
    QObject::connect(panel, &QObject::destroyed, panel, [scanner] { Q_UNUSED(scanner) });
    if (context)
        return new dashboard::FarmHomeDashboard(std::move(context), tab);
    return tab;
}

} // namespace tolvane::app
