/*
 * Runs the entity selector in a sheet and turns its outcome into what a caller needs.
 * showEntitySelector builds the selector, puts it under a title and awaits the dialog. The other
 * two coroutines prepare options and a title, await showEntitySelector and map the first picked
 * entry to their own result type. For them a dismissed sheet and an empty list both end as none.
 */
#include "ui/selectors/entitypickers.h"

#include "locale/translations.h"
#include "locale/scheduletypetitle.h"
#include "engine/stateholder.h"
#include "ui/appdialogs.h"
#include "engine/widgets/look.h"
#include "ui/selectors/entityselector.h"

#include <QtCore/QPointer>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tolvane::ui {

namespace {

/// How far below the top the selector's sheet starts.
constexpr double kSelectorTopOffset = 80;

// The sheet is made without a parent and handed to AppDialogs::show by the caller. The selector
// has stretch 1, so it takes the height the heading leaves.
QWidget *titledSelector(const QString &title, EntitySelector *selector)
{
    auto *sheet = new QWidget;
    sheet->setObjectName(u"entitySelectorSheet"_s);
    auto *column = new QVBoxLayout(sheet);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *heading = engine::look::textLabel(title, engine::look::textFont(engine::look::TextStyle::Title), engine::look::OnSurface, sheet);
    heading->setObjectName(u"entitySelectorTitle"_s);
    heading->setContentsMargins(16, 0, 16, 4);
    column->addWidget(heading);
    selector->setParent(sheet);
    column->addWidget(selector, 1);
    return sheet;
}

} // namespace

QCoro::Task<std::optional<QList<SelectableEntity>>> showEntitySelector(QWidget *context, SelectorServices services,
                                                                       QString title, EntitySelectorOptions options,
                                                                       QVariantList initialSelection,
                                                                       QuickPickHooks hooks)
{
    options.compact = false; // a sheet always shows the full view
    // Both selection callbacks stay empty: the outcome travels only through the closing of the
    // sheet, so toggles made before "confirm" are not reported.
    auto *selector = new EntitySelector(std::move(services), std::move(options), std::move(initialSelection), {}, {},
                                        std::move(hooks));
    QWidget *sheet = titledSelector(title, selector);
    // The awaited list type is the one EntitySelector::closeRoute passes to AppDialogs::close.
    co_return co_await AppDialogs::show<QList<SelectableEntity>>(sheet, context, kSelectorTopOffset);
}

QCoro::Task<std::optional<QVariantMap>> selectLocationForActivity(QWidget *context, SelectorServices services,
                                                                  QString activityType, QuickPickHooks hooks)
{
    // The scope is copied out at once, so nothing depends on the state pointer after the co_await
    // below, when the farm data may have changed.
    const farm::FarmDataLoadedState *state = farm::loadedFarmData(services.farmData.state());
    const std::optional<farm::StaffScope> scope = state ? state->staffScope : std::nullopt;
    // Must be read before services is moved into the selector call.
    const auto t = services.translations ? services.translations : locale::Translations::identity();
    const QString title = t->translate(u"entitySelector.selectLocationFor"_s,
                                       {{u"activityType"_s, locale::localizedScheduleTypeTitle(activityType, *t)}});
    EntitySelectorOptions options = EntitySelectorOptions::forActivities(activityType, scope);
    QVariantList noInitialIds;
    const std::optional<QList<SelectableEntity>> picked = co_await showEntitySelector(
        context, std::move(services), title, std::move(options), std::move(noInitialIds), std::move(hooks));
    // first() below needs a non-empty list.
    if (!picked || picked->isEmpty())
        co_return std::nullopt;
    const SelectableEntity &first = picked->first();
    co_return QVariantMap{{u"scope"_s, first.type},
                          {u"id"_s, QVariant::fromValue(first.id)},
                          {u"name"_s, first.name},
                          {u"activityType"_s, activityType}};
}

QCoro::Task<std::optional<ScopeFilter>> pickScopeFilter(QWidget *context, SelectorServices services,
                                                        QString currentType, std::function<void()> refresh)
{
    EntitySelectorOptions options;
    options.allowedTypes = {u"Farm"_s, u"Building"_s, u"Section"_s, u"Coop"_s, u"Flock"_s, u"Animal"_s};
    // "All" and an empty type leave preselectedType unset by this function; "Coop" is passed on as
    // the preselected type.
    if (currentType != u"All"_s && !currentType.isEmpty())
        options.preselectedType = currentType;
    // Lets selectSingle close the sheet on the tap; without it a tap would only mark the card and
    // this coroutine would keep waiting.
    options.closeOnSelect = true;
    const auto t = services.translations ? services.translations : locale::Translations::identity();
    const QString title = t->translate(u"common.selectScope"_s);
    const std::optional<QList<SelectableEntity>> picked =
        co_await showEntitySelector(context, std::move(services), title, std::move(options));
    if (!picked || picked->isEmpty())
        co_return std::nullopt;
    const SelectableEntity &first = picked->first();
    // Filled in field order, so the type goes in twice: a coop with id 12 gives type "Coop", id
    // 12, its name and typeTab "Coop".
    ScopeFilter filter{first.type, first.id, first.name, first.type};
    // Runs before the caller receives the filter. An empty function is skipped because calling it
    // would throw.
    if (refresh)
        refresh();
    co_return filter;
}

} // namespace tolvane::ui
