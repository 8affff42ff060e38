#pragma once

#include "app/appchoice.h"
#include "app/widgets/appenvironment.h"

#include <QtCore/QHash>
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
/// made once per view and kept while it lives; only the current one shows. The first screen is made with the
/// view; the others once the bar has first been painted, one per turn of the event loop (or at once when their
/// tab is chosen or asked for), so the first screen is on screen without waiting for the others. The manager's view decides after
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
    /// How many tab screens are still waiting to be made.
    int waitingScreens() const { return static_cast<int>(m_waiting.size()); }
    /// The screen of tab `index`, made now if it was still waiting.
    QWidget *tabScreen(int index) const;
    /// A tap on the bar item at `index`: nothing when it is current; otherwise publishes its screen id and
    /// shows it.
    void selectTab(int index);

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setTabs(QList<HomeTab> tabs);
    void insertTab(int index, HomeTab tab);
    void removeTab(int index);
    /// The manager's finance decision once the staff rows that make it have arrived.
    void followFinanceAccess();
    QWidget *makeScreen(HomeTab tab);
    /// Puts the real screen in place of tab `index`'s stand-in; the screen at `index`.
    QWidget *ensureScreen(int index);
    /// Makes the next waiting screen, and asks for the turn after for the rest.
    void makeNextWaitingScreen();
    void markCurrent();

    AppEnvironment &m_environment;
    AppSession &m_session;
    AppKind m_role;
    QList<HomeTab> m_tabs;
    int m_current = 0;
    bool m_financeShown = false;
    bool m_firstFrameDone = false;
    /// Set once the bar has been painted: from then on a new tab's screen is made at once.
    bool m_barPainted = false;
    /// The stand-ins of screens not made yet, by the tab they stand for.
    QHash<QWidget *, HomeTab> m_waiting;
    QStackedWidget *m_screens;
    QWidget *m_bar;
    QHBoxLayout *m_barLayout;
    QButtonGroup *m_buttons;
};

} // namespace tolvane::app
