#pragma once

#include "dashboard/data/dashboarddatastate.h"
#include "farm/immutable.h"
#include "reports/screens/reportsteps.h"

#include <QtWidgets/QWidget>

#include <nlohmann/json.hpp>

#include <qcoro/qcorotask.h>

#include <optional>

class QComboBox;
class QStackedLayout;

namespace tolvane::dashboard { class CardDataWatch; }
namespace tolvane::reports {

class WindowedList;

/// The farm's visits with three drop-downs: visitor type, purpose and order. Each choice asks the dashboard
/// store for the visits it selects (computed in the background) and the list shows that result only: a list
/// computed for other filters or another farm is never shown as this one's.
class FarmVisitsFullView final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FarmVisitsFullView)
public:
    explicit FarmVisitsFullView(ReportScreenServices services, QWidget *parent = nullptr);
    ~FarmVisitsFullView() override;

    /// Asks for the visits of the current choices (feature 906 and a loaded farm, or nothing).
    void requestVisits();

    QComboBox *visitorTypeFilter() const { return m_type; }
    QComboBox *purposeFilter() const { return m_purpose; }
    QComboBox *sortChoice() const { return m_sort; }
    WindowedList *list() const { return m_list; }
    bool showsNoAccess() const;
    bool showsEmptyPanel() const;
    /// The visits listed now.
    int visitCount() const;

private:
    void render();
    void onFarmDataChanged();
    QWidget *buildCard(int index);
    QComboBox *dropDown(const QString &name, std::initializer_list<std::pair<const char16_t *, const char16_t *>> values);

    ReportScreenServices m_services;
    dashboard::CardDataWatch *m_watch = nullptr;
    QComboBox *m_type = nullptr;
    QComboBox *m_purpose = nullptr;
    QComboBox *m_sort = nullptr;
    QStackedLayout *m_stack = nullptr;
    QStackedLayout *m_lists = nullptr;
    QWidget *m_noAccess = nullptr;
    QWidget *m_empty = nullptr;
    QWidget *m_content = nullptr;
    WindowedList *m_list = nullptr;
    /// The inputs of the last request: only a value computed for them is this view's.
    std::optional<dashboard::RequestInputs> m_asked;
    farm::Immutable<nlohmann::json> m_visits;
    std::optional<qint64> m_farmId;
    qint64 m_generation = 0;
};

/// Shows the farm visits under the header "farmVisit.info.dialog.title" in a sheet over `context`.
QCoro::Task<> showFarmVisitsFullView(QWidget *context, ReportScreenServices services);

} // namespace tolvane::reports
