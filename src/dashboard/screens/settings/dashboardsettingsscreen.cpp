/*
 * Lets the user show, hide, reorder and reset the cards of a dashboard, and stores each change at
 * once. The state is one list of entries in a shared Edit: an action changes that list, has redraw
 * rebuild the switches and the order list from it, and starts save. save runs one write at a time,
 * writes again if the list changed meanwhile, and puts the last stored list back when a write
 * fails. The defaults stand until load has read the user's own list. The coroutines hold a
 * QPointer to the screen, because it may be closed while they wait.
 */
#include "dashboard/screens/settings/dashboardsettingsscreen.h"

#include "dashboard/cards/dashboardsettingsnotifier.h"
#include "engine/widgets/dialoghost.h"
#include "engine/widgets/look.h"
#include "engine/widgets/navigator.h"
#include "locale/translations.h"
#include "settings/settingsstore.h"
#include "ui/cards/cardlook.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;
namespace look = tolvane::engine::look;

namespace tolvane::dashboard {

// Shared between the screen and a running save, so the list being written lives on when the screen
// is closed. `entries` holds the hidden cards too, in their place in the order.
struct DashboardSettingsScreen::Edit {
    std::vector<CardEntry> entries;
    /// The list as last read or written: what a failed write puts back.
    std::vector<CardEntry> stored;
    bool writing = false;
    /// A change came while a write ran: the latest list is written after it.
    bool dirty = false;
    /// A write whose outcome the user is to be told (the reset's).
    bool announce = false;
};

namespace {

// `name` is both the object name and the selector of the style sheet, so the tinted background
// applies to this panel and not to the labels inside it. The tint is `colour` at 12 percent
// opacity.
QFrame *panelNote(const QString &icon, const QString &text, const QColor &colour, const QString &name, QWidget *parent)
{
    auto *panel = new QFrame(parent);
    panel->setObjectName(name);
    QColor tint = colour;
    tint.setAlphaF(0.12);
    panel->setStyleSheet(u"#%1 { background:rgba(%2,%3,%4,%5); border-radius:10px; }"_s.arg(name)
                             .arg(tint.red())
                             .arg(tint.green())
                             .arg(tint.blue())
                             .arg(tint.alphaF()));
    auto *row = new QHBoxLayout(panel);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(10);
    row->addWidget(look::iconLabel(icon, 20, colour, panel), 0, Qt::AlignTop);
    row->addWidget(look::textLabel(text, look::font(12), look::OnSurface, panel), 1);
    return panel;
}

/// The name key of an entry: its own "titleKey", the dashboard's for a known card, else the id itself.
QString titleKeyOf(const CardEntry &entry, const CardSettingsSpec &spec)
{
    // A "titleKey" that is not a string is passed over, since get would throw on it.
    const auto member = entry.members.find("titleKey");
    if (member != entry.members.end() && member->is_string())
        return QString::fromStdString(member->get<std::string>());
    return spec.titleKeyOf(entry.id).value_or(entry.id);
}

QLabel *sectionTitle(const QString &text, QWidget *parent)
{
    return look::textLabel(text, look::font(13, QFont::Bold), look::Muted, parent);
}

} // namespace

DashboardSettingsScreen::DashboardSettingsScreen(ui::DashboardContextPtr context, CardListKind kind, QWidget *parent,
                                                 DashboardSettingsTimings timings)
    : QWidget(parent), m_context(std::move(context)), m_spec(cardSettingsSpec(kind)), m_timings(timings),
      m_edit(std::make_shared<Edit>()), m_stack(new QStackedWidget(this))
{
    setObjectName(u"DashboardSettingsScreen"_s);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(u"#DashboardSettingsScreen { background:%1; }"_s.arg(look::Background.name()));
    // Both lists start as the defaults, so a write that fails before any list was read has
    // something to put back.
    m_edit->entries = defaultSettingsList(kind);
    m_edit->stored = m_edit->entries;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *bar = new QWidget(this);
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(8, 8, 8, 8);
    auto *back = new QToolButton(bar);
    back->setObjectName(u"settingsBack"_s);
    back->setIcon(look::icon(u"arrow_back"_s, 24, look::OnSurface));
    back->setIconSize(QSize(24, 24));
    back->setAutoRaise(true);
    back->setCursor(Qt::PointingHandCursor);
    connect(back, &QToolButton::clicked, this, [this] {
        if (engine::Navigator *navigator = engine::navigatorFor(this))
            navigator->finish(this);
    });
    barRow->addWidget(back);
    QLabel *title = look::textLabel(text(u"title"_s), look::font(16, QFont::Bold), look::OnSurface, bar);
    title->setObjectName(u"settingsTitle"_s);
    barRow->addWidget(title, 1);
    auto *assistant = new QToolButton(bar);
    assistant->setObjectName(u"settingsAssistant"_s);
    assistant->setIcon(look::icon(u"smart_toy"_s, 22, look::Primary));
    assistant->setIconSize(QSize(22, 22));
    assistant->setAutoRaise(true);
    assistant->setCursor(Qt::PointingHandCursor);
    connect(assistant, &QToolButton::clicked, this, [this] {
        if (m_context->openAssistant)
            m_context->openAssistant(this);
    });
    barRow->addWidget(assistant);
    column->addWidget(bar);

    // The progress page must be added first and the content second: redraw picks between them by
    // index, 0 and 1.
    m_stack->addWidget(ui::progressPage(m_stack));
    auto *host = new QWidget(m_stack);
    QWidget *content = look::scrollContent(host);
    auto *page = new QVBoxLayout(content);
    page->setContentsMargins(16, 8, 16, 16);
    page->setSpacing(14);
    page->addWidget(panelNote(u"info"_s, text(u"infoMessage"_s), look::Primary, u"settingsInfo"_s, content));

    page->addWidget(sectionTitle(text(u"sections"_s, u"visibility"_s), content));
    auto *visibility = new QFrame(content);
    visibility->setObjectName(u"settingsVisibilityPanel"_s);
    visibility->setStyleSheet(look::cardStyle(visibility->objectName()));
    auto *visibilityColumn = new QVBoxLayout(visibility);
    visibilityColumn->setContentsMargins(0, 12, 0, 6);
    QLabel *visibilityTitle =
        look::textLabel(text(u"cards"_s, u"widgetVisibility"_s), look::font(14, QFont::Medium), look::OnSurface, visibility);
    visibilityTitle->setContentsMargins(14, 0, 14, 0);
    visibilityColumn->addWidget(visibilityTitle);
    // The rows have a layout of their own, so redraw can empty it without deleting the panel's
    // title.
    m_visibilityRows = new QVBoxLayout;
    m_visibilityRows->setSpacing(0);
    visibilityColumn->addLayout(m_visibilityRows);
    page->addWidget(visibility);

    page->addWidget(sectionTitle(text(u"sections"_s, u"order"_s), content));
    auto *orderPanel = new QFrame(content);
    orderPanel->setObjectName(u"settingsOrderPanel"_s);
    orderPanel->setStyleSheet(look::cardStyle(orderPanel->objectName()));
    auto *orderColumn = new QVBoxLayout(orderPanel);
    orderColumn->setContentsMargins(14, 12, 14, 12);
    orderColumn->addWidget(look::textLabel(text(u"cards"_s, u"widgetOrder"_s), look::font(14, QFont::Medium), look::OnSurface, orderPanel));
    orderColumn->addWidget(look::textLabel(text(u"instructions"_s, u"dragToReorder"_s), look::font(11), look::Muted, orderPanel));
    m_order = new QListWidget(orderPanel);
    m_order->setObjectName(u"settingsOrder"_s);
    m_order->setDragDropMode(QAbstractItemView::InternalMove);
    m_order->setDefaultDropAction(Qt::MoveAction);
    m_order->setSelectionMode(QAbstractItemView::SingleSelection);
    // redraw makes the list as high as its items, so the page scrolls and not the list inside it.
    m_order->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_order->setStyleSheet(u"QListWidget { background:transparent; border:none; }"
                           " QListWidget::item { background:%1; border-radius:8px; margin:3px 0; padding:10px; color:%2; }"
                           " QListWidget::item:selected { background:%3; }"_s.arg(look::Surface.name(), look::OnSurface.name(),
                                                                                 look::Outline.name()));
    // Lets eventFilter see Alt+Up and Alt+Down, which move the selected card from the keyboard.
    m_order->installEventFilter(this);
    connect(m_order->model(), &QAbstractItemModel::rowsMoved, this, [this] {
        if (m_rebuilding)
            return;
        // The list is rebuilt from the entries: never inside its own drop.
        QMetaObject::invokeMethod(this, &DashboardSettingsScreen::onRowsMoved, Qt::QueuedConnection);
    });
    orderColumn->addWidget(m_order);
    page->addWidget(orderPanel);

    page->addWidget(panelNote(u"cloud_done"_s, text(u"autoSaveMessage"_s), look::Green, u"settingsAutoSave"_s, content));
    m_reset = new QPushButton(look::icon(u"refresh"_s, 18, look::Orange), text(u"buttons"_s, u"resetDefaults"_s), content);
    m_reset->setObjectName(u"settingsReset"_s);
    m_reset->setMinimumHeight(44);
    m_reset->setCursor(Qt::PointingHandCursor);
    m_reset->setStyleSheet(look::outlinedButtonStyle(look::Orange));
    // A QCoro task starts when it is called and runs on after its handle is dropped, so the handle
    // need not be kept. The same holds for the other dropped tasks in this class.
    connect(m_reset, &QPushButton::clicked, this, [this] {
        QCoro::Task<> resetting = resetToDefaults();
        Q_UNUSED(resetting);
    });
    page->addWidget(m_reset);
    page->addStretch(1);
    m_stack->addWidget(host);
    column->addWidget(m_stack, 1);

    redraw();
    // load starts from the event loop, after the constructor has returned. If the screen is
    // deleted before that, the timer does not fire.
    QTimer::singleShot(0, this, [this] {
        QCoro::Task<> loading = load();
        Q_UNUSED(loading);
    });
}

const std::vector<CardEntry> &DashboardSettingsScreen::entries() const
{
    return m_edit->entries;
}

QString DashboardSettingsScreen::text(const QString &name) const
{
    return m_context->translations->translate(m_spec.key(name));
}

QString DashboardSettingsScreen::text(const QString &group, const QString &name) const
{
    return m_context->translations->translate(m_spec.key(group, name));
}

// Without a navigator the message is dropped and the caller does not learn of it.
void DashboardSettingsScreen::snack(const QString &message, bool failed)
{
    if (engine::Navigator *navigator = engine::navigatorFor(this))
        navigator->showSnackBar(message, failed ? m_timings.failed : m_timings.saved, failed ? look::Red : look::Primary);
}

// A list that was read replaces both `entries` and `stored`. A failed read leaves the defaults in
// place and tells the user. With no user, no store or any other result the defaults stay without a
// message.
QCoro::Task<> DashboardSettingsScreen::load()
{
    m_loading = true;
    redraw();
    QPointer<DashboardSettingsScreen> self(this);
    const std::optional<QString> user = m_context->userId ? m_context->userId() : std::nullopt;
    bool failed = false;
    if (user && !user->isEmpty() && m_context->settingsStore) {
        StoredCardSettings read;
        // An exception is turned into a failed read. If it left the coroutine, m_loading would
        // stay set and the progress page would never give way.
        try {
            QCoro::Task<std::optional<nlohmann::json>> reading = m_context->settingsStore->getUserSetting(
                *user, cardListSettingKey(m_spec.kind), settings::SettingType::Text);
            read = readStoredCardSettings(co_await std::move(reading));
        } catch (const std::exception &) {
            read.read = StoredCardSettings::Read::failed;
        }
        // The screen may have been deleted during the read, so this check comes before any use of
        // its members.
        if (!self)
            co_return;
        if (read.read == StoredCardSettings::Read::list) {
            m_edit->entries = std::move(read.entries);
            m_edit->stored = m_edit->entries;
        }
        failed = read.read == StoredCardSettings::Read::failed;
    }
    if (failed)
        snack(text(u"errors"_s, u"loadFailed"_s), true);
    m_loading = false;
    redraw();
}

// One loop does all the writing. A call that comes during a write just marks the list as changed
// and returns, and the loop then writes the latest state. Three switches flipped during one
// successful write thus cause one more write, not three.
QCoro::Task<> DashboardSettingsScreen::save(bool showMessage)
{
    const std::shared_ptr<Edit> edit = m_edit;
    // The wish for a message is kept until a write takes it up, so a plain save that comes after a
    // reset does not lose it.
    edit->announce = edit->announce || showMessage;
    if (edit->writing) {
        edit->dirty = true;
        co_return;
    }
    const std::optional<QString> user = m_context->userId ? m_context->userId() : std::nullopt;
    // With no user or no store the change stays on screen but is not written. The wish for a
    // message is dropped, or the next plain save would announce it.
    if (!user || user->isEmpty() || !m_context->settingsStore) {
        edit->announce = false;
        co_return;
    }
    // Held here, so a write that outlives the screen still ends and tells the dashboards.
    const ui::DashboardContextPtr context = m_context;
    const QString key = cardListSettingKey(m_spec.kind);
    // After the first wait the screen may be gone. The loop works on the local copies and uses
    // members only where `self` is still set.
    QPointer<DashboardSettingsScreen> self(this);
    edit->writing = true;
    do {
        // Cleared before the list is copied, so a change made while the write runs sets it again
        // and is not missed.
        edit->dirty = false;
        const bool announce = std::exchange(edit->announce, false);
        // A copy, because `entries` may change during the write and `stored` must become exactly
        // what was written.
        const std::vector<CardEntry> written = edit->entries;
        bool ok = true;
        try {
            QCoro::Task<> writing = context->settingsStore->setUserSetting(*user, key, cardListText(written));
            co_await std::move(writing);
        } catch (const std::exception &) {
            ok = false;
        }
        if (ok) {
            edit->stored = written;
            if (context->settingsNotifier)
                context->settingsNotifier->notify();
            if (announce && self)
                snack(text(u"messages"_s, u"saveSuccess"_s), false);
            // In a do-while loop this goes to the condition, so a list changed in the meantime is
            // written next.
            continue;
        }
        // The list stored stays what the user sees: the change is taken back and the user told.
        edit->entries = edit->stored;
        // Changes made during the failed write went away with the list just put back, so nothing
        // is left to write and the loop ends.
        edit->dirty = false;
        if (self) {
            snack(text(u"errors"_s, u"saveFailed"_s), true);
            redraw();
        }
    } while (edit->dirty);
    edit->writing = false;
}

// `index` counts all entries, hidden ones included, as redraw bound it to the switch. The
// positions given to moveCard are rows of the order list, which holds only the visible cards.
void DashboardSettingsScreen::setCardShown(std::size_t index, bool visible)
{
    setCardVisible(m_edit->entries, index, visible);
    // The switch's own signal is still running: the rows are rebuilt after it.
    QMetaObject::invokeMethod(this, &DashboardSettingsScreen::redraw, Qt::QueuedConnection);
    QCoro::Task<> saving = save(false);
    Q_UNUSED(saving);
}

// `to` is the gap the card goes into, counted while the card still stands in its old place. With
// A, B, C, moving A to the end is moveCard(0, 3). If the move is refused, the redraw puts the
// order list back in line with the entries, and nothing is saved.
void DashboardSettingsScreen::moveCard(int from, int to)
{
    if (!dashboard::moveCard(m_edit->entries, from, to)) {
        redraw();
        return;
    }
    redraw();
    QCoro::Task<> saving = save(false);
    Q_UNUSED(saving);
}

void DashboardSettingsScreen::onRowsMoved()
{
    // Where the dragged card came from and where it stands now, by id.
    QStringList shown;
    for (int i = 0; i < m_order->count(); ++i)
        shown << m_order->item(i)->data(Qt::UserRole).toString();
    QStringList before;
    for (const CardEntry &entry : m_edit->entries) {
        if (entry.visible)
            before << entry.id;
    }
    // Tries each card as the one that was dragged, and takes the first whose move alone gives the
    // order shown. From A B C D to B C A D, card A has from = 0 and now = 2. Taking it out and
    // putting it in at 2 gives B C A D, a match, so the call is moveCard(0, 3). The added 1 is
    // there because a target further down is counted with the card still in its old place.
    for (int from = 0; from < before.size(); ++from) {
        const int now = int(shown.indexOf(before[from]));
        if (now < 0 || now == from)
            continue;
        // The card that left its place is the one whose neighbours did not all move with it.
        QStringList rest = before;
        rest.removeAt(from);
        rest.insert(now, before[from]);
        if (rest == shown) {
            moveCard(from, now > from ? now + 1 : now);
            return;
        }
    }
    // Reached when the order is unchanged or no single move explains it. The view is then rebuilt
    // from the entries.
    redraw();
}

QCoro::Task<> DashboardSettingsScreen::resetToDefaults()
{
    QPointer<DashboardSettingsScreen> self(this);
    ui::DeleteConfirmTexts question{text(u"dialogs"_s, u"resetTitle"_s), text(u"dialogs"_s, u"resetMessage"_s),
                                    m_context->translations->translate(u"common.cancel"_s),
                                    text(u"dialogs"_s, u"resetButton"_s)};
    const bool confirmed = co_await ui::confirmDelete(this, std::move(question));
    // The dialog may be answered after the screen has gone, so `self` is tested before any member
    // is used.
    if (!self || !confirmed)
        co_return;
    // Only `entries` is replaced. `stored` keeps the user's former list until the write succeeds,
    // so a failed reset brings that list back.
    m_edit->entries = defaultSettingsList(m_spec.kind);
    redraw();
    QCoro::Task<> saving = save(true);
    co_await std::move(saving);
}

bool DashboardSettingsScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_order && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const int row = m_order->currentRow();
        if (key->modifiers() & Qt::AltModifier && row >= 0 && (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down)) {
            const bool up = key->key() == Qt::Key_Up;
            const QString id = m_order->item(row)->data(Qt::UserRole).toString();
            // Down needs row + 2, because the gap at row + 1 is just below the card and would
            // leave it where it is. On the first or last row this passes -1 or count + 1, and
            // dashboard::moveCard decides what becomes of it.
            moveCard(row, up ? row - 1 : row + 2);
            // The redraw emptied the list and its selection with it. The card is looked up again
            // by id, so the next key press moves the same card.
            for (int i = 0; i < m_order->count(); ++i) {
                if (m_order->item(i)->data(Qt::UserRole).toString() == id)
                    m_order->setCurrentRow(i);
            }
            // Stops the event here, so the list does not also move its selection on the arrow key.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Deletes and remakes every switch and list item, so code running inside one of their signals must
// queue this call and not make it directly.
void DashboardSettingsScreen::redraw()
{
    m_stack->setCurrentIndex(m_loading ? 0 : 1);
    while (QLayoutItem *item = m_visibilityRows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // The switches were deleted with their rows just now, so the old pointers must go before new
    // ones are added.
    m_switches.clear();
    const locale::Translations &t = *m_context->translations;
    const std::vector<CardEntry> &entries = m_edit->entries;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const CardEntry &entry = entries[i];
        const QString titleKey = titleKeyOf(entry, m_spec);
        // For a nested layout parentWidget gives the widget it is installed in, here the
        // visibility panel, which thus owns the row.
        auto *row = new QWidget(m_visibilityRows->parentWidget());
        row->setObjectName(u"settingsSwitchRow"_s);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(14, 8, 14, 8);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(1);
        texts->addWidget(look::textLabel(t.translate(titleKey), look::font(13, QFont::Medium), look::OnSurface, row));
        texts->addWidget(look::textLabel(text(u"subtitles"_s, u"showWidget"_s), look::font(11), look::Muted, row));
        line->addLayout(texts, 1);
        auto *toggle = new QCheckBox(row);
        toggle->setObjectName(u"settingsSwitch_"_s + entry.id);
        toggle->setAccessibleName(t.translate(titleKey));
        toggle->setStyleSheet(u"QCheckBox::indicator { width: 40px; height: 22px; border-radius: 11px; background: %1; }"
                              " QCheckBox::indicator:checked { background: %2; }"_s.arg(look::Outline.name(),
                                                                                      look::Primary.name()));
        // Set before the signal is connected, so filling in the switch does not count as a change
        // by the user and start a save.
        toggle->setChecked(entry.visible);
        // The captured index fits the list as it is now. Every change to the entries must
        // therefore be followed by a redraw, which makes new switches with new indexes.
        connect(toggle, &QCheckBox::toggled, this, [this, i](bool on) { setCardShown(i, on); });
        line->addWidget(toggle);
        m_visibilityRows->addWidget(row);
        m_switches << toggle;
    }

    // The view must see the rows change: only our own reaction to moves is held off while rebuilding.
    m_rebuilding = true;
    m_order->clear();
    for (const CardEntry &entry : entries) {
        if (!entry.visible)
            continue;
        // Giving the list as the parent also appends the item to it, so there is no separate call
        // to add it.
        auto *item = new QListWidgetItem(look::icon(u"more_horiz"_s, 18, look::Muted), t.translate(titleKeyOf(entry, m_spec)),
                                         m_order);
        // onRowsMoved and eventFilter know the cards by this id, since two titles may read the
        // same.
        item->setData(Qt::UserRole, entry.id);
    }
    // Allows 48 px for each card and 8 px more, so five visible cards give 248 px. With none
    // visible the room for one row remains.
    m_order->setFixedHeight(std::max(1, m_order->count()) * 48 + 8);
    m_rebuilding = false;
}

} // namespace tolvane::dashboard
