/*
 * Runs the page on which the farm's point is set: by a tap on the map, an address result, the
 * device's position or, failing that, its IP address. Each way sets the point, the address and,
 * where known, the time zone in members, passes them to m_arguments.design and ends in refresh(),
 * which redraws the page. The lookups are coroutines that may finish late: m_alive tells them
 * whether the step still exists, m_pick whether a newer choice was made. Tile failures are handled
 * apart, with one automatic change of provider and one notice.
 */
#include "maps/screens/farmlocationstep.h"

#include "access/accesscontroller.h"
#include "access/screens/noaccesspanel.h"
#include "engine/widgets/look.h"
#include "engine/widgets/navigator.h"
#include "locale/translations.h"
#include "maps/screens/tileloader.h"
#include "maps/screens/tilemapview.h"
#include "engine/widgets/fittedlines.h"
#include "ui/progressring.h"

#include <QtCore/QTimer>
#include <algorithm>
#include <cmath>
#include <QtGui/QPainter>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tolvane::maps {

namespace look = engine::look;

namespace {

constexpr int kResultsHeight = 200;
/// A map shorter than this has no room for the zoom buttons beside the locate and layers buttons.
constexpr int kZoomButtonsRoom = 280;
/// Failures of the provider switched to by itself after which the step says that tiles cannot be loaded.
constexpr int kTilesUnavailableAfter = 5;

/// One row of the address results: the kind's icon, the name in medium weight, the address in grey on one
/// line with an ellipsis, and the green "Global" badge of the worldwide geocoder.
QWidget *placeResultRow(const PlaceResult &result, const QString &badge, const QString &unnamed, QWidget *parent);

/// The farm's marker: a white pin on a circle of the primary colour with a white border, 40 across.
QPixmap farmMarker()
{
    // The pixmap has 88 by 88 real pixels but a ratio of 2, so the drawing below works in units of
    // 44 by 44 and stays sharp on dense screens.
    QPixmap pixmap(QSize(44, 44) * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 50));
    painter.drawEllipse(QRectF(2, 4, 40, 40));
    painter.setPen(QPen(Qt::white, 3));
    painter.setBrush(look::Primary);
    // A pen is centred on the edge it draws, so 37 across plus 1.5 of border on each side makes
    // 40. The outer edge then matches the box from (2, 0) in which the glyph is centred.
    painter.drawEllipse(QRectF(3.5, 1.5, 37, 37));
    painter.setFont(look::iconFont(22));
    painter.setPen(Qt::white);
    painter.drawText(QRectF(2, 0, 40, 40), Qt::AlignCenter, look::iconGlyph(u"location_on"_s));
    return pixmap;
}

/// The icon and colour of a result's kind.
std::pair<QString, QColor> placeKindStyle(const QString &type)
{
    // Kinds are compared in lower case, so "City" and "city" get the same icon; a kind outside the
    // lists, or an empty one, ends at the grey pin.
    const QString kind = type.toLower();
    if (kind == u"city"_s || kind == u"town"_s || kind == u"village"_s)
        return {u"location_city"_s, look::Blue};
    if (kind == u"country"_s)
        return {u"flag"_s, look::Green};
    if (kind == u"state"_s || kind == u"administrative"_s)
        return {u"map"_s, look::Orange};
    if (kind == u"house"_s || kind == u"building"_s)
        return {u"home"_s, QColor(0x79, 0x55, 0x48)};
    if (kind == u"amenity"_s)
        return {u"place"_s, QColor(0x9c, 0x27, 0xb0)};
    return {u"location_on"_s, look::Grey};
}

} // namespace

// Index 1 and out-of-range values share the last return, so ESRI is the default here, whereas
// DiseaseOutbreakMap falls back to OpenStreetMap and numbers the three differently.
// switchTileProvider() steps through 0, 1 and 2, so each of them must keep a provider.
TileSource FarmLocationMapStep::providerFor(const net::OutsideServices &outside, int index)
{
    switch (index) {
    case 0: return {u"CartoDB Light"_s, outside.cartoLightTiles, {u"a"_s, u"b"_s, u"c"_s, u"d"_s}};
    case 2: return {u"OpenStreetMap"_s, outside.openStreetMapTiles, {u"a"_s, u"b"_s, u"c"_s}};
    default: break;
    }
    return {u"ESRI World Map"_s, outside.esriStreetTiles, {}};
}

