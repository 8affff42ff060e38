/*
 * Draws the flock hub from the shared farm data and turns taps on its action cards into links or
 * dialogs. The constructor sets up an empty body and listens to the farm data and to the access
 * state; a change in either empties the body and builds it anew. A tap reads the farm data again
 * and copies its lists, because the sheets it opens answer later, when the state may have moved
 * on. Those later answers work with the shared services and guarded pointers instead of relying on
 * this page still being there.
 */
#include "flocks/screens/flockmanagementscreen.h"

#include "locale/textforms.h"
#include "access/accesscontroller.h"
#include "access/screens/noaccesspanel.h"
#include "engine/widgets/look.h"
#include "engine/widgets/navigator.h"
#include "engine/widgets/tapframe.h"
#include "flocks/screens/flockdeletionscreen.h"
#include "flocks/screens/flockmanagementwidgets.h"
#include "flocks/screens/flockpickersheet.h"
#include "locale/translations.h"
#include "ui/appdialogs.h"

#include <QtCore/QPointer>
#include <QtWidgets/QFrame>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tolvane::flocks {

namespace look = engine::look;

namespace {

// A flock without an entry in the map has no animals and gives 0, so a newly created flock still
// gets a card.
qsizetype animalsOfFlock(const farm::FarmDataLoadedState &data, qint64 flockId)
{
    const auto it = data.animalsByFlock->constFind(flockId);
    return it == data.animalsByFlock->constEnd() ? 0 : qsizetype(it->size());
}

// The object name goes on the number's label, not on the surrounding box, so a lookup of
// "TotalFlocks" yields the label whose text is the value.
QWidget *figure(const QString &value, const QString &label, const QString &objectName, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto *number = look::textLabel(value, look::font(26, QFont::Bold), look::OnSurface, box);
    number->setObjectName(objectName);
    number->setAlignment(Qt::AlignCenter);
    column->addWidget(number);
    auto *caption = look::textLabel(label, look::font(12), look::Muted, box);
    caption->setAlignment(Qt::AlignCenter);
    column->addWidget(caption);
    return box;
}

} // namespace

// The parameters are moved into the members first, so the body must use m_services; `services` is
// empty by then.
FlockManagementScreen::FlockManagementScreen(FlockManagementServicesPtr services, std::function<void()> back,
                                             QWidget *parent)
    : QWidget(parent), m_services(std::move(services)), m_back(std::move(back))
{
    setObjectName(u"FlockManagementScreen"_s);
    // A QWidget subclass does not paint a style sheet background unless this attribute is set.
    setAttribute(Qt::WA_StyledBackground);
    // The selector by object name keeps the background from spreading to the child widgets.
    setStyleSheet(u"#FlockManagementScreen { background:%1; }"_s.arg(look::Background.name()));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // A layout of its own, so that a rebuild can empty it and leave the outer one alone. It must
    // exist before the first rebuild.
    m_body = new QVBoxLayout;
    m_body->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(m_body, 1);
    connect(&m_services->farmData, &engine::StateHolderBase::stateChanged, this, &FlockManagementScreen::rebuild);
    // Access can change while the farm data stays the same, and the page then has to swap between
    // the panel and its content.
    connect(&m_services->access, &engine::StateHolderBase::stateChanged, this, &FlockManagementScreen::rebuild);
    // The first build needs a direct call. Its rebuilt signal reaches nobody outside, since no one
    // can connect before the constructor returns.
    rebuild();
}

// Hides QObject::tr: the key is looked up at run time in the shared translations, not in Qt's own
// translation files.
QString FlockManagementScreen::tr(const QString &key) const
{
    return m_services->translations->translate(key);
}

// With the four cards built, 0 to 3 give a card, while -1 and 4 give null. The list is also empty
// while the farm data is not loaded. A returned card belongs to the current build, so don't keep
// the pointer across a rebuild.
QWidget *FlockManagementScreen::actionCard(int index) const
{
    return index >= 0 && std::size_t(index) < m_actions.size() ? m_actions[std::size_t(index)] : nullptr;
}

void FlockManagementScreen::goBack()
{
    // A callback given by the owner takes precedence over the navigator. With neither of them the
    // call does nothing.
    if (m_back) {
        m_back();
        return;
    }
    if (auto *navigator = engine::Navigator::of(this))
        navigator->finish(this);
}

