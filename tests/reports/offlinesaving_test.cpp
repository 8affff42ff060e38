// A person's report that got no answer from the server: the prompt, what each answer does to the report and
// to the wizard that sent it, who is never asked, and the saved report reaching the server once later, also
// across a restart of the application.
#include "offlinesavingfixture.h"

#include "reports/screens/networkfailuredialog.h"
#include "reports/screens/offlinereportsscreen.h"
#include "reports/screens/offlinewidgets.h"

#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace tolvane;
using namespace tolvane::reports;
using nlohmann::json;

namespace {

/// A sent or queued report map without its client request id.
json withoutRequestId(json report)
{
    report.erase("clientRequestId");
    return report;
}

/// Sends the visit as the wizard does and keeps how it ended (parameters, not captures).
QCoro::Task<> submitInto(DataReportOperationsController &controller, NetworkFailureAnswers &answers, json report,
                         std::optional<test::ReportSubmission> &out)
{
    CreateFarmVisit event{std::move(report)};
    test::ReportSubmission submission = co_await test::submitUserReport(controller, answers, std::move(event));
    out = std::move(submission);
}

class OfflineSavingTest : public test::OfflineSavingFixture {
protected:
    /// Starts a submission of `report`; it runs on while the test answers the prompt.
    void submit(json report = test::visitReport())
    {
        result.reset();
        running = std::make_unique<QCoro::Task<>>(submitInto(*controller, answers, std::move(report), result));
    }
    NetworkFailureDialog *prompt() const { return qobject_cast<NetworkFailureDialog *>(navigator->topSheetContent()); }
    void press(const QString &objectName)
    {
        NetworkFailureDialog *dialog = prompt();
        ASSERT_NE(dialog, nullptr);
        auto *button = dialog->findChild<QPushButton *>(objectName);
        ASSERT_NE(button, nullptr) << objectName.toStdString();
        button->click();
    }
    QString noticeText() const
    {
        QWidget *notice = offlineNoticeOn(navigator);
        auto *label = notice ? notice->findChild<QLabel *>(u"OfflineNoticeText"_s) : nullptr;
        return label ? label->text() : QString();
    }

    std::optional<test::ReportSubmission> result;
    std::unique_ptr<QCoro::Task<>> running;
};

class WithoutOfflineFeatureTest : public OfflineSavingTest {
protected:
    WithoutOfflineFeatureTest() { m_codes = {1107}; }
};

} // namespace

TEST_F(OfflineSavingTest, EachAnswerEndsTheSubmissionAsChosen)
{
    struct Case {
        const char *name;
        QString button;
        bool finished;
        std::size_t queuedReports;
        /// Sends the server answered.
        int answered;
        std::optional<NetworkFailureAnswer> answer;
        QString notice;
    };
    const Case cases[] = {
        {"save offline", u"SaveOfflineButton"_s, true, 1, 0, NetworkFailureAnswer::SaveOffline,
         t->translate(u"offline_reports.report_saved_offline"_s)},
        // Retry sends the same map again; this time the server answers.
        {"retry", u"RetryButton"_s, true, 0, 1, std::nullopt, {}},
        {"dismiss", u"DismissButton"_s, false, 0, 0, NetworkFailureAnswer::Dismiss, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (const sync::QueuedReport &report : queued())
            test::runTask(queue->add(sync::DeleteQueuedReport{report.id}));
        bodies.clear();
        answered = 0;
        offline = true;
        submit();
        ASSERT_TRUE(test::waitUntil([&] { return prompt() != nullptr; }));
        EXPECT_EQ(textsWithMissingGlyphs(), QStringList());
        auto *title = prompt()->findChild<QLabel *>(u"FailedReportTitle"_s);
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->text(), u"Farm Visit"_s);
        if (c.button == u"RetryButton"_s)
            offline = false;
        press(c.button);
        ASSERT_TRUE(test::waitUntil([&] { return result.has_value(); }));
        EXPECT_EQ(result->finished(), c.finished);
        EXPECT_EQ(result->answer, c.answer);
        EXPECT_EQ(navigator->sheetCount(), 0);
        EXPECT_EQ(answered, c.answered);
        ASSERT_FALSE(bodies.empty());
        // Every send of the one report carries one client request id, so the server stores it once.
        const json requestId = bodies.front().value("clientRequestId", json());
        EXPECT_TRUE(requestId.is_string());
        for (const json &body : bodies) {
            EXPECT_EQ(withoutRequestId(body), test::visitReport());
            EXPECT_EQ(body.value("clientRequestId", json()), requestId);
        }
        ASSERT_TRUE(test::waitUntil([&] { return queued().size() == c.queuedReports; }));
        if (c.queuedReports == 1) {
            const sync::QueuedReport &saved = queued().front();
            EXPECT_EQ(saved.status, sync::OfflineReportStatus::pending);
            EXPECT_EQ(saved.retryCount, 0);
            EXPECT_EQ(saved.eventType, u"CreateFarmVisit"_s);
            EXPECT_EQ(saved.displayName, u"Farm Visit"_s);
            EXPECT_EQ(saved.farmId, 7);
            EXPECT_EQ(withoutRequestId(saved.reportData), test::visitReport());
            EXPECT_EQ(saved.reportData.value("clientRequestId", json()), requestId);
        }
        EXPECT_EQ(noticeText(), c.notice);
        if (QWidget *notice = offlineNoticeOn(navigator)) {
            notice->hide();
            notice->deleteLater();
        }
        test::spin(5ms);
    }
}