FarmLocationMapStep::FarmLocationMapStep(FarmLocationStepServices services, FarmLocationStepArguments arguments,
                                         QWidget *parent)
    : QWidget(parent), m_services(std::move(services)), m_arguments(std::move(arguments))
{
    setObjectName(u"FarmLocationMapStep"_s);
    // Without the feature the step holds only the panel with its Back handler. buildPage() is
    // skipped and the page's widgets are not made, which refresh() recognises by the absent map.
    if (!m_services.access.hasFeatureAccess(FeatureCode)) {
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        auto *panel = new access::NoAccessPanel(m_services.access, m_services.translations, FeatureCode,
                                                text(u"privy.features.farmLocationSetup"_s),
                                                text(u"privy.messages.farmLocationSetupDesc"_s), m_arguments.onBack);
        panel->setObjectName(u"noAccessPanel"_s);
        column->addWidget(panel);
        return;
    }
    // The page comes first because positioning moves the map and may start a lookup that calls
    // refresh() at once. The last refresh() is needed as well: some paths through
    // initialPositioning() set members without showing them.
    buildPage();
    initialPositioning();
    refresh();
}

FarmLocationMapStep::~FarmLocationMapStep() = default;

QString FarmLocationMapStep::text(const QString &key) const
{
    return m_services.translations ? m_services.translations->translate(key) : key;
}

