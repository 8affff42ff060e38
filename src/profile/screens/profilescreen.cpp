/*
 * Builds the profile page and runs its dialogs. The constructor lays out the header and the cards,
 * draws the default identity and then starts a refresh, which loads the stored claims and avatar
 * and redraws the header. The role badge takes another route and follows the auth controller's
 * state changes. Taps go to the callbacks in the supplied links, or to a "coming soon" callback
 * where a link is not set. The dialogs and loads are coroutines that can outlast the screen, so
 * those that touch it after a wait check a guarded pointer first.
 */
#include "profile/screens/profilescreen.h"

#include "profile/screens/profiledialogs.h"
#include "profile/screens/profilewidgets.h"
#include "locale/numberforms.h"
#include "locale/translations.h"
#include "engine/widgets/navigator.h"
#include "net/authcontroller.h"
#include "ui/adaptivelabel.h"
#include "engine/widgets/dialoghost.h"
#include "engine/widgets/look.h"
#include "engine/widgets/tapframe.h"

#include <QtCore/QPointer>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tolvane::profile {

namespace look = engine::look;

namespace {

QFrame *card(QWidget *parent)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(u"ProfileCard"_s);
    // The selector names this object, because a plain QFrame rule would also style the labels
    // inside the card: QLabel derives from QFrame.
    frame->setStyleSheet(u"QFrame#ProfileCard { background: %1; border-radius: 16px; }"_s.arg(engine::look::Card.name()));
    return frame;
}

/// One line of the identity header: a long name or id is cut with an ellipsis instead of widening the page.
ui::AdaptiveLabel *headerLine(const QFont &font, const QColor &colour, const QString &name, QWidget *parent)
{
    auto *label = new ui::AdaptiveLabel(QString(), font, Qt::AlignLeft | Qt::AlignVCenter, 0,
                                        ui::LabelOverflow::Ellipsis, parent);
    label->setObjectName(name);
    // A changed copy has to be set back, since the widget's own palette is returned as const.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

// The icon is a glyph of the icon font, so a caller that wants another size sets another icon
// font, as the QR button does.
QPushButton *iconButton(const QString &icon, const QString &name, QWidget *parent)
{
    auto *button = new QPushButton(engine::look::iconGlyph(icon), parent);
    button->setObjectName(name);
    button->setFont(engine::look::iconFont(22));
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(engine::look::textButtonStyle(engine::look::OnSurface));
    return button;
}

/// The sign-out confirmation: closes with true when the user confirms.
class SignOutConfirmation final : public QWidget {
public:
    SignOutConfirmation(const locale::Translations &t, QWidget *parent) : QWidget(parent)
    {
        setObjectName(u"SignOutConfirmation"_s);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(24, 24, 24, 16);
        layout->setSpacing(12);
        layout->addWidget(engine::look::textLabel(t.translate(u"generalSettings.logout_confirm_title"_s),
                                          engine::look::font(18, QFont::Bold), engine::look::OnSurface, this));
        layout->addWidget(engine::look::textLabel(t.translate(u"generalSettings.logout_confirm_message"_s), engine::look::font(14),
                                          engine::look::Muted, this));
        auto *buttons = new QHBoxLayout;
        buttons->addStretch(1);
        auto *cancel = new QPushButton(t.translate(u"common.cancel"_s), this);
        cancel->setStyleSheet(engine::look::textButtonStyle(engine::look::Muted));
        auto *confirm = new QPushButton(t.translate(u"generalSettings.logout"_s), this);
        confirm->setObjectName(u"ConfirmSignOut"_s);
        confirm->setStyleSheet(engine::look::filledButtonStyle(engine::look::Error));
        buttons->addWidget(cancel);
        buttons->addWidget(confirm);
        layout->addLayout(buttons);
        connect(cancel, &QPushButton::clicked, this, [this] { close(false); });
        connect(confirm, &QPushButton::clicked, this, [this] { close(true); });
    }

private:
    // Hands the answer to the navigator as the dialog's result, where signOut reads it as a bool.
    // The type passed here and the type read there must match.
    void close(bool confirmed)
    {
        if (auto *navigator = engine::Navigator::of(this))
            navigator->finish(this, confirmed);
    }
};

} // namespace

