/*
 * Asks the user what to do with one structure and returns the answer; the design is not touched
 * here. Each of the four coroutines prepares its texts or widgets, suspends until there is an
 * answer, and turns it into a plain value. Two build their own widgets, whose buttons end the wait
 * through AppDialogs::close; the other two fill ConfirmTexts for askConfirmation. Services and
 * items are taken by value, because a coroutine can outlive the call that started it and its
 * reference `t` is reached through that copy.
 */
#include "farmdesign/screens/structureactions.h"

#include "engine/widgets/look.h"
#include "farmdesign/screens/designcards.h"
#include "farmdesign/screens/designwidgets.h"
#include "locale/textforms.h"
#include "locale/translations.h"
#include "ui/appdialogs.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tolvane::farmdesign {

namespace look = engine::look;

namespace {

// The kind is compared without regard to case, so "Building" and "building" give the same icon.
// Whatever is neither a building nor a section, even an empty string, counts as a coop. kindColour
// follows the same rule, and the two must change together to keep icon and colour matched.
QString kindIcon(const QString &type)
{
    const QString kind = type.toLower();
    return kind == u"building"_s ? BuildingIcon : kind == u"section"_s ? SectionIcon : CoopIcon;
}

QColor kindColour(const QString &type)
{
    const QString kind = type.toLower();
    return kind == u"building"_s ? BuildingColour : kind == u"section"_s ? SectionColour : CoopColour;
}

// Turns a share of the window's height into pixels for AppDialogs::show. With a window 800 high, a
// share of 0.3 gives 240; without a context, 900 stands in for the height and the result is 270.
double windowShare(QWidget *context, double share)
{
    const QWidget *window = context ? context->window() : nullptr;
    return share * (window ? window->height() : 900);
}

/// A full-width action of the sheet: it closes the sheet with `action`.
QPushButton *sheetButton(const QString &text, const QString &icon, const QColor &colour, StructureAction action,
                         const QString &name, QWidget *parent)
{
    auto *button = new QPushButton(look::icon(icon, 18, Qt::white), text, parent);
    button->setObjectName(name);
    button->setStyleSheet(look::filledButtonStyle(colour));
    button->setMinimumHeight(44);
    // The button is also the connection's context, so the handler goes when the button goes. The
    // action passed here becomes the value that showStructureActionSheet waits for.
    QObject::connect(button, &QPushButton::clicked, button, [button, action] { ui::AppDialogs::close(button, action); });
    return button;
}

// Both values are ready for display, the type translated and an empty name replaced, so the
// deletion and move dialogs name a structure in the same way.
locale::TranslationParams typeAndName(const StructureItem &item, const locale::Translations &t)
{
    return {{u"type"_s, shownType(item.type, t)}, {u"name"_s, shownName(item, t)}};
}

} // namespace

// Builds the key from the lower-case kind, "Coop" giving "entityTypes.coop". The kind as passed in
// goes along as the fallback, so one without a translation still has a text.
QString shownType(const QString &type, const locale::Translations &t)
{
    return locale::translateOr(t, u"entityTypes."_s + type.toLower(), type);
}

QString shownName(const StructureItem &item, const locale::Translations &t)
{
    return item.name.isEmpty() ? t.translate(u"common.unknown"_s) : item.name;
}

