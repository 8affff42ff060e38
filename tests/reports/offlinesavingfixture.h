#pragma once

// A window with a navigator, a signed-in farm owner, the data-report controller over a scripted farm API that
// can be cut off, the offline queue over the in-memory key store and the network-failure prompt on the
// navigator: what a role application wires together for offline saving.

#include "access/accesscontroller.h"
#include "devserver/proto/farmvisit.pb.h"
#include "farm/operationcalls.h"
#include "engine/widgets/navigator.h"
#include "locale/translations.h"
#include "net/authcontroller.h"
#include "realtime/connectionstatuscontroller.h"
#include "realtime/connectivitymonitor.h"
#include "reports/datareportoperationscontroller.h"
#include "reports/networkfailureanswers.h"
#include "reports/screens/reportsubmissionlistener.h"
#include "settings/securestorage.h"
#include "sync/offlinereportqueue.h"
#include "support/core/accesstestkit.h"
#include "support/core/coro.h"
#include "support/core/nettestkit.h"
#include "support/gui/widgetfixture.h"

#include <QtCore/QTemporaryDir>
#include <QtWidgets/QLabel>

#include <nlohmann/json.hpp>

#include <memory>
#include <vector>

namespace tolvane::test {

/// How a person's report submission ended, as a waiting wizard sees it.
struct ReportSubmission {
    farm::OperationOutcome outcome;
    std::optional<reports::NetworkFailureAnswer> answer;
    bool finished() const { return outcome.succeeded() || answer == reports::NetworkFailureAnswer::SaveOffline; }
};

/// What the report wizard does with a send: it waits for its own outcome and, after a network failure, for
/// the prompt's answer to its request; "retry" sends the same map again.
template<sync::ReportCreateEvent Kind>
QCoro::Task<ReportSubmission> submitUserReport(reports::DataReportOperationsController &controller,
                                               reports::NetworkFailureAnswers &answers, reports::CreateReport<Kind> event)
{
    ReportSubmission submission;
    // As the wizard does: the same report sent again keeps its client request id.
    farm::ClientRequestIds requestIds;
    for (;;) {
        reports::CreateReport<Kind> sending = event;
        sending.reportData = requestIds.stamped(event.reportData);
        sending.requestId = farm::nextRequestId();
        farm::OperationOutcome outcome = co_await controller.run(std::move(sending));
        submission.outcome = outcome;
        submission.answer.reset();
        if (outcome.kind != farm::OutcomeKind::NetworkFailure)
            co_return submission;
        const reports::NetworkFailureAnswer answer = co_await answers.answerFor(outcome.requestId);
        submission.answer = answer;
        if (answer != reports::NetworkFailureAnswer::Retry)
            co_return submission;
    }
}

class FixedPhase final : public sync::OfflineFarmDataWatch {
public:
    sync::FarmDataPhase phase() const override { return sync::FarmDataPhase::loaded; }
};

/// A farm visit report of farm 7.
inline nlohmann::json visitReport(const std::string &visitor = "Dr. Njeri")
{
    return {{"farmId", 7}, {"reportDate", 2500}, {"reportTime", 36000}, {"visitorMode", "create_new"},
            {"visitorName", visitor}, {"reportType", "Visit"}};
}

/// The server's answer to a visit: one stored visit of farm 7.
inline nlohmann::json visitStored()
{
    devserver::FarmVisitList list;
    auto *visit = list.add_items();
    visit->set_visit_id(31);
    visit->set_visit_date(2500);
    visit->set_farm_id(7);
    const std::string bytes = list.SerializeAsString();
    return {{"success", true},
            {"message", "Farm visit created"},
            {"farmVisits", QByteArray(bytes.data(), qsizetype(bytes.size())).toBase64().toStdString()}};
}

class OfflineSavingFixture : public WidgetFixture {
protected:
    explicit OfflineSavingFixture(std::vector<qint64> codes = {1107, 1128}) : m_codes(std::move(codes)) {}

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        stack.storeSession(QStringLiteral("user-1"));
        storeAccessMap(stack.services, nlohmann::json{{"farmowner", m_codes}});
        publishSignedIn(stack.session, QStringLiteral("FarmOwner"));
        access = std::make_unique<access::AccessController>(auth, stack.session.secureStorage(), stack.clock);
        ASSERT_TRUE(waitUntil([this] { return std::holds_alternative<access::AccessMapsLoaded>(access->state()); }));
        stack.http.handler = [this](const net::HttpRequest &request) -> QCoro::Task<net::Reply> {
            if (request.body && !request.body->isEmpty())
                bodies.push_back(nlohmann::json::parse(request.body->toStdString(), nullptr, false));
            if (offline)
                throw failureFor(request, net::TransportFailure::Kind::Connection);
            ++answered;
            co_return jsonReply(200, visitStored());
        };
        startApp();
        navigator = new engine::Navigator(nullptr, engine::NavigatorTimings{std::chrono::milliseconds(0), std::chrono::seconds(4)});
        navigator->setRoot(new QLabel(QStringLiteral("home")), QStringLiteral("/home"));
        show(navigator);
        listener = std::make_unique<reports::ReportSubmissionListener>(
            reports::ReportSubmissionServices{*controller, *queue, *access, answers, t}, *navigator);
    }
    void TearDown() override
    {
        listener.reset();
        WidgetFixture::TearDown();
        spin(std::chrono::milliseconds(5));
        queue.reset();
        controller.reset();
    }

