#include "app/widgets/farmtab.h"

#include "app/widgets/selectorwiring.h"
#include "access/accesscontroller.h"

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
#include "overview/screens/overviewpanel.h"
#include "qr/widgets/qrscannerservice.h"
#include "ui/appdialogs.h"
#include "ui/screenpush.h"
#include "engine/widgets/look.h"

#include <QtCore/QEvent>
#include <QtCore/QHash>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tolvane::app {

namespace {

/// The height of the first row's buttons where the rows are stacked.
constexpr int FirstRowHeight = 34;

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
        // "text-align:center" said outright: without it Qt's style sheets draw the word at the button's far end
        // right to left, away from its icon.
        button->setStyleSheet(u"QPushButton { background:transparent; color:%1; border:1px solid %2; border-radius:16px;"
                              " padding:6px 8px; font-family:Roboto; font-size:12px; font-weight:500;"
                              " text-align:center; }"
                              " QPushButton:pressed { background:rgba(255,255,255,0.08); }"_s.arg(
                                  engine::look::OnSurface.name(), engine::look::Outline.name()));
        button->setMinimumHeight(FirstRowHeight);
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

/// The feature each shortcut's screen is gated by; none for a button that is not a shortcut.
std::optional<qint64> shortcutFeature(const QString &objectName)
{
    static const QHash<QString, qint64> features{
        {u"AddFlockEntry"_s, flocks::AddFlockScreen::FeatureCode},
        {u"StructureManagementEntry"_s, farmdesign::StructureManagementScreen::FeatureCode},
        {u"FlockManagementEntry"_s, flocks::FlockManagementScreen::FeatureCode},
        {u"TrackedProduceEntry"_s, flocks::FarmSettingsFeature},
        {u"ItemPricesEntry"_s, flocks::FarmSettingsFeature},
        {u"UnitsEntry"_s, flocks::FarmSettingsFeature},
    };
    const auto found = features.constFind(objectName);
    return found == features.constEnd() ? std::nullopt : std::optional<qint64>(*found);
}

/// The farm tab's two rows of shortcuts: stacked as on a phone (two buttons, then a grid of two columns), and
/// side by side in one line of six where the window is wide, each button no wider than a desktop button reads
/// well, so a wide window does not stretch them across itself.
class ShortcutLines final : public QObject {
public:
    ShortcutLines(QWidget *host, QWidget *first, QWidget *second) : QObject(host), m_host(host), m_first(first), m_second(second)
    {
        m_lines = new QBoxLayout(QBoxLayout::TopToBottom, host);
        m_lines->setContentsMargins(0, 0, 0, 0);
        m_lines->setSpacing(0);
        m_lines->addWidget(first);
        m_lines->addWidget(second);
        // Takes what the capped buttons leave of a very wide window, so they keep to its leading side.
        m_lines->addStretch(0);
        host->installEventFilter(this);
        arrange();
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_host && event->type() == QEvent::Resize)
            arrange();
        return QObject::eventFilter(watched, event);
    }

    /// Places the buttons again after some were hidden or shown.
    void refit()
    {
        m_arranged = false;
        arrange();
    }

private:
    // Six buttons of about 150 px each with their gaps.
    static constexpr int OneLineWidth = 960;
    // The widest a shortcut grows in the one line.
    static constexpr int MaxButtonWidth = 240;

    /// The widest `row` grows in the one line: its shown buttons at their widest, with its gaps and margins.
    static int rowCap(QWidget *row)
    {
        QLayout *layout = row->layout();
        int shown = 0;
        for (QPushButton *button : row->findChildren<QPushButton *>(Qt::FindDirectChildrenOnly))
            shown += button->isHidden() ? 0 : 1;
        const auto *grid = qobject_cast<QGridLayout *>(layout);
        const int gap = grid ? grid->horizontalSpacing() : layout->spacing();
        const QMargins margins = layout->contentsMargins();
        return shown * MaxButtonWidth + std::max(0, shown - 1) * gap + margins.left() + margins.right();
    }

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
        m_first->setMaximumWidth(oneLine ? rowCap(m_first) : QWIDGETSIZE_MAX);
        m_second->setMaximumWidth(oneLine ? rowCap(m_second) : QWIDGETSIZE_MAX);
        // In one line the first row's buttons stand as tall as the second row's.
        int lineHeight = FirstRowHeight;
        if (oneLine)
            for (QPushButton *button : m_second->findChildren<QPushButton *>(Qt::FindDirectChildrenOnly))
                lineHeight = std::max(lineHeight, button->sizeHint().height());
        for (QPushButton *button : m_first->findChildren<QPushButton *>(Qt::FindDirectChildrenOnly))
            button->setMinimumHeight(lineHeight);
        // The shown buttons fill the cells in their order, so a hidden one leaves no hole; the hidden follow.
        QList<QWidget *> shown;
        QList<QWidget *> hidden;
        for (int i = 0; i < grid->count(); ++i)
            if (QWidget *w = grid->itemAt(i)->widget())
                (w->isHidden() ? hidden : shown) << w;
        for (QWidget *button : shown + hidden)
            grid->removeWidget(button);
        const QList<QWidget *> buttons = shown + hidden;
        const int columns = oneLine ? std::max(1, int(shown.size())) : 2;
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
    ui::SelectorServices selectors = appSelectorServices(services, store, services.translations());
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
    flocks::FlockServicesPtr flockServices = flockScreenServices(services, session, store);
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
    auto *lines = new ShortcutLines(shortcutLines, shortcuts, settingsShortcuts);
    column->addWidget(shortcutLines);
    // The shortcuts open the owner's and manager's editing screens (flocks, structures, produce, prices, units):
    // each is offered only where the signed-in role may use its screen, by the access rules the server applies,
    // so a worker is not handed an editor whose refusal would come only after a change. They follow the
    // signed-in role and the access map as either changes.
    access::AccessController *access = &session.access();
    const auto offerForRole = [access, shortcutLines, shortcuts, settingsShortcuts, lines] {
        bool any = false;
        for (QWidget *row : {shortcuts, settingsShortcuts}) {
            bool rowHasOne = false;
            for (QPushButton *button : row->findChildren<QPushButton *>(Qt::FindDirectChildrenOnly)) {
                const std::optional<qint64> code = shortcutFeature(button->objectName());
                const bool offered = code && access->mayChangeFarm(*code);
                button->setVisible(offered);
                rowHasOne = rowHasOne || offered;
            }
            row->setVisible(rowHasOne);
            any = any || rowHasOne;
        }
        shortcutLines->setVisible(any);
        lines->refit();
    };
    offerForRole();
    QObject::connect(&services.auth(), &engine::StateHolderBase::stateChanged, shortcutLines, offerForRole);
    QObject::connect(access, &engine::StateHolderBase::stateChanged, shortcutLines, offerForRole);
    ui::DashboardContextPtr context = dashboardContext(services, session);
    // The overview card shows its scope's figures in the quadrant around the Visual page.
    if (context)
        overviewServices.cardContent = [context](const QString &type, qint64 id, const QDateTime &start,
                                                 const QDateTime &end, QWidget *visualPage, QWidget *parent) -> QWidget * {
            return new dashboard::OverviewQuadrant(context, type, id, start, end, visualPage, parent);
        };
    auto *panel = new overview::OverviewPanel(std::move(overviewServices), tab);
    column->addWidget(panel, 1);
    if (context)
        return new dashboard::FarmHomeDashboard(std::move(context), tab);
    return tab;
}

} // namespace tolvane::app
