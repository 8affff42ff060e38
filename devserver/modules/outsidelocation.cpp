// Stand-ins for the public geocoder and IP-location services under /ext, in the shapes those services answer:
// GET /ext/geocoder/search?format=json&q=...&limit=N over a gazetteer of about forty places, and
// GET /ext/iplocation/json/ with a fixed place. TOLVANE_FAILING_LOCATION ("geocoder", "ip" or both,
// comma-separated) or POST /ext/test/failing-location {"service": ...} make them answer 503.
#include "devserver/devserver.h"

#include <QtCore/QMutex>
#include <QtCore/QSet>

#include <memory>

using namespace Qt::StringLiterals;

namespace tolvane::devserver::modules {

namespace {

// The texts are UTF-8 and have to be decoded as such before matching, as "São Paulo" shows. City,
// state and country are what a search looks through; the other fields only travel into the answer.
struct OutsidePlace {
    const char *city;
    const char *state;
    const char *country;
    const char *type;
    // Degrees, negative to the south and west: Nairobi's -1.2921 lies just below the equator.
    double lat;
    double lon;
    // Copied into the answer but not used for sorting; results come in the order of the table.
    double importance;
};

/// Places a farmer might type; two of them (the Nairobi pair) lie under a kilometre apart.
const OutsidePlace kGazetteer[] = {
    {"Nairobi", "Nairobi County", "Kenya", "city", -1.2921, 36.8219, 0.82},
    {"Nairobi", "Nairobi County", "Kenya", "administrative", -1.2864, 36.8172, 0.74},
    {"Nairobi West", "Nairobi County", "Kenya", "suburb", -1.3100, 36.8200, 0.41},
    {"Nakuru", "Nakuru County", "Kenya", "city", -0.3031, 36.0800, 0.61},
    {"Eldoret", "Uasin Gishu County", "Kenya", "city", 0.5143, 35.2698, 0.55},
    {"Kisumu", "Kisumu County", "Kenya", "city", -0.0917, 34.7680, 0.58},
    {"Mombasa", "Mombasa County", "Kenya", "city", -4.0435, 39.6682, 0.66},
    {"Kampala", "Central Region", "Uganda", "city", 0.3476, 32.5825, 0.70},
    {"Arusha", "Arusha Region", "Tanzania", "city", -3.3869, 36.6830, 0.60},
    {"Dar es Salaam", "Dar es Salaam Region", "Tanzania", "city", -6.7924, 39.2083, 0.71},
    {"Kigali", "Kigali City", "Rwanda", "city", -1.9441, 30.0619, 0.68},
    {"Addis Ababa", "Addis Ababa", "Ethiopia", "city", 9.0300, 38.7400, 0.72},
    {"Lagos", "Lagos", "Nigeria", "city", 6.5244, 3.3792, 0.80},
    {"Ibadan", "Oyo", "Nigeria", "city", 7.3775, 3.9470, 0.62},
    {"Abuja", "Federal Capital Territory", "Nigeria", "city", 9.0765, 7.3986, 0.73},
    {"Kano", "Kano", "Nigeria", "city", 12.0022, 8.5920, 0.60},
    {"Accra", "Greater Accra Region", "Ghana", "city", 5.6037, -0.1870, 0.72},
    {"Kumasi", "Ashanti Region", "Ghana", "city", 6.6885, -1.6244, 0.60},
    {"Dakar", "Dakar Region", "Senegal", "city", 14.7167, -17.4677, 0.68},
    {"Abidjan", "Abidjan", "Côte d'Ivoire", "city", 5.3600, -4.0083, 0.68},
    {"Johannesburg", "Gauteng", "South Africa", "city", -26.2041, 28.0473, 0.75},
    {"Cape Town", "Western Cape", "South Africa", "city", -33.9249, 18.4241, 0.76},
    {"Durban", "KwaZulu-Natal", "South Africa", "city", -29.8587, 31.0218, 0.66},
    {"Lusaka", "Lusaka Province", "Zambia", "city", -15.3875, 28.3228, 0.64},
    {"Harare", "Harare Province", "Zimbabwe", "city", -17.8252, 31.0335, 0.64},
    {"Cairo", "Cairo Governorate", "Egypt", "city", 30.0444, 31.2357, 0.80},
    {"Casablanca", "Casablanca-Settat", "Morocco", "city", 33.5731, -7.5898, 0.69},
    {"London", "England", "United Kingdom", "city", 51.5074, -0.1278, 0.92},
    {"Berlin", "Berlin", "Germany", "city", 52.5200, 13.4050, 0.88},
    {"Tirana", "Tirana County", "Albania", "city", 41.3275, 19.8187, 0.62},
    {"Thessaloniki", "Central Macedonia", "Greece", "city", 40.6401, 22.9444, 0.64},
    {"Madrid", "Community of Madrid", "Spain", "city", 40.4168, -3.7038, 0.86},
    {"New York", "New York", "United States", "city", 40.7128, -74.0060, 0.93},
    {"Des Moines", "Iowa", "United States", "city", 41.5868, -93.6250, 0.60},
    {"Fresno", "California", "United States", "city", 36.7378, -119.7871, 0.58},
    {"Buenos Aires", "Buenos Aires", "Argentina", "city", -34.6037, -58.3816, 0.84},
    {"São Paulo", "São Paulo", "Brazil", "city", -23.5505, -46.6333, 0.85},
    {"Mexico City", "Mexico City", "Mexico", "city", 19.4326, -99.1332, 0.85},
    {"Mumbai", "Maharashtra", "India", "city", 19.0760, 72.8777, 0.86},
    {"Bangkok", "Bangkok", "Thailand", "city", 13.7563, 100.5018, 0.83},
    {"Brisbane", "Queensland", "Australia", "city", -27.4698, 153.0251, 0.74},
    {"Auckland", "Auckland", "New Zealand", "city", -36.8485, 174.7633, 0.72},
};

// Coordinates leave as text with seven fixed decimals, so -1.2921 becomes "-1.2921000", and the
// 'f' format keeps small values out of exponent notation.
std::string number(double value)
{
    return QString::number(value, 'f', 7).toStdString();
}

// Builds one search result, with a display name such as "Nairobi, Nairobi County, Kenya". Latitude
// and longitude are strings while importance stays a number. The address files the name under
// "city" whatever the type, so the suburb Nairobi West appears there too.
nlohmann::json placeJson(const OutsidePlace &place)
{
    const std::string display = std::string(place.city) + ", " + place.state + ", " + place.country;
    return nlohmann::json{{"lat", number(place.lat)},
                          {"lon", number(place.lon)},
                          {"display_name", display},
                          {"type", place.type},
                          {"importance", place.importance},
                          {"address", {{"city", place.city}, {"state", place.state}, {"country", place.country}}}};
}

// The names of the services that are to fail, shared by the three handlers below. The lock guards
// the set once the routes exist.
struct LocationState {
    QMutex lock;
    QSet<QString> failing;
    // Takes the lock itself, so it must not be called by code that already holds it: a QMutex is
    // not recursive and the call would wait forever.
    bool fails(const QString &service)
    {
        QMutexLocker locker(&lock);
        return failing.contains(service);
    }
};

} // namespace

void outsidelocation(DevServer &server)
{
    // Each handler captures its own copy of the shared pointer, which keeps the state alive after
    // this function returns.
    auto state = std::make_shared<LocationState>();
    // No lock is needed yet, since no handler has been registered. An unset variable yields no
    // parts and nothing fails; "geocoder, ip" yields both names, the space being trimmed. Other
    // names are stored but match no service.
    for (const QString &service : qEnvironmentVariable("TOLVANE_FAILING_LOCATION").split(u',', Qt::SkipEmptyParts))
        state->failing.insert(service.trimmed());

    server.route(u"GET"_s, u"/ext/geocoder/search"_s, [state](const Request &request) {
        // Tested before the parameters are read, so while the service is failing even a malformed
        // request gets the 503.
        if (state->fails(u"geocoder"_s))
            return Response::failure(Status::ServiceUnavailable, u"The geocoder is unavailable"_s);
        const QString query = request.queryValue(u"q"_s).trimmed();
        bool ok = false;
        // A missing, non-numeric or sub-1 limit becomes 10 and a larger one is cut to 50: "abc"
        // and "0" both give 10, "200" gives 50.
        int limit = request.queryValue(u"limit"_s).toInt(&ok);
        if (!ok || limit < 1)
            limit = 10;
        limit = std::min(limit, 50);
        // The query was trimmed above, so one made of spaces alone is refused too. Without this
        // test an empty word list would match every place.
        if (request.queryValue(u"format"_s) != u"json"_s || query.isEmpty())
            return Response::failure(Status::BadRequest, u"Expected format=json and a query"_s);
        // Made an array explicitly so that a search without a match answers [] and not null.
        nlohmann::json results = nlohmann::json::array();
        for (const OutsidePlace &place : kGazetteer) {
            const QString text = QString::fromUtf8(place.city) + u' ' + QString::fromUtf8(place.state) + u' '
                                 + QString::fromUtf8(place.country);
            // Every word of the query must occur in the place's names.
            const QStringList words = query.split(u' ', Qt::SkipEmptyParts);
            // Words match as parts of the text, in any order and ignoring case. "west nairobi"
            // finds only Nairobi West, while "nai ken" finds all three Nairobi entries.
            if (std::all_of(words.cbegin(), words.cend(), [&](const QString &w) { return text.contains(w, Qt::CaseInsensitive); }))
                results.push_back(placeJson(place));
            // Stops at the limit in table order, so "nairobi" with a limit of 1 gives the city
            // entry at -1.2921 and not the administrative one.
            if (int(results.size()) >= limit)
                break;
        }
        return Response::json(results);
    });
    server.route(u"GET"_s, u"/ext/iplocation/json/"_s, [state](const Request &) {
        // This failure is told in the body, by "error" and "reason", and does not go through
        // Response::failure as the geocoder's does. A caller has to look at "error" before reading
        // the place.
        if (state->fails(u"ip"_s))
            return Response::json({{"ip", "127.0.0.1"}, {"error", true}, {"reason", "Reserved IP Address"}});
        // Latitude and longitude are JSON numbers here, unlike the geocoder's strings.
        return Response::json({{"ip", "127.0.0.1"},
                               {"city", "Lagos"},
                               {"region", "Lagos"},
                               {"country_name", "Nigeria"},
                               {"latitude", 6.4474},
                               {"longitude", 3.3903},
                               {"timezone", "Africa/Lagos"}});
    });
    server.route(u"POST"_s, u"/ext/test/failing-location"_s, [state](const Request &request) {
        const nlohmann::json &body = request.json;
        // The presence of the key is tested before it is read, because indexing a const JSON
        // object with a missing key is undefined.
        if (!body.is_object() || !body.contains("service") || !body["service"].is_string())
            return Response::failure(Status::BadRequest, u"Expected {\"service\": text}"_s);
        // Held over both the clearing and the refilling, so a request running meanwhile sees the
        // old set or the new one, not a half-filled one.
        QMutexLocker locker(&state->lock);
        // The new list replaces the old, including names taken from the environment: sending "ip"
        // after "geocoder" leaves only "ip" failing, and an empty text makes both services answer
        // again.
        state->failing.clear();
        for (const QString &name : QString::fromStdString(body["service"].get<std::string>()).split(u',', Qt::SkipEmptyParts))
            state->failing.insert(name.trimmed());
        return Response::json({{"success", true}});
    });
}

} // namespace tolvane::devserver::modules
