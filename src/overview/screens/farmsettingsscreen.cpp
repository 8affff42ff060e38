/*
 * Shows one of three views, denied, loading or the settings groups, and opens the linked screen
 * when a tile is tapped. Changes of the farm data and of the access rights both lead to the same
 * rebuild, which swaps the single content widget only when the view differs. The second way to
 * fresh groups is a callback handed to an opened screen, which replaces the content directly. One
 * lookup from setting to keys, icon and colour feeds both the page and the fallback for a setting
 * without a link.
 */
#include "overview/screens/farmsettingsscreen.h"

#include "access/accesscontroller.h"
#include "access/screens/noaccesspanel.h"
#include "engine/widgets/dialoghost.h"
#include "engine/widgets/look.h"
#include "engine/widgets/navigator.h"
#include "engine/widgets/tapframe.h"
#include "locale/translations.h"
#include "overview/screens/menuwidgets.h"
#include "overview/screens/overviewlook.h"
#include "overview/screens/overviewoptionsmenu.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tolvane::overview {

namespace look = engine::look;

namespace {

// The heading, title and subtitle are translation keys, not finished texts; they are translated
// when the page is built, so a new build picks up the translations of that moment.
struct SettingLook {
    QString heading;
    QString title;
    QString subtitle;
    QString icon;
    QColor colour;
};

// There is no default case, so a compiler can warn when a new setting lacks its look. The empty
// result at the end covers values outside the enumeration.
SettingLook lookOf(FarmSettingsScreen::Setting setting)
{
    switch (setting) {
    case FarmSettingsScreen::Setting::TrackedProduce:
        return {u"overviewOptions.farmSettings.produceTracking"_s, u"overviewOptions.farmSettings.trackedProduce"_s,
                u"overviewOptions.farmSettings.manageProduceTypes"_s, u"egg"_s, look::Green};
    case FarmSettingsScreen::Setting::Units:
        return {u"overviewOptions.farmSettings.unitPreferences"_s, u"overviewOptions.farmSettings.measurementUnits"_s,
                u"overviewOptions.farmSettings.configureUnits"_s, u"straighten"_s, look::Blue};
    case FarmSettingsScreen::Setting::ItemPrices:
        return {u"overviewOptions.farmSettings.marketPrices"_s, u"overviewOptions.farmSettings.itemPrices"_s,
                u"overviewOptions.farmSettings.setDefaultPrices"_s, u"sell"_s, look::Orange};
    }
    return {};
}

} // namespace

FarmSettingsScreen::FarmSettingsScreen(MenuServicesPtr services, QWidget *parent)
    : QWidget(parent), m_services(std::move(services)), m_layout(new QVBoxLayout(this))
{
    setObjectName(u"FarmSettingsScreen"_s);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(u"QWidget#FarmSettingsScreen { background:%1; }"_s.arg(look::Background.name()));
    m_layout->setContentsMargins(0, 0, 0, 0);
    // The signals tell only of later changes, so the constructor also calls rebuild() once itself
    // to get the first content. With this object as receiver, the connections end when the screen
    // is destroyed.
    connect(&m_services->farmData, &engine::StateHolderBase::stateChanged, this, &FarmSettingsScreen::rebuild);
    connect(&m_services->access, &engine::StateHolderBase::stateChanged, this, &FarmSettingsScreen::rebuild);
    rebuild();
}

// Access is tested before loading, so a user without the feature sees the denied panel even while
// data is on its way. The first call must build although m_view already starts as Loading: with no
// content yet, the early return does not apply and the progress area is made.
void FarmSettingsScreen::rebuild()
{
    const locale::Translations &t = textsOr(m_services->translations);
    View next = View::Groups;
    if (!m_services->access.hasFeatureAccess(110))
        next = View::Denied;
    else if (!farm::isFarmDataLoaded(m_services->farmData.state()))
        next = View::Loading;
    // The groups do not change with the farm data; only a change of view, or a saved form, builds them again.
    if (m_content && next == m_view)
        return;
    // The old content is hidden at once but deleted only from the event loop, because a signal
    // from one of its own children may have led here. Without hide() it could stay visible over
    // its successor until then.
    if (m_content) {
        m_layout->removeWidget(m_content);
        m_content->hide();
        m_content->deleteLater();
    }
    m_view = next;
    if (m_view == View::Denied) {
        // The panel gets the same feature number that the check above uses; the two must change
        // together.
        m_content = new access::NoAccessPanel(m_services->access, m_services->translations, 110,
                                              t.translate(u"privy.features.farmSettingsManagement"_s),
                                              t.translate(u"privy.messages.farmSettingsManagementDesc"_s), {}, {}, this);
    } else if (m_view == View::Loading) {
        m_content = progressArea(this, u"FarmSettingsProgress"_s);
    } else {
        // Only group pages are counted, here and in the changed callback; the denied and loading
        // views leave the count as it is.
        m_content = groupsView();
        ++m_builds;
    }
    m_layout->addWidget(m_content);
}