// The store is built from `m_services`, as the parameter has been moved from by then; this relies
// on `m_services` being declared first. The user id callback captures the auth controller's
// address and not the screen, so copies of the store held by running coroutines keep working after
// the screen is gone, as long as the controller and the storage live.
ProfileScreen::ProfileScreen(ProfileServices services, QWidget *parent)
    : QWidget(parent), m_services(std::move(services)),
      m_identityStore(m_services.secure, [auth = &m_services.auth] { return auth->userId(); })
{
    setObjectName(u"ProfileScreen"_s);
    setAutoFillBackground(true);
    // Filling the background uses the palette's Window colour, so the two settings belong
    // together.
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, engine::look::Background);
    setPalette(palette);

    // An app bar without title; on the desktop the refresh button stands in for pulling the list down.
    auto *appBar = new QHBoxLayout;
    appBar->setContentsMargins(8, 8, 8, 0);
    appBar->addStretch(1);
    auto *refreshButton = iconButton(u"refresh"_s, u"RefreshButton"_s, this);
    connect(refreshButton, &QPushButton::clicked, this, [this] { refresh(); });
    appBar->addWidget(refreshButton);

    // Two widgets are in play: `content` goes into the page layout, while the cards go into the
    // column returned for it.
    auto *content = new QWidget(this);
    QWidget *column = engine::look::scrollContent(content);
    auto *list = new QVBoxLayout(column);
    list->setContentsMargins(16, 8, 16, 60);
    list->setSpacing(20);

    // Identity header.
    auto *header = card(column);
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(16, 16, 16, 16);
    headerRow->setSpacing(14);
    auto *avatarTap = new engine::TapFrame(header);
    avatarTap->setObjectName(u"AvatarButton"_s);
    avatarTap->setCursor(Qt::PointingHandCursor);
    m_avatar = new QLabel(avatarTap);
    m_avatar->setFixedSize(60, 60);
    auto *avatarBox = new QVBoxLayout(avatarTap);
    avatarBox->setContentsMargins(0, 0, 0, 0);
    avatarBox->addWidget(m_avatar);
    connect(avatarTap, &engine::TapFrame::tapped, this, [this] { openAvatarPicker(); });
    headerRow->addWidget(avatarTap, 0, Qt::AlignTop);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    m_alias = headerLine(engine::look::font(18, QFont::Bold), engine::look::OnSurface, u"ProfileAlias"_s, header);
    texts->addWidget(m_alias);
    auto *idRow = new QHBoxLayout;
    idRow->setSpacing(6);
    m_username = headerLine(engine::look::font(13), engine::look::Muted, u"ProfileUsername"_s, header);
    idRow->addWidget(m_username, 1);
    auto *qrButton = iconButton(u"qr_code"_s, u"QrButton"_s, header);
    // Replaces the font and style set by iconButton with a smaller glyph and a border, to fit
    // beside the id line.
    qrButton->setFont(engine::look::iconFont(18));
    qrButton->setStyleSheet(u"QPushButton { color: %1; border: 1px solid %2; border-radius: 6px; padding: 2px; }"_s.arg(
        engine::look::OnSurface.name(), engine::look::Outline.name()));
    connect(qrButton, &QPushButton::clicked, this, [this] { openQrCard(); });
    idRow->addWidget(qrButton);
    texts->addLayout(idRow);
    m_badge = new RoleBadge(header);
    texts->addWidget(m_badge, 0, Qt::AlignLeft);
    headerRow->addLayout(texts, 1);
    list->addWidget(header);

    list->addWidget(servicesCard());
    list->addWidget(accountCard());
    list->addStretch(1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(appBar);
    layout->addWidget(content, 1);

    // Connected after the badge exists, because redrawRole writes to it. The direct call below
    // covers the state that was reached before the connection.
    connect(&m_services.auth, &net::AuthController::stateChanged, this, &ProfileScreen::redrawRole);
    redrawIdentity();
    redrawRole();
    // The returned task is not awaited; the coroutine carries on by itself and redraws the header
    // when the loads finish.
    refresh();
}

QString ProfileScreen::translate(const QString &key) const
{
    return m_services.translations->translate(key);
}

// The role on the farm wins over the account's own role, and a signed-in user with neither gets an
// empty text. Any state other than Authenticated is shown as "owner".
QString ProfileScreen::roleText(const net::AuthController &auth)
{
    if (const auto *signedIn = std::get_if<net::Authenticated>(&auth.state())) {
        if (signedIn->farmRole)
            return *signedIn->farmRole;
        return signedIn->role.value_or(QString());
    }
    return u"owner"_s;
}

