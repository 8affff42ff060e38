#include "maps/wizardlocation.h"

namespace tolvane::maps {

namespace {
constexpr int kLocationPage = 2;
}

WizardLocationLookup::WizardLocationLookup(LocationLookup &lookup, LocationDesignAccess design,
                                           std::function<int()> currentPage)
    : m_lookup(lookup), m_design(std::move(design)), m_currentPage(std::move(currentPage))
{
}

WizardLocationLookup::~WizardLocationLookup() = default;

QCoro::Task<> WizardLocationLookup::initializeDeviceLocation()
{
    if (m_started)
        co_return;
    m_started = true;
    m_locating = true;
    const std::weak_ptr<int> alive = m_alive;
    const std::optional<GeoPoint> device = co_await m_lookup.devicePosition(m_lookup.timings().wizardFix);
    if (alive.expired())
        co_return;
    if (device)
        m_position = device;
    // The IP location too: when it answers, its place replaces the device's.
    co_await lookupIp();
    if (alive.expired())
        co_return;
    m_locating = false;
}

QCoro::Task<> WizardLocationLookup::lookupIp()
{
    const std::weak_ptr<int> alive = m_alive;
    const std::optional<IpLocation> found = co_await m_lookup.ipLocation();
    if (alive.expired() || !found)
        co_return;
    m_position = found->point;
    m_address = found->address();
    // Only before the location page and while the design has no place: the page and the user own it after.
    if (m_currentPage() < kLocationPage && m_design.location().isEmpty()) {
        m_design.setPlace(shortCoordinateText(found->point), *m_address);
        if (found->timezone)
            m_design.setTimezone(*found->timezone);
    }
}

} // namespace tolvane::maps
