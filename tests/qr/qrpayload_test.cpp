/*
 * Checks how text read from a QR code becomes a payload or an error. One table lists the accepted
 * forms (JSON, a `tolvane:` URL and a query string) together with inputs that have to fail, and a
 * single parameterised test compares status, message and fields for each row. Two further tests
 * cover what the table has no column for: the metadata map and the payload's one-line text. In the
 * table a result carries either a payload or a message, not both.
 */
#include "qr/qrpayload.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using tolvane::qr::parseQrText;
using tolvane::qr::QrPayload;
using tolvane::qr::QrScanResult;
using tolvane::qr::QrScanStatus;

namespace {

// The exact refusal shared by the rows that fit none of the forms.
constexpr char16_t kNotRecognised[] = u"QR code format not recognized. Expected Tolvane format.";

// One row of the table, filled by position: a success row has to spell out the empty message and
// `false` before its fields. Fields left out keep their defaults, which states that the parser
// leaves 0 or an empty text there.
struct ParseCase {
    const char *name;
    QString text;
    QrScanStatus status;
    /// For failures: the message, or its start when `messagePrefix` is set.
    QString message{};
    // Set where the message goes on with a detail that the row does not pin down.
    bool messagePrefix = false;
    /// For successes.
    qint64 farmId = 0;
    QString farmName{};
    QString entityType{};
    qint64 entityId = 0;
    QString entityName{};
};

// Builds a valid query of exactly `length` UTF-16 units. The fixed part has 38, so the name
// becomes `length - 38` times `x`; for 40 that is `xx`. The size only comes out right from 38
// upwards.
QString longQuery(qsizetype length)
{
    QString text = u"entityType=Coop&entityId=4&entityName="_s;
    text += QString(length - text.size(), u'x');
    return text;
}

const ParseCase kCases[] = {
    {"empty", u""_s, QrScanStatus::InvalidFormat, u"Empty QR code data"_s},
    {"over the size cap", longQuery(tolvane::qr::kMaxQrTextLength + 1), QrScanStatus::InvalidFormat,
     u"QR code data is too long"_s, true},
    {"at the size cap", longQuery(tolvane::qr::kMaxQrTextLength), QrScanStatus::Success, {}, false, 0, {},
     u"Coop"_s, 4, QString(tolvane::qr::kMaxQrTextLength - 38, u'x')},
    {"json written by the system",
     uR"({"type":"tolvane_entity","farmId":7,"farmName":"Hillside","entityType":"Animal","entityId":12,)"
     uR"("entityName":"Kuh #12 – Größe","timestamp":"2025-01-05T14:03:09.123","metadata":{"typeName":"Cow"}})"_s,
     QrScanStatus::Success, {}, false, 7, u"Hillside"_s, u"Animal"_s, 12, u"Kuh #12 – Größe"_s},
    {"json after spaces with only the kind", u"   {\"entityType\":\"Coop\"}"_s, QrScanStatus::Success, {}, false,
     0, {}, u"Coop"_s},
    {"json of another type with a farm", u"{\"type\":\"other\",\"farmId\":3}"_s, QrScanStatus::Success, {}, false,
     3},
    {"json with a null farm id counts as present", u"{\"farmId\":null}"_s, QrScanStatus::Success},
    {"json farm id as a string", u"{\"farmId\":\"7\"}"_s, QrScanStatus::ParseError, u"Failed to parse QR code: "_s,
     true},
    {"json farm id as a real", u"{\"farmId\":7.5}"_s, QrScanStatus::ParseError, u"Failed to parse QR code: "_s, true},
    {"json metadata as a list", u"{\"farmId\":1,\"metadata\":[1]}"_s, QrScanStatus::ParseError,
     u"Failed to parse QR code: "_s, true},
    {"json timestamp as a number", u"{\"farmId\":1,\"timestamp\":5}"_s, QrScanStatus::ParseError,
     u"Failed to parse QR code: "_s, true},
    {"json id beyond 64 bits", u"{\"farmId\":1,\"entityId\":18446744073709551615}"_s, QrScanStatus::ParseError,
     u"Failed to parse QR code: "_s, true},
    {"json without farm or kind", u"{\"type\":\"tolvane_entity\",\"entityId\":4}"_s, QrScanStatus::InvalidFormat,
     u"QR code is not in Tolvane format"_s},
    {"a lone brace", u"{"_s, QrScanStatus::ParseError, u"Failed to parse QR code: "_s, true},
    {"url with host, kind and id", u"tolvane://x/Animal/44?farmId=3&farmName=North%20Farm&name=Cow%20%2344"_s,
     QrScanStatus::Success, {}, false, 3, u"North Farm"_s, u"Animal"_s, 44, u"Cow #44"_s},
    {"url with an empty host", u"tolvane:///Flock/5?name=Layers"_s, QrScanStatus::Success, {}, false, 0, {},
     u"Flock"_s, 5, u"Layers"_s},
    {"url with a kind that is escaped and an id that is no number", u"tolvane://x/Big%20Barn/abc"_s,
     QrScanStatus::Success, {}, false, 0, {}, u"Big Barn"_s, 0},
    {"url with the kind in the host's place", u"tolvane://Animal/44?farmId=3&farmName=North%20Farm&name=Cow"_s,
     QrScanStatus::InvalidFormat, QString::fromUtf16(kNotRecognised)},
    {"url with a broken escape", u"tolvane://x/Coop/1?name=%zz"_s, QrScanStatus::ParseError,
     u"Failed to parse QR code: "_s, true},
    {"query string with a kind and a bad id", u"entityType=Section&entityId=abc"_s, QrScanStatus::Success, {},
     false, 0, {}, u"Section"_s, 0},
    {"query string with plus signs and UTF-8 escapes",
     u"farmId=3&farmName=North+Farm&entityType=Coop&entityId=9&entityName=Caf%C3%A9"_s, QrScanStatus::Success, {},
     false, 3, u"North Farm"_s, u"Coop"_s, 9, u"Café"_s},
    {"query string without farm or kind", u"a=b&c=d"_s, QrScanStatus::InvalidFormat,
     QString::fromUtf16(kNotRecognised)},
    {"a plain word", u"hello"_s, QrScanStatus::InvalidFormat, QString::fromUtf16(kNotRecognised)},
};

class ParseQrText : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseQrText, ReadsEveryForm)
{
    const ParseCase &c = GetParam();
    const QrScanResult result = parseQrText(c.text);
    EXPECT_EQ(result.status, c.status);
    if (c.status == QrScanStatus::Success) {
        ASSERT_TRUE(result.payload.has_value());
        EXPECT_FALSE(result.message.has_value());
        const QrPayload &p = *result.payload;
        EXPECT_EQ(p.farmId, c.farmId);
        EXPECT_EQ(p.farmName, c.farmName);
        EXPECT_EQ(p.entityType, c.entityType);
        EXPECT_EQ(p.entityId, c.entityId);
        EXPECT_EQ(p.entityName, c.entityName);
        // The raw text is the input unchanged, leading spaces included.
        EXPECT_EQ(p.rawText, c.text);
    } else {
        EXPECT_FALSE(result.payload.has_value());
        ASSERT_TRUE(result.message.has_value());
        if (c.messagePrefix) {
            EXPECT_TRUE(result.message->startsWith(c.message)) << result.message->toStdString();
        } else {
            EXPECT_EQ(*result.message, c.message);
        }
    }
}

