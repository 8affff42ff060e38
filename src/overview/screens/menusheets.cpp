// The sub-menu sheets of the options menu and the sheets and dialogs its entries open.
#include "overview/screens/overviewoptionsmenu.h"
#include "locale/textforms.h"

#include "access/accesscontroller.h"
#include "access/screens/noaccesspanel.h"
#include "engine/widgets/look.h"
#include "engine/widgets/navigator.h"
#include "engine/widgets/tapframe.h"
#include "locale/translations.h"
#include "overview/screens/menuwidgets.h"
#include "overview/screens/overviewlook.h"
#include "ui/appdialogs.h"

#include <QtWidgets/QFrame>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tolvane::overview {

namespace look = engine::look;

namespace {

struct SheetLook {
    QString titleKey;
    QString icon;
    QColor colour;
};

// Picks the title key, icon and tint for a sub-menu's title bar. Without a default case the
// compiler can warn when a new SubMenu value has no look; such a value would get the blank one
// below, with an empty title key and an invalid colour.
SheetLook lookOf(SubMenu kind)
{
    switch (kind) {
    case SubMenu::Settings: return {u"general.settings"_s, u"settings"_s, QColor(0x60, 0x7d, 0x8b)};
    case SubMenu::Finance: return {u"finance_settings.screen_title"_s, u"account_balance_wallet"_s, QColor(0x00, 0x96, 0x88)};
    case SubMenu::Guide: return {u"tolvaneGuide.title"_s, u"menu_book"_s, QColor(0x8b, 0xc3, 0x4a)};
    case SubMenu::Staff: return {u"staff.management_title"_s, u"groups"_s, QColor(0x00, 0xbc, 0xd4)};
    case SubMenu::Flocks: return {u"overviewOptions.flockManagement.title"_s, u"pets"_s, QColor(0xff, 0x98, 0x00)};
    }
    return {};
}

// Stacks a large bold number over a small muted caption. The caller's layout stretch decides how
// wide the figure gets.
QWidget *figure(const QString &value, const QString &label, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto *number = look::textLabel(value, look::font(18, QFont::Bold), look::OnSurface, box);
    number->setObjectName(u"MenuFigure"_s);
    number->setAlignment(Qt::AlignCenter);
    column->addWidget(number);
    auto *text = look::textLabel(label, look::font(9.5), look::Muted, box);
    text->setAlignment(Qt::AlignCenter);
    column->addWidget(text);
    return box;
}

// The rounded card behind the figures. The style rule names the object and not just QFrame: QLabel
// derives from QFrame, so a bare type selector would also paint the background and corners on the
// labels inside.
QFrame *panelFrame(QWidget *parent)
{
    auto *panel = new QFrame(parent);
    panel->setObjectName(u"MenuFiguresPanel"_s);
    panel->setAttribute(Qt::WA_StyledBackground);
    panel->setStyleSheet(u"QFrame#MenuFiguresPanel { background:%1; border-radius:12px; }"_s.arg(look::Card.name()));
    return panel;
}

} // namespace

// Sub-menu sheets --------------------------------------------------------------------------------------------

MenuSubSheet::MenuSubSheet(MenuServicesPtr services, SubMenu kind, QWidget *parent)
    : QWidget(parent), m_services(std::move(services)), m_kind(kind), m_layout(new QVBoxLayout(this))
{
    setObjectName(u"MenuSubSheet"_s);
    m_layout->setContentsMargins(16, 4, 16, 16);
    // The staff and flock sheets show counts out of the farm data, so a change of it must rebuild
    // them. The finance and guide lists take no state and subscribe to nothing.
    if (m_kind == SubMenu::Staff || m_kind == SubMenu::Flocks)
        connect(&m_services->farmData, &engine::StateHolderBase::stateChanged, this, &MenuSubSheet::rebuild);
    // "Delete Farm" comes and goes with the access maps.
    if (m_kind == SubMenu::Settings)
        connect(&m_services->access, &engine::StateHolderBase::stateChanged, this, &MenuSubSheet::rebuild);
    // The signals report later changes; the state as it is now has to be drawn once here, or the
    // sheet would open blank.
    rebuild();
}