QWidget *ProfileScreen::servicesCard()
{
    // Created without a parent; adding the card to the page's layout gives it one, which then owns
    // it.
    auto *frame = card(nullptr);
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(14);
    layout->addWidget(engine::look::textLabel(translate(u"profile.service"_s), engine::look::font(16, QFont::Bold), engine::look::OnSurface, frame));

    const ProfileLinks &links = m_services.links;
    struct Tile {
        QString key;
        QString icon;
        QColor colour;
        // An empty callback marks a service that cannot be opened, and a tap then leads to the
        // "coming soon" path.
        ProfileLinks::Open open;
        QString comingSoon;
        // Last, with a default of 0, so that entries without a count can leave it out.
        int count = 0;
    };
    const Tile tiles[] = {
        {u"profile.services.sarnik"_s, u"coronavirus"_s, QColor(0xe5, 0x39, 0x35), links.diseaseMonitor, {}},
        {u"profile.services.offline_reports"_s, u"cloud_off"_s, QColor(0x60, 0x7d, 0x8b), links.offlineReports, {}},
        {u"profile.services.animal_guide"_s, u"pets"_s, QColor(0x8d, 0x6e, 0x63), links.animalGuide, {}},
        {u"profile.services.affiliate"_s, u"card_giftcard"_s, QColor(0xff, 0xb3, 0x00), links.affiliate, {}},
        {u"profile.services.my_employment"_s, u"badge"_s, QColor(0x3f, 0x51, 0xb5), links.myEmployment, {}},
        {u"profile.services.live_support"_s, u"support_agent"_s, QColor(0x00, 0x96, 0x88), links.liveSupport, {}},
        {u"profile.services.marketplace"_s, u"storefront"_s, QColor(0x43, 0xa0, 0x47), {}, u"marketplace"_s, 3},
        {u"profile.services.channels"_s, u"campaign"_s, QColor(0xab, 0x47, 0xbc), {}, u"channels"_s, 5},
    };
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(16);
    int index = 0;
    for (const Tile &tile : tiles) {
        auto *widget = new ProfileServiceTile(tile.colour, tile.icon, translate(tile.key), frame);
        widget->setCount(tile.count);
        // Remembers the tile that setOfflineReportCount updates later. The key must stay identical
        // to the one in the table above, or the pointer is never set.
        if (tile.key == u"profile.services.offline_reports"_s)
            m_offlineTile = widget;
        // Copies the entry, as the table is local to this method. Where no "coming soon" name is
        // given, the last part of the key serves: "profile.services.affiliate" gives "affiliate".
        connect(widget, &ProfileServiceTile::tapped, this, [this, tile] {
            if (tile.open)
                tile.open(this);
            else
                showComingSoon(tile.comingSoon.isEmpty() ? tile.key.section(u'.', -1) : tile.comingSoon, tile.icon,
                               tile.colour);
        });
        // Four tiles to a row, so index 5 lands in row 1, column 1.
        grid->addWidget(widget, index / 4, index % 4, Qt::AlignHCenter | Qt::AlignTop);
        ++index;
    }
    layout->addLayout(grid);
    return frame;
}

QWidget *ProfileScreen::accountCard()
{
    auto *frame = card(nullptr);
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(8, 8, 8, 16);
    layout->setSpacing(4);
    const std::pair<QString, ProfileLinks::Open> entries[] = {
        {u"profile.account.settings"_s, m_services.links.farmMenu},
        {u"profile.account.switch_farm"_s, m_services.links.switchFarm},
    };
    // Runs parallel to `entries`: a new entry needs its icon at the same position.
    const QString icons[] = {u"settings"_s, u"swap_horiz"_s};
    int i = 0;
    for (const auto &[key, open] : entries) {
        // Taken before the index is advanced further down, so that the tap handler gets the icon
        // of its own row.
        const QString icon = icons[i];
        auto *row = new engine::TapFrame(frame);
        row->setObjectName(u"AccountEntry"_s);
        row->setCursor(Qt::PointingHandCursor);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(12, 12, 12, 12);
        line->setSpacing(12);
        line->addWidget(engine::look::iconLabel(icons[i++], 22, engine::look::Primary, row));
        line->addWidget(engine::look::textLabel(translate(key), engine::look::font(15), engine::look::OnSurface, row), 1);
        line->addWidget(engine::look::iconLabel(u"chevron_right"_s, 22, engine::look::Muted, row));
        // `key` and `open` refer to elements of a local array; capturing them by value keeps them
        // usable after this method returns.
        connect(row, &engine::TapFrame::tapped, this, [this, open, key, icon] {
            if (open)
                open(this);
            else
                showComingSoon(key.section(u'.', -1), icon, engine::look::Primary);
        });
        layout->addWidget(row);
    }
    auto *signOutButton = new QPushButton(engine::look::icon(u"logout"_s, 18, engine::look::Error), translate(u"generalSettings.logout"_s), frame);
    signOutButton->setObjectName(u"SignOutButton"_s);
    signOutButton->setStyleSheet(engine::look::outlinedButtonStyle(engine::look::Error));
    connect(signOutButton, &QPushButton::clicked, this, [this] { signOut(); });
    layout->addSpacing(8);
    layout->addWidget(signOutButton, 0, Qt::AlignHCenter);
    return frame;
}