// Builds the page but neither stores it nor adds it to the layout; both callers do that after they
// have removed the previous content.
QWidget *FarmSettingsScreen::groupsView()
{
    const locale::Translations &t = textsOr(m_services->translations);
    auto *page = new QWidget(this);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *bar = new QWidget(page);
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(8, 8, 16, 8);
    auto *back = new QToolButton(bar);
    back->setObjectName(u"FarmSettingsBack"_s);
    back->setIcon(look::icon(u"arrow_back"_s, 24, look::OnSurface));
    back->setIconSize(QSize(24, 24));
    back->setAutoRaise(true);
    back->setCursor(Qt::PointingHandCursor);
    // The navigator is looked up at the click and not when the page is built, as the screen may
    // not have been placed in one yet.
    connect(back, &QToolButton::clicked, this, [this] {
        if (auto *navigator = engine::navigatorFor(this))
            navigator->finish(this);
    });
    barRow->addWidget(back);
    barRow->addWidget(look::textLabel(t.translate(u"overviewOptions.farmSettings.title"_s), look::font(16, QFont::Bold),
                                      look::OnSurface, bar),
                      1);
    column->addWidget(bar);
    // The host takes all height the bar leaves, through its stretch of 1, so the bar with the back
    // button stays outside the list.
    auto *host = new QWidget(page);
    QWidget *content = look::scrollContent(host);
    auto *list = new QVBoxLayout(content);
    list->setContentsMargins(16, 8, 16, 16);
    list->setSpacing(16);
    // The order of this list is the order on the page. A new setting needs an entry here, a case
    // in lookOf() and a branch in openSetting(), where whatever is not matched falls to the item
    // prices.
    for (Setting setting : {Setting::TrackedProduce, Setting::Units, Setting::ItemPrices}) {
        const SettingLook item = lookOf(setting);
        auto *group = new QWidget(content);
        auto *groupColumn = new QVBoxLayout(group);
        groupColumn->setContentsMargins(0, 0, 0, 0);
        groupColumn->setSpacing(8);
        auto *heading = new QHBoxLayout;
        heading->setSpacing(6);
        heading->addWidget(iconOf(item.icon, 16, look::Primary, group));
        heading->addWidget(look::textLabel(t.translate(item.heading).toUpper(), look::font(9.5, QFont::Bold), look::Primary, group), 1);
        groupColumn->addLayout(heading);
        auto *tile = new engine::TapFrame(group);
        tile->setObjectName(u"FarmSettingTile"_s);
        // Kept as the enumeration's number, so that a tile can be told from the others though all
        // share one object name: 0 for TrackedProduce, 1 for Units, 2 for ItemPrices.
        tile->setProperty("setting", static_cast<int>(setting));
        tile->setCursor(Qt::PointingHandCursor);
        tile->setAttribute(Qt::WA_StyledBackground);
        tile->setStyleSheet(u"QFrame#FarmSettingTile { background:%1; border-radius:12px; }"_s.arg(look::Card.name()));
        auto *row = new QHBoxLayout(tile);
        row->setContentsMargins(12, 12, 12, 12);
        row->setSpacing(12);
        row->addWidget(tintedIconBox(item.icon, item.colour, 44, tile));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(look::textLabel(t.translate(item.title), look::font(12, QFont::Bold), look::OnSurface, tile));
        texts->addWidget(look::textLabel(t.translate(item.subtitle), look::font(10), look::Muted, tile));
        row->addLayout(texts, 1);
        row->addWidget(iconOf(u"chevron_right"_s, 22, look::Muted, tile));
        // The setting is captured by value, since the loop variable is gone by the time of a tap.
        connect(tile, &engine::TapFrame::tapped, this, [this, setting] { openSetting(setting); });
        groupColumn->addWidget(tile);
        list->addWidget(group);
    }
    list->addStretch(1);
    column->addWidget(host, 1);
    return page;
}

// Public, so it can be called without a tile; the view check keeps the settings closed to a caller
// while the page is denied or still loading.
void FarmSettingsScreen::openSetting(Setting setting)
{
    if (m_view != View::Groups)
        return;
    const OverviewMenuLinks &links = m_services->links;
    const OverviewMenuLinks::OpenSetting &open = setting == Setting::TrackedProduce ? links.trackedProduce
                                                 : setting == Setting::Units        ? links.unitSettings
                                                                                    : links.itemPrices;
    // An unset link still goes through openLink(), with an empty target and the title key of the
    // setting, so the tap is handled in the same place as other links.
    if (!open) {
        openLink(this, m_services, {}, lookOf(setting).title);
        return;
    }
    // The units and tracked-produce screens rebuild the page after a saved change; the prices screen changes
    // nothing here.
    QPointer<FarmSettingsScreen> self(this);
    // The prices screen receives a function that does nothing instead of an empty one, so calling
    // it is valid in every case.
    std::function<void()> changed = [] {};
    if (setting != Setting::ItemPrices) {
        // The callback may be called after this screen is gone, hence the guarded pointer. It
        // cannot simply call rebuild(), which returns early when the view stays Groups; it swaps
        // the content itself. If the view has changed meanwhile, it leaves the page alone.
        changed = [self] {
            if (!self || self->m_view != View::Groups)
                return;
            if (self->m_content) {
                self->m_layout->removeWidget(self->m_content);
                self->m_content->hide();
                self->m_content->deleteLater();
            }
            self->m_content = self->groupsView();
            ++self->m_builds;
            self->m_layout->addWidget(self->m_content);
        };
    }
    open(this, std::move(changed));
}

} // namespace tolvane::overview