// Searches below the current content widget and not below the sheet: content replaced by rebuild()
// stays a child until its deferred deletion runs, and its cards would be found as well.
std::vector<MenuOptionCard *> MenuSubSheet::cards() const
{
    std::vector<MenuOptionCard *> out;
    if (m_content)
        for (MenuOptionCard *card : m_content->findChildren<MenuOptionCard *>())
            out.push_back(card);
    return out;
}

// Null when this sub-menu does not offer the entry or is still loading, so callers must check.
MenuOptionCard *MenuSubSheet::card(MenuItem item) const
{
    for (MenuOptionCard *card : cards())
        if (card->item() == item)
            return card;
    return nullptr;
}

// Builds the body anew from the current state: a progress area while needed farm data is missing,
// else the figures (staff and flocks) and one card per entry. Nothing is patched in place, so
// pointers from cards() or card() must not be kept across a state change.
void MenuSubSheet::rebuild()
{
    if (m_content) {
        // Deletion is deferred because the state may change while an old card is still handling
        // its tap; deleting it at once would pull the widget from under its own handler. Until
        // then it is hidden and out of the layout, so it does not show beside the new content.
        m_layout->removeWidget(m_content);
        m_content->hide();
        m_content->deleteLater();
    }
    const locale::Translations &t = textsOr(m_services->translations);
    const farm::FarmDataLoadedState *loaded = farm::loadedFarmData(m_services->farmData.state());
    m_loading = (m_kind == SubMenu::Staff || m_kind == SubMenu::Flocks) && !loaded;
    if (m_loading) {
        m_content = progressArea(this, u"MenuSheetProgress"_s);
        m_layout->addWidget(m_content);
        return;
    }
    auto *content = new QWidget(this);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    std::vector<MenuEntry> entries;
    switch (m_kind) {
    case SubMenu::Settings: {
        const MenuFacts facts = menuFactsFor(m_services->auth.state(), m_services->farmData.state());
        // Facts and access are read afresh on a rebuild; the subscription in the constructor is
        // what brings a changed access answer here.
        entries = settingsEntries(facts, m_services->access.hasFeatureAccess(1301));
        break;
    }
    case SubMenu::Finance: entries = financeEntries(); break;
    case SubMenu::Guide: entries = guideEntries(); break;
    case SubMenu::Staff: entries = staffEntries(); break;
    case SubMenu::Flocks: entries = flockEntries(); break;
    }
    if (loaded && (m_kind == SubMenu::Staff || m_kind == SubMenu::Flocks))
        column->addWidget(figuresPanel(*loaded));
    for (const MenuEntry &entry : entries) {
        QString description = menuEntryText(t, entry.description, entry.english);
        // This description takes a flockName argument, but no flock has been picked at this point,
        // so the placeholder is filled with a blank name.
        if (entry.item == MenuItem::DeleteFlock)
            description = t.translate(entry.description, {{u"flockName"_s, QString()}});
        // The handler holds copies of the services pointer and the entry, not the sheet: the
        // vector of entries ends with this call, and an action may outlast the sheet that started
        // it.
        MenuServicesPtr services = m_services;
        column->addWidget(new MenuOptionCard(entry, menuEntryText(t, entry.label, entry.english), description,
                                             [services, entry](QWidget *self) { runMenuItem(self, services, entry); },
                                             content));
    }
    column->addStretch(1);
    m_content = content;
    m_layout->addWidget(content);
}

