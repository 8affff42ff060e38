/*
 * Holds a private copy of a disease filter while it is being edited. Toggles and date changes
 * alter that copy and emit `changed`, and the callback receives it when `apply` is called. A date
 * can also arrive later through an asynchronous picker.
 */
#include "maps/diseasefilter.h"

#include <QtCore/QPointer>

namespace tolvane::maps {

// The clock is kept by reference and must outlive this object.
DiseaseFilterSheetState::DiseaseFilterSheetState(const DiseaseFilter &filter,
                                                 std::function<void(const DiseaseFilter &)> onApply,
                                                 const engine::Clock &clock, QObject *parent)
    : QObject(parent), m_working(filter), m_onApply(std::move(onApply)), m_clock(clock)
{
}

void DiseaseFilterSheetState::toggle(QStringList &set, const QString &value)
{
    // removeAll returns how many entries it took out, so zero means the value was absent and is
    // appended.
    if (!set.removeAll(value))
        set.append(value);
    Q_EMIT changed();
}

void DiseaseFilterSheetState::toggleSeverity(const QString &severity) { toggle(m_working.severities, severity); }
void DiseaseFilterSheetState::toggleStatus(const QString &status) { toggle(m_working.statuses, status); }
void DiseaseFilterSheetState::toggleSpecies(const QString &species) { toggle(m_working.species, species); }

void DiseaseFilterSheetState::setDate(FilterDate which, std::optional<QDateTime> date)
{
    (which == FilterDate::Start ? m_working.startDate : m_working.endDate) = std::move(date);
    Q_EMIT changed();
}

DatePickRequest DiseaseFilterSheetState::datePickRequest(FilterDate which) const
{
    const std::optional<QDateTime> &current = which == FilterDate::Start ? m_working.startDate : m_working.endDate;
    const QDate today = m_clock.today();
    return {current ? current->date() : today, firstSelectableDate(), today.addDays(DaysSelectableAhead)};
}

QCoro::Task<> DiseaseFilterSheetState::pickDate(FilterDate which, DatePickFn pick)
{
    // This object may be destroyed while the picker is open, so `self` is tested before any member
    // is touched after the wait.
    QPointer<DiseaseFilterSheetState> self(this);
    const DatePickRequest request = datePickRequest(which);
    const std::optional<QDate> picked = co_await pick(request);
    if (!self || !picked || !picked->isValid())
        co_return;
    // A picked day is stored as its local midnight, for the end date as well.
    setDate(which, QDateTime(*picked, QTime(0, 0)));
}

void DiseaseFilterSheetState::apply()
{
    if (m_onApply)
        m_onApply(m_working);
}

} // namespace tolvane::maps
