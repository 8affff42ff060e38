// Token payloads, claims, reply text decoding and the client serial code.
#include "net/clientinfo.h"
#include "net/jwt.h"
#include "net/reply.h"
#include "net/sessionclaims.h"

#include "support/core/nettestkit.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace tolvane;
using nlohmann::json;

namespace {

// Puts the given text between a fixed header and a dummy signature, giving the three parts the
// decoder asks for. Decoding has to succeed without checking that signature.
QString withPayloadPart(const QString &middle)
{
    return u"eyJhbGciOiJIUzI1NiJ9."_s + middle + u".sig"_s;
}

// Tokens carry url-safe base64 without trailing "=", so the decoder must work out the missing
// padding from the length.
QString encode(const std::string &text)
{
    return QString::fromLatin1(
        QByteArray::fromStdString(text).toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

TEST(JwtTest, PayloadDecodesWithEveryPadding)
{
    // 7, 8 and 9 bytes of JSON give payload parts of 10, 11 and 12 characters (2, 3 and 0 modulo 4).
    const std::string payloads[] = {R"({"a":1})", R"({"a":12})", R"({"a":123})"};
    for (const auto &payload : payloads) {
        SCOPED_TRACE(payload);
        const QString part = encode(payload);
        EXPECT_EQ(net::decodeJwtPayload(withPayloadPart(part)), json::parse(payload));
    }
    // The url-safe alphabet: "~~~" is "fn5+" and "???" is "Pz8/" in standard base64.
    EXPECT_EQ(net::decodeBase64UrlText(u"fn5-"_s), u"~~~"_s);
    EXPECT_EQ(net::decodeBase64UrlText(u"Pz8_"_s), u"???"_s);
    // The two bytes encode to "-_8", which is well-formed base64url, so the failure comes from the
    // UTF-8 check and not from the alphabet.
    EXPECT_THROW(net::decodeBase64UrlText(encode("\xfb\xff")), net::JwtError); // not UTF-8
}

TEST(JwtTest, MalformedTokensFail)
{
    // Each row breaks one step. "a.b.c.d" must fail on its part count although "b" is no valid
    // base64 either, so the parts are counted before decoding. "[1,2]" is proper JSON but not an
    // object, and "ab$d" has a good length, leaving only the "$" to object to.
    const std::pair<QString, QString> cases[] = {
        {withPayloadPart(u"abcde"_s), u"Illegal base64url string!\""_s}, // length 1 modulo 4
        {u"only.two"_s, u"Invalid token"_s},
        {u"a.b.c.d"_s, u"Invalid token"_s},
        {withPayloadPart(encode("[1,2]")), u"Invalid payload"_s},
        {withPayloadPart(encode("not json")), u"Invalid payload"_s},
        {withPayloadPart(u"ab$d"_s), u"Illegal base64url string!\""_s},
    };
    for (const auto &[token, message] : cases) {
        SCOPED_TRACE(token.toStdString());
        // EXPECT_THROW can't look at the message, which is compared in full here, including the
        // quote mark that ends the base64 text.
        try {
            net::decodeJwtPayload(token);
            ADD_FAILURE() << "no failure";
        } catch (const net::JwtError &e) {
            EXPECT_EQ(e.message(), message);
        }
    }
}

TEST(JwtTest, ExpiryNeedsANumericExp)
{
    // exp is in seconds and the result in milliseconds; a fraction is kept, so .5 becomes 500 ms.
    EXPECT_EQ(net::tokenExpiryMsecs(test::makeToken(json{{"exp", 1700000000}})), 1700000000000LL);
    EXPECT_EQ(net::tokenExpiryMsecs(test::makeToken(json{{"exp", 1700000000.5}})), 1700000000500LL);
    // Digits in a string are not converted: exp must be a JSON number.
    EXPECT_THROW(net::tokenExpiryMsecs(test::makeToken(json{{"exp", "1700000000"}})), net::JwtError);
    EXPECT_THROW(net::tokenExpiryMsecs(test::makeToken(json{{"sub", 1}})), net::JwtError);
}

TEST(SessionClaimsTest, ClaimVariants)
{
    struct Case {
        const char *name;
        json payload;
        // Rows look at different claims, so each brings its own check instead of a full expected
        // value.
        std::function<void(const net::SessionClaims &)> check;
    };
    const Case cases[] = {
        {"user id from _id before user_id", {{"_id", "a"}, {"user_id", "b"}},
         [](const auto &c) { EXPECT_EQ(c.userId, u"a"_s); }},
        {"user id from user_id when _id is null", {{"_id", nullptr}, {"user_id", "b"}},
         [](const auto &c) { EXPECT_EQ(c.userId, u"b"_s); }},
        {"numeric farm id becomes text", {{"_id", "a"}, {"selectedFarmId", 12}},
         [](const auto &c) { EXPECT_EQ(c.selectedFarmId, u"12"_s); }},
        {"no farm id stays absent", {{"_id", "a"}}, [](const auto &c) { EXPECT_FALSE(c.selectedFarmId); }},
        {"roles and details", {{"_id", "a"}, {"role", "Worker"}, {"farmRole", "FarmOwner"}, {"selectedFarmDetails", {{"name", "Hill"}}}},
         [](const auto &c) {
             EXPECT_EQ(c.userRole, u"Worker"_s);
             EXPECT_EQ(c.farmRole, u"FarmOwner"_s);
             EXPECT_EQ(c.selectedFarmDetails, (json{{"name", "Hill"}}));
         }},
        {"farms list keeps its objects", {{"_id", "a"}, {"userFarms", json::array({{{"farmId", 1}}, 5, {{"farmId", 2}}})}},
         [](const auto &c) {
             // Inside a lambda this returns from the lambda only, so the remaining rows still run.
             ASSERT_TRUE(c.userFarms);
             // Three entries go in and the bare 5 is dropped, leaving the two objects.
             EXPECT_EQ(c.userFarms->size(), 2u);
         }},
        {"farms that are not a list are absent", {{"_id", "a"}, {"userFarms", "none"}},
         [](const auto &c) { EXPECT_FALSE(c.userFarms); }},
        {"flags only when true", {{"_id", "a"}, {"needsFarmSelection", "true"}, {"hasNoFarms", true}, {"authenticatedWithoutFarm", 1}},
         [](const auto &c) {
             // Only the JSON value true sets a flag; the text "true" and the number 1 do not.
             EXPECT_FALSE(c.needsFarmSelection);
             EXPECT_TRUE(c.hasNoFarms);
             EXPECT_FALSE(c.authenticatedWithoutFarm);
         }},
        {"no version claims", {{"_id", "a"}, {"requiresUpdate", true}},
         [](const auto &c) {
             EXPECT_FALSE(c.versionStatus);
             EXPECT_FALSE(c.versionExpired);
         }},
        {"text version status becomes an object", {{"_id", "a"}, {"versionStatus", "expired"}},
         [](const auto &c) {
             // The text is wrapped under "status" and not interpreted: even "expired" leaves
             // versionExpired false.
             EXPECT_EQ(c.versionStatus, (json{{"status", "expired"}}));
             EXPECT_FALSE(c.versionExpired);
         }},
        {"requiresUpdate counts with a version claim", {{"_id", "a"}, {"versionExpired", false}, {"requiresUpdate", true}},
         [](const auto &c) {
             // requiresUpdate alone is ignored, as the "no version claims" row shows. Here
             // versionExpired is present, though false, and that is enough for requiresUpdate to
             // turn the result true.
             EXPECT_FALSE(c.versionStatus);
             EXPECT_TRUE(c.versionExpired);
         }},
        {"version object kept", {{"_id", "a"}, {"versionExpired", true}, {"versionStatus", {{"clientVersion", "0.9"}}}},
         [](const auto &c) {
             EXPECT_EQ(c.versionStatus, (json{{"clientVersion", "0.9"}}));
             EXPECT_TRUE(c.versionExpired);
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        c.check(net::SessionClaims::read(test::makeToken(c.payload)));
    }
    // Unlike decodeJwtPayload, read doesn't throw on an unreadable token but returns default
    // claims.
    EXPECT_EQ(net::SessionClaims::read(u"garbage"_s), net::SessionClaims{});
}

TEST(ReplyTest, TextUsesTheCharsetAndDefaultsToUtf8)
{
    // The "ø" is what separates the encodings: it takes two bytes in UTF-8 and one in Latin-1, so
    // the text is 13 bytes in one and 12 in the other, and the wrong decoder can't give the
    // expected text.
    const QByteArray utf8 = QString(u"Søren's farm"_s).toUtf8();
    const QByteArray latin1 = QString(u"Søren's farm"_s).toLatin1();
    // A missing or unknown charset falls back to UTF-8, and the quotes around a charset name have
    // to be stripped before it is looked up.
    const std::tuple<QString, QByteArray> cases[] = {
        {u"application/json"_s, utf8},
        {QString(), utf8},
        {u"application/json; charset=UTF-8"_s, utf8},
        {u"application/json; charset=\"iso-8859-1\""_s, latin1},
        {u"text/plain; charset=no-such-charset"_s, utf8},
    };
    for (const auto &[type, body] : cases) {
        SCOPED_TRACE(type.toStdString());
        EXPECT_EQ(test::rawReply(200, body, type).text(), u"Søren's farm"_s);
    }
}

TEST(ClientInfoTest, SerialCode)
{
    EXPECT_EQ(net::buildSerialCode(u"1.0.0"_s, u"1"_s), u"TV1001MA28674CD7FAD39A5B"_s);
    const net::ClientInfo info = net::ClientInfo::of(u"Tolvane"_s, u"2.3.1"_s, u"45"_s);
    EXPECT_EQ(info.platform, u"macos"_s);
    // The code starts with "TV", the version without its dots, the build number and "MA": 2.3.1
    // and 45 give TV23145MA. Only this prefix is checked here.
    EXPECT_TRUE(info.serialCode.startsWith(u"TV23145MA"_s));
}

} // namespace