void ProfileScreen::showComingSoon(const QString &feature, const QString &icon, const QColor &colour)
{
    // The callback is optional, and without it a tap on an unlinked entry does nothing.
    if (m_services.links.comingSoon)
        m_services.links.comingSoon(this, feature, icon, colour);
}

void ProfileScreen::redrawIdentity()
{
    // Drawn at 60 to match the fixed size of the label.
    m_avatar->setPixmap(avatarPixmap(m_identity.avatarPath, 60));
    m_alias->setLabelText(m_identity.alias);
    // Tooltips interpret text that looks like rich text, so markup in a name is escaped to appear
    // as typed.
    m_alias->setToolTip(m_identity.alias.toHtmlEscaped());
    const QString id = u"tolvaneId: "_s + m_identity.username;
    m_username->setLabelText(id);
    m_username->setToolTip(id.toHtmlEscaped());
}

void ProfileScreen::redrawRole()
{
    m_badge->setRole(roleText(m_services.auth), *m_services.translations);
}

void ProfileScreen::setOfflineReportCount(int count)
{
    // Needs the tile created by servicesCard, which the constructor has already run.
    m_offlineTile->setCount(count);
}

// Reloads the claims and the avatar, then redraws the header. The working copy starts from the
// current identity, so a field whose load fails or finds nothing keeps its present value instead
// of going blank.
QCoro::Task<> ProfileScreen::refresh()
{
    QPointer<ProfileScreen> self(this);
    // The loads fill a copy: the screen may go away while they wait.
    auto identity = std::make_shared<ProfileIdentity>(m_identity);
    // Copied for the same reason: the member would be destroyed with the screen while its loads
    // are still running.
    ProfileIdentityStore store = m_identityStore;
    co_await store.loadAll(*identity);
    if (!self)
        co_return;
    m_identity = *identity;
    redrawIdentity();
}

// Shows the picker and waits for it to close. Each tap meanwhile starts its own small coroutine
// that stores the choice, so several avatars can be tried in one visit.
QCoro::Task<> ProfileScreen::openAvatarPicker()
{
    QPointer<ProfileScreen> self(this);
    auto *picker = new AvatarPicker(*m_services.translations);
    connect(picker, &AvatarPicker::picked, this, [this](const QString &path) {
        // The lambda captures nothing and takes its values as parameters, because parameters are
        // copied into the coroutine's frame while captures would vanish with the temporary lambda
        // at the first wait.
        [](QPointer<ProfileScreen> self, ProfileIdentityStore store, QString path) -> QCoro::Task<> {
            // The header changes only once the choice is stored.
            const bool stored = co_await store.selectAvatar(path);
            // After a failed write the header keeps the old avatar, so it does not show a choice
            // that would be lost on the next load.
            if (!self || !stored)
                co_return;
            self->m_identity.avatarPath = path;
            self->redrawIdentity();
        }(QPointer<ProfileScreen>(this), m_identityStore, path);
    });
    const auto completion = engine::showCentredDialog(this, picker, /*dismissible=*/true, 0.8);
    // A wait is possible only when the call returned a completion.
    if (completion)
        co_await engine::Completion::wait(completion);
}

QCoro::Task<> ProfileScreen::openQrCard()
{
    // The card copies what it shows while it is built, so a refresh that ends while it is open
    // changes the header but not the card.
    const auto completion = engine::showCentredDialog(this, new UserIdQrCard(m_identity), /*dismissible=*/true, 0.8);
    if (completion)
        co_await engine::Completion::wait(completion);
}

// Asks for confirmation, and only then passes a sign-out request to the auth controller. Nothing
// on the screen is changed here.
QCoro::Task<> ProfileScreen::signOut()
{
    QPointer<ProfileScreen> self(this);
    const auto completion =
        engine::showCentredDialog(this, new SignOutConfirmation(*m_services.translations, nullptr), /*dismissible=*/true, 0.85);
    if (!completion)
        co_return;
    const std::any answer = co_await engine::Completion::wait(completion);
    // Only an explicit true continues. Cancel answers false, and an answer that holds no bool
    // counts as false too. The screen is checked first because its services are used below.
    if (!self || !engine::Navigator::valueAs<bool>(answer).value_or(false))
        co_return;
    // The auth controller deletes the stored tokens; the root then swaps in the sign-in application. The
    // user's settings, the user's avatar choice and the offline queue stay.
    m_services.auth.add(net::SignOutRequested{});
}

} // namespace tolvane::profile
