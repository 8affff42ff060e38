#pragma once

#include "maps/locationlookup.h"
#include "maps/wizardlocation.h"
#include "net/outsideservices.h"

#include <QtWidgets/QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QToolButton;

namespace tolvane::access { class AccessController; }
namespace tolvane::engine::look { class FittedLinesLabel; }
namespace tolvane::ui { class ProgressRing; }
namespace tolvane::locale { class Translations; }
namespace tolvane::maps {

class TileLoader;
class TileMapView;

struct FarmLocationStepServices {
    access::AccessController &access;
    std::shared_ptr<const locale::Translations> translations;
    LocationLookup &lookup;
    net::OutsideServices outside;
    /// Where tiles are kept between runs; none when empty.
    QString tileCacheFolder;
    /// How long the provider's announcement stays.
    engine::Duration switchedNotice{std::chrono::seconds(2)};
    /// How long the word that no provider's tiles load stays.
    engine::Duration tilesUnavailableNotice{std::chrono::seconds(6)};
};

/// What the wizard hands the page each time it builds it.
struct FarmLocationStepArguments {
    LocationDesignAccess design;
    std::function<void()> onNext;
    std::function<void()> onBack;
    std::optional<GeoPoint> initialPoint;
    std::optional<QString> initialAddress;
    bool wizardLookupIdle = true;
};

/// The location page of the farm creation wizard: an address search, a tile map with the farm's marker, the
/// device's location and a provider switch, and the chosen point's coordinates, address and time zone. Every way
/// of choosing writes the design's location, label and zone; the user's own pick supersedes lookups still
/// running, and nothing is written after the page is gone.
class FarmLocationMapStep final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FarmLocationMapStep)
public:
    static constexpr qint64 FeatureCode = 102;
    static TileSource providerFor(const net::OutsideServices &outside, int index);

    FarmLocationMapStep(FarmLocationStepServices services, FarmLocationStepArguments arguments, QWidget *parent = nullptr);
    ~FarmLocationMapStep() override;

    GeoPoint selectedPoint() const { return m_point; }
    const QString &addressText() const { return m_address; }
    const std::optional<QString> &timezoneLabel() const { return m_timezone; }
    int providerIndex() const { return m_providerIndex; }
    bool providerSwitched() const { return m_providerSwitched; }
    bool saidTilesUnavailable() const { return m_tilesUnavailableSaid; }
    AddressSearch *search() const { return m_search; }
    TileMapView *mapView() const { return m_map; }
    QLineEdit *searchField() const { return m_field; }
    QPushButton *continueButton() const { return m_continue; }

    void placePointOnMap(GeoPoint point);
    void selectSearchResult(const PlaceResult &result);
    void clearAddressSearch();
    QCoro::Task<> locateByDevice();
    void switchTileProvider();
    void countTileError();

private:
    void buildPage();
    void initialPositioning();
    void parseStoredFarmLocation();
    QCoro::Task<> lookupIpLocation(quint64 pick);
    void applyPickedPoint(GeoPoint point);
    void refresh();
    void rebuildResults();
    QString text(const QString &key) const;

    FarmLocationStepServices m_services;
    FarmLocationStepArguments m_arguments;
    GeoPoint m_point{6.5244, 3.3792};
    QString m_address;
    std::optional<QString> m_timezone;
    bool m_locatingDevice = false;
    int m_providerIndex = 1;
    int m_tileErrors = 0;
    bool m_providerSwitched = false;
    /// The last switch was the step's own, after the first provider failed.
    bool m_switchedByItself = false;
    bool m_tilesUnavailableSaid = false;
    /// Grows with every choice of a point; a lookup started before the latest choice leaves it alone.
    quint64 m_pick = 0;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);

    AddressSearch *m_search = nullptr;
    TileLoader *m_loader = nullptr;
    TileMapView *m_map = nullptr;
    QLineEdit *m_field = nullptr;
    QToolButton *m_clear = nullptr;
    ui::ProgressRing *m_searching = nullptr;
    QListWidget *m_results = nullptr;
    QLabel *m_badge = nullptr;
    QToolButton *m_locate = nullptr;
    ui::ProgressRing *m_locateRing = nullptr;
    QPushButton *m_useCurrent = nullptr;
    ui::ProgressRing *m_useCurrentRing = nullptr;
    QLabel *m_coordinates = nullptr;
    engine::look::FittedLinesLabel *m_addressLabel = nullptr;
    QLabel *m_zoneLabel = nullptr;
    QPushButton *m_continue = nullptr;
};

} // namespace tolvane::maps
