#pragma once

#include "engine/completion.h"
#include "engine/stateholder.h"
#include "net/authstates.h"

#include <QtWidgets/QApplication>

#include <memory>
#include <vector>

namespace tolvane::test {

/// An auth controller whose farm selection the test answers: a selection goes to SwitchingFarm and stays there
/// until `answer` is called, then lands on the chosen farm or goes back to the state before. A sign-out ends
/// the session at once.
class FakeAuth final : public engine::StateHolder<net::AuthState> {
public:
    explicit FakeAuth(qint64 farmId = 7, std::vector<nlohmann::json> farms = {})
        : StateHolder(signedInOn(farmId, farms)), m_farms(std::move(farms))
    {
        using Handler = std::function<QCoro::Task<>(const net::SelectFarm &, Emitter &)>;
        on<net::SelectFarm>(Handler([this](const net::SelectFarm &event, Emitter &emit) -> QCoro::Task<> {
            selected.push_back(event.farmId);
            const net::AuthState before = state();
            emit(net::SwitchingFarm{QStringLiteral("u1"), m_farms, event.farmId});
            co_await engine::Completion::wait(m_answer);
            m_answer = std::make_shared<engine::Completion>();
            if (m_accept)
                emit(signedInOn(event.farmId, m_farms));
            else
                emit(before);
        }));
        using SignOut = std::function<QCoro::Task<>(const net::SignOutRequested &, Emitter &)>;
        on<net::SignOutRequested>(SignOut([this](const net::SignOutRequested &, Emitter &emit) -> QCoro::Task<> {
            ++signOuts;
            emit(net::Unauthenticated{});
            co_return;
        }));
    }
    static net::Authenticated signedInOn(qint64 farmId, std::vector<nlohmann::json> farms = {})
    {
        net::Authenticated a;
        a.userId = QStringLiteral("u1");
        a.role = QStringLiteral("FarmOwner");
        a.farmRole = QStringLiteral("FarmOwner");
        a.selectedFarmId = QString::number(farmId);
        a.userFarms = std::move(farms);
        return a;
    }
    void become(net::AuthState state) { setState(std::move(state)); }
    /// Answers the selection on its way.
    void answer(bool accept)
    {
        m_accept = accept;
        m_answer->finish();
        QApplication::processEvents();
    }

    std::vector<qint64> selected;
    int signOuts = 0;

private:
    std::vector<nlohmann::json> m_farms;
    std::shared_ptr<engine::Completion> m_answer = std::make_shared<engine::Completion>();
    bool m_accept = true;
};

} // namespace tolvane::test