// Builds the staff count or, for flocks, the flock and animal counts. `loaded` is read during the
// call and not kept; later changes arrive through rebuild().
QWidget *MenuSubSheet::figuresPanel(const farm::FarmDataLoadedState &loaded)
{
    const locale::Translations &t = textsOr(m_services->translations);
    QFrame *panel = panelFrame(this);
    auto *row = new QHBoxLayout(panel);
    row->setContentsMargins(16, 12, 16, 12);
    if (m_kind == SubMenu::Staff) {
        row->addWidget(iconOf(u"groups"_s, 28, QColor(0x00, 0xbc, 0xd4), panel));
        // A counted phrase, not the count before the sheet's title word: "6 staff members", Arabic "6 موظفين".
        auto *text = look::textLabel(locale::translateCount(t, u"staffSheet.count"_s, qint64(loaded.staff->size())),
                                     look::font(13, QFont::Bold), look::OnSurface, panel);
        text->setObjectName(u"StaffCount"_s);
        row->addWidget(text, 1);
        return panel;
    }
    // One count serves twice, as the figure and to choose the counted form of its caption: with 1
    // animal the figure reads 1 and the caption is asked for with 1.
    const qsizetype animals = static_cast<qsizetype>(loaded.animals->size());
    row->addWidget(figure(QString::number(loaded.flocks->size()),
                          t.translate(u"overviewOptions.flockManagement.currentFlocks"_s), panel), 1);
    auto *rule = new QFrame(panel);
    rule->setFixedWidth(1);
    rule->setStyleSheet(u"background:%1;"_s.arg(look::Outline.name()));
    row->addWidget(rule);
    row->addWidget(figure(QString::number(animals),
                          locale::translateCount(t, u"overviewOptions.flockManagement.animalCount"_s, animals),
                          panel),
                   1);
    return panel;
}

// Opens the sheet and returns without waiting for it to close. The sheet is created without a
// parent and handed to the dialog.
void openSubMenu(QWidget *context, const MenuServicesPtr &services, SubMenu kind)
{
    const SheetLook sheet = lookOf(kind);
    ui::AppDialogOptions options;
    options.header = sheetTitleBar(textsOr(services->translations).translate(sheet.titleKey), sheet.icon, sheet.colour);
    ui::AppDialogs::open(new MenuSubSheet(services, kind), context, sheetOffset(context, 0.6), std::move(options));
}

// Sheets and dialogs of the entries --------------------------------------------------------------------------

QCoro::Task<> showNoAccessSheet(QWidget *context, MenuServicesPtr services, QString title, qint64 featureCode)
{
    // The coroutine holds its own shared pointer to the services, so they last through the wait
    // below even if the menu that asked is gone.
    const locale::Translations &t = textsOr(services->translations);
    ui::AppDialogOptions options;
    options.header = sheetTitleBar(t.translate(u"noAccessWidget.title"_s), u"lock"_s, look::Orange);
    options.header->setObjectName(u"NoAccessHeader"_s);
    auto *panel = new access::NoAccessPanel(services->access, services->translations, featureCode, std::move(title));
    co_await ui::AppDialogs::show<bool>(panel, context, sheetOffset(context, 0.8), std::move(options));
}

QCoro::Task<> showNoFlocksDialog(QWidget *context, MenuServicesPtr services, std::function<void()> onCreate)
{
    // Runs onCreate after the dialog has closed, so whatever it opens does not lie on top of this
    // one. The create button reports true; closing the dialog without a value creates nothing.
    const locale::Translations &t = textsOr(services->translations);
    auto *dialog = new QWidget;
    dialog->setObjectName(u"NoFlocksDialog"_s);
    auto *column = new QVBoxLayout(dialog);
    column->setContentsMargins(24, 8, 24, 24);
    column->setSpacing(12);
    column->addWidget(iconOf(u"pets"_s, 64, look::Orange, dialog), 0, Qt::AlignHCenter);
    auto *title = look::textLabel(t.translate(u"flock_management.no_flocks.title"_s), look::font(15, QFont::Bold),
                                  look::OnSurface, dialog);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    auto *message = look::textLabel(t.translate(u"flock_management.no_flocks.message"_s), look::font(11), look::Muted, dialog);
    message->setAlignment(Qt::AlignCenter);
    column->addWidget(message);
    auto *create = new QPushButton(t.translate(u"flock_management.no_flocks.create_button"_s), dialog);
    create->setObjectName(u"NoFlocksCreate"_s);
    create->setStyleSheet(look::filledButtonStyle(look::Green));
    create->setMinimumHeight(40);
    create->setCursor(Qt::PointingHandCursor);
    column->addWidget(create);
    column->addStretch(1);
    QObject::connect(create, &QPushButton::clicked, dialog, [dialog] { ui::AppDialogs::close(dialog, true); });
    const double offset = sheetOffset(context, 0.6);
    const std::optional<bool> created = co_await ui::AppDialogs::show<bool>(dialog, context, offset);
    // Both levels are checked, as the optional is empty when no value was reported. An empty
    // onCreate is skipped because calling an empty std::function throws.
    if (created && *created && onCreate)
        onCreate();
}