void FarmLocationMapStep::buildPage()
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 8, 12, 12);
    column->setSpacing(8);

    auto *header = new QWidget(this);
    header->setObjectName(u"locationHeader"_s);
    header->setAttribute(Qt::WA_StyledBackground);
    header->setStyleSheet(look::cardStyle(u"locationHeader"_s));
    auto *headerColumn = new QVBoxLayout(header);
    headerColumn->setContentsMargins(14, 12, 14, 12);
    headerColumn->setSpacing(6);
    QFont titleFont = look::textFont(look::TextStyle::Title);
    titleFont.setBold(true);
    headerColumn->addWidget(look::textLabel(text(u"farmCreation.location.title"_s), titleFont, look::OnSurface, header));
    headerColumn->addWidget(look::textLabel(text(u"farmCreation.location.subtitle"_s), look::textFont(look::TextStyle::Body),
                                            look::Muted, header));
    auto *searchRow = new QHBoxLayout;
    searchRow->setSpacing(8);
    m_field = new QLineEdit(header);
    m_field->setObjectName(u"locationSearch"_s);
    m_field->setPlaceholderText(text(u"farmCreation.location.searchHint"_s));
    m_field->addAction(look::icon(u"search"_s, 18, look::Muted), QLineEdit::LeadingPosition);
    m_field->setMinimumHeight(40);
    searchRow->addWidget(m_field, 1);
    m_searching = new ui::ProgressRing(18, look::Primary, header);
    m_searching->setObjectName(u"searchProgress"_s);
    searchRow->addWidget(m_searching);
    m_clear = new QToolButton(header);
    m_clear->setObjectName(u"clearSearch"_s);
    m_clear->setIcon(look::icon(u"clear"_s, 18, look::Muted));
    m_clear->setAutoRaise(true);
    connect(m_clear, &QToolButton::clicked, this, &FarmLocationMapStep::clearAddressSearch);
    searchRow->addWidget(m_clear);
    m_useCurrent = new QPushButton(look::icon(u"my_location"_s, 18, look::OnSurface),
                                   text(u"farmCreation.location.useCurrentLocation"_s), header);
    m_useCurrent->setObjectName(u"useCurrentLocation"_s);
    m_useCurrent->setCursor(Qt::PointingHandCursor);
    m_useCurrent->setStyleSheet(look::filledButtonStyle(look::Primary));
    // This button and the round one on the map start the same lookup. A tap on either while it
    // runs is turned away inside locateByDevice(), and both show their rings from
    // m_locatingDevice.
    connect(m_useCurrent, &QPushButton::clicked, this, [this] {
        QCoro::Task<> locating = locateByDevice();
        Q_UNUSED(locating);
    });
    // The lookup can take up to its whole time limit: the button shows it is running in place of its icon.
    m_useCurrentRing = new ui::ProgressRing(16, look::OnSurface, m_useCurrent);
    m_useCurrentRing->setObjectName(u"useCurrentProgress"_s);
    m_useCurrentRing->hide();
    auto *inside = new QHBoxLayout(m_useCurrent);
    inside->setContentsMargins(20, 0, 20, 0);
    inside->addWidget(m_useCurrentRing, 0, Qt::AlignVCenter);
    inside->addStretch(1);
    searchRow->addWidget(m_useCurrent);
    headerColumn->addLayout(searchRow);
    column->addWidget(header);

    m_results = new QListWidget(this);
    m_results->setObjectName(u"locationResults"_s);
    m_results->setStyleSheet(u"QListWidget { background:%1; border-radius:8px; } QListWidget::item { border-bottom:1px solid %2; }"_s
                                 .arg(look::Card.name(), look::Outline.name()));
    // rebuildResults() makes one row per result in the same order, so the row number is also the
    // index into results().
    connect(m_results, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        const int row = m_results->row(item);
        if (row >= 0 && row < static_cast<int>(m_search->results().size()))
            selectSearchResult(m_search->results()[static_cast<std::size_t>(row)]);
    });
    column->addWidget(m_results);

    m_search = new AddressSearch(m_services.lookup, this);
    connect(m_search, &AddressSearch::changed, this, &FarmLocationMapStep::rebuildResults);
    // textEdited is sent only for the user's typing, so clearing the field in code starts no
    // search; textChanged covers both and lets refresh() show or hide the clear button.
    connect(m_field, &QLineEdit::textEdited, m_search, &AddressSearch::onQueryChanged);
    connect(m_field, &QLineEdit::textChanged, this, [this] { refresh(); });

    m_loader = new TileLoader(tileUserAgent(m_services.outside.tileApplicationId),
                              TileLoaderOptions{m_services.tileCacheFolder}, this);
    m_loader->setSource(providerFor(m_services.outside, m_providerIndex));
    connect(m_loader, &TileLoader::tileFailed, this, [this] { countTileError(); });
    m_map = new TileMapView(m_loader, m_point, 15, this);
    connect(m_map, &TileMapView::mapTapped, this, &FarmLocationMapStep::placePointOnMap);
    column->addWidget(m_map, 1);
    m_badge = new QLabel(m_map);
    m_badge->setObjectName(u"mapBadge"_s);
    m_locate = mapOverlayButton(u"my_location"_s, u"mapLocate"_s, 38, true, m_map);
    m_locateRing = new ui::ProgressRing(20, QColor(0x42, 0x42, 0x42), m_locate);
    m_locateRing->setObjectName(u"locateProgress"_s);
    m_locateRing->move((38 - 20) / 2, (38 - 20) / 2);
    m_locateRing->hide();
    connect(m_locate, &QToolButton::clicked, this, [this] {
        QCoro::Task<> locating = locateByDevice();
        Q_UNUSED(locating);
    });
    QToolButton *layers = mapOverlayButton(u"layers"_s, u"mapLayers"_s, 38, true, m_map);
    connect(layers, &QToolButton::clicked, this, &FarmLocationMapStep::switchTileProvider);
    m_badge->move(10, 10);
    // The buttons lie on the map without a layout, so they are placed again whenever the view
    // changes. 48 is the button's 38 plus a margin of 10, and 56 is 10 + 38 + 8: on a map 400 wide
    // both stand at x = 352 with a gap of 8 between them.
    connect(m_map, &TileMapView::viewChanged, this, [this, layers] {
        m_locate->move(m_map->width() - 48, 10);
        layers->move(m_map->width() - 48, 56);
        m_map->setZoomButtonsVisible(m_map->height() >= kZoomButtonsRoom);
    });

    auto *panel = new QWidget(this);
    panel->setObjectName(u"locationPanel"_s);
    panel->setAttribute(Qt::WA_StyledBackground);
    panel->setStyleSheet(look::cardStyle(u"locationPanel"_s));
    auto *panelColumn = new QVBoxLayout(panel);
    panelColumn->setContentsMargins(14, 10, 14, 12);
    panelColumn->setSpacing(6);
    auto *heading = new QHBoxLayout;
    heading->addWidget(look::iconLabel(u"location_on"_s, 18, look::Primary, panel));
    QFont bold = look::textFont(look::TextStyle::Body);
    bold.setBold(true);
    heading->addWidget(look::textLabel(text(u"farmCreation.location.selectedLocation"_s), bold, look::OnSurface, panel), 1);
    panelColumn->addLayout(heading);
    QFont mono(u"monospace"_s);
    mono.setStyleHint(QFont::Monospace);
    mono.setPixelSize(14);
    m_coordinates = look::textLabel({}, mono, look::OnSurface, panel);
    m_coordinates->setObjectName(u"locationCoordinates"_s);
    panelColumn->addWidget(m_coordinates);
    m_addressLabel = new look::FittedLinesLabel({}, 2, panel);
    m_addressLabel->setObjectName(u"locationAddress"_s);
    m_addressLabel->setFont(look::textFont(look::TextStyle::Body));
    m_addressLabel->setStyleSheet(u"color:%1;"_s.arg(look::Muted.name()));
    panelColumn->addWidget(m_addressLabel);
    m_zoneLabel = look::textLabel({}, look::textFont(look::TextStyle::Body), look::OnSurface, panel);
    m_zoneLabel->setObjectName(u"locationZone"_s);
    panelColumn->addWidget(m_zoneLabel);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    auto *back = new QPushButton(text(u"common.back"_s), panel);
    back->setObjectName(u"locationBack"_s);
    back->setMinimumHeight(44);
    back->setStyleSheet(look::outlinedButtonStyle(look::Primary));
    connect(back, &QPushButton::clicked, this, [this] {
        if (m_arguments.onBack)
            m_arguments.onBack();
    });
    m_continue = new QPushButton(text(u"common.continue"_s), panel);
    m_continue->setObjectName(u"locationContinue"_s);
    m_continue->setMinimumHeight(44);
    m_continue->setStyleSheet(look::filledButtonStyle(look::Primary));
    connect(m_continue, &QPushButton::clicked, this, [this] {
        if (m_arguments.onNext)
            m_arguments.onNext();
    });
    buttons->addWidget(back, 1);
    buttons->addWidget(m_continue, 2);
    panelColumn->addLayout(buttons);
    column->addWidget(panel);
}

