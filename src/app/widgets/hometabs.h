#pragma once

#include "app/appchoice.h"
#include "app/widgets/appenvironment.h"

#include <QtCore/QList>
#include <QtWidgets/QWidget>

class QButtonGroup;
class QHBoxLayout;
class QStackedWidget;

namespace tolvane::app {

/// The tabs of a role, in bar order: owners and managers with finance have all five, the others no Finance.
QList<HomeTab> tabsFor(AppKind role, bool financeShown);
/// The translation key of a tab's label ("navigation.farm").
QString tabLabelKey(HomeTab tab);

/// A tab whose screen is not in the program yet: its name, centred.
class PlaceholderPage final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PlaceholderPage)
public:
    PlaceholderPage(const QString &icon, const QString &title, QWidget *parent = nullptr);
};

/// The tab view of a home shell: a bottom tab bar over the tab screens, Farm current at first. Every screen is
/// made once per view and kept while it lives; only the current one shows. The manager's view decides after
/// its first frame whether Finance is among its tabs, and keeps that decision while it lives; when the farm
/// data does not hold the manager's own staff row yet, the decision waits for that row (Finance comes first
/// then, the current tab stays current).
class HomeTabs final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HomeTabs)
public:
    HomeTabs(AppEnvironment &environment, AppSession &session, AppKind role, QWidget *parent = nullptr);

    const QList<HomeTab> &tabs() const { return m_tabs; }
    int currentIndex() const { return m_current; }
    bool financeShown() const { return m_financeShown; }
    QWidget *tabScreen(int index) const;
    /// A tap on the bar item at `index`: nothing when it is current; otherwise publishes its screen id and
    /// shows it.
    void selectTab(int index);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void setTabs(QList<HomeTab> tabs);
    void insertTab(int index, HomeTab tab);
    void removeTab(int index);
    /// The manager's finance decision once the staff rows that make it have arrived.
    void followFinanceAccess();
    QWidget *makeScreen(HomeTab tab);
    void markCurrent();

    AppEnvironment &m_environment;
    AppSession &m_session;
    AppKind m_role;
    QList<HomeTab> m_tabs;
    int m_current = 0;
    bool m_financeShown = false;
    bool m_firstFrameDone = false;
    QStackedWidget *m_screens;
    QWidget *m_bar;
    QHBoxLayout *m_barLayout;
    QButtonGroup *m_buttons;
};

} // namespace tolvane::app