// Ends in one of three forms: the access panel, the banner with a progress indicator, or the full
// page. Each exit emits rebuilt, and a new early return must do so too, or listeners would miss
// that build.
void FlockManagementScreen::rebuild()
{
    widgets::clearLayout(m_body);
    // The old cards went with the body. If their pointers stayed, the new cards would be appended
    // behind them and the new card 0 would sit at index 4.
    m_actions.clear();
    // Access is checked before the farm data is looked at, so the panel appears even while nothing
    // is loaded.
    if (!m_services->access.hasFeatureAccess(FeatureCode)) {
        m_body->addWidget(new access::NoAccessPanel(m_services->access, m_services->translations,
                                                    FeatureCode, tr(u"privy.features.flockManagement"_s),
                                                    tr(u"privy.messages.flockManagementDesc"_s)));
        Q_EMIT rebuilt();
        return;
    }
    m_body->addWidget(widgets::banner(this, u"pets"_s, look::Green, tr(u"overviewOptions.flockManagement.title"_s),
                                      [this] { goBack(); }));
    // Null means there is no loaded data to show. The page then waits, and the next state change
    // runs this method again.
    const farm::FarmDataLoadedState *data = farm::loadedFarmData(m_services->farmData.state());
    if (!data) {
        m_body->addWidget(widgets::progress(this));
        m_body->addStretch(1);
        Q_EMIT rebuilt();
        return;
    }
    auto *host = new QWidget(this);
    QWidget *content = look::scrollContent(host);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 8, 16, 24);
    column->setSpacing(10);
    column->addWidget(buildStatistics(*data, content));

    column->addSpacing(6);
    column->addWidget(look::textLabel(tr(u"flockManagement.actions.title"_s), look::font(16, QFont::Bold),
                                      look::OnSurface, content));
    // The number is both the card's position in m_actions and the case that runAction selects. The
    // four calls must therefore run in the order 0, 1, 2, 3.
    column->addWidget(buildActionCard(0, u"add_circle_outline"_s, look::Green, u"flockManagement.actions.addNewFlock"_s,
                                      u"flockManagement.actions.addNewFlockDescription"_s, content));
    column->addWidget(buildActionCard(1, u"playlist_add"_s, look::Blue,
                                      u"flockManagement.actions.addAnimalsToExistingFlock"_s,
                                      u"flockManagement.actions.addAnimalsToExistingFlockDescription"_s, content));
    column->addWidget(buildActionCard(2, u"playlist_remove"_s, look::Orange,
                                      u"flockManagement.actions.removeAnimalsFromFlock"_s,
                                      u"flockManagement.actions.removeAnimalsFromFlockDescription"_s, content));
    column->addWidget(buildActionCard(3, u"delete_sweep"_s, look::Red, u"flockManagement.actions.deleteEntireFlock"_s,
                                      u"flockManagement.actions.deleteEntireFlockDescription"_s, content));

    column->addSpacing(6);
    // The action cards above stay in place without flocks; runAction answers the ones that need a
    // flock with a dialog.
    if (data->flocks->empty()) {
        column->addWidget(widgets::emptyState(content, u"pets"_s, tr(u"flockManagement.emptyState.title"_s),
                                              tr(u"flockManagement.emptyState.subtitle"_s)));
    } else {
        column->addWidget(look::textLabel(tr(u"flockManagement.currentFlocks.title"_s), look::font(16, QFont::Bold),
                                          look::OnSurface, content));
        for (const farm::FlockSummary &flock : *data->flocks)
            column->addWidget(buildFlockCard(flock, animalsOfFlock(*data, flock.id), content));
    }
    column->addStretch(1);
    m_body->addWidget(host, 1);
    // Emitted last, so a listener can already fetch the new cards through actionCard.
    Q_EMIT rebuilt();
}

// The animal total is the size of the farm's flat animal list, not a sum of the counts on the
// flock cards.
QWidget *FlockManagementScreen::buildStatistics(const farm::FarmDataLoadedState &data, QWidget *parent)
{
    QWidget *stats = widgets::card(parent, u"FlockStatistics"_s);
    auto *row = new QHBoxLayout(stats);
    row->setContentsMargins(16, 14, 16, 14);
    row->addWidget(figure(QString::number(data.flocks->size()), tr(u"flockManagement.stats.totalFlocks"_s),
                          u"TotalFlocks"_s, stats),
                   1);
    // The figures on both sides have a stretch of 1 and the line has none, so it stays in the
    // middle.
    auto *divider = new QFrame(stats);
    divider->setFrameShape(QFrame::VLine);
    divider->setStyleSheet(u"color:#424242;"_s);
    row->addWidget(divider);
    row->addWidget(figure(QString::number(data.animals->size()), tr(u"flockManagement.stats.totalAnimals"_s),
                          u"TotalAnimals"_s, stats),
                   1);
    return stats;
}

