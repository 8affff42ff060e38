#pragma once

#include "engine/clock.h"
#include "engine/datepick.h"

#include <QtCore/QDateTime>
#include <QtCore/QObject>
#include <QtCore/QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace tolvane::maps {

/// The outbreak filter of the disease monitor. The sets keep the order their elements were added in.
struct DiseaseFilter {
    /// Out of "low", "medium", "high", "critical".
    QStringList severities{};
    /// Out of "active", "contained", "resolved".
    QStringList statuses{};
    /// Species names such as "Cattle".
    QStringList species{};
    std::optional<QDateTime> startDate{};
    std::optional<QDateTime> endDate{};
    bool operator==(const DiseaseFilter &) const = default;
};

enum class FilterDate { Start, End };

using DatePickRequest = engine::DatePickRequest;
using DatePickFn = engine::DatePickFn;

/// The working values of the disease filter sheet: copies of the filter in force, changed by the sheet's
/// chips and date pickers. The monitor's filter changes only through `apply`; closing the sheet otherwise
/// leaves it as it was.
class DiseaseFilterSheetState final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DiseaseFilterSheetState)
public:
    /// Dates earlier than this are never offered.
    static QDate firstSelectableDate() { return QDate(2020, 1, 1); }
    /// How far past today a date may be picked.
    static constexpr int DaysSelectableAhead = 365;

    DiseaseFilterSheetState(const DiseaseFilter &filter, std::function<void(const DiseaseFilter &)> onApply,
                            const engine::Clock &clock = engine::systemClock(), QObject *parent = nullptr);

    const QStringList &severities() const { return m_working.severities; }
    const QStringList &statuses() const { return m_working.statuses; }
    const QStringList &species() const { return m_working.species; }
    const std::optional<QDateTime> &startDate() const { return m_working.startDate; }
    const std::optional<QDateTime> &endDate() const { return m_working.endDate; }
    /// The filter the working values make.
    const DiseaseFilter &working() const { return m_working; }

    /// Adds the value to its set, or removes it when present.
    void toggleSeverity(const QString &severity);
    void toggleStatus(const QString &status);
    void toggleSpecies(const QString &species);
    /// Sets or clears one date.
    void setDate(FilterDate which, std::optional<QDateTime> date);

    /// The picker's request for one date: the current date, or today; from 2020-01-01 to 365 days after now.
    DatePickRequest datePickRequest(FilterDate which) const;
    /// Opens `pick` for the start or end date; a confirmed date replaces it in one change, a cancel keeps it.
    QCoro::Task<> pickDate(FilterDate which, DatePickFn pick);

    /// Hands a new filter made of the working values to `onApply`.
    void apply();

Q_SIGNALS:
    void changed();

private:
    void toggle(QStringList &set, const QString &value);

    DiseaseFilter m_working;
    std::function<void(const DiseaseFilter &)> m_onApply;
    const engine::Clock &m_clock;
};

} // namespace tolvane::maps