TEST_F(OfflineSavingTest, TheSavedNoticeOpensTheOfflineReports)
{
    submit();
    ASSERT_TRUE(test::waitUntil([&] { return prompt() != nullptr; }));
    press(u"SaveOfflineButton"_s);
    ASSERT_TRUE(test::waitUntil([&] { return offlineNoticeOn(navigator) != nullptr; }));
    // The report was in the key store before the notice said it is saved.
    EXPECT_EQ(json::parse(stack.services.secureStore.value(u"offline_reports"_s).toStdString()).size(), 1u);
    auto *view = offlineNoticeOn(navigator)->findChild<QPushButton *>(u"OfflineNoticeAction"_s);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->text(), t->translate(u"general.view"_s));
    view->click();
    auto *screen = qobject_cast<OfflineReportsScreen *>(navigator->currentPage());
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return screen->findChildren<QWidget *>(u"OfflineReportCard"_s).size() == 1; }));
}

TEST_F(WithoutOfflineFeatureTest, OnlyTheRedNoticeShowsAndNothingIsQueued)
{
    submit();
    ASSERT_TRUE(test::waitUntil([&] { return result.has_value(); }));
    EXPECT_EQ(navigator->sheetCount(), 0);
    EXPECT_EQ(result->answer, NetworkFailureAnswer::Dismiss);
    EXPECT_FALSE(result->finished());
    EXPECT_EQ(noticeText(), t->translate(u"offline_reports.network_error_message"_s));
    test::spin(20ms);
    EXPECT_TRUE(queued().empty());
}

TEST_F(OfflineSavingTest, RefusalsAndReplaysNeverOpenThePrompt)
{
    // A refusal is an answer: nothing to keep.
    offline = false;
    stack.http.handler = [](const net::HttpRequest &) -> QCoro::Task<net::Reply> {
        co_return test::jsonReply(200, json{{"success", false}, {"message", "Visitor name is required"}});
    };
    submit();
    ASSERT_TRUE(test::waitUntil([&] { return result.has_value(); }));
    EXPECT_EQ(result->outcome.kind, farm::OutcomeKind::Failed);
    EXPECT_EQ(navigator->sheetCount(), 0);

    // A stored report whose replay fails again stays in the queue as failed, once, without a prompt.
    offline = true;
    stack.http.handler = [](const net::HttpRequest &request) -> QCoro::Task<net::Reply> {
        throw test::failureFor(request, net::TransportFailure::Kind::Connection);
        co_return net::Reply{};
    };
    test::runTask(queue->add(sync::QueueReport{u"CreateFarmVisit"_s, test::visitReport(), u"Farm Visit"_s, 7}));
    setConnection(realtime::ConnectionStatus::connected);
    ASSERT_TRUE(test::waitUntil(
        [&] { return queued().size() == 1 && queued().front().status == sync::OfflineReportStatus::failed; }));
    test::spin(50ms);
    EXPECT_EQ(navigator->sheetCount(), 0);
    ASSERT_EQ(queued().size(), 1u);
    EXPECT_EQ(queued().front().retryCount, 1);
}

TEST_F(OfflineSavingTest, ASavedReportIsSentOnceAfterARestart)
{
    submit();
    ASSERT_TRUE(test::waitUntil([&] { return prompt() != nullptr; }));
    press(u"SaveOfflineButton"_s);
    ASSERT_TRUE(test::waitUntil([&] { return queued().size() == 1; }));
    test::spin(20ms); // the key store has the queue
    const json requestId = bodies.front().value("clientRequestId", json());

    // The application quits while the server is away and starts again once it is back.
    listener.reset();
    queue.reset();
    controller.reset();
    startApp();
    listener = std::make_unique<ReportSubmissionListener>(ReportSubmissionServices{*controller, *queue, *access, answers, t},
                                                          *navigator);
    ASSERT_EQ(queued().size(), 1u);
    EXPECT_EQ(queued().front().status, sync::OfflineReportStatus::pending);
    offline = false;
    bodies.clear();
    setConnection(realtime::ConnectionStatus::connected);
    ASSERT_TRUE(test::waitUntil([&] { return queued().empty(); }));
    ASSERT_EQ(bodies.size(), 1u);
    EXPECT_EQ(withoutRequestId(bodies.front()), test::visitReport());
    // The replay after the restart is the report the server may already have: it names it by the same id.
    EXPECT_EQ(bodies.front().value("clientRequestId", json()), requestId);
    EXPECT_EQ(json::parse(stack.services.secureStore.value(u"offline_reports"_s).toStdString()), json::array());
    EXPECT_EQ(navigator->sheetCount(), 0);
}
