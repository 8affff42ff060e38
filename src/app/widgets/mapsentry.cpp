/*
 * Connects the map screens to the application: the location step of the farm wizard and the
 * disease monitor. The factory makes one set of pages per farm design. Each set first starts a
 * device lookup, then hands what was found so far to the step it makes. All sets share one
 * LocationLookup owned by the application services, and both map screens use the same tile folder.
 */
#include "app/widgets/mapsentry.h"

#include "app/appservices.h"
#include "app/outsideaccess.h"
#include "farmdesign/farmdesign.h"
#include "maps/locationlookup.h"
#include "maps/screens/diseaseoutbreakmap.h"
#include "maps/screens/farmlocationstep.h"
#include "maps/wizardlocation.h"
#include "ui/screenpush.h"

#include <QtCore/QDir>
#include <QtCore/QStandardPaths>

using namespace Qt::StringLiterals;

namespace tolvane::app {

namespace {
// Empty when the platform names no cache location, so that no path relative to the working
// directory is made up.
QString tileCacheFolder()
{
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    return cache.isEmpty() ? QString() : QDir(cache).filePath(u"map-tiles"_s);
}

/// The lookups of the process: they outlive every wizard, so a reply that comes after its wizard closed finds
/// them still there (and writes nothing).
class LocationLookupHolder final : public QObject {
public:
    explicit LocationLookupHolder(AppServices &services)
        : QObject(&services), lookup(outsideAccess(services).http, services.channels(), outsideAccess(services).outside)
    {
        setObjectName(u"locationLookupHolder"_s);
    }
    maps::LocationLookup lookup;
};

// Makes the holder on first use and finds it again by its object name. The class declares no
// Q_OBJECT, so the name, not the type, tells it from other direct children; both spellings must
// stay the same.
maps::LocationLookup &processLookup(AppServices &services)
{
    auto *holder = services.findChild<LocationLookupHolder *>(u"locationLookupHolder"_s, Qt::FindDirectChildrenOnly);
    if (!holder)
        holder = new LocationLookupHolder(services);
    return holder->lookup;
}

// The functions work on `design` itself, not on a copy, so it must outlive them. Location and
// address are written together, and an unset address reads as an empty string.
maps::LocationDesignAccess designAccess(farmdesign::FarmDesign &design)
{
    return maps::LocationDesignAccess{
        [&design] { return design.location; },
        [&design](const QString &location, const QString &label) {
            design.location = location;
            design.address = label;
        },
        [&design](const QString &timezone) { design.timezone = timezone; },
        [&design] { return design.address.value_or(QString()); },
        [&design] { return design.timezone; },
    };
}

class MapLocationPages final : public farmdesign::LocationPages {
public:
    MapLocationPages(AppServices &services, access::AccessController &access, farmdesign::FarmDesign &design,
                     std::function<int()> currentStep)
        : m_services(services), m_access(access), m_design(design),
          m_wizard(processLookup(services), designAccess(design), std::move(currentStep))
    {
    }
    void startLookup() override
    {
        // The coroutine runs on after its task object is dropped; makeStep reads from m_wizard
        // whatever it has found by then.
        QCoro::Task<> looking = m_wizard.initializeDeviceLocation();
        Q_UNUSED(looking);
    }
    QWidget *makeStep(std::function<void()> onNext, std::function<void()> onBack) override
    {
        maps::FarmLocationStepServices stepServices{m_access, m_services.translations(), processLookup(m_services),
                                                    outsideAccess(m_services).outside, tileCacheFolder(),
                                                    std::chrono::seconds(2)};
        // Position and address are a snapshot taken now; the last argument tells the step whether
        // the lookup had already ended.
        maps::FarmLocationStepArguments arguments{designAccess(m_design), std::move(onNext), std::move(onBack),
                                                  m_wizard.detectedPosition(), m_wizard.detectedAddress(),
                                                  !m_wizard.isLocating()};
        return new maps::FarmLocationMapStep(std::move(stepServices), std::move(arguments));
    }

private:
    AppServices &m_services;
    access::AccessController &m_access;
    farmdesign::FarmDesign &m_design;
    maps::WizardLocationLookup m_wizard;
};
} // namespace

void showDiseaseMonitor(AppServices &services, QWidget *context)
{
    maps::OutbreakMapServices mapServices{outsideAccess(services).outside, services.clock(), services.translations(),
                                          tileCacheFolder(), {}};
    QCoro::Task<std::any> pushed = ui::pushScreenDynamic(context, new maps::DiseaseOutbreakMap(std::move(mapServices)));
    Q_UNUSED(pushed);
}

} // namespace tolvane::app

namespace tolvane::app {

farmdesign::LocationPagesFactory mapLocationPages(AppServices &services, access::AccessController &access)
{
    // `services` and `access` are held by reference and must outlive both the factory and the
    // pages it makes; the design comes with each call.
    return [&services, &access](farmdesign::FarmDesign &design, std::function<int()> currentStep)
               -> std::unique_ptr<farmdesign::LocationPages> {
        return std::make_unique<MapLocationPages>(services, access, design, std::move(currentStep));
    };
}

} // namespace tolvane::app
