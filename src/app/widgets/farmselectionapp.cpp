/*
 * Shows the farms of a signed-in user as cards and turns the user's choice into an event for the
 * auth controller. FarmSelectionApp converts the farm JSON into entries, wraps the three events in
 * callbacks and makes the picker its root page, so the page itself knows nothing of the
 * controller. In the page, a tap goes through choose() to render(), which rebuilds the cards and
 * sets the buttons from m_selected and m_loading. Change those two fields first and call render()
 * afterwards, or the screen will not match them.
 */
#include "app/widgets/farmselectionapp.h"

#include "app/appservices.h"
#include "app/widgets/shellicons.h"
#include "access/roles.h"
#include "farmdesign/farmdetails.h"
#include "engine/widgets/navigator.h"
#include "engine/widgets/dialoghost.h"
#include "engine/widgets/look.h"
#include "engine/widgets/tapframe.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;
namespace look = tolvane::engine::look;

namespace tolvane::app {

namespace {

// The tint of the chosen card repeats this colour in decimal, rgba(103,58,183,40), since 0x67,
// 0x3a and 0xb7 are 103, 58 and 183. Change both together.
const QColor DeepPurple{0x67, 0x3a, 0xb7};
const QColor OwnerGreen{0x43, 0xa0, 0x47};

QLabel *detailLine(const QString &icon, const QString &label, const QString &value, QWidget *parent)
{
    auto *line = new QLabel(parent);
    line->setTextFormat(Qt::RichText);
    // Label and value are escaped because the whole line is parsed as HTML: a value such as "A<B"
    // would otherwise be read as markup instead of being shown as typed.
    line->setText(u"<span style='font-family:\"Material Icons\"; font-size:14px; color:#9e9e9e'>"_s + iconText(icon) +
                  u"</span>&nbsp; <span style='color:#9e9e9e'>"_s + label.toHtmlEscaped() +
                  u": </span><span style='font-weight:500'>"_s + value.toHtmlEscaped() + u"</span>"_s);
    line->setFont(engine::look::font(10));
    // A rich-text label takes the mouse for its links: the tap must reach the card.
    line->setAttribute(Qt::WA_TransparentForMouseEvents);
    return line;
}

} // namespace

FarmSelectionApp::FarmSelectionApp(AppServices &services, QString userId, std::vector<nlohmann::json> farms,
                                   QWidget *parent)
    : ApplicationFrame(services, services.translations()->translate(u"appFrame.titleSelectFarm"_s), parent), m_userId(std::move(userId))
{
    setObjectName(u"FarmSelectionApp"_s);
    // The entries keep the order of the incoming list, which is also the order of the cards.
    std::vector<FarmEntry> entries;
    for (const nlohmann::json &farm : farms)
        entries.push_back(farmEntryFrom(farm));
    // The callbacks live in the page and could run after the controller is gone, so they hold a
    // guarded pointer and then send nothing. The generic lambda lets one sender serve all three
    // event types, and the coroutine it starts continues once the task is dropped.
    QPointer<net::AuthController> auth(&services.auth());
    const auto send = [auth](auto event) {
        if (!auth)
            return;
        QCoro::Task<> sending = auth->add(std::move(event));
        Q_UNUSED(sending);
    };
    // Filled by position: select a farm, continue without one, sign out. The last two have the
    // same type, so swapping them would still compile.
    FarmPickerPage::Actions actions{
        [send](qint64 farmId) { send(net::SelectFarm{farmId}); },
        [send] { send(net::AuthenticateWithoutFarm{}); },
        [send] { send(net::SignOutRequested{}); },
    };
    navigator().setRoot(new FarmPickerPage(std::move(entries), services.translations(), std::move(actions)),
                        u"/"_s);
}

// Builds the fixed parts once and leaves the cards and the button states to render(). That call
// has to stay last, because render() uses m_cards and the three button pointers, which have no
// value until they are assigned here.
FarmPickerPage::FarmPickerPage(std::vector<FarmEntry> farms, std::shared_ptr<const locale::Translations> translations,
                               Actions actions, QWidget *parent)
    : QWidget(parent), m_farms(std::move(farms)), m_t(std::move(translations)), m_actions(std::move(actions))
{
    // Taken from the member because the `translations` parameter has already been moved from.
    const locale::Translations &t = *m_t;
    setObjectName(u"FarmPickerPage"_s);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto *bar = new QWidget(this);
    bar->setAutoFillBackground(true);
    bar->setStyleSheet(u"background:%1;"_s.arg(DeepPurple.name()));
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(16, 12, 8, 12);
    barLayout->addWidget(engine::look::textLabel(t.translate(u"farm_selection.title"_s), engine::look::font(15, QFont::Medium),
                                         Qt::white, bar),
                         1);
    auto *barLogout = new QPushButton(bar);
    barLogout->setObjectName(u"appBarLogout"_s);
    barLogout->setIcon(shellIcon(u"logout"_s, 22, Qt::white));
    // Qt tooltips detect rich text by themselves, so the text is escaped to keep it literal.
    barLogout->setToolTip(t.translate(u"generalSettings.logout"_s).toHtmlEscaped());
    barLogout->setFlat(true);
    barLogout->setCursor(Qt::PointingHandCursor);
    connect(barLogout, &QPushButton::clicked, this, &FarmPickerPage::confirmLogout);
    barLayout->addWidget(barLogout);
    outer->addWidget(bar);

    auto *host = new QWidget(this);
    outer->addWidget(host, 1);
    QWidget *content = engine::look::scrollContent(host);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 20, 16, 20);
    column->setSpacing(12);
    auto *description = themedLabel(t.translate(u"farm_selection.description"_s), engine::look::font(11), content);
    description->setAlignment(Qt::AlignCenter);
    column->addWidget(description);
    // The cards get a layout of their own so that render() can empty it without touching the
    // description above or the buttons below.
    m_cards = new QVBoxLayout;
    m_cards->setSpacing(10);
    column->addLayout(m_cards);
    column->addSpacing(8);

