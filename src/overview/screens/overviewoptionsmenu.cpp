/*
 * Builds the main sheet of the options menu and carries out the entry a tile stands for. The
 * constructor reads the menu facts once and turns them into sections of tiles; a pressed tile
 * calls runMenuItem with its own copy of the entry. From there an entry opens a sub-menu or
 * dialog, or closes the menu's sheets and opens its link on the page below. Entries that add or
 * remove animals pass through pickFlockThen, which asks for the flock before the link runs. Each
 * link falls back to the coming-soon screen when it is unset.
 */
#include "overview/screens/overviewoptionsmenu.h"

#include "access/accesscontroller.h"
#include "engine/widgets/dialoghost.h"
#include "engine/widgets/look.h"
#include "engine/widgets/navigator.h"
#include "locale/translations.h"
#include "overview/screens/farmdeletionflow.h"
#include "overview/screens/farmsettingsscreen.h"
#include "overview/screens/menuwidgets.h"
#include "overview/screens/overviewlook.h"
#include "ui/appdialogs.h"
#include "ui/screenpush.h"

#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tolvane::overview {

namespace look = engine::look;

namespace {

/// Opens a flock entry's screen for the flock picked from the farm's flocks, or the no-flocks dialog.
void pickFlockThen(QWidget *context, const MenuServicesPtr &services, const QString &titleKey,
                   const OverviewMenuLinks::OpenFlock &open, const QString &feature)
{
    // Without loaded farm data there are no flocks to offer, and nothing opens.
    const farm::FarmDataLoadedState *loaded = farm::loadedFarmData(services->farmData.state());
    if (!loaded)
        return;
    // The callbacks below run after the user has answered, when the navigator may be gone; the
    // guarded pointer turns null then, and they do nothing.
    QPointer<engine::Navigator> navigator(engine::navigatorFor(context));
    if (loaded->flocks->empty()) {
        // `services` is only a reference here, so the callback holds its own share to keep the
        // links alive until it runs.
        MenuServicesPtr kept = services;
        QCoro::Task<> showing = showNoFlocksDialog(context, services, [navigator, kept] {
            // This opens the add-flock entry, so the fallback gets that entry's label and not the
            // `feature` the user first asked for.
            if (navigator)
                openLink(navigator, kept, kept->links.addFlock, u"overviewOptions.flockManagement.addNewFlock"_s);
        });
        // The task is dropped without being awaited; the coroutine goes on by itself and this
        // function returns at once.
        Q_UNUSED(showing);
        return;
    }
    MenuServicesPtr kept = services;
    // The link and the feature are captured by copy, since the references to them may not last
    // until a flock is picked.
    auto chosen = [navigator, kept, open, feature](qint64 flockId) {
        if (!navigator)
            return;
        if (open)
            open(navigator, flockId);
        else if (kept->links.comingSoon)
            kept->links.comingSoon(navigator, feature);
    };
    const QString title = textsOr(services->translations).translate(titleKey);
    if (services->links.pickFlock) {
        // The linked picker and the plain sheet get the same flocks, title and callback. The
        // return matters because the callback has been moved away here.
        services->links.pickFlock(context, *loaded->flocks, title, std::move(chosen));
        return;
    }
    QCoro::Task<> showing = showFlockPickerSheet(context, services, *loaded->flocks, std::move(chosen), title);
    Q_UNUSED(showing);
}

} // namespace

// The main sheet ---------------------------------------------------------------------------------------------

OverviewOptionsMenu::OverviewOptionsMenu(MenuServicesPtr services, QWidget *parent)
    : QWidget(parent), m_services(std::move(services)),
      m_facts(menuFactsFor(m_services->auth.state(), m_services->farmData.state()))
{
    setObjectName(u"OverviewOptionsMenu"_s);
    QWidget *content = look::scrollContent(this);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 4, 16, 16);
    column->setSpacing(18);
    const locale::Translations &t = textsOr(m_services->translations);
    // Only the farm management entries depend on the facts; the resource entries are the same for
    // everyone.
    column->addWidget(section(t.translate(u"overviewOptions.sections.farmManagement"_s), farmManagementEntries(m_facts)));
    column->addWidget(section(t.translate(u"overviewOptions.sections.resources"_s), resourceEntries()));
    // The stretch takes the spare height, so the sections stay together at the top.
    column->addStretch(1);
}

