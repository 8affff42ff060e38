/*
 * Builds the outbreak screen and keeps its widgets in step with a few members: the filter, the
 * displayed outbreaks, the provider index and the simple-map and legend flags. The actions that
 * alter them call refresh(), which rewrites the buttons, the two map views, the statistics and the
 * overlays. m_all keeps the full list and m_displayed the part to be shown, whose order the
 * markers follow. Failures reported by the tile loader are counted apart from this and lead first
 * to a hint, then to the static view, until the user makes a choice of his own.
 */
#include "maps/screens/diseaseoutbreakmap.h"

#include "engine/clock.h"
#include "engine/widgets/look.h"
#include "engine/widgets/navigator.h"
#include "locale/translations.h"
#include "maps/screens/diseasefiltersheet.h"
#include "maps/screens/offlinemapview.h"
#include "maps/screens/outbreakwidgets.h"
#include "maps/screens/tileloader.h"
#include "maps/screens/tilemapview.h"
#include "ui/pickers/datepicker.h"

#include <algorithm>

#include <QtCore/QEvent>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtNetwork/QNetworkAccessManager>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tolvane::maps {

namespace look = engine::look;

namespace {

constexpr int kOverlayMargin = 16;

QToolButton *barAction(const QString &icon, const QString &tip, const QString &name, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setIcon(look::icon(icon, 22, look::OnSurface));
    button->setIconSize(QSize(22, 22));
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setToolTip(tip);
    return button;
}

} // namespace

// Index 0 has no case of its own and takes the last return together with out-of-range values, so a
// source always comes back. FarmLocationMapStep::providerFor numbers the same three providers in
// another order, so an index from one screen means a different map on the other.
TileSource DiseaseOutbreakMap::providerFor(const net::OutsideServices &outside, int index)
{
    switch (index) {
    case 1: return {u"CartoDB Light"_s, outside.cartoLightTiles, {u"a"_s, u"b"_s, u"c"_s, u"d"_s}};
    case 2: return {u"ESRI World Map"_s, outside.esriStreetTiles, {}};
    default: break;
    }
    return {u"OpenStreetMap"_s, outside.openStreetMapTiles, {u"a"_s, u"b"_s, u"c"_s}};
}

namespace {

/// The services with a table to speak from: English where none was handed in.
OutbreakMapServices withTranslations(OutbreakMapServices services)
{
    // tr() and the constructor dereference the table without a test, so the gap is filled before
    // m_services is stored.
    if (!services.translations)
        services.translations = locale::Translations::load(u"en"_s);
    return services;
}

} // namespace

QString DiseaseOutbreakMap::tr(const QString &key, const locale::TranslationParams &params) const
{
    return m_services.translations->translate(key, params);
}