    m_continue = new QPushButton(t.translate(u"farm_selection.continue_with_farm"_s), content);
    m_continue->setObjectName(u"continueWithFarm"_s);
    m_continue->setMinimumHeight(46);
    m_continue->setStyleSheet(engine::look::filledButtonStyle(DeepPurple));
    // Sets m_loading and redraws before it calls the action, so the button is already disabled
    // when the event goes out and a second click returns early. The chosen id is dereferenced only
    // after the check that there is one.
    connect(m_continue, &QPushButton::clicked, this, [this] {
        if (!m_selected || m_loading)
            return;
        m_loading = true;
        render();
        if (m_actions.selectFarm)
            m_actions.selectFarm(*m_selected);
    });
    column->addWidget(m_continue);
    m_withoutFarm = new QPushButton(t.translate(u"farm_selection.continue_without_farm"_s), content);
    m_withoutFarm->setStyleSheet(engine::look::textButtonStyle(DeepPurple.lighter(150)));
    connect(m_withoutFarm, &QPushButton::clicked, this, [this] {
        if (m_actions.continueWithoutFarm)
            m_actions.continueWithoutFarm();
    });
    column->addWidget(m_withoutFarm);
    m_logout = new QPushButton(shellIcon(u"logout"_s, 18, engine::look::Error), t.translate(u"generalSettings.logout"_s),
                               content);
    m_logout->setStyleSheet(engine::look::textButtonStyle(engine::look::Error));
    connect(m_logout, &QPushButton::clicked, this, &FarmPickerPage::confirmLogout);
    column->addWidget(m_logout);
    column->addStretch();
    render();
}

// Ignored while loading, so the highlighted card stays the one whose id was sent. Tapping the
// chosen card again keeps it chosen; there is no toggling off.
void FarmPickerPage::choose(std::optional<qint64> farmId)
{
    if (m_loading)
        return;
    m_selected = farmId;
    render();
}

