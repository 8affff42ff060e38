/*
 * Lists the owned farms as cards, lets the user choose one and, after a confirmation, switches the
 * session to it. Each change of the farm data and each choice builds the content anew, while the
 * chosen farm is kept outside the widgets and matched again by its id. One flag marks an open
 * confirmation and another a started switch; both disable the confirm button. The switch runs on
 * after the sheet has closed, so it is given copied texts and the session holder, never the tile
 * itself.
 */
#include "overview/screens/farmswitchtile.h"

#include "engine/widgets/look.h"
#include "engine/widgets/navigator.h"
#include "engine/widgets/tapframe.h"
#include "farmdesign/farmdetails.h"
#include "locale/textforms.h"
#include "locale/translations.h"
#include "overview/screens/overviewdialogs.h"
#include "overview/screens/overviewlook.h"
#include "ui/appdialogs.h"

#include <QtCore/QPointer>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tolvane::overview {

namespace look = engine::look;

namespace {

const QColor kPurple{0x95, 0x75, 0xcd};

// Gives the #AARRGGBB form, which style sheets accept. The purple above with alpha 36 becomes
// #249575cd, as 36 is 24 in hexadecimal. The colour is taken by value, so setting the alpha leaves
// the caller's constant unchanged.
QString hexArgb(QColor colour, int alpha)
{
    colour.setAlpha(alpha);
    return colour.name(QColor::HexArgb);
}

/// Closes the switch-farm sheet the tile lies in.
void closeSheet(QWidget *tile)
{
    ui::AppDialogs::close(tile);
}

} // namespace

FarmSwitchTile::FarmSwitchTile(FarmSwitchServices services, QWidget *parent)
    : QWidget(parent), m_services(std::move(services)), m_layout(new QVBoxLayout(this))
{
    setObjectName(u"FarmSwitchTile"_s);
    m_layout->setContentsMargins(16, 4, 16, 16);
    // Chosen before the first rebuild() so that the cards already show the choice. If no farm data
    // is loaded yet, nothing is chosen here and rebuild() tries again once a list is there.
    selectCurrentFarm();
    connect(&m_services.farmData, &engine::StateHolderBase::stateChanged, this, &FarmSwitchTile::rebuild);
    rebuild();
    // Asked for last: the connection already exists, so a state change caused by the request
    // reaches rebuild().
    if (m_services.requestFarms)
        m_services.requestFarms();
}

FarmSwitchTile::~FarmSwitchTile() = default;

// Without translations the key itself is shown, so the tile works with none supplied.
QString FarmSwitchTile::translate(const QString &key) const
{
    return m_services.translations ? m_services.translations->translate(key) : key;
}

// The current farm is the one whose data is loaded, not the id selected in the session. It is
// empty while nothing is loaded or the loaded data has no farm.
std::optional<qint64> FarmSwitchTile::currentFarmId() const
{
    const farm::FarmDataLoadedState *loaded = farm::loadedFarmData(m_services.farmData.state());
    if (!loaded || !loaded->farm)
        return std::nullopt;
    return loaded->farm->farmId;
}

void FarmSwitchTile::selectCurrentFarm()
{
    const farm::FarmDataLoadedState *loaded = farm::loadedFarmData(m_services.farmData.state());
    if (!loaded || !loaded->farm)
        return;
    // An open farm that is missing from the list gives way to the first entry: with farm 5 open
    // and farms 3 and 8 listed, 3 is chosen. An empty list leaves the choice as it was.
    const std::vector<farm::FarmSummary> &farms = *loaded->ownedFarms;
    const auto it = std::find_if(farms.begin(), farms.end(),
                                 [&](const farm::FarmSummary &f) { return f.farmId == loaded->farm->farmId; });
    if (it != farms.end())
        m_chosen = *it;
    else if (!farms.empty())
        m_chosen = farms.front();
}

// Ignored once a switch has started, so the choice cannot drift from the farm being switched to.
// An id that is no longer in the list changes nothing.
void FarmSwitchTile::choose(qint64 farmId)
{
    const farm::FarmDataLoadedState *loaded = farm::loadedFarmData(m_services.farmData.state());
    if (!loaded || m_switching)
        return;
    for (const farm::FarmSummary &farm : *loaded->ownedFarms) {
        if (farm.farmId == farmId) {
            // The farm is copied, so the choice does not depend on the list, which the next state
            // may replace.
            m_chosen = farm;
            rebuild();
            return;
        }
    }
}