// Besides returning the card for the layout, this appends it to m_actions, so call it once per
// card in a build.
QWidget *FlockManagementScreen::buildActionCard(int index, const QString &icon, const QColor &colour,
                                                const QString &titleKey, const QString &descriptionKey,
                                                QWidget *parent)
{
    auto *card = new engine::TapFrame(parent);
    card->setObjectName(u"FlockAction%1"_s.arg(index));
    card->setCursor(Qt::PointingHandCursor);
    // The selector must match the object name set above: index 2 gives "FlockAction2" in both
    // places. If they differ, the card loses its background and border.
    card->setStyleSheet(u"#FlockAction%1 { background:#262626; border:1px solid #333333; border-radius:12px; }"_s.arg(
        index));
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(12);
    row->addWidget(widgets::tintedIcon(icon, colour, 44, 24, card));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *title = look::textLabel(tr(titleKey), look::font(15, QFont::Medium), look::OnSurface, card);
    title->setObjectName(u"ActionTitle"_s);
    texts->addWidget(title);
    texts->addWidget(look::textLabel(tr(descriptionKey), look::font(12), look::Muted, card));
    row->addLayout(texts, 1);
    row->addWidget(widgets::materialIconLabel(u"chevron_right"_s, 22, look::Muted, card));
    // The index is captured by value, so a tap does the same as calling runAction with that
    // number.
    connect(card, &engine::TapFrame::tapped, this, [this, index] { runAction(index); });
    m_actions.push_back(card);
    return card;
}

// Shows the flock without any tap handling. The number at the right tells two flocks with the same
// name apart.
QWidget *FlockManagementScreen::buildFlockCard(const farm::FlockSummary &flock, qsizetype animals, QWidget *parent)
{
    QWidget *card = widgets::card(parent, u"FlockCard_%1"_s.arg(flock.id));
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(12);
    row->addWidget(widgets::tintedIcon(u"pets"_s, look::Green, 40, 22, card));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *name = look::textLabel(farm::flockDisplayName(flock, *m_services->translations), look::font(15, QFont::Medium), look::OnSurface, card);
    name->setObjectName(u"FlockName"_s);
    texts->addWidget(name);
    auto *count = look::textLabel(locale::translateCount(*m_services->translations, u"flockManagement.flockCard.animalCount"_s, animals),
                                  look::font(12), look::Muted, card);
    count->setObjectName(u"FlockAnimalCount"_s);
    texts->addWidget(count);
    row->addLayout(texts, 1);
    row->addWidget(look::textLabel(u"ID: "_s + QString::number(flock.id), look::font(11), look::Muted, card));
    return card;
}

