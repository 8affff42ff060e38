/*
 * Checks the outbreak data and map arithmetic without any window or network. The filter tests
 * build one outbreak and one filter per case and ask whether they match. The sample tests generate
 * outbreaks from a fixed clock and chosen seeds, so their results can be predicted. The tile tests
 * project points to pixels and back and fill in URL templates.
 */
#include "maps/outbreaks.h"
#include "maps/tilemath.h"

#include "support/core/fakeclock.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Qt::StringLiterals;

namespace tolvane::maps {
namespace {

// Builds an outbreak with just the fields the filter cases turn on. The defaults, high severity,
// active and cattle, pass the default filter, so a case needs to name only what differs.
DiseaseOutbreak reported(const QDateTime &when, QStringList species = {u"Cattle"_s},
                         OutbreakSeverity severity = OutbreakSeverity::High, OutbreakStatus status = OutbreakStatus::Active)
{
    DiseaseOutbreak outbreak;
    outbreak.severity = severity;
    outbreak.status = status;
    outbreak.reportedDate = when;
    outbreak.affectedSpecies = std::move(species);
    return outbreak;
}

TEST(DiseaseFilterMatches, TestsSeverityStatusSpeciesAndWholeDays)
{
    const QDateTime noon(QDate(2025, 3, 7), QTime(12, 0));
    const QDateTime startOfDay(QDate(2025, 3, 7), QTime(0, 0));
    // Each case starts from a fresh default filter and changes only what it is about, so a wrong
    // result points at that one condition.
    auto with = [](auto change) {
        DiseaseFilter filter = defaultDiseaseFilter();
        change(filter);
        return filter;
    };
    struct Case {
        const char *name;
        DiseaseFilter filter;
        DiseaseOutbreak outbreak;
        bool shown;
    };
    // Dates count as whole days: a to date of 7 March 00:00 still admits a report at noon that
    // day, while a from date of 8 March shuts it out. Empty severity or status sets admit nothing,
    // yet the default filter shows the outbreak.
    const Case cases[] = {
        {"the default shows everything", defaultDiseaseFilter(), reported(noon), true},
        {"no severity shows nothing", with([](DiseaseFilter &f) { f.severities.clear(); }), reported(noon), false},
        {"no status shows nothing", with([](DiseaseFilter &f) { f.statuses.clear(); }), reported(noon), false},
        {"only critical", with([](DiseaseFilter &f) { f.severities = {u"critical"_s}; }), reported(noon), false},
        {"a shared species", with([](DiseaseFilter &f) { f.species = {u"Sheep"_s, u"Cattle"_s}; }), reported(noon), true},
        {"plural is not singular", with([](DiseaseFilter &f) { f.species = {u"Chickens"_s}; }),
         reported(noon, {u"Chicken"_s, u"Duck"_s}), false},
        {"reported before the from date", with([&](DiseaseFilter &f) { f.startDate = startOfDay.addDays(1); }),
         reported(noon), false},
        {"reported on the from date", with([&](DiseaseFilter &f) { f.startDate = startOfDay; }), reported(noon), true},
        {"later on the to date's own day", with([&](DiseaseFilter &f) { f.endDate = startOfDay; }), reported(noon), true},
        {"the day after the to date", with([&](DiseaseFilter &f) { f.endDate = startOfDay.addDays(-1); }),
         reported(noon), false},
        {"from after to", with([&](DiseaseFilter &f) {
             // Both limits apply on their own and are not swapped: noon on the 7th passes the to
             // date but comes before the from date.
             f.startDate = startOfDay.addDays(1);
             f.endDate = startOfDay;
         }),
         reported(noon), false},
    };
    for (const Case &c : cases) {
        // Adds the case's name to a failure message, since all cases share the same check below.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(matches(c.filter, c.outbreak), c.shown);
    }
}

TEST(OutbreakSamples, WorldwideAndLocal)
{
    test::FakeClock clock(QDateTime(QDate(2025, 3, 17), QTime(10, 0)));
    const std::vector<DiseaseOutbreak> world = generateSampleOutbreaks(clock);
    ASSERT_EQ(world.size(), 7u);
    EXPECT_EQ(world[0].name, u"Avian Influenza H5N1"_s);
    EXPECT_EQ(world[0].affectedSpecies, (QStringList{u"Chickens"_s, u"Turkeys"_s, u"Ducks"_s}));
    EXPECT_FALSE(world[0].containedDate);
    EXPECT_EQ(world[6].status, OutbreakStatus::Resolved);
    // Counted back from the clock's local date, not the machine's, so the result does not depend
    // on the day the test runs.
    EXPECT_EQ(world[6].containedDate->date(), clock.now().toLocalTime().date().addDays(-10));

    const QDateTime now = clock.now();
    const std::vector<DiseaseOutbreak> local = localOutbreaksFor(3 * 1000, now); // seed mod 3 == 0
    ASSERT_EQ(local.size(), 7u);
    for (const DiseaseOutbreak &o : local) {
        EXPECT_EQ(o.status, OutbreakStatus::Active);
        EXPECT_FALSE(o.containedDate);
        // On the diagonals of the default centre.
        EXPECT_NEAR(std::abs(o.location.latitude - 40.0), std::abs(o.location.longitude - 20.0), 1e-9);
        EXPECT_GE(o.radiusKm, 5);
        EXPECT_LE(o.radiusKm, 24);
    }
    // Bearing 179 lies north-east, 180 south-west: seeds 179 and 180 for i = 0.
    EXPECT_GT(localOutbreaksFor(179, now)[0].location.latitude, 40.0);
    EXPECT_LT(localOutbreaksFor(180, now)[0].location.latitude, 40.0);
    // Seed 1 leaves a remainder of 1 when divided by 3, and these outbreaks carry a contained
    // date, unlike those of seed 3000 above. It must not lie before the report. The fatal check
    // comes first because the next line dereferences the optional.
    const std::vector<DiseaseOutbreak> contained = localOutbreaksFor(1, now);
    for (const DiseaseOutbreak &o : contained) {
        ASSERT_TRUE(o.containedDate);
        EXPECT_GE(*o.containedDate, o.reportedDate);
    }
}

TEST(TileMath, ProjectsAndBuildsTileUrls)
{
    const GeoPoint nairobi{-1.2921, 36.8219};
    for (double zoom : {1.0, 8.0, 15.0}) {
        // Projecting to world pixels and back at the same zoom must return the starting point;
        // using different zooms for the two steps would not.
        const GeoPoint back = geoPoint(worldPixel(nairobi, zoom), zoom);
        EXPECT_NEAR(back.latitude, nairobi.latitude, 1e-9);
        EXPECT_NEAR(back.longitude, nairobi.longitude, 1e-9);
    }
    // At zoom 0 the world is a single tile of 256 pixels, so its centre is at 128. The equator's
    // 40075017 m spread over 256 pixels gives the 156543.03 m below.
    EXPECT_EQ(worldPixel({0, 0}, 0), QPointF(128, 128));
    EXPECT_NEAR(metresPerPixel(0, 0), 156543.03, 0.01);

    const TileSource esri{u"ESRI World Map"_s, u"https://h/tile/{z}/{y}/{x}"_s, {}};
    // The key is given as zoom, column, row. This template puts {y} before {x}, so column 140 and
    // row 97 come out as 97/140.
    EXPECT_EQ(esri.tileUrl({8, 140, 97}), u"https://h/tile/8/97/140"_s) << "row before column";
    const TileSource carto{u"CartoDB Light"_s, u"https://{s}.h/light_all/{z}/{x}/{y}.png"_s,
                           {u"a"_s, u"b"_s, u"c"_s, u"d"_s}};
    // The subdomain depends on the tile, not on a running counter, so a repeated request has the
    // same URL and can be served from a cache. This tile gets the last of the four.
    const QString url = carto.tileUrl({3, 1, 2});
    EXPECT_EQ(url, carto.tileUrl({3, 1, 2})) << "the same tile keeps its subdomain";
    EXPECT_TRUE(url.startsWith(u"https://d.h/light_all/3/1/2"_s));
    EXPECT_EQ(tileUserAgent(u"com.example.tolvane"_s), u"TolvaneTileLayer/1.0 (com.example.tolvane)"_s);
}

} // namespace
} // namespace tolvane::maps