// Replaces the whole content, whatever changed. It can be called from a tap on one of the cards it
// removes, so the old content is hidden now and deleted later from the event loop; deleting it
// directly would destroy the card while its signal is still being handled.
void FarmSwitchTile::rebuild()
{
    if (m_content) {
        m_layout->removeWidget(m_content);
        m_content->hide();
        m_content->deleteLater();
    }
    // The button belonged to the content just removed. Clearing the pointer makes
    // updateSwitchButton() return early in the views without a button; only the farms view sets it
    // again.
    m_switch = nullptr;
    const farm::FarmDataState &state = m_services.farmData.state();
    const farm::FarmDataLoadedState *loaded = farm::loadedFarmData(state);
    // Loading is tested before the missing data, which leaves the error view to a state that is
    // neither loading nor loaded.
    if (std::holds_alternative<farm::FarmDataLoadingState>(state)) {
        m_body = Body::Loading;
        m_content = messageArea(200, {}, look::Primary, {});
    } else if (!loaded) {
        m_body = Body::Error;
        m_content = messageArea(200, u"error_outline"_s, look::Red, translate(u"farm.error_loading_farms"_s));
    } else if (loaded->ownedFarms->empty()) {
        m_body = Body::NoFarms;
        m_content = noFarmsArea();
    } else {
        m_body = Body::Farms;
        // A list that arrives after the dialog opened starts on the open farm, as the dialog does.
        if (!m_chosen)
            selectCurrentFarm();
        // The cards follow the new list; the choice stays on the farm with the same id, with its new details.
        if (m_chosen) {
            const auto &farms = *loaded->ownedFarms;
            const auto it = std::find_if(farms.begin(), farms.end(),
                                         [&](const farm::FarmSummary &f) { return f.farmId == m_chosen->farmId; });
            if (it != farms.end())
                m_chosen = *it;
        }
        auto *content = new QWidget(this);
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(10);
        auto *description = look::textLabel(translate(u"farm.switch_farm_desc"_s), look::font(10.5), look::Muted, content);
        description->setAlignment(Qt::AlignCenter);
        column->addWidget(description);
        // Read once and passed to each card, so all of them compare against the same farm.
        const std::optional<qint64> current = currentFarmId();
        for (const farm::FarmSummary &farm : *loaded->ownedFarms)
            column->addWidget(farmCard(farm, current));
        column->addSpacing(6);
        auto *buttons = new QHBoxLayout;
        buttons->setSpacing(12);
        auto *cancel = new QPushButton(translate(u"common.cancel"_s), content);
        cancel->setObjectName(u"SwitchFarmCancel"_s);
        cancel->setStyleSheet(look::outlinedButtonStyle(look::Muted));
        cancel->setMinimumHeight(40);
        cancel->setCursor(Qt::PointingHandCursor);
        connect(cancel, &QPushButton::clicked, this, [this] { closeSheet(this); });
        // Created without a text: the label and the enabled state depend on the choice and the
        // flags, and updateSwitchButton() sets both once the content is complete.
        m_switch = new QPushButton(content);
        m_switch->setObjectName(u"SwitchFarmConfirm"_s);
        m_switch->setStyleSheet(look::filledButtonStyle(kPurple));
        m_switch->setMinimumHeight(40);
        m_switch->setCursor(Qt::PointingHandCursor);
        // confirmSwitch() is a coroutine whose task is dropped here; it runs up to its first
        // suspension at once and then continues by itself.
        connect(m_switch, &QPushButton::clicked, this, [this] { confirmSwitch(); });
        buttons->addWidget(cancel, 1);
        buttons->addWidget(m_switch, 2);
        column->addLayout(buttons);
        column->addStretch(1);
        m_content = content;
        updateSwitchButton();
    }
    m_layout->addWidget(m_content);
    // A child added to a parent that is already visible starts out hidden, so later rebuilds need
    // this call.
    m_content->show();
}

// Must run after each change of m_confirming, m_switching or the choice, as nothing else keeps the
// button in step with them.
void FarmSwitchTile::updateSwitchButton()
{
    if (!m_switch)
        return;
    // An empty current id never equals a chosen one, so without a current farm the button offers
    // the switch. With farm 5 open, choosing 5 gives the disabled "already selected" text and
    // choosing 8 the enabled "switch" text.
    const bool current = m_chosen && m_chosen->farmId == currentFarmId();
    if (m_switching)
        m_switch->setText(translate(u"farm.switching"_s));
    else
        m_switch->setText(translate(current ? u"farm.already_selected"_s : u"farm.switch_to_farm"_s));
    // While the question is open the button keeps its text and is only disabled; the text changes
    // once the switch has started.
    m_switch->setEnabled(m_chosen && !current && !m_switching && !m_confirming);
}

QWidget *FarmSwitchTile::messageArea(int height, const QString &icon, const QColor &colour, const QString &text)
{
    // An empty icon name asks for the progress indicator; the colour and the text are not used
    // then.
    if (icon.isEmpty()) {
        QWidget *area = progressArea(this, u"SwitchFarmProgress"_s);
        area->setFixedHeight(height);
        return area;
    }
    auto *area = new QWidget(this);
    area->setFixedHeight(height);
    auto *column = new QVBoxLayout(area);
    column->addStretch(1);
    column->addWidget(iconOf(icon, 40, colour, area), 0, Qt::AlignHCenter);
    auto *label = look::textLabel(text, look::font(11), colour, area);
    label->setAlignment(Qt::AlignCenter);
    column->addWidget(label);
    column->addStretch(1);
    return area;
}

