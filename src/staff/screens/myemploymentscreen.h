#pragma once

#include "staff/screens/staffscreenservices.h"

#include <QtWidgets/QWidget>

namespace tolvane::ui { class IconTabBar; }

#include <nlohmann/json.hpp>

#include <qcoro/qcorotask.h>

#include <vector>

class QLineEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace tolvane::staff {

/// The employment side of the signed-in user's own account: the offers farms sent them, their applications, and
/// a farm search to apply from. Both lists load when it opens; the load of a tab started last decides what it
/// shows; an answer or withdrawal keeps its buttons disabled until the server has answered.
class MyEmploymentScreen final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MyEmploymentScreen)
public:
    enum Tab { ReceivedOffers = 0, MyApplications = 1, FindFarms = 2 };

    explicit MyEmploymentScreen(StaffServicesPtr services, QWidget *parent = nullptr);

    void selectTab(Tab tab);
    Tab currentTab() const { return m_tab; }
    void setFilter(Tab tab, const QString &filter);

    struct TabState {
        std::vector<nlohmann::json> items;
        bool loading = true;
        std::optional<QString> error;
        QString filter = QStringLiteral("all");
        quint64 seq = 0;
    };
    const TabState &tabState(Tab tab) const { return tab == ReceivedOffers ? m_offers : m_applications; }
    /// "loading", "error", "empty" or "list" of the first two tabs.
    QString shownView(Tab tab) const;
    /// The buttons of a card's actions in a tab's list, by object name ("AcceptOffer", "RejectOffer",
    /// "WithdrawApplication").
    QList<QPushButton *> actionButtons(Tab tab, const QString &name) const;

    QCoro::Task<> load(Tab tab);
    QCoro::Task<> acceptOffer(nlohmann::json request);
    QCoro::Task<> rejectOffer(nlohmann::json request);
    QCoro::Task<> withdrawApplication(nlohmann::json request);

    // The find-farms tab.
    QLineEdit *farmSearchField() const { return m_farmField; }
    QPushButton *farmSearchButton() const { return m_farmSearch; }
    const std::vector<nlohmann::json> &farmResults() const { return m_farms; }
    QString searchMessage() const { return m_searchMessage; }
    QCoro::Task<> runFarmSearch();
    QCoro::Task<> openApply(nlohmann::json farm);

private:
    QWidget *buildListTab(Tab tab);
    QWidget *buildFindFarms();
    void showTab(Tab tab);
    void showFarms();
    QWidget *offerCard(const nlohmann::json &request, bool busy);
    QWidget *applicationCard(const nlohmann::json &request, bool busy);
    QCoro::Task<> answer(nlohmann::json request, Tab tab, QString successKey, QString failureKey, QColor successColour,
                         bool accept);
    TabState &state(Tab tab) { return tab == ReceivedOffers ? m_offers : m_applications; }

    StaffServicesPtr m_services;
    Tab m_tab = ReceivedOffers;
    ui::IconTabBar *m_tabs = nullptr;
    QStackedWidget *m_pages;
    TabState m_offers;
    TabState m_applications;
    struct TabView {
        std::vector<QPushButton *> chips;
        QStackedWidget *body = nullptr;
        QWidget *progress = nullptr;
        QWidget *other = nullptr;
        QWidget *list = nullptr;
        QVBoxLayout *rows = nullptr;
    } m_views[2];
    QSet<qint64> m_busy;
    QLineEdit *m_farmField = nullptr;
    QPushButton *m_farmSearch = nullptr;
    QStackedWidget *m_farmBody = nullptr;
    QWidget *m_farmOther = nullptr;
    QWidget *m_farmList = nullptr;
    QVBoxLayout *m_farmRows = nullptr;
    QWidget *m_farmProgress = nullptr;
    std::vector<nlohmann::json> m_farms;
    QString m_searchMessage;
    bool m_searching = false;
    quint64 m_searchSeq = 0;
};

} // namespace tolvane::staff