// Chooses the starting place. Without an initial point, or when the stored one differs from it,
// the stored place is restored; with nothing stored, a device lookup starts unless
// wizardLookupIdle is set. Otherwise the initial point is taken over, and it is written to the
// design only if an address that is not empty came with it.
void FarmLocationMapStep::initialPositioning()
{
    const QString stored = m_arguments.design.location();
    const std::optional<GeoPoint> storedPoint = parseStoredLocation(stored);
    // Coming back to the step: the place the user chose stays, rather than the wizard's lookup taking over.
    const bool chosenBefore = m_arguments.initialPoint && storedPoint
                              && (std::abs(storedPoint->latitude - m_arguments.initialPoint->latitude) > 1e-6
                                  || std::abs(storedPoint->longitude - m_arguments.initialPoint->longitude) > 1e-6);
    // chosenBefore needs both points and a gap of more than 1e-6 of a degree, about 11 cm of
    // latitude: 40.1 against 40.100002 is another place, 40.1 against 40.1000005 the same. The
    // stored text was readable in that case, so parseStoredFarmLocation() finds its point and
    // starts no lookup.
    if (!m_arguments.initialPoint || chosenBefore) {
        if (!stored.isEmpty()) {
            const QString label = m_arguments.design.label ? m_arguments.design.label() : QString();
            m_address = label.isEmpty() ? stored : label;
            if (m_arguments.design.timezone)
                m_timezone = m_arguments.design.timezone();
            parseStoredFarmLocation();
        } else if (!m_arguments.wizardLookupIdle) {
            QCoro::Task<> locating = locateByDevice();
            Q_UNUSED(locating);
        }
        return;
    }
    m_point = *m_arguments.initialPoint;
    if (m_arguments.initialAddress && !m_arguments.initialAddress->isEmpty()) {
        m_address = *m_arguments.initialAddress;
        m_arguments.design.setPlace(coordinateText(m_point), *m_arguments.initialAddress);
    }
    m_map->moveTo(m_point, 15);
}

