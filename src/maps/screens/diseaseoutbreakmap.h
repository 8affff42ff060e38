#pragma once

#include "engine/timings.h"
#include "locale/translations.h"
#include "maps/outbreaks.h"
#include "net/outsideservices.h"

#include <QtWidgets/QWidget>

#include <memory>
#include <vector>

class QLabel;
class QNetworkAccessManager;
class QStackedLayout;
class QTimer;
class QToolButton;

namespace tolvane::engine { class Clock; }
namespace tolvane::locale { class Translations; }
namespace tolvane::maps {

class DemoDataBanner;
class OfflineMapView;
class OutbreakMapLegend;
class OutbreakStatisticsPanel;
class TileLoader;
class TileMapView;

struct OutbreakMapTimings {
    /// The slow-map check.
    engine::Duration slowCheck{std::chrono::seconds(5)};
    /// How long the slow-map hint stays.
    engine::Duration hint{std::chrono::seconds(8)};
    engine::Duration switched{std::chrono::seconds(2)};
    engine::Duration fallback{std::chrono::seconds(4)};
};

struct OutbreakMapServices {
    net::OutsideServices outside;
    const engine::Clock &clock;
    std::shared_ptr<const locale::Translations> translations;
    /// Where tiles are kept between runs; none when empty.
    QString tileCacheFolder;
    OutbreakMapTimings timings{};
};

/// The disease monitor: demonstration outbreaks on a tile map (impact circles and markers) or on the static
/// world view, with the legend, the statistics, the filter sheet and the detail dialog. It watches tile
/// failures: after 8 it offers another provider, after 15 it falls back to the static view on its own.
class DiseaseOutbreakMap final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DiseaseOutbreakMap)
public:
    explicit DiseaseOutbreakMap(OutbreakMapServices services, QWidget *parent = nullptr);
    ~DiseaseOutbreakMap() override;

    /// The provider of an index: 0 OpenStreetMap, 1 CartoDB Light, 2 ESRI World Map; others as 0.
    static TileSource providerFor(const net::OutsideServices &outside, int index);

    const std::vector<DiseaseOutbreak> &allOutbreaks() const { return m_all; }
    const std::vector<DiseaseOutbreak> &displayedOutbreaks() const { return m_displayed; }
    const DiseaseFilter &filter() const { return m_filter; }
    int providerIndex() const { return m_providerIndex; }
    int tileErrorCount() const { return m_tileErrors; }
    bool useSimpleMap() const { return m_useSimpleMap; }
    bool manualMapChoice() const { return m_manualChoice; }
    bool slowHintShowing() const { return m_slowHintShowing; }
    bool slowCheckRunning() const;
    bool showLegend() const { return m_showLegend; }
    TileMapView *mapView() const { return m_map; }
    OfflineMapView *offlineView() const { return m_offline; }
    TileLoader *tileLoader() const { return m_loader; }

    void switchMapProvider();
    void toggleSimpleMap();
    void toggleLegend();
    QString tr(const QString &key, const locale::TranslationParams &params = {}) const;
    void onTileError();
    void applyFilter(const DiseaseFilter &filter);
    void openFilterSheet();
    void showOutbreakDetails(const DiseaseOutbreak &outbreak);

private:
    void loadOutbreaks();
    void showSlowMapHint();
    void fallBackToStaticView();
    void refresh();
    void updateMapLayers();
    void placeOverlays();
    void notify(const QString &text, engine::Duration duration, const QColor &colour,
                std::optional<std::pair<QString, std::function<void()>>> action = std::nullopt);
    bool eventFilter(QObject *watched, QEvent *event) override;

    OutbreakMapServices m_services;
    std::vector<DiseaseOutbreak> m_all;
    std::vector<DiseaseOutbreak> m_displayed;
    DiseaseFilter m_filter;
    bool m_showLegend = true;
    bool m_useSimpleMap = false;
    int m_providerIndex = 0;
    int m_tileErrors = 0;
    bool m_manualChoice = false;
    bool m_slowHintShowing = false;
    /// The slow-map hint has been shown; it is not shown again while the screen is open.
    bool m_slowHintGiven = false;
    GeoPoint m_mapCentre{40.0, 20.0};

    QNetworkAccessManager *m_network;
    TileLoader *m_loader;
    QTimer *m_slowCheck;
    QToolButton *m_modeButton = nullptr;
    QToolButton *m_providerButton = nullptr;
    QToolButton *m_legendButton = nullptr;
    QWidget *m_mapArea = nullptr;
    TileMapView *m_map = nullptr;
    OfflineMapView *m_offline = nullptr;
    OutbreakMapLegend *m_legend = nullptr;
    OutbreakStatisticsPanel *m_statistics = nullptr;
    QLabel *m_providerLabel = nullptr;
};

} // namespace tolvane::maps
