/*
 * Ties chart cards to the shared dashboard context: one range picker at a time per flag, assistant
 * calls that tolerate a vanished context, and insight texts chosen by permission and loaded farm
 * data.
 */
#include "ui/cards/cardhooks.h"

#include "farm/farmdatastates.h"

#include <QtCore/QPointer>

namespace tolvane::ui {

QCoro::Task<std::optional<DateRange>> pickCardRange(QWidget *card, const locale::Translations &translations,
                                                    bool *picking, const DatePickerOptions &options)
{
    if (*picking)
        co_return std::nullopt;
    *picking = true;
    // The card can be deleted while the picker is open, and the flag may go with it, so it is
    // cleared only if the card still lives.
    QPointer<QWidget> alive(card);
    std::optional<DateRange> picked = co_await showDateRangePicker(card, translations, options);
    if (!alive)
        co_return std::nullopt;
    *picking = false;
    co_return picked;
}

ChartAssistantHooks chartAssistantHooks(const DashboardContextPtr &context)
{
    // Held weakly, the context is not kept alive by its cards; once it is gone the hooks do
    // nothing.
    std::weak_ptr<const DashboardContext> weak = context;
    return {
        [weak](QWidget *where, const QString &key, const QString &longInsight) {
            if (const auto c = weak.lock(); c && c->explainCard)
                c->explainCard(where, key, longInsight);
        },
        [weak](QWidget *where) {
            if (const auto c = weak.lock(); c && c->openAssistant)
                c->openAssistant(where);
        },
    };
}

bool cardFeatureGranted(const DashboardContext &context, qint64 feature)
{
    return !context.hasFeature || context.hasFeature(feature);
}

dashboard::InsightTexts cardInsightTexts(const DashboardContext &context, const QString &insightKey,
                                         const QString &stem, qint64 feature)
{
    // Until the farm data is loaded, the chooser gets a null insights pointer.
    const farm::FarmDataLoadedState *loaded = farm::loadedFarmData(context.farmData.state());
    return dashboard::chooseInsightTexts(loaded ? &loaded->insights.get() : nullptr, insightKey, stem,
                                         cardFeatureGranted(context, feature), *context.translations);
}

} // namespace tolvane::ui