// The initialisers run in the order the header declares the members: m_services comes before
// m_loader, which reads the application id and the cache folder from it, so that order has to
// stay. m_services also holds the clock by reference, and the clock must outlive the screen.
DiseaseOutbreakMap::DiseaseOutbreakMap(OutbreakMapServices services, QWidget *parent)
    : QWidget(parent), m_services(withTranslations(std::move(services))), m_filter(defaultDiseaseFilter()),
      m_network(new QNetworkAccessManager(this)),
      m_loader(new TileLoader(tileUserAgent(m_services.outside.tileApplicationId),
                              TileLoaderOptions{m_services.tileCacheFolder}, this)),
      m_slowCheck(new QTimer(this))
{
    setObjectName(u"DiseaseOutbreakMap"_s);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(u"#DiseaseOutbreakMap { background: %1; }"_s.arg(look::Background.name()));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *bar = new QWidget(this);
    bar->setObjectName(u"outbreakTopBar"_s);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(4, 4, 4, 4);
    row->setSpacing(0);
    QToolButton *back = barAction(u"arrow_back"_s, {}, u"outbreakBack"_s, bar);
    connect(back, &QToolButton::clicked, this, [this] {
        if (engine::Navigator *navigator = engine::Navigator::of(this))
            navigator->finish(this);
    });
    row->addWidget(back);
    QFont titleFont = look::textFont(look::TextStyle::Subtitle);
    titleFont.setBold(true);
    QLabel *title = look::textLabel(tr(u"outbreakMap.title"_s), titleFont, look::OnSurface, bar);
    title->setWordWrap(false);
    row->addWidget(title, 1);
    m_modeButton = barAction(u"map"_s, tr(u"outbreakMap.toSimple"_s), u"mapModeAction"_s, bar);
    connect(m_modeButton, &QToolButton::clicked, this, &DiseaseOutbreakMap::toggleSimpleMap);
    m_providerButton = barAction(u"layers"_s, tr(u"outbreakMap.switchProvider"_s), u"providerAction"_s, bar);
    connect(m_providerButton, &QToolButton::clicked, this, &DiseaseOutbreakMap::switchMapProvider);
    m_legendButton = barAction(u"legend_toggle"_s, tr(u"outbreakMap.toggleLegend"_s), u"legendAction"_s, bar);
    connect(m_legendButton, &QToolButton::clicked, this, &DiseaseOutbreakMap::toggleLegend);
    QToolButton *filter = barAction(u"filter_list"_s, tr(u"outbreakMap.filterTitle"_s), u"filterAction"_s, bar);
    connect(filter, &QToolButton::clicked, this, &DiseaseOutbreakMap::openFilterSheet);
    for (QToolButton *action : {m_modeButton, m_providerButton, m_legendButton, filter})
        row->addWidget(action);
    column->addWidget(bar);
    column->addWidget(new DemoDataBanner(*m_services.translations, this));

    m_mapArea = new QWidget(this);
    m_mapArea->setObjectName(u"outbreakMapArea"_s);
    // The map area has no layout because its children overlap; this filter reports its resizes to
    // eventFilter(), which has them placed by hand.
    m_mapArea->installEventFilter(this);
    column->addWidget(m_mapArea, 1);

    // Start-up: the centre, the outbreaks, then provider 1 and the slow-map check.
    loadOutbreaks();
    m_providerIndex = 1;
    m_loader->setSource(providerFor(m_services.outside, m_providerIndex));
    connect(m_loader, &TileLoader::tileFailed, this, [this] { onTileError(); });
    m_map = new TileMapView(m_loader, m_mapCentre, 8, m_mapArea);
    m_map->setZoomLimits(1, 15);
    // updateMapLayers() adds one marker per displayed outbreak in the same order, so a marker's
    // index is also an index into m_displayed. With three outbreaks shown, 0 to 2 open a dialog
    // and any other index is ignored.
    connect(m_map, &TileMapView::markerTapped, this, [this](int index) {
        if (index >= 0 && index < static_cast<int>(m_displayed.size()))
            showOutbreakDetails(m_displayed[static_cast<std::size_t>(index)]);
    });
    m_legend = new OutbreakMapLegend(*m_services.translations, m_mapArea);
    m_statistics = new OutbreakStatisticsPanel(m_services.translations, m_mapArea);
    m_providerLabel = new QLabel(m_mapArea);
    m_providerLabel->setObjectName(u"providerName"_s);
    QFont small = look::font(8);
    small.setPixelSize(10);
    m_providerLabel->setFont(small);
    m_providerLabel->setStyleSheet(u"color:#212121; background: rgba(255,255,255,230); border-radius:4px; padding:3px 6px;"_s);

    m_slowCheck->setInterval(std::chrono::duration_cast<std::chrono::milliseconds>(m_services.timings.slowCheck));
    connect(m_slowCheck, &QTimer::timeout, this, [this] {
        if (m_tileErrors > 7 && !m_manualChoice && !m_slowHintShowing && !m_slowHintGiven && !m_useSimpleMap)
            showSlowMapHint();
    });
    m_slowCheck->start();
    // Comes last because refresh() uses the map, the legend, the statistics and the provider label
    // without testing them for null.
    refresh();
}

DiseaseOutbreakMap::~DiseaseOutbreakMap() = default;

bool DiseaseOutbreakMap::slowCheckRunning() const
{
    return m_slowCheck->isActive();
}

void DiseaseOutbreakMap::loadOutbreaks()
{
    // Runs before the map widgets exist, so it only fills the lists and leaves the drawing to the
    // refresh() at the end of the constructor. m_displayed starts as the whole list; matches() is
    // first asked in applyFilter().
    m_all = generateSampleOutbreaks(m_services.clock);
    const std::vector<DiseaseOutbreak> local = generateLocalOutbreaks(m_services.clock);
    m_all.insert(m_all.end(), local.begin(), local.end());
    m_displayed = m_all;
}

void DiseaseOutbreakMap::applyFilter(const DiseaseFilter &filter)
{
    m_filter = filter;
    // Starts again from m_all, so a wider filter brings back outbreaks that a narrower one had
    // dropped.
    m_displayed.clear();
    for (const DiseaseOutbreak &outbreak : m_all)
        if (matches(m_filter, outbreak))
            m_displayed.push_back(outbreak);
    refresh();
}

void DiseaseOutbreakMap::notify(const QString &text, engine::Duration duration, const QColor &colour,
                                std::optional<std::pair<QString, std::function<void()>>> action)
{
    engine::Navigator *navigator = engine::Navigator::of(this);
    if (!navigator)
        return;
    std::optional<engine::Navigator::SnackAction> snackAction;
    if (action)
        snackAction = engine::Navigator::SnackAction{action->first, action->second};
    navigator->showSnackBar(text, duration, colour, snackAction);
}