// Without loaded data nothing happens. Index 0 works on a farm without flocks, while the others
// need at least one. An unknown index such as 7 does nothing when flocks exist, but on an empty
// farm it reaches the dialog like 1 to 3 do.
void FlockManagementScreen::runAction(int index)
{
    const farm::FarmDataLoadedState *data = farm::loadedFarmData(m_services->farmData.state());
    if (!data)
        return;
    const FlockManagementLinks &links = m_services->links;
    if (index == 0) {
        if (links.addFlock)
            links.addFlock(this);
        return;
    }
    // The lists handed on are those of the state the cards were built from.
    std::vector<farm::FlockSummary> flocks(data->flocks->begin(), data->flocks->end());
    // Copies are needed because the sheets use the lists after this method has returned, when
    // `data` may no longer be valid.
    std::vector<farm::AnimalSummary> animals(data->animals->begin(), data->animals->end());
    if (flocks.empty()) {
        // The returned task is dropped on purpose: a QCoro task starts at once and runs on without
        // its handle.
        showNoFlocksDialog(this, m_services);
        return;
    }
    // Becomes null if the navigator is destroyed while a sheet is open.
    QPointer<engine::Navigator> navigator = engine::Navigator::of(this);
    const FlockManagementServicesPtr services = m_services;
    switch (index) {
    case 1:
        showFlockPickerSheet(
            this, services, std::move(flocks),
            [navigator, services](const farm::FlockSummary &flock) {
                // The page is looked up when the flock is picked, not when the card is tapped, so
                // this screen may be gone by then. Without a page or a link the pick has no
                // effect.
                if (QWidget *page = widgets::pageOf(navigator); page && services->links.addAnimals)
                    services->links.addAnimals(page, flock);
            },
            tr(u"flockManagement.addAnimals.selectFlock"_s));
        break;
    case 2:
        // Works like the case above, but the callback also carries its own copy of the animals.
        // The removal screen thus gets the list from the time of the tap, even if the farm data
        // changed while the sheet was open.
        showFlockPickerSheet(
            this, services, std::move(flocks),
            [navigator, services, animals](const farm::FlockSummary &flock) {
                if (QWidget *page = widgets::pageOf(navigator); page && services->links.removeAnimals)
                    services->links.removeAnimals(page, flock, animals);
            },
            tr(u"flockManagement.removeAnimals.selectFlock"_s));
        break;
    case 3: {
        // The callback may come after this screen was destroyed; the guarded pointer then turns it
        // into a no-op.
        QPointer<FlockManagementScreen> self(this);
        showDeleteFlockDialog(this, services, std::move(animals), std::move(flocks), [self](QWidget *) {
            if (self)
                self->openReportingHubInstead();
        });
        break;
    }
    default:
        break;
    }
}

void FlockManagementScreen::openReportingHubInstead()
{
    // A mortality report takes the place of this screen: it closes, and the reporting hub opens where it was.
    const std::function<void(QWidget *)> hub = m_services->links.reportingHub;
    // Fetched before goBack, like the link above, because leaving may destroy this screen. After
    // that call no member may be used.
    QPointer<engine::Navigator> navigator = engine::Navigator::of(this);
    goBack();
    // Asked for after goBack, so that the hub does not get the closed screen as its context. If
    // the link is empty or no page is found, the screen has closed and nothing opens.
    if (QWidget *page = widgets::pageOf(navigator); hub && page)
        hub(page);
}

// A coroutine that waits for the dialog's answer. `services` and `texts` are taken by value, so
// they live in the coroutine's frame across the wait; references could dangle there.
QCoro::Task<> showNoFlocksDialog(QWidget *context, FlockManagementServicesPtr services, NoFlocksTexts texts)
{
    const locale::Translations &t = *services->translations;
    auto *content = new QWidget;
    content->setObjectName(u"NoFlocksDialog"_s);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(24, 8, 24, 24);
    column->setSpacing(12);
    column->addWidget(widgets::tintedIcon(u"pets"_s, look::Orange, 72, 40, content), 0, Qt::AlignHCenter);
    auto *title = look::textLabel(t.translate(texts.titleKey), look::font(18, QFont::Bold), look::OnSurface, content);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    auto *message = look::textLabel(t.translate(texts.messageKey), look::font(14), look::Muted, content);
    message->setAlignment(Qt::AlignCenter);
    column->addWidget(message);
    auto *create = new QPushButton(look::icon(u"add"_s, 18, look::OnSurface), t.translate(texts.buttonKey), content);
    create->setObjectName(u"CreateFirstFlockButton"_s);
    create->setCursor(Qt::PointingHandCursor);
    create->setStyleSheet(look::filledButtonStyle(look::Green));
    column->addWidget(create);
    // The value true becomes the awaited result below. With `content` as the receiver, the
    // connection ends together with the dialog's content.
    QObject::connect(create, &QPushButton::clicked, content, [content] { ui::AppDialogs::close(content, true); });
    // Taken before the wait, since `context` may be destroyed while the dialog is open and is not
    // touched afterwards. A null context gives no navigator, so the button then merely closes the
    // dialog.
    QPointer<engine::Navigator> navigator = context ? engine::Navigator::of(context) : nullptr;
    const std::optional<bool> chosen = co_await ui::AppDialogs::show<bool>(content, context, widgets::sheetTop(context, 0.45),
                                                                           widgets::sheetOptions(*services));
    // An empty result or false ends here. The wizard opens from the page found now, not from the
    // widget that asked for the dialog.
    if (chosen && *chosen && navigator && services->links.addFlock)
        services->links.addFlock(widgets::pageOf(navigator));
}

} // namespace tolvane::flocks