// The choices depend on isExisting alone. The close button and Cancel answer None, and a sheet
// that goes away without a value ends as None too, so the caller has a single case for doing
// nothing.
QCoro::Task<StructureAction> showStructureActionSheet(QWidget *context, CreateFarmServices services, StructureItem item)
{
    const locale::Translations &t = *services.translations;
    auto *content = new QWidget;
    content->setObjectName(u"StructureActionSheet"_s);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(20, 8, 20, 16);
    column->setSpacing(0);

    auto *head = new QHBoxLayout;
    head->setSpacing(12);
    head->addWidget(tintedIconBox(kindIcon(item.type), 24, kindColour(item.type), content), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    QLabel *name = look::textLabel(shownName(item, *services.translations), look::font(12, QFont::Bold), look::OnSurface, content);
    name->setObjectName(u"actionSheetName"_s);
    texts->addWidget(name);
    auto *badgeRow = new QHBoxLayout;
    QLabel *badge = existingBadge(item.isExisting, t.translate(u"structural_management.existingItem"_s),
                                  t.translate(u"structural_management.newItem"_s), content);
    badge->setObjectName(u"actionSheetBadge"_s);
    badgeRow->addWidget(badge);
    badgeRow->addWidget(look::textLabel(item.type, look::textFont(look::TextStyle::Caption), look::Muted, content));
    badgeRow->addStretch(1);
    texts->addLayout(badgeRow);
    head->addLayout(texts, 1);
    auto *close = new QPushButton(look::icon(u"close"_s, 20, look::Muted), QString(), content);
    close->setObjectName(u"actionSheetClose"_s);
    close->setFlat(true);
    close->setStyleSheet(look::textButtonStyle(look::Muted));
    QObject::connect(close, &QPushButton::clicked, close, [close] { ui::AppDialogs::close(close, StructureAction::None); });
    head->addWidget(close, 0, Qt::AlignTop);
    column->addLayout(head);
    column->addSpacing(20);

    if (item.isExisting) {
        column->addWidget(sheetButton(t.translate(u"structureManagement.moveStructure"_s), u"open_with"_s, look::Blue,
                                      StructureAction::Move, u"actionMove"_s, content));
        column->addSpacing(12);
        column->addWidget(sheetButton(t.translate(u"structureManagement.deleteStructure"_s), u"delete"_s, look::Red,
                                      StructureAction::Delete, u"actionDelete"_s, content));
    } else {
        column->addWidget(sheetButton(t.translate(u"structureManagement.removeNewItem"_s), u"remove_circle_outline"_s,
                                      look::Orange, StructureAction::Remove, u"actionRemove"_s, content));
    }
    column->addSpacing(12);
    auto *cancel = new QPushButton(t.translate(u"common.cancel"_s), content);
    cancel->setObjectName(u"actionCancel"_s);
    cancel->setStyleSheet(look::textButtonStyle(look::Muted));
    cancel->setMinimumHeight(40);
    QObject::connect(cancel, &QPushButton::clicked, cancel, [cancel] { ui::AppDialogs::close(cancel, StructureAction::None); });
    column->addWidget(cancel);
    column->addStretch(1);

    // The function suspends here. The widgets and `context` may be gone when it resumes, so only
    // the result is used from here on.
    const std::optional<StructureAction> chosen =
        co_await ui::AppDialogs::show<StructureAction>(content, context, windowShare(context, 0.3));
    co_return chosen.value_or(StructureAction::None);
}

// Uses the two-button question for a refusal: OK stands in the cancel place and the way to the
// flocks in the confirm place, so true means flock management and false means OK. An empty name
// becomes the "unknown" text, as in shownName.
QCoro::Task<CannotDeleteChoice> showCannotDeleteDialog(QWidget *context, CreateFarmServices services, QString type,
                                                       QString name)
{
    const locale::Translations &t = *services.translations;
    ConfirmTexts texts{t.translate(u"structureManagement.cannotDelete"_s),
                       t.translate(u"structureManagement.animalPreventionMessage"_s,
                                   {{u"type"_s, shownType(type, t)}, {u"name"_s, name.isEmpty() ? t.translate(u"common.unknown"_s) : name}}),
                       t.translate(u"common.ok"_s),
                       t.translate(u"structureManagement.goToFlockManagement"_s),
                       look::Blue,
                       u"warning"_s,
                       look::Orange,
                       t.translate(u"structureManagement.moveAnimalsFirst"_s),
                       u"info"_s,
                       look::Blue};
    const bool toFlocks = co_await askConfirmation(context, std::move(texts));
    co_return toFlocks ? CannotDeleteChoice::GoToFlockManagement : CannotDeleteChoice::Ok;
}

QCoro::Task<bool> confirmStructureDeletion(QWidget *context, CreateFarmServices services, StructureItem item)
{
    const locale::Translations &t = *services.translations;
    // The members are filled by position. The two empty ones hold the place of the icon and its
    // colour, which the refusal dialog fills; leaving them out would shift the warning text and
    // its icon into the wrong members.
    ConfirmTexts texts{t.translate(u"structureManagement.confirmDeletion"_s),
                       t.translate(u"structureManagement.deleteConfirmMessage"_s, typeAndName(item, t)),
                       t.translate(u"common.cancel"_s),
                       t.translate(u"common.delete"_s),
                       look::Red,
                       {},
                       {},
                       t.translate(u"structureManagement.deleteWarning"_s),
                       u"warning"_s,
                       look::Red};
    const bool confirmed = co_await askConfirmation(context, std::move(texts));
    co_return confirmed;
}

// Only true leads on. The single button closes with true and no widget here closes with false, so
// leaving the dialog another way gives no value, which value_or turns into false.
QCoro::Task<bool> showMoveStructureDialog(QWidget *context, CreateFarmServices services, StructureItem item)
{
    const locale::Translations &t = *services.translations;
    auto *content = new QWidget;
    content->setObjectName(u"MoveStructureDialog"_s);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(24, 12, 24, 20);
    column->setSpacing(0);
    QLabel *title = look::textLabel(t.translate(u"structureManagement.moveStructureTitle"_s, typeAndName(item, t)),
                                    look::font(12, QFont::Bold), look::OnSurface, content);
    title->setObjectName(u"moveTitle"_s);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    column->addSpacing(20);
    QLabel *text = look::textLabel(t.translate(u"structureManagement.selectNewLocation"_s),
                                   look::textFont(look::TextStyle::Body), look::Muted, content);
    text->setAlignment(Qt::AlignCenter);
    column->addWidget(text);
    column->addSpacing(20);
    auto *select = new QPushButton(look::icon(u"place"_s, 18, Qt::white), t.translate(u"structureManagement.selectDestination"_s),
                                   content);
    select->setObjectName(u"selectDestination"_s);
    select->setStyleSheet(look::filledButtonStyle(look::Blue));
    select->setMinimumHeight(44);
    QObject::connect(select, &QPushButton::clicked, select, [select] { ui::AppDialogs::close(select, true); });
    column->addWidget(select);
    column->addStretch(1);
    const std::optional<bool> chosen = co_await ui::AppDialogs::show<bool>(content, context, windowShare(context, 0.2));
    co_return chosen.value_or(false);
}

} // namespace tolvane::farmdesign