void DiseaseOutbreakMap::switchMapProvider()
{
    // Steps from the starting 1 to 2, then 0, then 1 again. The failures counted so far belong to
    // the former provider, so the count restarts at 0, and m_manualChoice ends the automatic hint
    // and fallback. The loader gets its new source before reloadTiles(), or the old provider would
    // be asked again.
    m_providerIndex = (m_providerIndex + 1) % 3;
    m_tileErrors = 0;
    m_manualChoice = true;
    m_slowHintShowing = false;
    const TileSource source = providerFor(m_services.outside, m_providerIndex);
    m_loader->setSource(source);
    m_map->reloadTiles();
    refresh();
    notify(tr(u"outbreakMap.switchedTo"_s, {{u"name"_s, source.name}}), m_services.timings.switched, look::Card);
}

void DiseaseOutbreakMap::toggleSimpleMap()
{
    m_useSimpleMap = !m_useSimpleMap;
    m_manualChoice = true;
    m_slowHintShowing = false;
    refresh();
}

void DiseaseOutbreakMap::toggleLegend()
{
    m_showLegend = !m_showLegend;
    refresh();
}

void DiseaseOutbreakMap::onTileError()
{
    // Only the tile map counts, and only until the user chose a provider or a mode.
    if (m_manualChoice || m_useSimpleMap)
        return;
    // Failures 1 to 7 only count, the 8th shows the hint, 9 to 14 count on behind it, and the 15th
    // makes the test > 14 true and brings in the static view. After that m_useSimpleMap stops the
    // counting.
    ++m_tileErrors;
    if (m_tileErrors > 7 && !m_slowHintShowing && !m_slowHintGiven)
        showSlowMapHint();
    if (m_tileErrors > 14)
        fallBackToStaticView();
}

void DiseaseOutbreakMap::showSlowMapHint()
{
    // Said once: a hint coming back every few seconds over a map that will not load (or over the static view it
    // fell back to) only hides the screen.
    m_slowHintShowing = true;
    m_slowHintGiven = true;
    // The snack bar may still hold this callback when the screen is gone, so it tests a guarded
    // pointer instead of capturing this.
    QPointer<DiseaseOutbreakMap> self(this);
    notify(tr(u"outbreakMap.slowHint"_s), m_services.timings.hint,
           look::Orange, std::pair{tr(u"outbreakMap.switch"_s), std::function<void()>([self] {
               if (!self)
                   return;
               self->m_slowHintShowing = false;
               self->m_manualChoice = true;
               self->switchMapProvider();
           })});
    // Clears the flag when the hint's time is up and its button was not pressed. With this as the
    // context, Qt drops the call if the screen is destroyed first.
    QTimer::singleShot(std::chrono::duration_cast<std::chrono::milliseconds>(m_services.timings.hint), this,
                       [this] { m_slowHintShowing = false; });
}

void DiseaseOutbreakMap::fallBackToStaticView()
{
    if (m_useSimpleMap)
        return;
    m_useSimpleMap = true;
    // The static view is up and the user has been told: the watch for a slow map has nothing left to say.
    m_slowCheck->stop();
    refresh();
    notify(tr(u"outbreakMap.providersUnavailable"_s), m_services.timings.fallback, look::Red);
}

void DiseaseOutbreakMap::openFilterSheet()
{
    engine::Navigator *navigator = engine::Navigator::of(this);
    if (!navigator)
        return;
    // The chosen filter comes back through the callback, which tests this pointer because the
    // screen may be gone by then. The task returned by showSheet() is therefore not awaited.
    QPointer<DiseaseOutbreakMap> self(this);
    const auto t = m_services.translations;
    auto *sheet = new DiseaseFilterSheet(
        m_filter,
        [self](const DiseaseFilter &filter) {
            if (self)
                self->applyFilter(filter);
        },
        ui::datePickerOver(this, *t), m_services.clock, t);
    sheet->setMinimumHeight(int(navigator->height() * 0.8));
    engine::SheetOptions options;
    options.maxHeightShare = 0.9;
    QCoro::Task<std::optional<bool>> shown = navigator->showSheet<bool>(sheet, options);
    Q_UNUSED(shown);
}

