/*
 * Runs a staff screen against scripted answers, so a test steers it through plain members and
 * reads back what it asked for. signInAs() comes first: it creates the access controller that
 * services() dereferences and the navigator that push() needs. services() then builds one bundle
 * whose callbacks read the fixture's members at call time, so rows and outcomes may change while a
 * screen is open. HTTP requests and staff operations take separate paths: each is recorded on
 * arrival and can be held, through hold or holdOperation, before its reply.
 */
#pragma once

// A window with a navigator and the staff screens' services: a signed-in user of farm 7 with the role and
// access map a test gives, the selector farm as the farm data, a scripted HTTP server that records every request
// and answers by path, and staff operations the test scripts.

#include "access/accesscontroller.h"
#include "engine/widgets/look.h"
#include "engine/widgets/navigator.h"
#include "locale/translations.h"
#include "net/authcontroller.h"
#include "staff/screens/staffscreenservices.h"
#include "support/core/coro.h"
#include "support/core/nettestkit.h"
#include "support/core/scriptedfarmapi.h"
#include "support/core/selectorfarm.h"
#include "support/gui/widgetfixture.h"

#include <QtWidgets/QLabel>

#include <qcoro/qcorotimer.h>

#include <map>
#include <vector>

namespace tolvane::test {

class StaffScreenFixture : public WidgetFixture {
protected:
    void signInAs(const QString &role, std::vector<qint64> codes = {113})
    {
        access = signInWithAccess(stack, auth, role,
                                  nlohmann::json{{"farmowner", codes}, {"manager", codes}, {"staff", codes}});
        ASSERT_TRUE(access);
        // The request is a reference, so what is needed of it is read before the first co_await;
        // the loop below touches only a member, and the reply is a copy.
        stack.http.handler = [this](const net::HttpRequest &request) -> QCoro::Task<net::Reply> {
            SentRequest sent = sentRequestOf(request);
            const QString query = request.url.query(QUrl::FullyEncoded);
            // GET /a?x=1 is recorded with the path /a?x=1 for sentTo(), but answered under the key
            // GET /a.
            sent.path += query.isEmpty() ? QString() : u'?' + query;
            requests.push_back(sent);
            // The answer of the moment the request arrived, also when it is held back.
            const auto found = answers.find(sent.method + u' ' + request.url.path());
            // Copied, so an answer() made while the request is held changes later requests only. A
            // route with no entry gets 404.
            const std::pair<int, nlohmann::json> reply =
                found == answers.end() ? std::pair<int, nlohmann::json>{404, {{"message", "no such route"}}} : found->second;
            while (hold)
                co_await QCoro::sleepFor(std::chrono::milliseconds(5));
            co_return jsonReply(reply.first, reply.second);
        };
        navigator = new engine::Navigator(nullptr, engine::NavigatorTimings{std::chrono::milliseconds(0), std::chrono::seconds(4)});
        navigator->setRoot(new QLabel(QStringLiteral("home")), QStringLiteral("/home"));
        show(navigator);
    }
    void TearDown() override
    {
        // Held requests must be let go while the members they read still exist; the spin after the
        // base teardown gives their 5 ms polls a chance to end.
        hold = false;
        WidgetFixture::TearDown();
        spin(std::chrono::milliseconds(5));
    }

    staff::StaffServicesPtr services()
    {
        if (!m_services)
            m_services = std::make_shared<const staff::StaffScreenServices>(staff::StaffScreenServices{
                auth, *access, farmData, stack.transport, t, ui::SelectorServices{farmData, t},
                [this](QWidget *, const QString &feature) { comingSoon.push_back(feature); },
                [this](qint64 id) -> std::optional<db::Staff> {
                    const auto row = staffRows.find(id);
                    return row == staffRows.end() ? std::nullopt : std::optional(row->second);
                },
                [this] { ++refreshes; },
                [this](farm::UpdateStaffRequested event) { return scriptedOutcome(event.staffChanges); },
                [this](farm::DeleteStaffRequested event) {
                    // A deletion is recorded under its own delete key, which tells it apart from
                    // an update in operationsSent.
                    return scriptedOutcome(nlohmann::json{{"delete", event.staffId}, {"farmId", event.farmId}});
                },
                timings});
        return m_services;
    }

    /// Answers `method path` (the path without its query) with `status` and `body`.
    void answer(const QString &methodAndPath, int status, nlohmann::json body)
    {
        answers[methodAndPath] = {status, std::move(body)};
    }
    template<typename Page>
    Page *push(Page *page)
    {
        navigator->pushPage(page);
        QCoreApplication::processEvents();
        return page;
    }
    template<typename T>
    T *topSheet() const
    {
        return qobject_cast<T *>(navigator->topSheetContent());
    }
    /// The requests sent to `method path` (the query included when given).
    int sentTo(const QString &methodAndPath) const
    {
        int n = 0;
        for (const SentRequest &r : requests)
            n += r.method + u' ' + r.path == methodAndPath ? 1 : 0;
        return n;
    }
    QString snack()
    {
        // A message still on show is returned at once, so a test expecting a second one waits for
        // its exact text instead. After two seconds without a message the empty text is returned.
        waitUntil([this] { return !navigator->snackBarText().isEmpty(); }, std::chrono::milliseconds(2000));
        return navigator->snackBarText();
    }
    QString tr(const QString &key, const locale::TranslationParams &params = {}) const { return t->translate(key, params); }

    QCoro::Task<farm::OperationOutcome> scriptedOutcome(nlohmann::json sent)
    {
        // Recorded before the wait, so a test can look at an operation that is still held. The
        // outcome is read after it, unlike an HTTP reply, so it may be changed meanwhile.
        operationsSent.push_back(std::move(sent));
        while (holdOperation)
            co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        co_return outcome;
    }

    NetStack stack;
    // Built from stack, so it must stay declared after it.
    net::AuthController auth{stack.transport, stack.session};
    std::unique_ptr<access::AccessController> access;
    FixedFarmData farmData{SelectorFarm::loaded()};
    std::shared_ptr<const locale::Translations> t = locale::Translations::load(QStringLiteral("en"));
    staff::StaffScreenTimings timings{};
    engine::Navigator *navigator = nullptr;
    std::vector<SentRequest> requests;
    std::map<QString, std::pair<int, nlohmann::json>> answers;
    bool hold = false;
    std::vector<QString> comingSoon;
    std::map<qint64, db::Staff> staffRows;
    int refreshes = 0;
    std::vector<nlohmann::json> operationsSent;
    bool holdOperation = false;
    farm::OperationOutcome outcome{0, farm::OutcomeKind::Succeeded, QStringLiteral("Staff updated successfully"), {}, {},
                                   true, false};

private:
    staff::StaffServicesPtr m_services;
};

} // namespace tolvane::test
