/*
 * Checks how a profile identity is filled from a sign-in token and from a per-user avatar choice.
 * The first tests build tokens by hand and apply them straight to an identity, with no storage
 * involved. The store tests put raw entries into the fake key store, run the store's coroutines to
 * their end with runTask, and then look at the identity or at the entries left behind. The token
 * sits under one shared key, while the avatar's key starts with the signed-in user's id, so
 * changing signedIn changes which avatar is read.
 */
#include "profile/profileidentity.h"
#include "settings/securestorage.h"

#include "support/core/coro.h"
#include "support/core/fakeservices.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using tolvane::profile::ProfileIdentity;
using tolvane::profile::ProfileIdentityStore;
using tolvane::test::runTask;

namespace {

QString segment(const QByteArray &bytes, QByteArray::Base64Options options)
{
    return QString::fromLatin1(bytes.toBase64(options));
}

// Only the middle segment varies; the first and last are fixed text. By default the payload is
// URL-safe base64 without padding, and a caller passes other options to try another alphabet.
QString token(const QByteArray &payload, QByteArray::Base64Options options = QByteArray::Base64UrlEncoding |
                                                                             QByteArray::OmitTrailingEquals)
{
    return u"eyJhbGciOiJIUzI1NiJ9."_s + segment(payload, options) + u".c2ln"_s;
}

} // namespace