// GoogleTest accepts only letters, digits and underscores in a test name, so other characters
// become `_`: "a lone brace" runs as `a_lone_brace`. Row names have to stay distinct after that
// change. The cast is needed because `isalnum` is undefined for negative `char` values.
INSTANTIATE_TEST_SUITE_P(Forms, ParseQrText, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ParseCase> &info) {
                             std::string name = info.param.name;
                             for (char &ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

TEST(QrPayload, JsonKeepsMetadataAndOnlyJsonFillsIt)
{
    const QrScanResult json = parseQrText(
        uR"({"farmId":7,"entityType":"Animal","entityId":12,"metadata":{"animalTypeId":30,"typeName":"Goat","flockId":null,"tags":[1,"a"]}})"_s);
    ASSERT_TRUE(json.isSuccess());
    ASSERT_TRUE(json.payload->metadata.has_value());
    const QVariantMap &metadata = *json.payload->metadata;
    EXPECT_EQ(metadata.value(u"animalTypeId"_s).toLongLong(), 30);
    EXPECT_EQ(metadata.value(u"typeName"_s).toString(), u"Goat"_s);
    // `contains` is needed here: `value` gives a null variant both for a JSON null and for a
    // missing key.
    EXPECT_TRUE(metadata.contains(u"flockId"_s));
    EXPECT_EQ(metadata.value(u"tags"_s).toList().size(), 2);

    // The query has a `metadata` key too, yet the parse succeeds and leaves the optional unset.
    const QrScanResult query = parseQrText(u"farmId=7&entityType=Animal&entityId=12&metadata=x"_s);
    ASSERT_TRUE(query.isSuccess());
    EXPECT_FALSE(query.payload->metadata.has_value());
}

TEST(QrPayload, TextForm)
{
    QrPayload payload;
    payload.farmId = 7;
    payload.farmName = u"Hillside"_s;
    payload.entityType = u"Coop"_s;
    payload.entityId = 101;
    payload.entityName = u"Coop One"_s;
    EXPECT_EQ(payload.toString(),
              u"TolvaneQRResult(farmId: 7, farmName: Hillside, entityType: Coop, entityId: 101, entityName: Coop One)"_s);
}

} // namespace