QWidget *OverviewOptionsMenu::section(const QString &title, const std::vector<MenuEntry> &entries)
{
    auto *box = new QWidget(this);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto *heading = look::textLabel(title, look::font(12, QFont::Bold), look::OnSurface, box);
    heading->setObjectName(u"MenuSectionTitle"_s);
    column->addWidget(heading);
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(12);
    const locale::Translations &t = textsOr(m_services->translations);
    // Each row lists positions in `entries`, and a negative one marks an empty place that is
    // filled up below.
    const std::vector<std::vector<int>> rows = menuRows(static_cast<int>(entries.size()));
    for (std::size_t r = 0; r < rows.size(); ++r) {
        for (std::size_t c = 0; c < rows[r].size(); ++c) {
            const int index = rows[r][c];
            QWidget *cell = nullptr;
            if (index < 0) {
                // An empty place of a tile's width keeps the last row's tiles in their columns.
                cell = new QWidget(box);
                cell->setObjectName(u"MenuTileFiller"_s);
                cell->setFixedWidth(84);
            } else {
                const MenuEntry entry = entries[static_cast<std::size_t>(index)];
                // The tile's callback keeps copies of the entry and the services pointer, because
                // `entries` may be a temporary that ends with the constructor's statement.
                MenuServicesPtr services = m_services;
                auto *tile = new MenuOptionTile(entry, menuEntryText(t, entry.label, entry.english),
                                                [services, entry](QWidget *self) { runMenuItem(self, services, entry); },
                                                box);
                cell = tile;
            }
            // Top alignment keeps the icons of a row level when their tiles differ in height.
            grid->addWidget(cell, static_cast<int>(r), static_cast<int>(c), Qt::AlignTop | Qt::AlignHCenter);
        }
    }
    column->addLayout(grid);
    return box;
}

std::vector<MenuOptionTile *> OverviewOptionsMenu::tiles() const
{
    // The search goes through all levels, which it must, as the tiles are children of the section
    // boxes and not of the menu itself.
    const QList<MenuOptionTile *> found = findChildren<MenuOptionTile *>();
    return {found.begin(), found.end()};
}

MenuOptionTile *OverviewOptionsMenu::tile(MenuItem item) const
{
    for (MenuOptionTile *tile : findChildren<MenuOptionTile *>())
        if (tile->item() == item)
            return tile;
    // Null when the menu was built without a tile for this item, as the facts can leave entries
    // out.
    return nullptr;
}

// Opening and running -----------------------------------------------------------------------------------------

QCoro::Task<> showOverviewMainMenu(QWidget *context, MenuServicesPtr services, QString scopeType,
                                   std::optional<qint64> scopeId, QString scopeName)
{
    Q_UNUSED(scopeType);
    Q_UNUSED(scopeId);
    Q_UNUSED(scopeName);
    const locale::Translations &t = textsOr(services->translations);
    ui::AppDialogOptions options;
    // The header's texts are read before the last statement moves `services` into the menu; after
    // that the pointer is empty.
    options.header = sheetTitleBar(t.translate(u"overviewOptions.mainMenu.title"_s), u"dashboard"_s, look::Primary,
                                   t.translate(u"overviewOptions.mainMenu.subtitle"_s));
    options.header->setObjectName(u"MainMenuHeader"_s);
    // The sheet takes 72 percent of the window: one 1000 high leaves 280 above it.
    const double offset = sheetOffset(context, 0.72);
    co_await ui::AppDialogs::show<bool>(new OverviewOptionsMenu(std::move(services)), context, offset, std::move(options));
}

void openLink(QWidget *context, const MenuServicesPtr &services, const OverviewMenuLinks::Open &link,
              const QString &feature)
{
    // The order is the entry's own link, then the coming-soon screen, then a short notice, so a
    // menu with no links set still answers a press.
    if (link)
        link(context);
    else if (services->links.comingSoon)
        services->links.comingSoon(context, feature);
    else
        showComingSoonNotice(context, services);
}

void showComingSoonNotice(QWidget *context, const MenuServicesPtr &services)
{
    // Without a navigator there is nowhere to show the notice, and the call does nothing.
    if (engine::Navigator *navigator = engine::navigatorFor(context))
        navigator->showSnackBar(textsOr(services->translations).translate(u"common.comingSoon"_s), std::chrono::seconds(4));
}