TEST(ProfileIdentity, ReadsTheThreeClaimsOfAToken)
{
    // "?>?" encodes to characters that differ between the URL-safe and the standard alphabet.
    const QByteArray payload = R"({"userAlias":"Zoë Ångström","username":"zoe?>?","qr":"data:image/png;base64,AAAA"})";
    ProfileIdentity fromUrlSafe;
    fromUrlSafe.applyToken(token(payload));
    ProfileIdentity fromStandard;
    fromStandard.applyToken(token(payload, QByteArray::Base64Encoding));
    EXPECT_EQ(fromUrlSafe.alias, u"Zoë Ångström"_s);
    EXPECT_EQ(fromUrlSafe.username, u"zoe?>?"_s);
    EXPECT_EQ(fromUrlSafe.qrImage, u"data:image/png;base64,AAAA"_s);
    EXPECT_EQ(fromUrlSafe, fromStandard);
    // Guards the comparison above: without a '-' or '_' in the token both alphabets would give the
    // same characters, and the equality would prove nothing.
    ASSERT_TRUE(token(payload).contains(u'_') || token(payload).contains(u'-'));

    // Two segments are enough: the payload is the second.
    ProfileIdentity twoSegments;
    twoSegments.applyToken(u"header."_s + segment(payload, QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    EXPECT_EQ(twoSegments.alias, u"Zoë Ångström"_s);
}

TEST(ProfileIdentity, AnUnreadableTokenOrClaimKeepsTheFields)
{
    ProfileIdentity before;
    before.alias = u"Kept"_s;
    before.username = u"kept-id"_s;
    before.qrImage = u"AAAA"_s;
    const QString cases[] = {
        u""_s,
        u"no-dots-at-all"_s,
        u"a.%%%.c"_s,                                                  // not base64
        u"a.b.c"_s,                                                    // one base64 character too few
        token(R"(["a", "list"])"),                                     // not an object
        token(R"({"userAlias": 5, "username": null, "qr": ["x"]})"),   // claims that are not text
        token(R"({"other": "claim"})"),
        token("\xff\xfe{}"),                                           // not UTF-8
    };
    for (const QString &t : cases) {
        // Starting from filled fields shows that a bad token leaves them alone; with an empty
        // identity, clearing and keeping would look the same.
        ProfileIdentity identity = before;
        identity.applyToken(t);
        EXPECT_EQ(identity, before) << t.toStdString();
    }
}

TEST(ProfileIdentity, QrImageBytesTakeThePartAfterTheLastComma)
{
    // The length is given explicitly: one byte, "PNG" and the line end make 6 bytes, which encode
    // to 8 base64 characters without padding.
    const QByteArray image("\x89PNG\r\n", 6);
    const QString bare = QString::fromLatin1(image.toBase64());
    EXPECT_EQ(ProfileIdentity::qrImageBytes(bare), image);
    EXPECT_EQ(ProfileIdentity::qrImageBytes(u"data:image/png;base64,"_s + bare), image);
    // Two commas tell the last one from the first: cutting after "a," would leave "b," in front of
    // the base64 text.
    EXPECT_EQ(ProfileIdentity::qrImageBytes(u"a,b,"_s + bare), image);
    EXPECT_EQ(ProfileIdentity::qrImageBytes(u""_s), std::nullopt);
    EXPECT_EQ(ProfileIdentity::qrImageBytes(u"data:image/png;base64,"_s), std::nullopt);
    EXPECT_EQ(ProfileIdentity::qrImageBytes(u"not base64 at all!"_s), std::nullopt);
}

// Members are built in the order written, so channels exists before the services and storage that
// take it, and signedIn before the store that asks for it. The lambda reads signedIn at each call,
// which lets a test switch users by assigning to it.
class ProfileIdentityStoreTest : public ::testing::Test {
protected:
    tolvane::engine::Channels channels;
    tolvane::test::FakeServices services{channels};
    tolvane::settings::SecureStorage secure{channels};
    std::optional<QString> signedIn = u"u1"_s;
    ProfileIdentityStore store{secure, [this] { return signedIn; }};
};

TEST_F(ProfileIdentityStoreTest, WithoutATokenTheNameIsEmptyAndTheFirstAvatarShows)
{
    ProfileIdentity identity;
    ASSERT_TRUE(runTask(store.loadAll(identity)));
    EXPECT_EQ(identity, ProfileIdentity{});
    EXPECT_EQ(identity.avatarPath, u"assets/avatars/avatar1.png"_s);
    // The stored path is a key rather than a file to open: the resource has another folder and an
    // .svg ending.
    EXPECT_EQ(ProfileIdentity::avatarResource(identity.avatarPath), u":/assets/images/avatars/avatar1.svg"_s);
}

TEST_F(ProfileIdentityStoreTest, LoadsClaimsAndAvatarTogether)
{
    services.secureStore.insert(u"jwt"_s, token(R"({"userAlias":"Ada","username":"ada01"})"));
    services.secureStore.insert(u"u1_avatarPath"_s, u"assets/avatars/avatar5.png"_s);
    ProfileIdentity identity;
    ASSERT_TRUE(runTask(store.loadAll(identity)));
    EXPECT_EQ(identity.alias, u"Ada"_s);
    EXPECT_EQ(identity.username, u"ada01"_s);
    EXPECT_EQ(identity.avatarPath, u"assets/avatars/avatar5.png"_s);
}

TEST_F(ProfileIdentityStoreTest, OnlyBuiltInAvatarsAreAcceptedFromTheStoreOrAsAChoice)
{
    // A number outside the set, an absolute path, a path that climbs out of the folder and a known
    // name in other letter case: a prefix or case-insensitive match would let some of these
    // through.
    const QString foreign[] = {u"assets/avatars/avatar7.png"_s, u"/home/someone/.ssh/id_rsa"_s,
                               u"assets/avatars/../../secret.png"_s, u"ASSETS/AVATARS/AVATAR2.PNG"_s};
    for (const QString &path : foreign) {
        services.secureStore.insert(u"u1_avatarPath"_s, path);
        ProfileIdentity identity;
        ASSERT_TRUE(runTask(store.loadAvatar(identity)));
        EXPECT_EQ(identity.avatarPath, ProfileIdentity::defaultAvatarPath()) << path.toStdString();
        EXPECT_EQ(runTask(store.selectAvatar(path)), false) << path.toStdString();
        // Loading falls back to the default in the identity alone, and the refused choice writes
        // nothing, so the entry stays as inserted.
        EXPECT_EQ(services.secureStore.value(u"u1_avatarPath"_s), path); // not overwritten
    }
    EXPECT_EQ(runTask(store.selectAvatar(u"assets/avatars/avatar4.png"_s)), true);
    EXPECT_EQ(services.secureStore.value(u"u1_avatarPath"_s), u"assets/avatars/avatar4.png"_s);
}

TEST_F(ProfileIdentityStoreTest, EachUserHasAnAvatarOfTheirOwn)
{
    ASSERT_EQ(runTask(store.selectAvatar(u"assets/avatars/avatar4.png"_s)), true);
    EXPECT_FALSE(services.secureStore.contains(u"avatarPath"_s)) << "no choice for the whole device";

    // Same store object, other user: the lookup now goes to u2's key, which has no entry.
    signedIn = u"u2"_s;
    ProfileIdentity other;
    ASSERT_TRUE(runTask(store.loadAvatar(other)));
    EXPECT_EQ(other.avatarPath, ProfileIdentity::defaultAvatarPath()) << "another user starts with the first avatar";
    services.secureStore.insert(u"avatarPath"_s, u"assets/avatars/avatar6.png"_s); // what older versions kept
    ASSERT_TRUE(runTask(store.loadAvatar(other)));
    EXPECT_EQ(other.avatarPath, ProfileIdentity::defaultAvatarPath()) << "nor with the device-wide choice";

    signedIn = u"u1"_s;
    ProfileIdentity first;
    ASSERT_TRUE(runTask(store.loadAvatar(first)));
    EXPECT_EQ(first.avatarPath, u"assets/avatars/avatar4.png"_s);

    // With no user there is no key to build, so loading gives the default and choosing is refused.
    signedIn.reset();
    ProfileIdentity nobody;
    ASSERT_TRUE(runTask(store.loadAvatar(nobody)));
    EXPECT_EQ(nobody.avatarPath, ProfileIdentity::defaultAvatarPath());
    EXPECT_EQ(runTask(store.selectAvatar(u"assets/avatars/avatar2.png"_s)), false) << "nobody to keep it for";
}

TEST_F(ProfileIdentityStoreTest, AFailingKeyStoreChangesNothing)
{
    // The entry goes in before the failure is set, so a real choice exists that the load cannot
    // reach; the default below shows that avatar3 was not read.
    services.secureStore.insert(u"u1_avatarPath"_s, u"assets/avatars/avatar3.png"_s);
    services.secureStoreFailure = u"locked"_s;
    ProfileIdentity identity;
    identity.alias = u"Before"_s;
    // The load still runs to its end: a locked key store is not passed on as an exception, and the
    // alias set beforehand survives.
    ASSERT_TRUE(runTask(store.loadAll(identity)));
    EXPECT_EQ(identity.alias, u"Before"_s);
    EXPECT_EQ(identity.avatarPath, ProfileIdentity::defaultAvatarPath());
    EXPECT_EQ(runTask(store.selectAvatar(u"assets/avatars/avatar2.png"_s)), false);
}