    /// The controller and the queue of one run of the application; the key store outlives them.
    void startApp()
    {
        reports::DataReportServices services{auth, *access, stack.transport, db::FarmDatabaseOptions{dir.path()},
                                             {}, {}, [] { return std::optional<qint64>(7); }, {}, fastApiTimings()};
        controller = std::make_unique<reports::DataReportOperationsController>(std::move(services));
        queue = std::make_unique<sync::OfflineReportQueue>(
            storage, connection, farmData, *controller,
            [] { return std::optional(sync::OfflineQueueSession{QStringLiteral("user-1"), 7}); }, stack.clock,
            sync::OfflineReportQueueTimings{.submitDelay = std::chrono::milliseconds(20),
                                            .reconnectDelay = std::chrono::milliseconds(20),
                                            .afterFarmDataDelay = std::chrono::milliseconds(20),
                                            .farmDataWait = std::chrono::milliseconds(200),
                                            .clearSubmittedDelay = std::chrono::milliseconds(60)});
        ASSERT_TRUE(waitUntil([this] { return std::holds_alternative<sync::OfflineReportsState>(queue->state()); }));
    }

    const std::vector<sync::QueuedReport> &queued() const
    {
        static const std::vector<sync::QueuedReport> none;
        const auto *list = std::get_if<sync::OfflineReportsState>(&queue->state());
        return list ? list->reports : none;
    }
    void setConnection(realtime::ConnectionStatus status)
    {
        runTask(connection.add(realtime::ConnectionStatusChanged{status}));
    }

    std::vector<qint64> m_codes;
    QTemporaryDir dir;
    NetStack stack;
    net::AuthController auth{stack.transport, stack.session};
    std::unique_ptr<access::AccessController> access;
    settings::SecureStorage storage{stack.channels};
    realtime::ConnectivityMonitor monitor{stack.channels};
    realtime::ConnectionStatusController connection{monitor};
    FixedPhase farmData;
    std::unique_ptr<reports::DataReportOperationsController> controller;
    std::unique_ptr<sync::OfflineReportQueue> queue;
    reports::NetworkFailureAnswers answers;
    std::unique_ptr<reports::ReportSubmissionListener> listener;
    std::shared_ptr<const locale::Translations> t = locale::Translations::load(QStringLiteral("en"));
    engine::Navigator *navigator = nullptr;
    std::vector<nlohmann::json> bodies;
    bool offline = true;
    /// Requests the server answered.
    int answered = 0;
};

} // namespace tolvane::test
