/*
 * Builds the panel for picking a role and wraps it in a sheet that can be awaited. The constructor
 * makes one card per catalogue role, and each card enters itself in `m_cards`. A tap goes to
 * `select`, which stores the role in `m_selected`; `refreshCards` then redraws the cards and the
 * confirm button from that one value. The choice leaves the panel only through the confirm button,
 * which finishes the sheet with it, while cancel finishes it with no value. `showRoleSelection`
 * hands that ending to its caller.
 */
#include "account/screens/roleselectionsheet.h"

#include "engine/widgets/navigator.h"
#include "account/accountservices.h"
#include "account/screens/accountstyle.h"
#include "engine/widgets/tapframe.h"

#include <QtWidgets/QFrame>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QVBoxLayout>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace tolvane::account {

namespace {

QLabel *heading(const QString &text, QWidget *parent)
{
    auto *label = style::textLabel(text, parent);
    label->setStyleSheet(u"font-weight: 700; font-size: 16px;"_s);
    return label;
}

} // namespace

RoleSelectionSheet::RoleSelectionSheet(AccountServices &services, std::optional<RoleOption> current, QWidget *parent)
    : QWidget(parent), m_services(services)
{
    Q_UNUSED(current);
    setObjectName(u"RoleSelectionSheet"_s);
    setStyleSheet(style::pageStyleSheet());

    auto *handle = new QFrame(this);
    handle->setFixedSize(40, 4);
    handle->setStyleSheet(u"background: #757575; border-radius: 2px;"_s);
    auto *title = style::textLabel(services.tr(u"roles.select_role"_s), this);
    title->setStyleSheet(u"font-weight: 700; font-size: 20px;"_s);
    title->setAlignment(Qt::AlignCenter);
    auto *subtitle = style::textLabel(services.tr(u"roles.role_subtitle"_s), this);
    subtitle->setStyleSheet(u"color: rgba(255,255,255,0.7);"_s);
    subtitle->setAlignment(Qt::AlignCenter);

    auto *cancel = new QPushButton(services.tr(u"common.cancel"_s), this);
    cancel->setObjectName(u"Secondary"_s);
    // Must exist before the first `roleCard` call: each card ends its construction with
    // `refreshCards`, which sets this button's enabled state.
    m_confirm = new QPushButton(services.tr(u"roles.select_role_button"_s), this);
    m_confirm->setObjectName(u"Primary"_s);
    m_confirm->setEnabled(false);

    // Created without a parent because `setWidget` below hands it to the scroll area, which then
    // owns it and the cards laid out in it.
    auto *list = new QWidget;
    list->setObjectName(u"AccountColumn"_s);
    auto *cards = new QVBoxLayout(list);
    cards->setContentsMargins(16, 8, 16, 8);
    cards->setSpacing(12);
    cards->addWidget(heading(services.tr(u"roles.available_roles"_s), list));
    for (const RoleOption &role : availableRoles())
        cards->addWidget(roleCard(role));
    cards->addWidget(heading(services.tr(u"roles.coming_soon"_s), list));
    for (const RoleOption &role : comingSoonRoles())
        cards->addWidget(roleCard(role));
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(u"RoleList"_s);
    scroll->setWidget(list);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // At most 60 % of the window's height; the header and footer stay in place.
    const int windowHeight = parent && parent->window() ? parent->window()->height() : 900;
    // The two limits cannot cross, since min(420, h) is at most h and max(200, h) at least h. A
    // 1000-pixel window lets the list range from 420 to 600; a 600-pixel one fixes it at 360; a
    // 300-pixel one gives 180 to 200, the floor winning over the share. Without a parent, 900
    // stands in and the upper limit is 540.
    scroll->setMaximumHeight(std::max(200, windowHeight * 6 / 10));
    scroll->setMinimumHeight(std::min(420, windowHeight * 6 / 10));

    auto *footer = new QHBoxLayout;
    footer->setContentsMargins(16, 8, 16, 16);
    footer->setSpacing(12);
    footer->addWidget(cancel, 2);
    footer->addWidget(m_confirm, 3);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 4, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(handle, 0, Qt::AlignHCenter);
    layout->addWidget(title);
    layout->addWidget(subtitle);
    layout->addWidget(scroll, 1);
    layout->addLayout(footer);

    connect(cancel, &QPushButton::clicked, this, [this] {
        if (auto *navigator = engine::Navigator::of(this))
            navigator->finish(this);
    });
    // The selection is tested again before it is dereferenced, so this handler does not depend on
    // the button's enabled state. The navigator is looked up at the click, not kept from
    // construction.
    connect(m_confirm, &QPushButton::clicked, this, [this] {
        auto *navigator = engine::Navigator::of(this);
        if (navigator && m_selected && m_selected->isAvailable)
            navigator->finish(this, *m_selected);
    });
}

