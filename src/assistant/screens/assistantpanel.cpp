/*
 * Draws the assistant's panel, with its chat, its updates page and its farm analysis card, and
 * carries out what the user does there. The controller's stateChanged signal makes the panel
 * choose one of four chat pages and patch the message bubbles, while typed text, topics and
 * analysis requests go back to the controller. The card follows the farm data store as well. An
 * action that leaves the panel closes its sheet first and opens the target from the navigator on a
 * later turn of the event loop. Stacked pages are chosen by index, so the order in which they are
 * added matters.
 */
#include "assistant/screens/assistantpanel.h"

#include "assistant/assistantreplies.h"
#include "database/daynumbers.h"
#include "assistant/screens/assistantlook.h"
#include "engine/widgets/look.h"
#include "engine/widgets/navigator.h"
#include "net/authcontroller.h"
#include "locale/translations.h"
#include "ui/appdialogs.h"
#include "ui/flowlayout.h"

#include <QtCore/QPropertyAnimation>
#include <QtCore/QTimer>

#include <cstdlib>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtSvg/QSvgRenderer>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;
namespace look = tolvane::engine::look;

namespace tolvane::assistant {

namespace {

constexpr double SheetTopGap = 40;
constexpr double AssistantSheetRadius = 20;
// The least sideways travel, in logical pixels, that mouseReleaseEvent takes for a swipe.
constexpr int SwipeDistance = 80;
const QString FirstAvatar = u":/assets/images/avatars/avatar1.svg"_s;

// Renders an SVG resource into a round pixmap; an empty resource falls back to FirstAvatar. The
// image has twice the logical size in each direction to stay sharp on dense screens, so a size of
// 24 gives 48 by 48 pixels.
QPixmap circularAvatar(const QString &resource, int size)
{
    const qreal ratio = 2.0;
    QImage image(QSize(size, size) * ratio, QImage::Format_ARGB32_Premultiplied);
    // Set before the painter is opened, so that the clip and the rendering below can use logical
    // coordinates from 0 to `size`.
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addEllipse(QRectF(0, 0, size, size));
    painter.setClipPath(clip);
    QSvgRenderer renderer(resource.isEmpty() ? FirstAvatar : resource);
    renderer.render(&painter, QRectF(0, 0, size, size));
    // The painter must let go of the image before it is converted.
    painter.end();
    return QPixmap::fromImage(image);
}

QLabel *avatarLabel(const QString &resource, int size, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setPixmap(circularAvatar(resource, size));
    label->setFixedSize(size, size);
    label->setStyleSheet(u"background:transparent;"_s);
    return label;
}

QProgressBar *spinner(int size, const QColor &colour, QWidget *parent)
{
    // A busy bar drawn as a small ring stand-in: indeterminate, in the colour asked.
    auto *bar = new QProgressBar(parent);
    // Equal minimum and maximum put a QProgressBar into its busy mode, which shows activity
    // without a value.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    // `size` is half the width, not a height: spinner(10, ...) is 20 wide and 4 high.
    bar->setFixedSize(size * 2, 4);
    bar->setStyleSheet(u"QProgressBar { background:%1; border:none; border-radius:2px; }"
                       " QProgressBar::chunk { background:%2; border-radius:2px; }"_s.arg(tint(colour, 0.2), colour.name()));
    return bar;
}

} // namespace

// Opens the screen a target names through the callbacks in `routes`. A callback that is not set is
// skipped, so a host that lacks a screen can leave its entry empty. Only ScheduleActivity and
// ReportData pass on the target's argument.
void openAssistantRoute(const AssistantRoutes &routes, QWidget *context, const AssistantRouteTarget &target)
{
    const auto run = [context](const AssistantRoutes::Open &open) {
        if (open)
            open(context);
    };
    switch (target.route) {
    case AssistantRoute::CreateFarm: run(routes.createFarm); break;
    case AssistantRoute::AddFlock: run(routes.addFlock); break;
    case AssistantRoute::Farm: run(routes.farm); break;
    case AssistantRoute::RecordTransaction: run(routes.recordTransaction); break;
    case AssistantRoute::CreateAccount: run(routes.createAccount); break;
    case AssistantRoute::ScheduleActivity:
        if (routes.scheduleActivity)
            routes.scheduleActivity(context, target.argument);
        break;
    case AssistantRoute::ReportData:
        if (routes.reportData)
            routes.reportData(context, target.argument);
        break;
    }
}

// The analysis card ------------------------------------------------------------------------------------------

FarmAnalysisCard::FarmAnalysisCard(AssistantPanelServicesPtr services, QWidget *parent)
    : QWidget(parent), m_services(std::move(services))
{
    setObjectName(u"FarmAnalysisCard"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // refresh picks these pages by index: 0 is the progress row and 1 the button, so they must be
    // added in that order.
    m_views = new QStackedWidget(this);
    column->addWidget(m_views);

    auto *progress = new QFrame(m_views);
    progress->setObjectName(u"analysisInProgress"_s);
    progress->setStyleSheet(u"#analysisInProgress { background:%1; border:1px solid %2; border-radius:12px; }"_s.arg(
        tint(look::Orange, 0.12), tint(look::Orange, 0.4)));
    auto *row = new QHBoxLayout(progress);
    row->setContentsMargins(14, 10, 14, 10);
    row->setSpacing(10);
    row->addWidget(spinner(10, look::Orange, progress));
    QLabel *label = look::textLabel(m_services->controller.replyText(u"brask.panel.analysisInProgress"_s), look::font(13, QFont::Medium), look::Orange, progress);
    label->setObjectName(u"analysisProgressText"_s);
    row->addWidget(label, 1);
    m_views->addWidget(progress);

    m_button = new QPushButton(m_views);
    m_button->setObjectName(u"analyzeButton"_s);
    m_button->setCursor(Qt::PointingHandCursor);
    m_button->setMinimumHeight(44);
    connect(m_button, &QPushButton::clicked, this, &FarmAnalysisCard::analyze);
    m_views->addWidget(m_button);

    // The farm data decides which kind of card is shown, so a change there can hide the card, or
    // swap the progress row and the button.
    connect(&m_services->farmData, &engine::StateHolderBase::stateChanged, this, &FarmAnalysisCard::refresh);
    // An analysis asked for by typing runs in the controller; the button waits for it too.
    connect(&m_services->controller, &engine::StateHolderBase::stateChanged, this, &FarmAnalysisCard::refresh);
    // The signals report later changes only; this call sets up the first view.
    refresh();
}

// Brings the whole card in line with the farm data, the clock and the controller. It can be called
// at any time, since it derives everything afresh and keeps only m_kind. The day number is taken
// again on each call because the kind of card depends on today's date.
void FarmAnalysisCard::refresh()
{
    const qint64 today = db::dayNumberFromDate(m_services->clock.now());
    m_kind = analysisCardKind(m_services->farmData.state(), today);
    if (m_kind == AnalysisCardKind::Hidden) {
        hide();
        return;
    }
    if (m_kind == AnalysisCardKind::InProgress) {
        m_views->setCurrentIndex(0);
    } else {
        const bool retry = m_kind == AnalysisCardKind::Retry;
        const QColor colour = retry ? look::Red : look::Primary;
        m_button->setText(m_services->controller.replyText(retry ? u"brask.panel.retryAnalysis"_s : u"brask.panel.analyzeToday"_s));
        m_button->setIcon(look::icon(u"analytics"_s, 18, colour));
        m_button->setStyleSheet(look::outlinedButtonStyle(colour));
        // Blocked both by a request this card started and by one running in the controller, the
        // same two conditions that analyze checks again before it starts.
        m_button->setEnabled(!m_pending && !analysisRunning(m_services->controller));
        m_views->setCurrentIndex(1);
    }
    // A stacked widget otherwise takes the height of its tallest page, which would leave empty
    // space around the lower progress row.
    m_views->setFixedHeight(m_views->currentWidget()->sizeHint().height());
    // Undoes the hide of an earlier refresh that found the kind to be Hidden.
    show();
}

// Starts an analysis of the selected farm. Without a selected farm, or while an analysis is
// pending or running, the click does nothing.
void FarmAnalysisCard::analyze()
{
    const std::optional<qint64> farmId = farm::farmData(m_services->farmData.state()).selectedFarmId;
    if (m_pending || !farmId || analysisRunning(m_services->controller))
        return;
    // Set before the event is added, so that the refresh below disables the button at once and a
    // second click cannot start another request.
    m_pending = true;
    refresh();
    QPointer<FarmAnalysisCard> self(this);
    // The callback is tied to the card and also checks the guarded pointer, so a card closed
    // during the analysis is not touched. When the task ends the flag is cleared and the button
    // follows the new state.
    QCoro::connect(m_services->controller.add(AssistantFarmAnalysisEvent{*farmId}), this, [self] {
        if (!self)
            return;
        self->m_pending = false;
        self->refresh();
    });
}

// The panel --------------------------------------------------------------------------------------------------

AssistantPanel::AssistantPanel(AssistantPanelServicesPtr services, QWidget *parent)
    : QWidget(parent), m_services(std::move(services)), m_texts(m_services->controller.texts())
{
    setObjectName(u"AssistantPanel"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildHeader());
    m_pages = new QStackedWidget(this);
    // selectTab passes its tab value straight to setCurrentIndex, so the page order must match
    // ChatTab and UpdatesTab.
    m_pages->addWidget(buildChat());
    m_pages->addWidget(buildUpdates());
    column->addWidget(m_pages, 1);

    // The updates are filled in once here; after that tapUpdate changes only their read flags, and
    // the rows are rebuilt from this list.
    m_updates = builtInAssistantUpdates(texts());
    m_unread = unreadUpdates(m_updates);
    rebuildUpdates();
    updateBadge();

    // The bubbles are brought up to date before the scroll is scheduled. The scroll is asked for
    // on every change that leaves the chat loaded, even when the messages themselves are the same.
    connect(&m_services->controller, &engine::StateHolderBase::stateChanged, this, [this] {
        showChatState();
        if (std::holds_alternative<AssistantLoadedState>(m_services->controller.state()))
            scrollToEnd(m_services->timings.loadedScroll);
    });
    // The controller may already hold a loaded chat from before the panel opened, and no signal
    // would announce it.
    showChatState();
    scrollToEnd(std::chrono::milliseconds(0));
    // Comes last because loadUser runs at once up to its first suspension and may call
    // showChatState, which needs the widgets built above.
    QCoro::connect(loadUser(), this, [] {});
}

AssistantPanel::~AssistantPanel() = default;

QWidget *AssistantPanel::buildHeader()
{
    auto *header = new QWidget(this);
    header->setObjectName(u"AssistantPanelHeader"_s);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(16, 4, 16, 8);
    row->setSpacing(0);
    const auto tabButton = [header](const QString &name) {
        auto *button = new QPushButton(header);
        button->setObjectName(name);
        button->setCheckable(true);
        // Auto-exclusive buttons with the same parent uncheck one another, so selectTab needs to
        // check only the tab it opens.
        button->setAutoExclusive(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        button->setMinimumHeight(44);
        button->setFont(look::font(14, QFont::DemiBold));
        button->setStyleSheet(u"QPushButton { background:transparent; color:#b3b3b3; border:none; text-align:center;"
                              " border-bottom:2px solid transparent; padding:6px; }"
                              " QPushButton:checked { color:#ffffff; border-bottom:2px solid %1; }"_s.arg(look::Primary.name()));
        return button;
    };
    m_chatTab = tabButton(u"chatTab"_s);
    m_chatTab->setText(u"Brask"_s);
    m_chatTab->setIcon(QIcon(circularAvatar(QString::fromUtf16(BraskAvatarResource), 24)));
    m_chatTab->setIconSize(QSize(24, 24));
    m_chatTab->setChecked(true);
    m_updatesTab = tabButton(u"updatesTab"_s);
    m_updatesTab->setText(texts().translate(u"brask.panel.updates"_s));
    m_updatesTab->setIcon(look::icon(u"notifications"_s, 20, look::OnSurface));
    // A child of the tab button but in no layout, so updateBadge has to place it by hand.
    m_badge = new QLabel(m_updatesTab);
    m_badge->setObjectName(u"updatesBadge"_s);
    m_badge->setAlignment(Qt::AlignCenter);
    m_badge->setFont(look::font(9, QFont::Bold));
    // Half of 18 is the 9 px radius below, which makes the badge a circle.
    m_badge->setFixedSize(18, 18);
    m_badge->setStyleSheet(u"background:%1; color:white; border-radius:9px;"_s.arg(look::Red.name()));
    row->addWidget(m_chatTab, 1);
    row->addWidget(m_updatesTab, 1);
    connect(m_chatTab, &QPushButton::clicked, this, [this] { selectTab(ChatTab); });
    connect(m_updatesTab, &QPushButton::clicked, this, [this] { selectTab(UpdatesTab); });
    return header;
}

QWidget *AssistantPanel::buildChat()
{
    auto *page = new QWidget(this);
    page->setObjectName(u"AssistantChatView"_s);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    // showChatState selects these pages by number: 0 initializing, 1 error, 2 greeting, 3
    // messages. A page added in between shifts the numbers there.
    m_chatStates = new QStackedWidget(page);

    auto *initial = new QWidget(m_chatStates);
    initial->setObjectName(u"initializingView"_s);
    auto *initialColumn = new QVBoxLayout(initial);
    initialColumn->addStretch(1);
    initialColumn->addWidget(spinner(24, look::Primary, initial), 0, Qt::AlignCenter);
    QLabel *initialText = look::textLabel(texts().translate(u"brask.panel.initializing"_s), look::font(14), look::Grey, initial);
    initialText->setAlignment(Qt::AlignCenter);
    initialColumn->addWidget(initialText);
    initialColumn->addStretch(1);
    m_chatStates->addWidget(initial);

    auto *error = new QWidget(m_chatStates);
    error->setObjectName(u"errorView"_s);
    auto *errorColumn = new QVBoxLayout(error);
    errorColumn->setContentsMargins(24, 0, 24, 0);
    errorColumn->addStretch(1);
    errorColumn->addWidget(glyph(u"error_outline"_s, 56, look::Red, error));
    m_error = look::textLabel(QString(), look::font(14), look::Red, error);
    m_error->setObjectName(u"errorText"_s);
    m_error->setAlignment(Qt::AlignCenter);
    errorColumn->addWidget(m_error);
    auto *retry = new QPushButton(texts().translate(u"common.retry"_s), error);
    retry->setObjectName(u"retryButton"_s);
    retry->setCursor(Qt::PointingHandCursor);
    retry->setStyleSheet(look::filledButtonStyle(look::Primary));
    // Starts the chat again through the same controller; the page changes when the controller
    // reports a new state, not in this click.
    connect(retry, &QPushButton::clicked, this,
            [this] { startAssistantChat(m_services->controller, m_services->auth); });
    errorColumn->addWidget(retry, 0, Qt::AlignCenter);
    errorColumn->addStretch(1);
    m_chatStates->addWidget(error);

    auto *greeting = new QWidget(m_chatStates);
    greeting->setObjectName(u"greetingView"_s);
    auto *greetingColumn = new QVBoxLayout(greeting);
    greetingColumn->setContentsMargins(24, 0, 24, 0);
    greetingColumn->setSpacing(12);
    greetingColumn->addStretch(1);
    greetingColumn->addWidget(avatarLabel(QString::fromUtf16(BraskAvatarResource), 88, greeting), 0, Qt::AlignCenter);
    m_greeting = look::textLabel(QString(), look::font(22, QFont::Bold), look::OnSurface, greeting);
    m_greeting->setObjectName(u"greetingTitle"_s);
    m_greeting->setAlignment(Qt::AlignCenter);
    greetingColumn->addWidget(m_greeting);
    QLabel *intro = look::textLabel(texts().translate(u"brask.panel.intro"_s), look::font(14),
                                    look::Grey, greeting);
    intro->setAlignment(Qt::AlignCenter);
    greetingColumn->addWidget(intro);
    greetingColumn->addStretch(1);
    m_chatStates->addWidget(greeting);

    auto *messageHost = new QWidget(m_chatStates);
    messageHost->setObjectName(u"messageList"_s);
    QWidget *list = look::scrollContent(messageHost);
    list->setObjectName(u"messageColumn"_s);
    // Looked up after scrollContent has set up the scrolling inside messageHost. scrollToEnd works
    // on this area.
    m_scroll = messageHost->findChild<QScrollArea *>();
    m_messages = new QVBoxLayout(list);
    m_messages->setContentsMargins(12, 8, 12, 8);
    m_messages->setSpacing(10);
    // This stretch stays the last item of the column for the panel's whole life. It pushes a short
    // chat to the top, and showMessages inserts bubbles before it and counts on it being there.
    m_messages->addStretch(1);
    m_chatStates->addWidget(messageHost);
    column->addWidget(m_chatStates, 1);

    auto *input = new QWidget(page);
    auto *inputColumn = new QVBoxLayout(input);
    inputColumn->setContentsMargins(12, 0, 12, 12);
    inputColumn->setSpacing(8);
    m_card = new FarmAnalysisCard(m_services, input);
    inputColumn->addWidget(m_card);
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    m_input = new QLineEdit(input);
    m_input->setObjectName(u"assistantInput"_s);
    m_input->setPlaceholderText(texts().translate(u"brask.panel.inputHint"_s));
    m_input->setMinimumHeight(44);
    // QLineEdit cuts longer input, typed or pasted, at this length, so send never sees more than
    // 4000 characters.
    m_input->setMaxLength(4000);
    m_input->setStyleSheet(u"QLineEdit { background:%1; color:white; border:none; border-radius:22px; padding:0 18px;"
                           " font-size:14px; }"_s.arg(look::Card.name()));
    connect(m_input, &QLineEdit::returnPressed, this, &AssistantPanel::send);
    row->addWidget(m_input, 1);
    auto *sendButton = new QToolButton(input);
    sendButton->setObjectName(u"sendButton"_s);
    sendButton->setCursor(Qt::PointingHandCursor);
    sendButton->setIcon(look::icon(u"send"_s, 22, Qt::white));
    sendButton->setIconSize(QSize(22, 22));
    sendButton->setFixedSize(44, 44);
    sendButton->setStyleSheet(u"QToolButton { background:%1; border:none; border-radius:22px; }"
                              " QToolButton:pressed { background:%2; }"_s.arg(look::Primary.name(),
                                                                             look::Primary.darker(120).name()));
    connect(sendButton, &QToolButton::clicked, this, &AssistantPanel::send);
    row->addWidget(sendButton);
    inputColumn->addLayout(row);
    column->addWidget(input);
    return page;
}

QWidget *AssistantPanel::buildUpdates()
{
    auto *host = new QWidget(this);
    host->setObjectName(u"UpdatesTab"_s);
    m_updateRows = new QVBoxLayout(look::scrollContent(host));
    m_updateRows->setContentsMargins(12, 8, 12, 12);
    m_updateRows->setSpacing(8);
    return host;
}

int AssistantPanel::currentTab() const
{
    return m_pages->currentIndex();
}

// The single way to change pages, used by the tab buttons and by the swipe. Values other than the
// two tabs are ignored. Checking a button from code emits no clicked signal, so this does not call
// itself.
void AssistantPanel::selectTab(int tab)
{
    if (tab != ChatTab && tab != UpdatesTab)
        return;
    m_pages->setCurrentIndex(tab);
    (tab == ChatTab ? m_chatTab : m_updatesTab)->setChecked(true);
    if (tab == UpdatesTab) {
        m_input->clearFocus();
        // Clears the count but not the isRead flags, so the rows keep their bold titles until they
        // are tapped.
        m_unread = 0;
        updateBadge();
    }
}

// Marks one update as read and takes the count from the flags again. The rows are rebuilt because
// icon colour and title weight depend on the flag.
void AssistantPanel::tapUpdate(int index)
{
    // The negative test comes before the cast, since -1 as a size_t would be a huge number.
    if (index < 0 || std::size_t(index) >= m_updates.size())
        return;
    m_updates[std::size_t(index)].isRead = true;
    m_unread = unreadUpdates(m_updates);
    rebuildUpdates();
    updateBadge();
}

void AssistantPanel::updateBadge()
{
    m_badge->setText(QString::number(m_unread));
    m_badge->setVisible(m_unread > 0);
    // At the upper end of the centred icon and label, on whichever side the text runs to.
    const int content = m_updatesTab->fontMetrics().horizontalAdvance(m_updatesTab->text()) +
                        m_updatesTab->iconSize().width() + 8;
    const int middle = m_updatesTab->width() / 2;
    // With a tab 200 wide, a text of 60 and an icon of 20, content is 88. Left to right the badge
    // goes to 100 + 44 - 4 = 140; right to left to 100 - 44 - 18 + 4 = 42, the mirrored place.
    const int x = layoutDirection() == Qt::RightToLeft ? middle - content / 2 - m_badge->width() + 4
                                                       : middle + content / 2 - 4;
    m_badge->move(x, 2);
    m_badge->raise();
}

// Replaces all rows with new ones made from m_updates. It deletes the buttons whose clicks lead
// here, which is why the click handler below calls tapUpdate through a timer.
void AssistantPanel::rebuildUpdates()
{
    // Taking item 0 until none is left also removes the closing stretch, which has no widget.
    // takeAt hands over the layout item, so it is deleted here, while its widget goes separately.
    while (QLayoutItem *item = m_updateRows->takeAt(0)) {
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    for (std::size_t i = 0; i < m_updates.size(); ++i) {
        const AssistantUpdate &update = m_updates[i];
        auto *card = new QPushButton(m_updateRows->parentWidget());
        card->setObjectName(u"updateItem_"_s + QString::number(i));
        card->setCursor(Qt::PointingHandCursor);
        card->setStyleSheet(u"QPushButton#%1 { background:%2; border:1px solid #333333; border-radius:12px; text-align:left; }"_s
                                .arg(card->objectName(), look::Card.name()));
        auto *row = new QHBoxLayout(card);
        row->setContentsMargins(14, 12, 14, 12);
        row->setSpacing(12);
        const QColor colour = update.isRead ? look::Grey : look::Primary;
        QLabel *icon = glyph(update.icon, 22, colour, card);
        icon->setFixedSize(40, 40);
        icon->setStyleSheet(u"color:%1; background:%2; border-radius:20px;"_s.arg(colour.name(), tint(colour, 0.15)));
        row->addWidget(icon, 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        QLabel *title = look::textLabel(update.title, look::font(14, update.isRead ? QFont::Normal : QFont::Bold),
                                        look::OnSurface, card);
        title->setObjectName(u"updateTitle"_s);
        texts->addWidget(title);
        texts->addWidget(look::textLabel(update.message, look::font(12), look::Grey, card));
        texts->addWidget(look::textLabel(update.timestamp, look::font(11), look::Grey, card));
        row->addLayout(texts, 1);
        // The labels cover most of the card; letting the mouse pass through them makes a click on
        // the text or the icon reach the button.
        for (QLabel *label : card->findChildren<QLabel *>())
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
        // A QPushButton works out its size from its own text and icon, not from a layout inside
        // it, so without this the card would be too low for its three lines.
        card->setMinimumHeight(row->sizeHint().height());
        const int index = int(i);
        connect(card, &QPushButton::clicked, this, [this, index] {
            // After this click's own handling: the rebuild deletes the button that was pressed.
            QTimer::singleShot(0, this, [this, index] { tapUpdate(index); });
        });
        m_updateRows->addWidget(card);
    }
    // Keeps the cards at their own height at the top of the page when there are few of them.
    m_updateRows->addStretch(1);
}

// Chooses the chat page for the controller's current state. A state that is neither an error nor
// loaded shows the initializing page, and a loaded chat without messages shows the greeting. It
// can be called again at any time, as loadUser does once the user's name is known.
void AssistantPanel::showChatState()
{
    const AssistantState &state = m_services->controller.state();
    if (const auto *error = std::get_if<AssistantErrorState>(&state)) {
        m_error->setText(texts().translate(u"brask.panel.error"_s, {{u"message"_s, error->message}}));
        m_chatStates->setCurrentIndex(1);
    } else if (const auto *loaded = std::get_if<AssistantLoadedState>(&state)) {
        if (loaded->messages.empty()) {
            // The alias is empty until loadUser has finished, so the greeting may start without a
            // name and gain one later.
            m_greeting->setText(m_user.alias.isEmpty() ? texts().translate(u"brask.panel.greetingAnyone"_s)
                                                       : texts().translate(u"brask.panel.greeting"_s, {{u"name"_s, m_user.alias}}));
            m_chatStates->setCurrentIndex(2);
        } else {
            showMessages(*loaded);
            m_chatStates->setCurrentIndex(3);
        }
    } else {
        m_chatStates->setCurrentIndex(0);
    }
}

// Brings the bubbles in line with the loaded messages by replacing only what follows the common
// start. From [a, b, thinking] to [a, b, reply], `same` is 2: the third bubble goes and a new one
// is made. Kept bubbles also keep their widgets and any text selection.
void AssistantPanel::showMessages(const AssistantLoadedState &loaded)
{
    if (loaded.messages == m_shownMessages)
        return;
    // The common change adds at the end: keep the bubbles of the unchanged start.
    std::size_t same = 0;
    while (same < loaded.messages.size() && same < m_shownMessages.size() &&
           loaded.messages[same] == m_shownMessages[same])
        ++same;
    // The last item is the stretch, so this is also the number of bubbles. Counting layout items
    // rather than m_shownMessages lets loadUser clear that list and still have the old bubbles
    // removed.
    const int stretch = m_messages->count() - 1;
    // Goes from the end to the start, so that taking an item does not shift the ones still to be
    // removed.
    for (int i = stretch - 1; i >= int(same); --i) {
        QLayoutItem *item = m_messages->takeAt(i);
        // deleteLater leaves the widget alive until control is back in the event loop, so a bubble
        // still handling an event is not destroyed under it.
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    for (std::size_t i = same; i < loaded.messages.size(); ++i)
        m_messages->insertWidget(m_messages->count() - 1, bubble(loaded.messages[i]));
    m_shownMessages = loaded.messages;
}

namespace {
/// The widest a chat bubble grows: about seventy characters of its text to a line.
constexpr int kBubbleWidth = 560;
} // namespace

// Builds the row for one message. The sender decides side, name label and avatar; a sender that is
// neither Brask nor the user gets no label and no avatar. The row has no parent yet: insertWidget
// in showMessages gives it one.
QWidget *AssistantPanel::bubble(const AssistantMessage &message)
{
    const bool brask = message.sender == senders::Brask;
    const bool user = message.sender == senders::User;
    auto *row = new QWidget;
    row->setObjectName(u"bubble_"_s + message.type);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    if (!brask)
        line->addStretch(1);
    if (brask)
        line->addWidget(avatarLabel(QString::fromUtf16(BraskAvatarResource), 28, row), 0, Qt::AlignTop);

    auto *column = new QVBoxLayout;
    column->setSpacing(4);
    if (brask || user) {
        const QString sender = brask ? u"Brask"_s : (m_user.alias.isEmpty() ? texts().translate(u"brask.panel.you"_s) : m_user.alias);
        QLabel *label = look::textLabel(sender, look::font(11, QFont::Medium), look::Grey, row);
        label->setObjectName(u"bubbleSender"_s);
        label->setAlignment(brask ? Qt::AlignLeft : Qt::AlignRight);
        column->addWidget(label);
    }
    auto *box = new QFrame(row);
    box->setObjectName(u"bubbleBox"_s);
    QColor text = look::OnSurface;
    QString background = tint(look::Primary, brask ? 0.12 : 0.28);
    QString border = u"transparent"_s;
    // The type comes before the sender: an error, a refusal or a thinking message has its own
    // colours, and only the remaining Brask messages take the secondary tint. The user's messages
    // keep the stronger primary tint set above.
    if (message.type == messageTypes::Error) {
        background = tint(look::Red, 0.12);
        text = look::Red;
    } else if (message.type == messageTypes::RateLimited) {
        background = tint(look::Orange, 0.12);
        border = look::Orange.name();
    } else if (message.type == messageTypes::Thinking) {
        background = tint(look::Grey, 0.08);
        border = u"#555555"_s;
    } else if (brask) {
        background = tint(look::Secondary, 0.10);
    }
    box->setStyleSheet(u"#bubbleBox { background:%1; border:1px solid %2; border-radius:14px; }"_s.arg(background, border));
    auto *content = new QHBoxLayout(box);
    content->setContentsMargins(12, 10, 12, 10);
    content->setSpacing(8);
    if (message.type == messageTypes::Thinking)
        content->addWidget(spinner(8, look::Grey, box), 0, Qt::AlignVCenter);
    QLabel *body = look::textLabel(message.content, look::font(14, QFont::Normal, message.type == messageTypes::Thinking),
                                   text, box);
    body->setObjectName(u"bubbleContent"_s);
    // Makes the label handle the mouse itself, so a drag across the text selects it instead of
    // turning the page.
    body->setTextInteractionFlags(Qt::TextSelectableByMouse);
    content->addWidget(body, 1);
    // The bubble, not its text, has the reading width: on a wide window the text fills the bubble rather than
    // standing as a narrow column inside it. Brask's bubbles keep to the left, the user's to the right.
    box->setMaximumWidth(kBubbleWidth);
    box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    column->addWidget(box, 0, user ? Qt::AlignRight : Qt::AlignLeft);

    // Buttons belong to Brask's messages only; actions on a message from another sender are not
    // shown.
    if (brask && message.actions && !message.actions->empty()) {
        auto *chips = new QWidget(row);
        chips->setObjectName(u"actionChips"_s);
        auto *flow = new ui::FlowLayout(chips, 8);
        for (const AssistantAction &action : *message.actions) {
            auto *chip = new QPushButton(action.label, chips);
            chip->setObjectName(u"actionChip"_s);
            chip->setCursor(Qt::PointingHandCursor);
            // The chip style's radius, kept under half the chip's height so the ends stay round.
            chip->setStyleSheet(u"QPushButton { %1 font-size:12px; border-radius:13px; }"
                                " QPushButton:pressed { background:%2; }"_s.arg(look::chipStyle(look::Primary, true),
                                                                              tint(look::Primary, 0.4)));
            // The action is captured by value because `message` refers to the controller's state,
            // which may have changed by the time the chip is clicked.
            connect(chip, &QPushButton::clicked, this, [this, action] {
                // Out of the click: a "navigate" closes the sheet that holds this chip.
                QTimer::singleShot(0, this, [this, action] { runAction(action); });
            });
            flow->addWidget(chip);
        }
        column->addWidget(chips);
    }
    // Shares the row four to one with the stretch on the opposite side, which leaves a margin
    // there and shows whose message it is.
    line->addLayout(column, 4);
    if (user)
        line->addWidget(avatarLabel(m_user.avatarResource, 28, row), 0, Qt::AlignTop);
    if (brask)
        line->addStretch(1);
    return row;
}

// Sends the trimmed input, from the Enter key or the send button; blank text is left in the field
// and nothing is sent.
void AssistantPanel::send()
{
    const QString text = m_input->text().trimmed();
    if (text.isEmpty())
        return;
    m_input->clear();
    m_input->clearFocus();
    // The wait limit is handed over because the user can type before the chat has loaded: the
    // input row stays visible on all four chat pages.
    QCoro::Task<bool> sending =
        sendAssistantText(m_services->controller, m_services->auth, text, m_services->timings.waitForChat);
    // Tied to the controller rather than the panel, so that closing the panel has no bearing on
    // the callback. The result is dropped, as the chat shows its outcome through the controller's
    // state.
    QCoro::connect(std::move(sending), &m_services->controller, [](bool) {});
    scrollToEnd(m_services->timings.sendScroll);
}

// Carries out the plan made for a tapped action. A plan that closes the panel ends there, and its
// topic and question are not looked at; otherwise a topic and a question may both be sent, the
// topic first.
void AssistantPanel::runAction(const AssistantAction &action)
{
    const AssistantActionPlan plan = planAssistantAction(action, texts());
    if (plan.closePanel) {
        // The navigator, the routes and the target are fetched before the close, because the panel
        // and its services may be gone afterwards.
        QPointer<engine::Navigator> navigator(engine::Navigator::of(this));
        const AssistantRoutes routes = m_services->routes;
        const std::optional<AssistantRouteTarget> target = plan.open;
        ui::AppDialogs::close(this);
        if (navigator && target) {
            // Waits for a later turn of the event loop, so the sheet's closing has begun before
            // the new screen opens. The navigator is the timer's context, as the panel may not
            // live that long.
            QTimer::singleShot(0, navigator, [navigator, routes, target] {
                if (!navigator)
                    return;
                QWidget *page = navigator->currentPage();
                // Opens from the page now in front, or from the navigator itself when it has none.
                openAssistantRoute(routes, page ? page : navigator.data(), *target);
            });
        }
        return;
    }
    AssistantController &controller = m_services->controller;
    if (plan.topic)
        QCoro::connect(controller.add(AssistantTopicEvent{*plan.topic}), &controller, [] {});
    if (plan.ask) {
        QCoro::connect(controller.add(AssistantSendMessageEvent{*plan.ask}), &controller, [] {});
        scrollToEnd(m_services->timings.sendScroll);
    }
}

// The badge sits in no layout, and its place depends on the tab's width, so each resize has to
// move it.
void AssistantPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    updateBadge();
}

// Runs for presses that no child widget has taken. Such a press outside the input takes the focus
// from it and marks where a swipe may begin.
void AssistantPanel::mousePressEvent(QMouseEvent *event)
{
    m_input->clearFocus();
    m_pressedAt = event->position().toPoint();
    QWidget::mousePressEvent(event);
}

void AssistantPanel::mouseReleaseEvent(QMouseEvent *event)
{
    // A drag mostly sideways turns the page, as a swipe does: toward the end for Updates, back for the chat.
    if (m_pressedAt) {
        const QPoint moved = event->position().toPoint() - *m_pressedAt;
        // Each press counts for one release; a release without a remembered press is passed on
        // without a swipe check.
        m_pressedAt.reset();
        // Makes "forward" positive in both reading directions. Left to right, a drag from x 300 to
        // 180 moves by -120, so forward is 120 and Updates opens.
        const int forward = layoutDirection() == Qt::RightToLeft ? moved.x() : -moved.x();
        // The drag must be long enough and more than twice as wide as it is high: 120 across and
        // 50 down turns the page, 120 across and 70 down does not.
        if (std::abs(moved.x()) >= SwipeDistance && std::abs(moved.x()) > 2 * std::abs(moved.y()))
            selectTab(forward > 0 ? UpdatesTab : ChatTab);
    }
    QWidget::mouseReleaseEvent(event);
}

// Scrolls the message list to its end after a delay. The delay gives new bubbles time to be laid
// out, since the scroll bar's range grows only then.
void AssistantPanel::scrollToEnd(engine::Duration after)
{
    QPointer<QScrollArea> scroll(m_scroll);
    const engine::Duration animation = m_services->timings.scrollAnimation;
    QTimer::singleShot(engine::toTimerMs(after), this, [scroll, animation] {
        // The list is not visible while the greeting, another chat page or the Updates tab is in
        // front, and then there is nothing to scroll.
        if (!scroll || !scroll->isVisible())
            return;
        QScrollBar *bar = scroll->verticalScrollBar();
        auto *move = new QPropertyAnimation(bar, "value", bar);
        move->setDuration(engine::toTimerMs(animation));
        move->setEasingCurve(look::cubic(0, 0, 0.58, 1));
        move->setStartValue(bar->value());
        // Read when the timer fires, not when the scroll was asked for, so that bubbles added in
        // between are counted.
        move->setEndValue(bar->maximum());
        // The animation deletes itself at the end; as a child of the scroll bar it also goes if
        // the bar is destroyed first.
        move->start(QAbstractAnimation::DeleteWhenStopped);
    });
}

// Fetches the name and avatar of the signed-in user and redraws the chat with them. Without a
// signedInUser callback the panel keeps its anonymous wording.
QCoro::Task<> AssistantPanel::loadUser()
{
    if (!m_services->signedInUser)
        co_return;
    // The panel can be closed during the wait below, so no member may be touched after it until
    // this pointer has been checked.
    QPointer<AssistantPanel> self(this);
    const AssistantPanelUser user = co_await m_services->signedInUser();
    if (!self)
        co_return;
    m_user = user;
    // The greeting and the labels of the bubbles already shown name the user.
    m_shownMessages.clear();
    // With the remembered messages cleared, showMessages finds no common start and builds every
    // bubble again, this time with the user's alias and avatar.
    showChatState();
}

// Shows a new panel as a sheet and finishes when the awaited dialog call does; its result is not
// used. The services are moved into the panel, which holds on to them for its own lifetime.
QCoro::Task<> showAssistantSheet(QWidget *context, AssistantPanelServicesPtr services)
{
    auto *panel = new AssistantPanel(std::move(services));
    ui::AppDialogOptions options;
    options.minTopOffset = 0;
    options.cornerRadius = AssistantSheetRadius;
    options.dismissible = true;
    // Text left in the input is no reason to ask before closing.
    options.confirmDiscard = false;
    co_await ui::AppDialogs::show<bool>(panel, context, SheetTopGap, std::move(options));
}

} // namespace tolvane::assistant
