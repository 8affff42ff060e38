/*
 * Draws the four completion tiles of the activity dashboard from a fixed table that gives each
 * tile its label, state key, colour and icon. render() throws away all tiles and builds them again
 * from the dashboard state, recording each text and permission in lists that follow the table's
 * order. One request, under feature 701, asks for the figures, while each tile is checked against
 * the feature of its own key.
 */
#include "dashboard/screens/cards/activitycompletiontiles.h"

#include "dashboard/data/activitycharts.h"
#include "engine/widgets/look.h"
#include "locale/numberforms.h"
#include "locale/translations.h"
#include "ui/cards/cardlook.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;
namespace look = tolvane::engine::look;

namespace tolvane::dashboard {

namespace {

struct Tile {
    const char16_t *label;
    const char *key;
    QColor colour;
    const char16_t *icon;
};

const Tile tiles[] = {
    {u"activity.dashboard.collection", "activityProduceCollectionCompletion", look::Orange, u"egg"},
    {u"activity.dashboard.feeding", "activityFeedingCompletion", look::Green, u"restaurant"},
    {u"activity.dashboard.sanitation", "activitySanitationCompletion", look::Blue, u"cleaning_services"},
    {u"activity.dashboard.health_check", "activityHealthCheckCompletion", look::Red, u"medical_services"},
};

// Finds the feature that guards a figure by its key; a key missing from the list falls back to
// 701, the feature of the whole request.
qint64 featureOf(const char *key)
{
    for (const ActivityFigureKey &k : activityFigureKeys())
        if (std::string_view(k.key) == key)
            return k.feature;
    return 701;
}

} // namespace

double completionTilePercent(const nlohmann::json *value)
{
    // A missing value or a string, null or object reads as 0 instead of making get<double>()
    // throw.
    if (!value || !value->is_number())
        return 0;
    const double v = value->get<double>();
    // NaN is caught first because std::clamp would let it through. So 66.9 stays 66.9, 120 becomes
    // 100 and -3 becomes 0.
    return std::isfinite(v) ? std::clamp(v, 0.0, 100.0) : 0.0;
}

ActivityCompletionTiles::ActivityCompletionTiles(ui::DashboardContextPtr context, QWidget *parent)
    : ui::DashboardCard(std::move(context), u"RequestActivityDashboardData"_s, ActivityScreen, parent)
{
    setObjectName(u"ActivityCompletionTiles"_s);
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(6);
    // m_row must exist by now, as render() starts by emptying it.
    render();
}

QStringList ActivityCompletionTiles::watchedKeys() const
{
    QStringList keys;
    for (const Tile &tile : tiles)
        keys << QString::fromLatin1(tile.key);
    return keys;
}

void ActivityCompletionTiles::requestData()
{
    const farm::FarmDataLoadedState *loaded = farm::loadedFarmData(context().farmData.state());
    // Nothing is asked before the farm data is loaded and a farm is selected, or when feature 701
    // is denied.
    if (!loaded || !loaded->selectedFarmId || (context().hasFeature && !context().hasFeature(701)))
        return;
    send({toRequest(RequestActivityDashboardData{*loaded->selectedFarmId, context().clock.now()},
                    context().dashboard.requestContext())});
}

void ActivityCompletionTiles::render()
{
    // Deleting a layout item does not delete its widget, so the tile goes first and then the item
    // that held it.
    while (QLayoutItem *item = m_row->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_texts.clear();
    m_allowed.clear();
    const locale::Translations &t = *context().translations;
    const DashboardDataState &state = context().dashboard.state();
    const std::optional<qint64> farm = farm::farmData(context().farmData.state()).selectedFarmId;
    for (const Tile &tile : tiles) {
        const QString key = QString::fromLatin1(tile.key);
        const bool allowed = !context().hasFeature || context().hasFeature(featureOf(tile.key));
        const auto entry = state.entries.constFind(key);
        // Only a stored value of the selected farm counts; right after a farm change the tiles
        // fall back to 0% until its own figures arrive.
        const bool ours = farm && entry != state.entries.cend() && entry->hasValue && entry->farmId == *farm;
        const double percent = allowed && ours ? completionTilePercent(readComputedData(state, key)) : 0.0;
        const QColor colour = allowed ? tile.colour : look::Grey;
        // The text cuts the decimals off, so 99.9 reads 99% and 100% appears only when all is
        // done; the ring gets the uncut value.
        const QString text = locale::percentText(std::trunc(percent), 0);
        m_texts << text;
        m_allowed << allowed;

        auto *box = new QFrame(this);
        box->setObjectName(u"completionTile"_s);
        QColor border = colour;
        border.setAlphaF(0.2);
        // The border is bound to the object name, as a bare rule would also reach the labels
        // inside. HexArgb is needed because the default colour name drops the alpha.
        box->setStyleSheet(u"#completionTile { border: 1px solid %1; border-radius: 12px; }"_s.arg(border.name(QColor::HexArgb)));
        auto *column = new QVBoxLayout(box);
        column->setContentsMargins(4, 8, 4, 8);
        column->setSpacing(4);
        auto *icon = new QLabel(box);
        QColor tint = colour;
        tint.setAlphaF(0.1);
        icon->setPixmap(look::icon(QString::fromUtf16(tile.icon), 16, colour).pixmap(16, 16));
        icon->setFixedSize(26, 26);
        icon->setAlignment(Qt::AlignCenter);
        // A radius of 13 on the fixed 26 by 26 label makes the tinted background a circle.
        icon->setStyleSheet(u"background: %1; border-radius: 13px;"_s.arg(tint.name(QColor::HexArgb)));
        column->addWidget(icon, 0, Qt::AlignHCenter);
        column->addWidget(new ui::CompletionRing(percent, colour, text, 50, box), 0, Qt::AlignHCenter);
        QLabel *label = look::textLabel(t.translate(QString::fromUtf16(tile.label)), look::font(10),
                                        allowed ? look::OnSurface : look::Grey, box);
        label->setAlignment(Qt::AlignHCenter);
        label->setWordWrap(true);
        column->addWidget(label);
        // Equal stretch gives all tiles the same share of the width, whatever the length of their
        // labels.
        m_row->addWidget(box, 1);
    }
}

} // namespace tolvane::dashboard
