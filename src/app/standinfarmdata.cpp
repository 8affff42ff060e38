/*
 * Plays the phases of a load without loading: loading now, loaded on a later turn of the event
 * loop, then the refresh signal if the load has a source name.
 */
#include "app/standinfarmdata.h"

#include <QtCore/QTimer>

namespace tolvane::app {

void StandInFarmData::initialize()
{
    // Only the first start loads; it passes an empty source, so no full refresh is announced.
    if (m_phase == FarmDataPhase::Initial)
        load(QString());
}

void StandInFarmData::load(const QString &source)
{
    setPhase(FarmDataPhase::Loading);
    // With this object as context, the pending call is dropped if the object goes first.
    QTimer::singleShot(0, this, [this, source] {
        setPhase(FarmDataPhase::Loaded);
        if (!source.isEmpty())
            Q_EMIT fullRefreshed(source);
    });
}

void StandInFarmData::setPhase(FarmDataPhase phase)
{
    if (phase == m_phase)
        return;
    m_phase = phase;
    Q_EMIT changed();
}

QMetaObject::Connection StandInFarmData::onFullRefresh(QObject *receiver,
                                                       std::function<void(const QString &source)> callback)
{
    return connect(this, &StandInFarmData::fullRefreshed, receiver,
                   [callback = std::move(callback)](const QString &source) { callback(source); });
}

} // namespace tolvane::app
