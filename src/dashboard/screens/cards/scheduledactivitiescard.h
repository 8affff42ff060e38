#pragma once

#include "dashboard/data/cardrequests.h"
#include "ui/cards/listcardframe.h"

namespace tolvane::dashboard {

struct ScheduledActivityItem;

/// The activity dashboard's "scheduled_activities" card: the first five activities due today with their
/// type, completion bar, priority, place, what is to be done, who and when, and the day's summary line. It
/// reads the due list under `ScheduledActivitiesKey` whatever its status, and asks through `requests` (the
/// due list's standard request: feature 702, today, limit 5); without one it only shows what is stored.
class ScheduledActivitiesCard final : public ui::ListCardFrame {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ScheduledActivitiesCard)
public:
    static constexpr int MaxActivitiesShown = 5;

    ScheduledActivitiesCard(ui::DashboardContextPtr context, CardRequestBuilder requests, QWidget *parent = nullptr);

protected:
    void requestData() override;
    void render() override;
    QStringList watchedKeys() const override;

private:
    QWidget *activityRow(const ScheduledActivityItem &item, QWidget *parent);

    CardRequestBuilder m_requests;
};

} // namespace tolvane::dashboard
