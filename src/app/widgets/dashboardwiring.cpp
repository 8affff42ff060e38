/*
 * Assembles the context through which dashboard cards and headers reach data, rights, other
 * screens and the assistant. dashboardContext builds it once per session and parks it in a child
 * object of the session, where later calls find it again. Its card registry maps list kinds and
 * card keys to factories, which run later with the context and a parent passed in. Its callbacks
 * reach services and session by reference, or single controllers through QPointer, so what they
 * open or answer is decided when they are called. The settings notifier is shared by the same
 * find-or-create pattern, but hangs on the services instead.
 */
#include "app/widgets/dashboardwiring.h"

#include "app/widgets/selectorwiring.h"
#include "farm/staffscope.h"

#include "app/widgets/activitytab.h"
#include "app/widgets/assistantentry.h"
#include "app/appservices.h"
#include "app/appsession.h"
#include "app/farmdatastoresource.h"
#include "app/screentracker.h"
#include "app/widgets/comingsoonscreen.h"
#include "app/widgets/financetab.h"
#include "app/widgets/reportservices.h"
#include "dashboard/cards/analyticstopics.h"
#include "dashboard/cards/activityfigurerequests.h"
#include "dashboard/cards/dashboardsettingsnotifier.h"
#include "dashboard/data/activitycharts.h"
#include "dashboard/screens/analyticsheader.h"
#include "dashboard/screens/cardregistry.h"
#include "activities/screens/activityfullviews.h"
#include "activities/screens/scheduledeletion.h"
#include "dashboard/screens/cards/activeschedulescard.h"
#include "dashboard/screens/cards/activitycompletiontiles.h"
#include "dashboard/screens/cards/activitydetailscard.h"
#include "dashboard/screens/cards/datareportscard.h"
#include "dashboard/screens/cards/farmvisitinfocard.h"
#include "dashboard/screens/cards/inventoryinfocard.h"
#include "dashboard/screens/cards/producesalescard.h"
#include "dashboard/screens/cards/scheduledactivitiescard.h"
#include "dashboard/screens/cards/trendcards.h"
#include "database/farmdatabase.h"
#include "engine/widgets/look.h"
#include "farm/refreshfarmdata.h"
#include "finance/screens/financechartcards.h"
#include "finance/screens/financedashboardheader.h"
#include "finance/screens/recenttransactionscard.h"
#include "locale/translations.h"
#include "reports/datareportoperationscontroller.h"
#include "reports/screens/reportinghub.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;
namespace look = tolvane::engine::look;