QCoro::Task<> showFlockPickerSheet(QWidget *context, MenuServicesPtr services, std::vector<farm::FlockSummary> flocks,
                                   std::function<void(qint64)> onChosen, QString title)
{
    // Lists the flocks in the order given; a tap closes the sheet with the row's id, and onChosen
    // gets it once the wait has ended. Without a chosen id nothing is called.
    const locale::Translations &t = textsOr(services->translations);
    auto *list = new QWidget;
    list->setObjectName(u"FlockPicker"_s);
    QWidget *content = look::scrollContent(list);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 4, 16, 16);
    column->setSpacing(8);
    for (const farm::FlockSummary &flock : flocks) {
        auto *row = new engine::TapFrame(content);
        row->setObjectName(u"FlockPickerRow"_s);
        row->setProperty("flockId", flock.id);
        row->setCursor(Qt::PointingHandCursor);
        row->setAttribute(Qt::WA_StyledBackground);
        row->setStyleSheet(u"QFrame#FlockPickerRow { background:%1; border-radius:12px; }"_s.arg(look::Card.name()));
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(14, 10, 14, 10);
        line->addWidget(iconOf(u"pets"_s, 22, look::Orange, row));
        // An absent and an empty name are treated alike: flock 7 without a name is shown by the
        // default text, with 7 as its id.
        const QString name = flock.name && !flock.name->isEmpty()
                                 ? *flock.name
                                 : t.translate(u"flockManagement.selection.defaultFlockName"_s, {{u"id"_s, flock.id}});
        line->addWidget(look::textLabel(name, look::font(11.5, QFont::Bold), look::OnSurface, row), 1);
        line->addWidget(look::textLabel(QString::number(flock.currentCount), look::font(11), look::Muted, row));
        // The tap comes after the loop has ended, so the handler keeps the id itself. It has the
        // type that show<qint64> waits for.
        const qint64 id = flock.id;
        QObject::connect(row, &engine::TapFrame::tapped, list, [list, id] { ui::AppDialogs::close(list, id); });
        column->addWidget(row);
    }
    column->addStretch(1);
    ui::AppDialogOptions options;
    options.header = sheetTitleBar(title.isEmpty() ? t.translate(u"overviewOptions.flockManagement.title"_s) : title);
    const double offset = sheetOffset(context, 0.6);
    const std::optional<qint64> chosen = co_await ui::AppDialogs::show<qint64>(list, context, offset, std::move(options));
    if (chosen && onChosen)
        onChosen(*chosen);
}

QCoro::Task<> showDeleteFlockDialog(QWidget *context, MenuServicesPtr services, std::vector<farm::FlockSummary> flocks,
                                    std::vector<farm::AnimalSummary> animals)
{
    // The sheet's body comes from a factory that may be unset. Then the request goes to openLink
    // with the entry's title key, and the coroutine ends without building a sheet.
    if (!services->links.flockDeletion) {
        openLink(context, services, {}, u"overviewOptions.flockManagement.deleteFlock"_s);
        co_return;
    }
    ui::AppDialogOptions options;
    options.header = sheetTitleBar(textsOr(services->translations).translate(u"flockManagement.deletion.title"_s), u"delete"_s, look::Red);
    const double offset = sheetOffset(context, 0.8);
    co_await ui::AppDialogs::show<bool>(services->links.flockDeletion(flocks, animals), context, offset, std::move(options));
}

} // namespace tolvane::overview
