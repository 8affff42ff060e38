#pragma once

#include "engine/clock.h"

namespace tolvane::test {

/// A clock that stands still until a test moves it.
class FakeClock final : public engine::Clock {
public:
    explicit FakeClock(QDateTime start = QDateTime(QDate(2026, 3, 14), QTime(9, 30), Qt::UTC)) : m_now(start) {}
    QDateTime now() const override { return m_now; }
    void set(QDateTime now) { m_now = std::move(now); }
    void advance(std::chrono::milliseconds by) { m_now = m_now.addMSecs(by.count()); }

private:
    QDateTime m_now;
};

} // namespace tolvane::test