void FarmLocationMapStep::parseStoredFarmLocation()
{
    // The design keeps its place as text, which need not be coordinates. If no point can be read
    // from it, the device is asked, and until an answer comes the address restored by
    // initialPositioning() stays on show.
    if (const std::optional<GeoPoint> stored = parseStoredLocation(m_arguments.design.location())) {
        m_point = *stored;
        m_map->moveTo(m_point, 15);
        return;
    }
    QCoro::Task<> locating = locateByDevice();
    Q_UNUSED(locating);
}

void FarmLocationMapStep::placePointOnMap(GeoPoint point)
{
    // Refused before m_pick is raised, so an unusable tap does not cancel a lookup that is still
    // running.
    if (!isUsablePoint(point))
        return;
    ++m_pick; // the user's own choice: lookups still running leave the marker alone
    m_point = point;
    applyPickedPoint(point);
}

// Shared by map taps and device positions, which bring a point but no address: the coordinate text
// stands for both, and the zone is worked out from the longitude. If the longitude yields no
// offset, the design is left as it was. Callers set m_point themselves beforehand.
void FarmLocationMapStep::applyPickedPoint(GeoPoint point)
{
    const std::optional<QString> label = utcOffsetFromLongitude(point.longitude);
    if (!label)
        return;
    m_address = coordinateText(point);
    m_timezone = label;
    m_arguments.design.setPlace(coordinateText(point), m_address);
    m_arguments.design.setTimezone(*label);
    refresh();
}

void FarmLocationMapStep::selectSearchResult(const PlaceResult &result)
{
    const GeoPoint point{result.latitude, result.longitude};
    if (!isUsablePoint(point))
        return;
    // A lookup started earlier now holds an older number and will drop its answer, so it cannot
    // pull the marker away from the chosen result.
    ++m_pick;
    m_point = point;
    m_address = result.address;
    m_field->clear();
    m_search->clear();
    m_arguments.design.setPlace(coordinateText(point), result.address);
    m_map->moveTo(point, 15);
    m_timezone = timeZoneForLongitude(point.longitude);
    m_arguments.design.setTimezone(*m_timezone);
    refresh();
}

void FarmLocationMapStep::clearAddressSearch()
{
    // QLineEdit::clear() does not send textEdited, so the search is not told of the empty field
    // and has to be cleared on its own.
    m_field->clear();
    m_search->clear();
}

// Asks the device first and, if that gives no position, the IP address. The lookup takes a new
// number from m_pick and may write only while that is still the latest: started as 4, it is
// ignored once a tap on the map has made the count 5. The busy flag is cleared even then, or later
// taps would be turned away for good.
QCoro::Task<> FarmLocationMapStep::locateByDevice()
{
    if (m_locatingDevice)
        co_return; // a second tap while the lookup runs
    // The step can be destroyed during a co_await. The weak pointer lives in the coroutine's own
    // frame, so it can be tested afterwards without touching the step, and that test must come
    // before any use of a member.
    const std::weak_ptr<int> alive = m_alive;
    const quint64 pick = ++m_pick;
    m_locatingDevice = true;
    refresh();
    const std::optional<GeoPoint> device = co_await m_services.lookup.devicePosition(m_services.lookup.timings().stepFix);
    if (alive.expired())
        co_return;
    if (device) {
        if (pick == m_pick) {
            m_point = *device;
            m_map->moveTo(m_point, 15);
            applyPickedPoint(*device);
        }
    } else {
        co_await lookupIpLocation(pick);
        if (alive.expired())
            co_return;
    }
    m_locatingDevice = false;
    refresh();
}