namespace tolvane::app {

namespace {

/// Keeps the session's context alive as long as the session, found again by its object name.
class ContextHolder final : public QObject {
public:
    // The parent owns the holder, so this share of the context is released with the parent. In the
    // initializer the inner `context` is the parameter and the outer one the member.
    ContextHolder(ui::DashboardContextPtr context, QObject *parent) : QObject(parent), context(std::move(context))
    {
        // Must equal the name dashboardContext searches for. The class declares no Q_OBJECT, so
        // findChild cannot tell it from another QObject by type; the name alone identifies it and
        // has to stay unique among the session's direct children.
        setObjectName(u"DashboardContextHolder"_s);
    }
    ui::DashboardContextPtr context;
};

/// The activity dashboard's first item: the ways to the scheduling hub and the two activity lists, over today's
/// four completion rings.
QWidget *activityTopPanel(AppServices &services, AppSession &session, const ui::DashboardContextPtr &context,
                          QWidget *parent)
{
    const std::shared_ptr<const locale::Translations> t = services.translations();
    auto *panel = new QFrame(parent);
    panel->setObjectName(u"ActivityDashboardTopPanel"_s);
    // The style is made from the object name, so the name has to be set before this line.
    panel->setStyleSheet(look::cardStyle(panel->objectName()));
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(10);
    column->addWidget(look::textLabel(t->translate(u"activityEntry.subtitle"_s), look::font(13), look::Muted, panel));
    auto *hub = new QPushButton(look::icon(u"schedule"_s, 20, look::Orange), t->translate(u"activityEntry.schedulingHub"_s),
                                panel);
    hub->setObjectName(u"schedulingHubEntry"_s);
    hub->setMinimumHeight(46);
    hub->setCursor(Qt::PointingHandCursor);
    hub->setFont(look::font(14, QFont::Medium));
    hub->setStyleSheet(look::outlinedButtonStyle(look::Orange));
    // With the panel as context object the connection ends when the panel is destroyed. Services
    // and session are captured by reference and have to outlive the panel.
    QObject::connect(hub, &QPushButton::clicked, panel,
                     [&services, &session, panel] { openSchedulingHub(services, session, panel); });
    column->addWidget(hub);
    auto *doors = new QHBoxLayout;
    doors->setSpacing(10);
    // Adds one button to the `doors` row; the equal stretch of 1 shares the width evenly. `open`
    // is a plain function pointer, so it takes free functions such as openActiveSchedules but no
    // lambda with captures. The click handler copies that pointer, since the parameter is gone by
    // the time of a click.
    const auto door = [&](const QString &name, const QString &icon, const QString &key, const QColor &colour,
                          void (*open)(AppServices &, AppSession &, QWidget *)) {
        auto *button = new QPushButton(look::icon(icon, 20, colour), t->translate(key), panel);
        button->setObjectName(name);
        button->setMinimumHeight(42);
        button->setCursor(Qt::PointingHandCursor);
        button->setFont(look::font(13, QFont::Medium));
        button->setStyleSheet(look::outlinedButtonStyle(colour));
        QObject::connect(button, &QPushButton::clicked, panel,
                         [&services, &session, panel, open] { open(services, session, panel); });
        doors->addWidget(button, 1);
    };
    door(u"activeSchedulesEntry"_s, u"event_repeat"_s, u"activityEntry.activeSchedules"_s, look::Blue,
         &openActiveSchedules);
    door(u"todayActivitiesEntry"_s, u"today"_s, u"activityEntry.today"_s, look::Green, &openTodayActivities);
    column->addLayout(doors);
    // Without a context only the tiles are left out; the three buttons work from services and
    // session alone.
    if (context)
        column->addWidget(new dashboard::ActivityCompletionTiles(context, panel));
    return panel;
}

// Registers factories only; no widget is built here. The registry becomes a member of the context,
// so factories receive the context as an argument instead of capturing it: a captured shared
// pointer would make a cycle that is never freed. Those that need the app's screens or services
// capture services and session by reference, which must outlive the registry. The result is
// returned as a pointer to const, so registration ends with this function.
std::shared_ptr<const dashboard::CardRegistry> cardRegistry(AppServices &services, AppSession &session)
{
    using dashboard::CardListKind;
    auto registry = std::make_shared<dashboard::CardRegistry>();
    registry->setFirstItem(CardListKind::activity,
                           [&services, &session](const ui::DashboardContextPtr &context, QWidget *parent) {
                               return activityTopPanel(services, session, context, parent);
                           });
    registry->setFirstItem(CardListKind::analytics, [](const ui::DashboardContextPtr &context, QWidget *parent) {
        return new dashboard::AnalyticsDashboardHeader(context, parent);
    });
    // The finance dashboard's header: recording a transaction, the assistant, the balance and today's figures.
    registry->setFirstItem(CardListKind::finance, [&services, &session](const ui::DashboardContextPtr &context,
                                                                        QWidget *parent) -> QWidget * {
        // Asked for each time the header is built, not at registration. Null services mean a null
        // widget, and the explicit QWidget * return type is needed because nullptr and the header
        // pointer would otherwise deduce different types.
        finance::FinanceServicesPtr financeServices = financeScreenServices(services, session);
        if (!financeServices)
            return nullptr;
        return new finance::FinanceDashboardHeader(context, std::move(financeServices), parent);
    });
    registry->add(CardListKind::finance, u"recent_transactions"_s,
                  [&services, &session](const ui::DashboardContextPtr &context, QWidget *parent) -> QWidget * {
                      // Fetched separately from the header's services, with the same rule: no
                      // services, no card.
                      finance::FinanceServicesPtr financeServices = financeScreenServices(services, session);
                      if (!financeServices)
                          return nullptr;
                      return new finance::RecentTransactionsCard(context, std::move(financeServices), parent);
                  });
    registry->add(CardListKind::finance, u"balance_projection"_s,
                  [](const ui::DashboardContextPtr &context, QWidget *parent) {
                      return new finance::BalanceProjectionCard(context, parent);
                  });
    registry->add(CardListKind::finance, u"cash_flow"_s,
                  [](const ui::DashboardContextPtr &context, QWidget *parent) {
                      return new finance::CashFlowCard(context, parent);
                  });
    registry->add(CardListKind::finance, u"operating_costs"_s,
                  [](const ui::DashboardContextPtr &context, QWidget *parent) {
                      // One card class serves this key and source_of_income; the kind passed here
                      // is the only difference between the two registrations.
                      return new finance::BreakdownCard(context, dashboard::BreakdownCardKind::operatingCosts, parent);
                  });
    registry->add(CardListKind::finance, u"source_of_income"_s,
                  [](const ui::DashboardContextPtr &context, QWidget *parent) {
                      return new finance::BreakdownCard(context, dashboard::BreakdownCardKind::sourceOfIncome, parent);
                  });
    registry->add(CardListKind::activity, u"activity_details"_s,
                  [](const ui::DashboardContextPtr &context, QWidget *parent) {
                      return new dashboard::ActivityDetailsCard(context, parent);
                  });
    registry->add(CardListKind::analytics, u"data_reports"_s,
                  [](const ui::DashboardContextPtr &context, QWidget *parent) {
                      return new dashboard::DataReportsCard(context, parent);
                  });
    registry->add(CardListKind::analytics, u"produce_sales"_s,
                  [](const ui::DashboardContextPtr &context, QWidget *parent) {
                      return new dashboard::ProduceSalesCard(context, parent);
                  });
    registry->add(CardListKind::analytics, u"farm_visit_info"_s,
                  [](const ui::DashboardContextPtr &context, QWidget *parent) {
                      return new dashboard::FarmVisitInfoCard(context, parent);
                  });
    registry->add(CardListKind::analytics, u"inventory_info"_s,
                  [](const ui::DashboardContextPtr &context, QWidget *parent) {
                      return new dashboard::InventoryInfoCard(context, parent);
                  });
    registry->add(CardListKind::activity, u"scheduled_activities"_s,
                  [](const ui::DashboardContextPtr &context, QWidget *parent) {
                      // A weak hold: the card keeps its context, and the builder lives in the card.
                      std::weak_ptr<const ui::DashboardContext> weak = context;
                      dashboard::CardRequestBuilder requests = [weak](const dashboard::CardRequestContext &asking) {
                          // Locked anew on each call. `held` keeps the context alive until the
                          // requests are built; once the context is gone the card gets an empty
                          // list and so has nothing to ask for.
                          const ui::DashboardContextPtr held = weak.lock();
                          return held ? dashboard::scheduledActivitiesCardRequests(asking,
                                                                                   held->dashboard.requestContext())
                                      : std::vector<dashboard::DashboardRequest>{};
                      };
                      return new dashboard::ScheduledActivitiesCard(context, std::move(requests), parent);
                  });
    registry->add(CardListKind::activity, u"staff_comparison"_s,
                  [](const ui::DashboardContextPtr &context, QWidget *parent) {
                      // The store's own context, so a worker's restriction is part of the request.
                      std::weak_ptr<const ui::DashboardContext> weak = context;
                      // The RequestContext the card hands in is left unnamed and unused, because
                      // the store's own is read below. An empty optional tells the card that there
                      // is no request, which happens here only when the context is gone.
                      dashboard::StaffCompletionRequestFn staffCompletion =
                          [weak](qint64 farmId, const dashboard::DateWindow &window, const QString &period,
                                 const dashboard::RequestContext &) -> std::optional<dashboard::DashboardRequest> {
                          const ui::DashboardContextPtr held = weak.lock();
                          if (!held)
                              return std::nullopt;
                          return dashboard::toRequest(
                              dashboard::RequestStaffCompletionChartData{farmId, window.start, window.end, period},
                              held->dashboard.requestContext());
                      };
                      return new dashboard::StaffComparisonCard(context, std::move(staffCompletion), parent);
                  });
    registry->add(CardListKind::activity, u"completion_chart"_s,
                  [](const ui::DashboardContextPtr &context, QWidget *parent) {
                      // The store's own context, so a worker's restriction is part of the request.
                      std::weak_ptr<const ui::DashboardContext> weak = context;
                      dashboard::CompletionChartRequestFn requests =
                          [weak](const dashboard::CardRequestContext &asking,
                                 const dashboard::CompletionChartSelection &selection, const QStringList &chartTypes) {
                              // The store's request context is read on each call, so a change to
                              // it reaches the next request without rebuilding the card. The
                              // selection and chart types come from the card unchanged.
                              const ui::DashboardContextPtr held = weak.lock();
                              return held ? dashboard::completionChartCardRequests(
                                                asking, held->dashboard.requestContext(), selection, chartTypes)
                                          : std::vector<dashboard::DashboardRequest>{};
                          };
                      return new dashboard::CompletionChartCard(context, std::move(requests), parent);
                  });
    registry->add(CardListKind::analytics, u"health_trend"_s,
                  [](const ui::DashboardContextPtr &context, QWidget *parent) {
                      return new dashboard::HealthTrendCard(context, parent);
                  });
    registry->add(CardListKind::analytics, u"production_trend"_s,
                  [](const ui::DashboardContextPtr &context, QWidget *parent) {
                      return new dashboard::ProductionTrendCard(context, parent);
                  });
    registry->add(CardListKind::analytics, u"feed_weight_trend"_s,
                  [](const ui::DashboardContextPtr &context, QWidget *parent) {
                      return new dashboard::FeedWeightTrendCard(context, parent);
                  });
    registry->add(CardListKind::activity, u"active_schedules"_s,
                  [](const ui::DashboardContextPtr &context, QWidget *parent) {
                      return new dashboard::ActiveSchedulesCard(context, parent);
                  });
    return registry;
}

/// An analytics topic's coming-soon screen: the shared screen with the topic's texts and the farm emoji.
void openAnalyticsTopic(AppServices &services, QWidget *context, const dashboard::AnalyticsTopic &topic)
{
    const dashboard::AnalyticsTopicTexts texts = dashboard::analyticsTopicTexts(topic.key);
    const dashboard::AnalyticsSharedTexts &shared = dashboard::analyticsSharedTexts();
    // Carries key and English default over unchanged from the dashboard's text type to the one the
    // coming-soon screen takes.
    const auto text = [](const dashboard::TopicText &t) { return ComingSoonText{t.key, t.english}; };
    // Segment, title, description and the three features differ by topic; the other texts are
    // shared by the analytics topics. The features are read by index 0 to 2, matching the fixed
    // array of three in ComingSoonContent.
    ComingSoonContent content{
        .segment = texts.segment,
        .emoji = dashboard::analyticsBackdropEmoji(),
        .headerTitle = text(shared.headerTitle),
        .title = text(texts.title),
        .subtitle = text(shared.subtitle),
        .description = text(texts.description),
        .featuresTitle = text(shared.featuresTitle),
        .features = {text(texts.features[0]), text(texts.features[1]), text(texts.features[2])},
        .developmentStatus = text(shared.developmentStatus),
        .releaseMessage = text(shared.releaseMessage),
        .gotIt = text(shared.gotIt),
    };
    // fromRgba keeps the alpha byte, which the QColor(QRgb) constructor would ignore. For example
    // 0x80FF0000 gives red with alpha 128 here but opaque red there, so a topic colour has to
    // carry its alpha: 0x00FF0000 would be fully transparent.
    const QColor colour = QColor::fromRgba(topic.colour);
    // A QCoro task starts at once and runs on after its Task object is destroyed, so returning
    // from here does not end the sheet. Nothing here waits for it to close.
    QCoro::Task<> showing =
        showComingSoonSheet(context, colour, topic.key, std::move(content), topic.icon, services.translations());
    Q_UNUSED(showing);
}

} // namespace

// Returns the one notifier of these services, creating it on the first call. The services own it,
// so the reference is valid as long as they are, and contexts of different sessions built on the
// same services share it. The name set on creation is what the next call searches for.
dashboard::DashboardSettingsNotifier &dashboardSettingsNotifier(AppServices &services)
{
    auto *notifier =
        services.findChild<dashboard::DashboardSettingsNotifier *>(u"DashboardSettingsNotifier"_s, Qt::FindDirectChildrenOnly);
    if (!notifier) {
        notifier = new dashboard::DashboardSettingsNotifier(&services);
        notifier->setObjectName(u"DashboardSettingsNotifier"_s);
    }
    return *notifier;
}

// Returns the session's context, building it on the first successful call. The result is null when
// the farm data does not come from a FarmDataStoreSource or the session has no dashboard store.
// Null is not remembered, so a later call tries again.
ui::DashboardContextPtr dashboardContext(AppServices &services, AppSession &session)
{
    // Comes before the checks below, so an existing context is returned without looking at the
    // stores again, and the `services` of a later call are not used.
    if (auto *holder = session.findChild<ContextHolder *>(u"DashboardContextHolder"_s, Qt::FindDirectChildrenOnly))
        return holder->context;
    auto *source = dynamic_cast<FarmDataStoreSource *>(&session.farmData());
    dashboard::DashboardDataStore *store = session.dashboardData();
    if (!source || !store)
        return nullptr;
    // A lambda that captures a reference by reference binds to the object itself, not to this
    // local name. The callbacks below can therefore use farmStore and tracker after this function
    // returns, for as long as those objects live.
    farm::FarmDataStore &farmStore = source->store();
    // The context is shared and may be held longer than the session's controllers exist. A
    // QPointer turns null when its object is destroyed, and the callbacks then answer false: no
    // feature access, no right to change records, no answered connection.
    QPointer<access::AccessController> access(&session.access());
    QPointer<realtime::ConnectionStatusController> connection(&session.connectionStatus());
    ScreenTracker &tracker = services.screenTracker();
    // Designated initializers have to follow the order in which DashboardContext declares its
    // members, so a new entry goes at its declared place. The pointer is to const, so users of the
    // shared context cannot replace a callback for the others.
    auto context = std::make_shared<const ui::DashboardContext>(ui::DashboardContext{
        .farmData = farmStore,
        .dashboard = *store,
        .hasFeature = [access](qint64 code) { return access && !access->isClosed() && access->hasFeatureAccess(code); },
        .accessChanges = &session.access(),
        .mayChangeRecords = [access] { return access && !access->isClosed() && access->mayChangeRecords(); },
        .financeRight =
            [&services, &farmStore] {
                // Null until farm data is loaded, and that counts as no finance right. Both the
                // loaded state and the sign-in state are read on each call, so the answer follows
                // them.
                const farm::FarmDataLoadedState *loaded = farm::loadedFarmData(farmStore.state());
                return loaded && farm::hasFinanceRight(services.auth().state(), *loaded->staff);
            },
        .preferenceChanges = &session.preferences(),
        .translations = services.translations(),
        .clock = services.clock(),
        .currentScreen = [&tracker] { return tracker.currentScreenId(); },
        .followScreen =
            [&tracker](QObject *receiver, std::function<void(int)> handler) {
                // The receiver is the context object, so the connection ends with it. The handler
                // hears later changes only; a caller that needs the present screen asks
                // currentScreen as well.
                QObject::connect(&tracker, &ScreenTracker::screenChanged, receiver, std::move(handler));
            },
        .settingsStore = &services.settingsStore(),
        .userId = [&services] { return services.auth().userId(); },
        .settingsNotifier = &dashboardSettingsNotifier(services),
        .cards = cardRegistry(services, session),
        .refreshFarmData = [&farmStore](QString source) -> QCoro::Task<> {
            // Captures of a lambda coroutine live in the closure, not in the coroutine frame.
            // farmStore is read before the first suspension and `source` is a by-value parameter
            // kept in the frame, so neither depends on the closure afterwards.
            co_await farm::refreshFarmDataAndWait(farmStore, std::move(source));
        },
        .connectionChanges = &session.connectionStatus(),
        .connectionAnswered =
            [connection] {
                // Checks only which alternative the state holds, not what that status says.
                return connection && std::holds_alternative<realtime::ConnectionStatusState>(connection->state());
            },
        .openReportingHub =
            [&services, &session](QWidget *context) {
                // Dropped like the topic sheet's task: the hub stays open after this callback
                // returns. Its services are gathered at the moment of opening.
                QCoro::Task<> showing = reports::showReportingHubSheet(context, reportScreenServices(services, session));
                Q_UNUSED(showing);
            },
        .openAssistant = [&services, &session](QWidget *context) { openAssistant(services, session, context); },
        .explainCard = [&services, &session](QWidget *, const QString &insightKey, const QString &longInsight) {
            explainCardToAssistant(services, session, insightKey, longInsight);
        },
        .openTopic = [&services](QWidget *context, const dashboard::AnalyticsTopic &topic) {
            openAnalyticsTopic(services, context, topic);
        },
        .deleteReport = [reports = QPointer<reports::DataReportOperationsController>(&session.dataReports())](
                            qint64 reportId, qint64 farmId) -> QCoro::Task<farm::OperationOutcome> {
            // No suspension lies between this check and the call to run, so the pointer cannot
            // turn null in between on the same thread. A controller that is gone still yields an
            // outcome, so the awaiting caller has one result type to handle.
            if (!reports)
                co_return reports::DataReportOperationsController::closedOutcome(0);
            QCoro::Task<farm::OperationOutcome> deleting = reports->run(reports::DataReportDeleteRequested{reportId, farmId});
            co_return co_await std::move(deleting);
        },
        .openAllReports = [&services, &session](QWidget *context) { openAllReports(services, session, context); },
        .openAllVisits = [&services, &session](QWidget *context) { openFarmVisits(services, session, context); },
        .openAllSales = [&services, &session](QWidget *context) { openProduceSales(services, session, context); },
        .openAllActivities = [&services, &session](QWidget *context) { openTodayActivities(services, session, context); },
        .openActiveSchedules = [&services, &session](QWidget *context) { openActiveSchedules(services, session, context); },
        .deleteSchedule = [&services, &session](QWidget *context,
                                                const dashboard::ActivitySchedule &schedule) -> QCoro::Task<bool> {
            activities::SchedulingServicesPtr scheduling = schedulingServices(services, session);
            // False therefore means "not deleted", whether scheduling is unavailable or
            // confirmAndDeleteSchedule reports that nothing was deleted.
            if (!scheduling)
                co_return false;
            // `schedule` is a reference, and the coroutine frame keeps only the reference. Copying
            // before the first co_await lets the caller's object go away while the coroutine is
            // suspended.
            dashboard::ActivitySchedule chosen = schedule;
            const bool deleted = co_await activities::confirmAndDeleteSchedule(context, std::move(scheduling),
                                                                               std::move(chosen));
            co_return deleted;
        },
        .selectorServices = [&services, &farmStore] {
            // Reads the translations on each call, whereas the context's own `translations` entry
            // is the one fetched when the context was built.
            return appSelectorServices(services, farmStore, services.translations());
        },
    });
    // The session owns the holder, so no pointer is kept here. Until this line a nested
    // dashboardContext call would find no holder and build a second context, so nothing that runs
    // while the context is being built may call it.
    new ContextHolder(context, &session);
    return context;
}

} // namespace tolvane::app
