#include "app/widgets/hometabs.h"

#include "app/appservices.h"
#include "app/farmdatasource.h"
#include "app/financeaccess.h"
#include "app/widgets/shellicons.h"
#include "app/widgets/themes.h"
#include "engine/widgets/look.h"
#include "engine/widgets/navigator.h"
#include "engine/startuptrace.h"

#include <QtCore/QEvent>
#include <QtCore/QTimer>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;
namespace look = tolvane::engine::look;

namespace tolvane::app {

namespace {

struct TabLook {
    HomeTab tab;
    const char16_t *icon;
    const char16_t *labelKey;
};
constexpr TabLook TabLooks[] = {
    {HomeTab::Finance, u"account_balance_wallet", u"navigation.finance"},
    {HomeTab::Analytics, u"insights", u"navigation.analytics"},
    {HomeTab::Farm, u"agriculture", u"navigation.farm"},
    {HomeTab::Activity, u"event_note", u"navigation.activity"},
    {HomeTab::Discover, u"explore", u"navigation.discover"},
};

const TabLook &lookOf(HomeTab tab)
{
    for (const TabLook &look : TabLooks) {
        if (look.tab == tab)
            return look;
    }
    return TabLooks[2];
}

QString tabIcon(HomeTab tab)
{
    return QString::fromUtf16(lookOf(tab).icon);
}

} // namespace

QList<HomeTab> tabsFor(AppKind role, bool financeShown)
{
    const bool finance = role == AppKind::Owner || (role == AppKind::Manager && financeShown);
    QList<HomeTab> tabs;
    if (finance)
        tabs.append(HomeTab::Finance);
    tabs << HomeTab::Analytics << HomeTab::Farm << HomeTab::Activity << HomeTab::Discover;
    return tabs;
}

QString tabLabelKey(HomeTab tab)
{
    return QString::fromUtf16(lookOf(tab).labelKey);
}

PlaceholderPage::PlaceholderPage(const QString &icon, const QString &title, QWidget *parent) : QWidget(parent)
{
    setObjectName(u"PlaceholderPage"_s);
    auto *layout = new QVBoxLayout(this);
    layout->addStretch();
    layout->addWidget(shellIconLabel(icon, 56, theme::Primary, this));
    auto *label = themedLabel(title, engine::look::font(16, QFont::Medium), this);
    label->setObjectName(u"placeholderTitle"_s);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    layout->addStretch();
}

HomeTabs::HomeTabs(AppEnvironment &environment, AppSession &session, AppKind role, QWidget *parent)
    : QWidget(parent),
      m_environment(environment),
      m_session(session),
      m_role(role),
      m_screens(new QStackedWidget(this)),
      m_bar(new QWidget(this)),
      m_barLayout(new QHBoxLayout(m_bar)),
      m_buttons(new QButtonGroup(this))
{
    setObjectName(u"HomeTabs"_s);
    engine::startup::markAfterPaint(m_bar, "home shell painted");
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_screens, 1);
    m_bar->setObjectName(u"tabBar"_s);
    m_bar->installEventFilter(this);
    m_bar->setAutoFillBackground(true);
    m_barLayout->setContentsMargins(4, 6, 4, 6);
    m_barLayout->setSpacing(0);
    layout->addWidget(m_bar);
    m_buttons->setExclusive(true);
    connect(m_buttons, &QButtonGroup::idClicked, this, &HomeTabs::selectTab);
    connect(&environment.services.settings(), &engine::StateHolderBase::stateChanged, this, &HomeTabs::markCurrent);

    // The manager's tabs wait for the first frame, when the farm data tells whether finance is theirs.
    if (role != AppKind::Manager) {
        setTabs(tabsFor(role, false));
        // Published before the cards' start step, so the cards of the other tabs count as hidden from the
        // first and the previous session's screen decides nothing.
        m_environment.services.screenTracker().setScreen(screenIdForTab(m_current, static_cast<int>(m_tabs.size())));
    } else
        connect(&session.farmData(), &FarmDataSource::changed, this, &HomeTabs::followFinanceAccess);
}

QWidget *HomeTabs::tabScreen(int index) const
{
    // Asking for a screen is using it: a waiting one is made now (the view itself stays as it is on screen).
    return const_cast<HomeTabs *>(this)->ensureScreen(index);
}

QWidget *HomeTabs::ensureScreen(int index)
{
    QWidget *screen = m_screens->widget(index);
    const auto waiting = m_waiting.constFind(screen);
    if (waiting == m_waiting.cend())
        return screen;
    const HomeTab tab = *waiting;
    m_waiting.erase(waiting);
    QWidget *made = makeScreen(tab);
    m_screens->insertWidget(index, made);
    m_screens->removeWidget(screen);
    delete screen;
    m_screens->setCurrentIndex(m_current);
    return made;
}

void HomeTabs::makeNextWaitingScreen()
{
    for (int i = 0; i < m_screens->count(); ++i) {
        if (m_waiting.contains(m_screens->widget(i))) {
            ensureScreen(i);
            break;
        }
    }
    if (!m_waiting.isEmpty())
        QTimer::singleShot(0, this, &HomeTabs::makeNextWaitingScreen);
}

bool HomeTabs::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_bar && event->type() == QEvent::Paint && !m_barPainted) {
        m_barPainted = true;
        m_bar->removeEventFilter(this);
        // After this paint reaches the screen: the loop turns first.
        QTimer::singleShot(0, this, &HomeTabs::makeNextWaitingScreen);
    }
    return QWidget::eventFilter(watched, event);
}