// Writes only for the pick its caller started with. In the test after the wait, expired() has to
// come first: it ends the condition when the step is gone, before m_pick would be read.
QCoro::Task<> FarmLocationMapStep::lookupIpLocation(quint64 pick)
{
    const std::weak_ptr<int> alive = m_alive;
    const std::optional<IpLocation> found = co_await m_services.lookup.ipLocation();
    // Gone, or the user chose a point meanwhile: nothing is written.
    if (alive.expired() || !found || pick != m_pick)
        co_return;
    m_point = found->point;
    // An IP address gives only a rough area, hence 12 instead of the 15 used for the other points.
    m_map->moveTo(m_point, 12);
    m_address = found->address();
    m_arguments.design.setPlace(coordinateText(m_point), m_address);
    if (found->timezone) {
        m_timezone = found->timezone;
        m_arguments.design.setTimezone(*found->timezone);
    }
    refresh();
}

void FarmLocationMapStep::switchTileProvider()
{
    // Cleared here for a change made by the user; countTileError() sets it again after its own
    // call. m_providerSwitched is set in both cases, so the step makes no further change by
    // itself. The count restarts at 0 for the new provider, and after index 2 comes (2 + 1) % 3 =
    // 0.
    m_switchedByItself = false;
    m_providerIndex = (m_providerIndex + 1) % 3;
    m_tileErrors = 0;
    m_providerSwitched = true;
    const TileSource source = providerFor(m_services.outside, m_providerIndex);
    m_loader->setSource(source);
    m_map->reloadTiles();
    refresh();
    if (engine::Navigator *navigator = engine::Navigator::of(this)) {
        const QString message = m_services.translations
                                    ? m_services.translations->translate(u"farmCreation.location.switchedToProvider"_s,
                                                                         {{u"provider"_s, source.name}})
                                    : source.name;
        navigator->showSnackBar(message, m_services.switchedNotice);
    }
}

void FarmLocationMapStep::countTileError()
{
    // Until the first switch, failures 1 to 4 are counted and the 5th changes the provider, which
    // resets the count. m_switchedByItself is set after the call because switchTileProvider()
    // clears it. From then on four more failures pass silently and the next brings the notice, ten
    // in all if the user does not step in.
    if (!m_providerSwitched) {
        if (++m_tileErrors >= 5) {
            switchTileProvider();
            m_switchedByItself = true;
        }
        return;
    }
    // The step switches by itself only once; when the provider it took fails as well, it says so once, rather
    // than leaving a grey map without a word. A provider the user chose is the user's to judge.
    if (m_tilesUnavailableSaid || !m_switchedByItself || ++m_tileErrors < kTilesUnavailableAfter)
        return;
    m_tilesUnavailableSaid = true;
    if (engine::Navigator *navigator = engine::Navigator::of(this))
        navigator->showSnackBar(text(u"farmCreation.location.tilesUnavailable"_s), m_services.tilesUnavailableNotice,
                                look::Orange);
}

void FarmLocationMapStep::rebuildResults()
{
    m_results->clear();
    int rowsHeight = 0;
    for (const PlaceResult &result : m_search->results()) {
        auto *item = new QListWidgetItem(m_results);
        item->setToolTip(result.address.toHtmlEscaped());
        QWidget *row = placeResultRow(result, text(u"farmCreation.location.globalBadge"_s),
                                      text(u"farmCreation.location.unknownPlace"_s), m_results->viewport());
        // An item does not take its height from the widget set on it, so it is given here; the
        // width of 0 leaves the row to the width of the list.
        item->setSizeHint(QSize(0, row->sizeHint().height()));
        m_results->setItemWidget(item, row);
        // With rows of 46, two results add up to 94 and the list stays small, while five add up to
        // 235 and are cut to the cap of 200.
        rowsHeight += row->sizeHint().height() + 1; // and its divider
    }
    // The box is as tall as its results, up to its cap; beyond that it scrolls.
    m_results->setFixedHeight(std::min(kResultsHeight, rowsHeight + 2 * m_results->frameWidth() + 2));
    refresh();
}