void runMenuItem(QWidget *context, const MenuServicesPtr &services, const MenuEntry &entry)
{
    const OverviewMenuLinks &links = services->links;
    // The label key, not its translation, names the feature for the coming-soon screen.
    const QString &feature = entry.label;
    // An entry that opens a page closes the menu's sheets first: a page pushed under them stays hidden behind
    // them. What it opens then hangs on the page under the menu, as the closed sheets' widgets go.
    auto closeMenus = [&]() -> QWidget * {
        // Without a navigator nothing is closed and the caller's own context serves.
        engine::Navigator *navigator = engine::navigatorFor(context);
        if (!navigator)
            return context;
        // findChildren returns a finished list, so closing sheets during the loop doesn't disturb
        // it. The sub-menus close before the main menu they were opened from.
        for (MenuSubSheet *sub : navigator->findChildren<MenuSubSheet *>())
            ui::AppDialogs::close(sub);
        for (OverviewOptionsMenu *menu : navigator->findChildren<OverviewOptionsMenu *>())
            ui::AppDialogs::close(menu);
        QWidget *page = navigator->currentPage();
        return page ? page : context;
    };
    // closeMenus runs before the link is called, and the page it returns becomes the link's
    // context, so a new screen never hangs on a sheet that is going away.
    auto closeMenuThen = [&](const OverviewMenuLinks::Open &link) { openLink(closeMenus(), services, link, feature); };
    // Entries that lead to a sub-menu pass `context` on and leave the main sheet open beneath;
    // most others go through closeMenuThen.
    switch (entry.item) {
    case MenuItem::CreateFarm: closeMenuThen(links.createFarm); break;
    case MenuItem::StructureManagement: closeMenuThen(links.structureManagement); break;
    case MenuItem::FlockManagement: openSubMenu(context, services, SubMenu::Flocks); break;
    case MenuItem::QrManagement: closeMenuThen(links.qrManagement); break;
    case MenuItem::ActivityScheduling: closeMenuThen(links.activityScheduling); break;
    case MenuItem::StaffManagement: openSubMenu(context, services, SubMenu::Staff); break;
    case MenuItem::MyEmployment: closeMenuThen(links.myEmployment); break;
    case MenuItem::FinanceSettings: {
        // The facts are read afresh here, as the sign-in or farm data may have changed since the
        // menu was built. The same feature number goes to the access check and to the sheet that
        // explains a refusal.
        const MenuFacts facts = menuFactsFor(services->auth.state(), services->farmData.state());
        if (financeMenuAllowed(facts, services->access.hasFeatureAccess(502))) {
            openSubMenu(context, services, SubMenu::Finance);
        } else {
            QCoro::Task<> showing =
                showNoAccessSheet(context, services, textsOr(services->translations).translate(u"finance_settings.shortTitle"_s), 502);
            Q_UNUSED(showing);
        }
        break;
    }
    case MenuItem::Settings: openSubMenu(context, services, SubMenu::Settings); break;
    case MenuItem::Guide: openSubMenu(context, services, SubMenu::Guide); break;
    case MenuItem::JourneyMap: closeMenuThen(links.journeyMap); break;
    case MenuItem::GeneralSettings: closeMenuThen(links.generalSettings); break;
    case MenuItem::FarmSetup: {
        // The sheets close while the arguments are evaluated, so the settings screen is pushed
        // from the page below them.
        QCoro::Task<std::any> pushed = ui::pushScreenDynamic(closeMenus(), new FarmSettingsScreen(services));
        Q_UNUSED(pushed);
        break;
    }
    case MenuItem::AnalyticsSettings: closeMenuThen(links.analyticsSettings); break;
    case MenuItem::ActivitySettings: closeMenuThen(links.activitySettings); break;
    case MenuItem::DeleteFarm: {
        // The confirmation starts from `context` with the menu still open, so cancelling it leaves
        // the user where they were.
        QCoro::Task<> deleting = confirmFarmDeletion(context, services);
        Q_UNUSED(deleting);
        break;
    }
    case MenuItem::Accounts: closeMenuThen(links.accounts); break;
    case MenuItem::Transactions: closeMenuThen(links.transactions); break;
    case MenuItem::Categories: closeMenuThen(links.categories); break;
    case MenuItem::Labels: closeMenuThen(links.labels); break;
    case MenuItem::FinanceDashboardSettings: closeMenuThen(links.financeDashboardSettings); break;
    case MenuItem::Tutorial:
    case MenuItem::HelpCenter: closeMenuThen(links.guide); break;
    // These two have no link of their own; the notice appears and the menu stays open.
    case MenuItem::VideoTutorials:
    case MenuItem::ContactSupport: showComingSoonNotice(context, services); break;
    case MenuItem::ManageStaff: closeMenuThen(links.manageStaff); break;
    case MenuItem::AddStaff: closeMenuThen(links.addStaff); break;
    case MenuItem::AddFlock: closeMenuThen(links.addFlock); break;
    case MenuItem::AddAnimals:
        // The sheets close first, so the flock picker and the screen after it hang on the page
        // below.
        pickFlockThen(closeMenus(), services, u"flock_management.dialogs.select_flock_add"_s, links.addAnimals, feature);
        break;
    case MenuItem::RemoveAnimals:
        pickFlockThen(closeMenus(), services, u"flock_management.dialogs.select_flock_remove"_s, links.removeAnimals, feature);
        break;
    case MenuItem::DeleteFlock: {
        const farm::FarmDataLoadedState *loaded = farm::loadedFarmData(services->farmData.state());
        if (!loaded)
            break;
        if (loaded->flocks->empty()) {
            // Called only for its no-flocks dialog: with an empty list it returns before it uses
            // the title or the link, so both can be left empty.
            pickFlockThen(context, services, {}, {}, feature);
            break;
        }
        // The sheet gets the flocks and the animals from the same loaded state, so the two lists
        // belong together.
        QCoro::Task<> showing = showDeleteFlockDialog(context, services, *loaded->flocks, *loaded->animals);
        Q_UNUSED(showing);
        break;
    }
    }
}

} // namespace tolvane::overview