void HomeTabs::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Messages stand above the tabs, which stay visible and take their taps while one shows.
    if (engine::Navigator *navigator = engine::Navigator::of(this))
        navigator->keepSnackBarsAbove(m_bar);
    if (m_firstFrameDone)
        return;
    m_firstFrameDone = true;
    QTimer::singleShot(0, this, [this] {
        if (m_role == AppKind::Manager) {
            m_financeShown = canAccessFinance(m_session.auth().state(), m_session.farmData());
            setTabs(tabsFor(m_role, m_financeShown));
        }
        m_environment.services.screenTracker().setScreen(screenIdForTab(m_current, static_cast<int>(m_tabs.size())));
    });
}

void HomeTabs::setTabs(QList<HomeTab> tabs)
{
    m_tabs.clear();
    for (int i = 0; i < tabs.size(); ++i)
        insertTab(i, tabs.at(i));
    m_current = static_cast<int>(m_tabs.indexOf(HomeTab::Farm));
    markCurrent();
}

void HomeTabs::insertTab(int index, HomeTab tab)
{
    const locale::Translations &t = *m_environment.services.translations();
    m_tabs.insert(index, tab);
    // Before the first paint only the first screen (Farm) is made; the others wait for their turn after it.
    if (m_barPainted || tab == HomeTab::Farm) {
        m_screens->insertWidget(index, makeScreen(tab));
    } else {
        auto *standIn = new QWidget;
        m_waiting.insert(standIn, tab);
        m_screens->insertWidget(index, standIn);
    }
    auto *button = new QToolButton(m_bar);
    button->setObjectName(u"tab_"_s + tabLabelKey(tab).section(u'.', 1));
    button->setText(t.translate(tabLabelKey(tab)));
    button->setCheckable(true);
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setIconSize(QSize(24, 24));
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(engine::look::font(9, QFont::Medium));
    m_barLayout->insertWidget(index, button);
    // The ids are the tab indexes: the ones after the new tab move up by one.
    const QList<QAbstractButton *> buttons = m_buttons->buttons();
    for (QAbstractButton *other : buttons) {
        if (const int id = m_buttons->id(other); id >= index)
            m_buttons->setId(other, id + 1);
    }
    m_buttons->addButton(button, index);
}

void HomeTabs::followFinanceAccess()
{
    if (!m_firstFrameDone || m_tabs.isEmpty())
        return;
    const net::AuthState &auth = m_session.auth().state();
    if (!financeAccessKnown(auth, m_session.farmData()))
        return;
    // The first frame may have come before the manager's own staff row (its answer a provisional no), and the
    // owner may grant or revoke finance access while the app runs: the tab follows the row either way.
    const bool finance = canAccessFinance(auth, m_session.farmData());
    if (finance == m_financeShown)
        return;
    m_financeShown = finance;
    if (finance) {
        insertTab(0, HomeTab::Finance);
        ++m_current;
    } else {
        const bool wasShown = m_current == 0;
        removeTab(0);
        m_current = wasShown ? static_cast<int>(m_tabs.indexOf(HomeTab::Farm)) : std::max(0, m_current - 1);
    }
    markCurrent();
    m_environment.services.screenTracker().setScreen(screenIdForTab(m_current, static_cast<int>(m_tabs.size())));
}

void HomeTabs::removeTab(int index)
{
    m_tabs.removeAt(index);
    QWidget *screen = m_screens->widget(index);
    m_waiting.remove(screen);
    m_screens->removeWidget(screen);
    screen->deleteLater();
    QAbstractButton *removed = m_buttons->button(index);
    m_buttons->removeButton(removed);
    m_barLayout->removeWidget(removed);
    removed->deleteLater();
    // The ids are the tab indexes: the ones after the removed tab move down by one.
    const QList<QAbstractButton *> buttons = m_buttons->buttons();
    for (QAbstractButton *other : buttons) {
        if (const int id = m_buttons->id(other); id > index)
            m_buttons->setId(other, id - 1);
    }
}

QWidget *HomeTabs::makeScreen(HomeTab tab)
{
    if (m_environment.hooks.tabScreen) {
        if (QWidget *screen = m_environment.hooks.tabScreen(tab, m_session))
            return screen;
    }
    const locale::Translations &t = *m_environment.services.translations();
    return new PlaceholderPage(tabIcon(tab), t.translate(tabLabelKey(tab)));
}

void HomeTabs::selectTab(int index)
{
    if (index == m_current || index < 0 || index >= m_tabs.size()) {
        markCurrent();
        return;
    }
    ensureScreen(index);
    // Haptic feedback has no counterpart on the desktop.
    m_environment.services.screenTracker().setScreen(screenIdForTab(index, static_cast<int>(m_tabs.size())));
    m_current = index;
    markCurrent();
}

void HomeTabs::markCurrent()
{
    m_screens->setCurrentIndex(m_current);
    // The bar takes its colours from the theme in force: #121212 on dark, white on light.
    const bool dark = isDarkTheme(frameSettingsFor(m_environment.services.settings().state()).themeMode,
                                  m_environment.services.desktopDark());
    QPalette barPalette = m_bar->palette();
    barPalette.setColor(QPalette::Window, dark ? theme::DarkBar : QColor(Qt::white));
    m_bar->setPalette(barPalette);
    const QColor idle = dark ? QColor(0x9e, 0x9e, 0x9e) : QColor(0x75, 0x75, 0x75);
    for (int i = 0; i < m_tabs.size(); ++i) {
        auto *button = qobject_cast<QToolButton *>(m_buttons->button(i));
        const bool current = i == m_current;
        const QColor colour = current ? theme::Primary : idle;
        button->setChecked(current);
        button->setIcon(shellIcon(tabIcon(m_tabs.at(i)), 24, colour));
        button->setStyleSheet(u"QToolButton { border:none; background:transparent; color:%1; padding:4px 0; }"_s.arg(colour.name()));
    }
}

} // namespace tolvane::app