// The width share is the smaller of 0.92 and 400 divided by the navigator's width: 1000 pixels
// give 0.4, while 360 give 1.11 and are held to 0.92. The max() with 1 keeps a navigator without
// width from causing a division by zero.
void DiseaseOutbreakMap::showOutbreakDetails(const DiseaseOutbreak &outbreak)
{
    engine::Navigator *navigator = engine::Navigator::of(this);
    if (!navigator)
        return;
    engine::SheetOptions options;
    options.placement = engine::SheetPlacement::Centre;
    // The dialog is at most 400 pixels wide: on a wide window its box is no wider, so no empty panel shows beside it.
    options.widthShare = std::min(0.92, 400.0 / std::max(1, navigator->width()));
    options.maxHeightShare = 0.85;
    QCoro::Task<std::optional<bool>> shown = navigator->showSheet<bool>(new OutbreakDetailDialog(outbreak, *m_services.translations), options);
    Q_UNUSED(shown);
}

void DiseaseOutbreakMap::updateMapLayers()
{
    std::vector<MapCircle> circles;
    std::vector<MapMarker> markers;
    for (const DiseaseOutbreak &outbreak : m_displayed) {
        // The status shows only in the opacity of the fill; the border takes the severity colour
        // without it, so a faint circle still has a clear edge. The radius is converted from
        // kilometres to metres, 25 becoming 25000.
        QColor fill = severityColour(outbreak.severity);
        fill.setAlphaF(float(statusOpacity(outbreak.status)));
        circles.push_back(MapCircle{outbreak.location, outbreak.radiusKm * 1000.0, fill, severityColour(outbreak.severity), 2});
        markers.push_back(MapMarker{outbreak.location, outbreakBadge(outbreak.severity, 40, 20, 2)});
    }
    m_map->setCircles(std::move(circles));
    m_map->setMarkers(std::move(markers));
}

void DiseaseOutbreakMap::refresh()
{
    m_modeButton->setToolTip(tr(m_useSimpleMap ? u"outbreakMap.toFull"_s : u"outbreakMap.toSimple"_s));
    m_modeButton->setIcon(look::icon(m_useSimpleMap ? u"map"_s : u"public"_s, 22, look::OnSurface));
    m_providerButton->setVisible(!m_useSimpleMap);
    m_legendButton->setIcon(look::icon(m_showLegend ? u"visibility"_s : u"visibility_off"_s, 22, look::OnSurface));
    m_map->setVisible(!m_useSimpleMap);
    // The static view exists only while it is in use: made by the first refresh in simple mode,
    // kept through later ones, deleted when the tile map returns. The tile map is merely hidden,
    // so m_map stays valid throughout.
    if (m_useSimpleMap && !m_offline) {
        QPointer<DiseaseOutbreakMap> self(this);
        m_offline = new OfflineMapView(m_services.outside.worldPictureBase, m_network, [self](const DiseaseOutbreak &o) {
            if (self)
                self->showOutbreakDetails(o);
        }, tr(u"outbreakMap.staticMapView"_s), tr(u"outbreakMap.offlineMapView"_s), m_mapArea);
        m_offline->show();
    } else if (!m_useSimpleMap && m_offline) {
        // A new static view starts again with the picture next time.
        delete m_offline;
        m_offline = nullptr;
    }
    if (m_offline)
        m_offline->setOutbreaks(m_displayed);
    updateMapLayers();
    m_statistics->display(m_displayed);
    m_legend->setVisible(m_showLegend);
    m_providerLabel->setText(providerFor(m_services.outside, m_providerIndex).name);
    m_providerLabel->setVisible(!m_useSimpleMap);
    placeOverlays();
}

void DiseaseOutbreakMap::placeOverlays()
{
    const QRect area = m_mapArea->rect();
    m_map->setGeometry(area);
    if (m_offline)
        m_offline->setGeometry(area);
    // Each overlay is first sized to its contents, because its position is reckoned from that
    // size. In an area of 800 by 600, a legend 180 wide goes to x = 604, y = 16, and statistics
    // 120 high go to x = 16, y = 464.
    m_legend->adjustSize();
    m_legend->move(area.width() - m_legend->width() - kOverlayMargin, kOverlayMargin);
    m_statistics->adjustSize();
    m_statistics->move(kOverlayMargin, area.height() - m_statistics->height() - kOverlayMargin);
    m_providerLabel->adjustSize();
    m_providerLabel->move(area.width() - m_providerLabel->width() - kOverlayMargin,
                          area.height() - m_providerLabel->height() - kOverlayMargin);
    // A static view just made by refresh() is the newest child and would lie over the older ones;
    // raising the overlays puts them back on top.
    for (QWidget *overlay : {static_cast<QWidget *>(m_legend), static_cast<QWidget *>(m_statistics),
                             static_cast<QWidget *>(m_providerLabel)})
        overlay->raise();
}

bool DiseaseOutbreakMap::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_mapArea && event->type() == QEvent::Resize)
        placeOverlays();
    return QWidget::eventFilter(watched, event);
}

} // namespace tolvane::maps