void FarmLocationMapStep::refresh()
{
    if (!m_map)
        return;
    // The marker takes no taps: a tap on it moves the point a short way, as anywhere else on the map.
    m_map->setMarkers({MapMarker{m_point, farmMarker(), false}});
    m_results->setVisible(!m_search->results().empty());
    m_searching->setVisible(m_search->isSearching());
    // The clear button gives way to the ring while a search runs, and has nothing to clear in an
    // empty field.
    m_clear->setVisible(!m_search->isSearching() && !m_field->text().isEmpty());
    // With both set, the badge says that the location is ready, and a change of provider then
    // shows in the snack bar but not here.
    if (m_arguments.wizardLookupIdle && m_arguments.initialPoint) {
        m_badge->setText(u"✓ "_s + text(u"farmCreation.location.locationReady"_s));
        m_badge->setStyleSheet(u"color:#ffffff; background:#43a047; border-radius:12px; padding:4px 10px; font-weight:bold;"_s);
    } else {
        m_badge->setText(providerFor(m_services.outside, m_providerIndex).name);
        m_badge->setStyleSheet(u"color:#212121; background:#ffffff; border-radius:12px; padding:4px 10px;"_s);
    }
    m_badge->adjustSize();
    m_locate->setIcon(m_locatingDevice ? QIcon() : look::icon(u"my_location"_s, 20, QColor(0x42, 0x42, 0x42)));
    m_locateRing->setVisible(m_locatingDevice);
    m_useCurrent->setIcon(m_locatingDevice ? QIcon() : look::icon(u"my_location"_s, 18, look::OnSurface));
    m_useCurrentRing->setVisible(m_locatingDevice);
    m_coordinates->setText(coordinateText(m_point));
    m_addressLabel->setFullText(m_address);
    m_addressLabel->setVisible(!m_address.isEmpty());
    m_zoneLabel->setText(m_timezone ? u"🕒 "_s + *m_timezone : QString());
    m_zoneLabel->setVisible(m_timezone.has_value());
    // The step can be left forwards only with an address; for a tapped point the coordinate text
    // counts as one.
    m_continue->setEnabled(!m_address.isEmpty());
}

namespace {

QWidget *placeResultRow(const PlaceResult &result, const QString &badge, const QString &unnamed, QWidget *parent)
{
    auto *row = new QWidget(parent);
    row->setObjectName(u"placeResult"_s);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(10, 6, 10, 6);
    line->setSpacing(10);
    const auto [icon, colour] = placeKindStyle(result.type);
    line->addWidget(look::iconLabel(icon, 20, colour, row));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(1);
    QFont titleFont = look::textFont(look::TextStyle::Body);
    titleFont.setWeight(QFont::Medium);
    QLabel *title = look::textLabel(result.name.isEmpty() ? unnamed : result.name, titleFont, look::OnSurface, row);
    title->setObjectName(u"placeResultName"_s);
    title->setWordWrap(false);
    title->setMinimumWidth(0);
    // A long name must not widen the row: with the Ignored policy the title's own width is not
    // asked for, and it takes what the layout leaves between the icon and the badge.
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    texts->addWidget(title);
    auto *address = new look::FittedLinesLabel(result.address, 1, row);
    address->setObjectName(u"placeResultAddress"_s);
    QFont small = look::textFont(look::TextStyle::Body);
    small.setPixelSize(12);
    address->setFont(small);
    address->setStyleSheet(u"color:%1;"_s.arg(look::Muted.name()));
    texts->addWidget(address);
    line->addLayout(texts, 1);
    QFont badgeFont = look::textFont(look::TextStyle::Body);
    badgeFont.setPixelSize(11);
    QLabel *global = look::textLabel(badge, badgeFont, look::Green, row);
    global->setObjectName(u"placeResultBadge"_s);
    global->setWordWrap(false);
    global->setStyleSheet(u"QLabel { color:%1; background: rgba(%2,%3,%4,0.12); border-radius:8px; padding:1px 7px; }"_s
                              .arg(look::Green.name())
                              .arg(look::Green.red())
                              .arg(look::Green.green())
                              .arg(look::Green.blue()));
    line->addWidget(global, 0, Qt::AlignVCenter);
    return row;
}

} // namespace

} // namespace tolvane::maps