QWidget *FarmSwitchTile::noFarmsArea()
{
    auto *area = new QWidget(this);
    area->setFixedHeight(300);
    auto *column = new QVBoxLayout(area);
    column->setSpacing(10);
    column->addStretch(1);
    column->addWidget(iconOf(u"agriculture"_s, 56, look::Muted, area), 0, Qt::AlignHCenter);
    auto *heading = look::textLabel(translate(u"farm.no_farms_available"_s), look::font(14, QFont::Bold), look::OnSurface, area);
    heading->setAlignment(Qt::AlignCenter);
    column->addWidget(heading);
    auto *text = look::textLabel(translate(u"farm.create_farm_first"_s), look::font(10.5), look::Muted, area);
    text->setAlignment(Qt::AlignCenter);
    column->addWidget(text);
    auto *create = new QPushButton(translate(u"farm.create_farm"_s), area);
    create->setObjectName(u"SwitchFarmCreate"_s);
    create->setIcon(look::icon(u"add"_s, 18, look::OnSurface));
    create->setStyleSheet(look::filledButtonStyle(look::Green));
    create->setMinimumHeight(40);
    create->setCursor(Qt::PointingHandCursor);
    connect(create, &QPushButton::clicked, this, [this] {
        // The wizard opens over the application once the sheet is gone.
        QPointer<engine::Navigator> navigator(engine::Navigator::of(this));
        // Both the navigator and the function are taken out before the sheet closes, because
        // closing can destroy the tile and its services with it. The guarded pointer then tells
        // whether the navigator still exists.
        std::function<void(QWidget *)> createFarm = m_services.createFarm;
        closeSheet(this);
        if (navigator && createFarm)
            createFarm(navigator);
    });
    column->addWidget(create, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return area;
}

QWidget *FarmSwitchTile::farmCard(const farm::FarmSummary &farm, std::optional<qint64> current)
{
    // Chosen and current are independent. Right after opening, one card is usually both: it then
    // has the purple border of the choice and the badge of the current farm, but no check mark, as
    // the badge takes that place.
    const bool chosen = m_chosen && m_chosen->farmId == farm.farmId;
    const bool isCurrent = current && *current == farm.farmId;
    auto *card = new engine::TapFrame(this);
    card->setObjectName(u"FarmCard"_s);
    card->setProperty("farmId", farm.farmId);
    card->setProperty("chosen", chosen);
    card->setCursor(Qt::PointingHandCursor);
    card->setAttribute(Qt::WA_StyledBackground);
    card->setStyleSheet(chosen ? u"QFrame#FarmCard { background:%1; border:2px solid %2; border-radius:12px; }"_s.arg(
                                     hexArgb(kPurple, 36), kPurple.name())
                               : u"QFrame#FarmCard { background:transparent; border:1px solid %1; border-radius:12px; }"_s.arg(
                                     look::Outline.name()));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(6);
    auto *top = new QHBoxLayout;
    auto *name = look::textLabel(farm.farmName, look::font(13, QFont::Bold), chosen ? kPurple : look::OnSurface, card);
    name->setObjectName(u"FarmCardName"_s);
    top->addWidget(name, 1, Qt::AlignLeading);
    if (isCurrent) {
        auto *badge = new QLabel(translate(u"farm.current"_s), card);
        badge->setObjectName(u"FarmCardCurrent"_s);
        badge->setTextFormat(Qt::PlainText);
        badge->setFont(look::font(9, QFont::Bold));
        badge->setStyleSheet(u"color:#ffffff; background:%1; border-radius:8px; padding:2px 8px;"_s.arg(look::Green.name()));
        top->addWidget(badge);
    } else if (chosen) {
        auto *check = iconOf(u"check_circle"_s, 22, kPurple, card);
        check->setObjectName(u"FarmCardCheck"_s);
        top->addWidget(check);
    }
    column->addLayout(top);
    // Captures by reference, which holds because the function is used only before farmCard()
    // returns.
    auto line = [&](const QString &icon, const QString &labelKey, const QString &value) {
        auto *row = new QHBoxLayout;
        row->setSpacing(6);
        row->addWidget(iconOf(icon, 16, look::Muted, card));
        auto *label = look::textLabel(translate(labelKey) + u": "_s, look::font(10), look::Muted, card);
        // Maximum keeps the label from growing beyond its own text, so the spare width goes to the
        // stretch at the end of the row.
        label->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
        row->addWidget(label);
        auto *text = look::textLabel(value, look::font(10, QFont::Medium), look::OnSurface, card);
        text->setObjectName(u"FarmCardLine"_s);
        // The value stands beside its label; as the row's stretch a Latin value in a right-to-left window
        // would sit at the far end of the card.
        row->addWidget(text);
        row->addStretch(1);
        column->addLayout(row);
    };
    // The server's farm types ("Livestock") read in the chosen language; a farm-made type shows as itself.
    const QString type = !farm.farmType || farm.farmType->isEmpty() ? translate(u"farm.type_not_specified"_s)
                                                                   : m_services.translations ? farmdesign::farmTypeText(*farm.farmType, *m_services.translations)
                                                                                             : *farm.farmType;
    line(u"category"_s, u"farm.type"_s, type);
    // A missing or empty location leaves its line out, unlike the type, which has a fallback text,
    // and the livestock count, which shows 0 when unknown.
    if (farm.location && !farm.location->isEmpty())
        line(u"location_on"_s, u"farm.location"_s, *farm.location);
    line(u"pets"_s, u"farm.livestock_count"_s, QString::number(farm.livestockCount.value_or(0)));
    // Only the id goes into the tap handler; the farm itself is a reference into the loaded list,
    // which may be replaced before the tap.
    const qint64 id = farm.farmId;
    connect(card, &engine::TapFrame::tapped, this, [this, id] { choose(id); });
    return card;
}

// Asks before switching and starts the switch only on a yes. It repeats the button's conditions
// because the state may have changed since the button was last updated.
QCoro::Task<> FarmSwitchTile::confirmSwitch()
{
    if (!m_chosen || m_switching || m_confirming || m_chosen->farmId == currentFarmId())
        co_return;
    QPointer<FarmSwitchTile> self(this);
    // Set before the question opens, so a second click finds the button disabled and a second call
    // returns at the first check.
    m_confirming = true;
    updateSwitchButton();
    auto *box = new ConfirmBox(u"swap_horiz"_s, kPurple, translate(u"farm.confirm_switch"_s), translate(u"common.cancel"_s),
                               translate(u"farm.switch_farm"_s), kPurple);
    box->body()->addWidget(look::textLabel(translate(u"farm.switch_warning"_s), look::font(11), look::Muted, box));
    box->body()->addWidget(tintedNote(m_chosen->farmName, kPurple, u"agriculture"_s, box));
    const bool confirmed = co_await askToConfirm(this, box);
    // The tile may be destroyed while the question is open; its members must not be touched after
    // that.
    if (!self)
        co_return;
    // Cleared before either branch, so that after a refusal updateSwitchButton() enables the
    // button again.
    m_confirming = false;
    if (confirmed)
        startSwitch();
    else
        updateSwitchButton();
}

void FarmSwitchTile::startSwitch()
{
    if (!m_chosen || m_switching)
        return;
    // Never reset: the sheet closes below, and a new switch begins with a new tile.
    m_switching = true;
    updateSwitchButton();
    // The texts are completed with the farm's name now, since neither the choice nor the tile's
    // translations can be relied on after the sheet has closed.
    const locale::TranslationParams params{{u"farmName"_s, m_chosen->farmName}};
    const std::shared_ptr<const locale::Translations> t = m_services.translations ? m_services.translations
                                                                                  : locale::Translations::identity();
    const QString success = t->translate(u"farm.switched_successfully"_s, params);
    const QString failure = t->translate(u"farm.switch_failed"_s, params);
    // From here to the call the values are moved into locals, because closeSheet() can destroy
    // this tile; no member is read after it.
    const qint64 farmId = m_chosen->farmId;
    engine::StateHolder<net::AuthState> &auth = m_services.auth;
    const Notify notify = m_services.notify;
    const engine::Duration settle = m_services.settle;
    closeSheet(this);
    // The selection outlives the tile: the switch replaces the application the sheet was shown in, and the
    // outcome is told on the one that follows.
    QCoro::Task<FarmSwitchResult> switching = switchFarmAndTell(auth, farmId, success, failure, notify, settle);
    // Dropping the task does not cancel it: a coroutine that has started runs on to its end
    // without its task object.
    Q_UNUSED(switching);
}

} // namespace tolvane::overview

namespace tolvane::overview {

QCoro::Task<> showFarmSwitcher(QWidget *context, FarmSwitchServices services)
{
    // Taken before the services are moved into the tile, which would leave their pointer empty. As
    // a local of the coroutine it also keeps the translations alive for the dialog until the wait
    // is over.
    const std::shared_ptr<const locale::Translations> t =
        services.translations ? services.translations : locale::Translations::identity();
    co_await ui::showSwitchFarmDialog(context, new FarmSwitchTile(std::move(services)), *t);
}

} // namespace tolvane::overview
