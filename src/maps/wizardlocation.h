#pragma once

#include "maps/locationlookup.h"

#include <functional>
#include <memory>
#include <optional>

namespace tolvane::maps {

/// How the location step and the wizard's lookup reach the farm design they write into, in place.
struct LocationDesignAccess {
    std::function<QString()> location;
    /// Writes the coordinate text and the place's display text.
    std::function<void(const QString &location, const QString &label)> setPlace;
    std::function<void(const QString &timezone)> setTimezone;
    /// The place's display text and the zone the design holds; unset reads as none.
    std::function<QString()> label{};
    std::function<std::optional<QString>()> timezone{};
};

/// The farm creation wizard's own lookup, started when the wizard opens: the device position, else (or
/// better) the IP location, kept for the location page to open on. It writes the design's place only while
/// the page has not been reached and the place is still empty, and the zone only together with that place,
/// so a late reply never rewrites what the user chose.
class WizardLocationLookup {
public:
    WizardLocationLookup(LocationLookup &lookup, LocationDesignAccess design, std::function<int()> currentPage);
    ~WizardLocationLookup();

    /// Runs once; later calls do nothing.
    QCoro::Task<> initializeDeviceLocation();
    bool started() const { return m_started; }
    bool isLocating() const { return m_locating; }
    const std::optional<GeoPoint> &detectedPosition() const { return m_position; }
    const std::optional<QString> &detectedAddress() const { return m_address; }

private:
    QCoro::Task<> lookupIp();

    LocationLookup &m_lookup;
    LocationDesignAccess m_design;
    std::function<int()> m_currentPage;
    bool m_started = false;
    bool m_locating = false;
    std::optional<GeoPoint> m_position;
    std::optional<QString> m_address;
    /// Gone with the wizard: a lookup that ends later writes nothing.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

} // namespace tolvane::maps