// Throws the old cards away and builds new ones from m_farms, then updates the buttons. It can be
// called at any time after the constructor has set the widgets.
void FarmPickerPage::render()
{
    // Later: the tapped card may be the one asking.
    while (QLayoutItem *item = m_cards->takeAt(0)) {
        if (QWidget *old = item->widget()) {
            // Deletion waits for the event loop, so the old card is hidden at once; otherwise it
            // could still be visible beside its replacement.
            old->hide();
            old->deleteLater();
        }
        // takeAt() hands over the layout item but not the widget in it, so the two are released
        // separately.
        delete item;
    }
    for (const FarmEntry &farm : m_farms) {
        // The first test matters because two empty optionals compare equal: without it, a farm
        // with no id would be drawn as chosen while nothing is selected.
        const bool chosen = farm.farmId && farm.farmId == m_selected;
        auto *card = new engine::TapFrame;
        card->setObjectName(u"farmCard"_s);
        // The #farmCard selector keeps the border and background on the card itself; a bare rule
        // would also apply to the labels inside it.
        card->setStyleSheet(
            chosen ? u"#farmCard { border:2px solid %1; border-radius:12px; background:rgba(103,58,183,40); }"_s.arg(
                         DeepPurple.name())
                   : u"#farmCard { border:1px solid #555; border-radius:12px; }"_s);
        auto *layout = new QVBoxLayout(card);
        layout->setContentsMargins(14, 12, 14, 12);
        layout->setSpacing(6);
        auto *top = new QHBoxLayout;
        const QString farmName = farm.name.isEmpty() ? m_t->translate(u"farm_selection.unknownFarm"_s) : farm.name;
        QLabel *name = chosen ? engine::look::textLabel(farmName, engine::look::font(13, QFont::Bold),
                                                        DeepPurple.lighter(160), card)
                              : themedLabel(farmName, engine::look::font(13, QFont::Bold), card);
        top->addWidget(name, 1);
        if (farm.isOwner) {
            auto *badge = new QLabel(m_t->translate(u"profile.role_badge.owner"_s), card);
            badge->setObjectName(u"ownerBadge"_s);
            badge->setStyleSheet(u"background:%1; color:white; border-radius:8px; padding:2px 8px;"_s.arg(OwnerGreen.name()));
            badge->setFont(engine::look::font(9, QFont::Medium));
            // A chip as high as its text, not as the row.
            badge->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
            top->addWidget(badge, 0, Qt::AlignVCenter);
        }
        if (chosen)
            top->addWidget(shellIconLabel(u"check_circle"_s, 22, DeepPurple.lighter(160), card));
        layout->addLayout(top);
        layout->addWidget(detailLine(u"person"_s, m_t->translate(u"farm_selection.role"_s),
                                     access::roleDisplayName(farm.role, *m_t), card));
        // "Unknown" is the farm list's own word for a farm without a type.
        const QString type = farm.farmType.isEmpty() || farm.farmType == u"Unknown"
                                 ? m_t->translate(u"farm.type_not_specified"_s)
                                 : farmdesign::farmTypeText(farm.farmType, *m_t);
        layout->addWidget(detailLine(u"agriculture"_s, m_t->translate(u"farm.type"_s), type, card));
        // Copied so that the handler does not refer to the loop's entry. A farm without an id
        // still gets a card, but tapping it does nothing.
        const std::optional<qint64> id = farm.farmId;
        connect(card, &engine::TapFrame::tapped, this, [this, id] {
            if (id)
                choose(id);
        });
        // The card was created without a parent; adding it to the layout gives it one, and with
        // that an owner.
        m_cards->addWidget(card);
    }
    // With no farm chosen, as on the first render, the button is disabled; choosing one enables
    // it, and loading disables it again.
    m_continue->setEnabled(m_selected.has_value() && !m_loading);
    m_continue->setText(m_loading ? m_t->translate(u"common.loading"_s)
                                  : m_t->translate(u"farm_selection.continue_with_farm"_s));
    // Both are locked while a farm is being opened. The sign-out button in the bar is not kept as
    // a member, so its state does not change here.
    m_withoutFarm->setEnabled(!m_loading);
    m_logout->setEnabled(!m_loading);
}

// Reached from both sign-out buttons. It only asks: the logout action runs from the dialog's
// confirm button, and cancelling just closes the dialog.
void FarmPickerPage::confirmLogout()
{
    auto *dialog = new QWidget;
    dialog->setObjectName(u"logoutConfirmation"_s);
    auto *layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(20, 20, 20, 16);
    layout->setSpacing(12);
    layout->addWidget(engine::look::textLabel(m_t->translate(u"generalSettings.logout_confirm_title"_s),
                                      engine::look::font(14, QFont::Bold), engine::look::OnSurface, dialog));
    layout->addWidget(engine::look::textLabel(m_t->translate(u"generalSettings.logout_confirm_message"_s), engine::look::font(11),
                                      engine::look::Muted, dialog));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *cancel = new QPushButton(m_t->translate(u"common.cancel"_s), dialog);
    cancel->setStyleSheet(engine::look::textButtonStyle(engine::look::OnSurface));
    auto *logout = new QPushButton(m_t->translate(u"generalSettings.logout"_s), dialog);
    logout->setStyleSheet(engine::look::textButtonStyle(engine::look::Error));
    buttons->addWidget(cancel);
    buttons->addWidget(logout);
    layout->addLayout(buttons);
    // Only tested for null, which means there is no dialog to wire up; the result of the dialog is
    // handled by the two buttons and not through this object.
    const std::shared_ptr<engine::Completion> shown = engine::showCentredDialog(this, dialog, true);
    if (!shown)
        return;
    // Both pointers are guarded because the handlers run later, when the dialog or the page may
    // already be gone.
    QPointer<QWidget> content(dialog);
    QPointer<FarmPickerPage> self(this);
    connect(cancel, &QPushButton::clicked, dialog, [content] {
        if (auto *navigator = engine::navigatorFor(content))
            navigator->finish(content);
    });
    // The dialog is closed before the action runs, since signing out may replace the application
    // it lies over. The page is checked after the closing, just before its action is used.
    connect(logout, &QPushButton::clicked, dialog, [content, self] {
        if (auto *navigator = engine::navigatorFor(content))
            navigator->finish(content);
        if (self && self->m_actions.logout)
            self->m_actions.logout();
    });
}

} // namespace tolvane::app