// The card starts as a child of the panel and moves under the scrolled list when the caller adds
// it to that layout. The panel stays the receiver of its taps.
QWidget *RoleSelectionSheet::roleCard(const RoleOption &role)
{
    auto *card = new engine::TapFrame(this);
    // The role is captured by copy, so a tap does not depend on the catalogue list the constructor
    // looped over. Coming-soon cards are connected as well; `select` turns them away.
    connect(card, &engine::TapFrame::tapped, this, [this, role] { select(role); });
    // `refreshCards` builds its style selector from this name, so a role's key must be usable in a
    // style sheet id and differ from the other keys.
    card->setObjectName(u"RoleCard_"_s + role.key);
    card->setCursor(role.isAvailable ? Qt::PointingHandCursor : Qt::ArrowCursor);

    auto *icon = new QLabel(role.icon, card);
    icon->setFixedSize(50, 50);
    icon->setAlignment(Qt::AlignCenter);
    icon->setStyleSheet(u"background: rgba(255,255,255,0.08); border-radius: 25px; font-size: 24px;"_s);

    auto *name = style::textLabel(roleTitle(role, m_services.translations()), card, u"RoleName"_s);
    auto *description = style::textLabel(roleDescription(role, m_services.translations()), card, u"RoleDescription"_s);
    const double nameOpacity = role.isAvailable ? 1.0 : 0.5;
    const double descriptionOpacity = role.isAvailable ? 0.75 : 0.4;
    // `arg` writes a double with a decimal point in any locale, as the style sheet needs: 0.5
    // stays 0.5 and never becomes 0,5.
    name->setStyleSheet(u"font-weight: 700; font-size: 16px; color: rgba(255,255,255,%1);"_s.arg(nameOpacity));
    description->setStyleSheet(u"font-size: 13px; color: rgba(255,255,255,%1);"_s.arg(descriptionOpacity));

    auto *nameRow = new QHBoxLayout;
    nameRow->setSpacing(8);
    nameRow->addWidget(name);
    if (!role.isAvailable) {
        auto *tag = style::textLabel(m_services.tr(u"roles.coming_soon_tag"_s), card, u"ComingSoonTag"_s);
        tag->setWordWrap(false);
        tag->setStyleSheet(u"background: %1; color: #ffffff; font-weight: 700; font-size: 10px;"
                           " border-radius: 6px; padding: 2px 6px;"_s.arg(style::Warning.name()));
        nameRow->addWidget(tag);
    }
    nameRow->addStretch(1);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addLayout(nameRow);
    texts->addWidget(description);

    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(12);
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addLayout(texts, 1);
    // Coming-soon cards get no mark, so code that looks it up by name has to accept null, as
    // `refreshCards` does.
    if (role.isAvailable) {
        auto *mark = new QLabel(card);
        mark->setObjectName(u"SelectionMark"_s);
        mark->setFixedSize(24, 24);
        row->addWidget(mark, 0, Qt::AlignVCenter);
    }
    // Added last, when the mark is already a child of the card, so that the refresh can find and
    // style it. The list holds plain pointers; the widget tree owns the cards.
    m_cards.append({role, card});
    refreshCards();
    return card;
}

// Since unavailable roles are refused here, `m_selected` can only hold an available one. A second
// tap on the chosen card keeps it: a selection can be replaced but not cleared.
void RoleSelectionSheet::select(const RoleOption &role)
{
    if (!role.isAvailable)
        return;
    m_selected = role;
    refreshCards();
}

// Redraws every card, not just the one tapped, because the previously chosen card has to lose its
// highlight too. Roles are matched by `key` alone, so two entries with the same key would light up
// together.
void RoleSelectionSheet::refreshCards()
{
    for (const auto &[role, card] : std::as_const(m_cards)) {
        const bool chosen = m_selected && m_selected->key == role.key;
        const QString accent = style::Accent.name();
        // The id in the selector keeps the border on the card itself. `QLabel` derives from
        // `QFrame`, so a bare `QFrame` rule would also frame the labels inside.
        card->setStyleSheet(chosen ? u"QFrame#%1 { border: 2px solid %2; border-radius: 14px;"
                                     " background: rgba(66,165,245,0.14); }"_s.arg(card->objectName(), accent)
                                   : u"QFrame#%1 { border: 1px solid #424242; border-radius: 14px;"
                                     " background: rgba(255,255,255,0.03); }"_s.arg(card->objectName()));
        if (auto *mark = card->findChild<QLabel *>(u"SelectionMark"_s)) {
            mark->setStyleSheet(chosen ? u"background: %1; border-radius: 12px;"_s.arg(accent)
                                       : u"border: 2px solid #757575; border-radius: 12px;"_s);
            // The empty pixmap wipes the tick from a card that was chosen before.
            mark->setPixmap(chosen ? style::materialIcon(u"check"_s, Qt::white, 18).pixmap(18, 18) : QPixmap());
            mark->setAlignment(Qt::AlignCenter);
        }
    }
    m_confirm->setEnabled(m_selected && m_selected->isAvailable);
}

// As this is a coroutine, the exception for a missing navigator is kept in the task and reaches
// the caller at its `co_await`, not at the call. The sheet keeps a reference to `services`, which
// must therefore outlive it.
QCoro::Task<std::optional<RoleOption>> showRoleSelection(QWidget *from, AccountServices &services,
                                                         std::optional<RoleOption> current)
{
    engine::Navigator *navigator = engine::Navigator::of(from);
    if (!navigator)
        throw std::runtime_error("no navigator to show the role selection in");
    // With the navigator as parent, the constructor can measure the real window for the height of
    // the list.
    auto *sheet = new RoleSelectionSheet(services, std::move(current), navigator);
    engine::SheetOptions options;
    options.dismissible = true;
    co_return co_await navigator->showSheet<RoleOption>(sheet, std::move(options));
}

} // namespace tolvane::account
