/*
 * Checks how QR payload text, saved code records and file names are made and read back, and how a
 * store keeps its list of codes in preferences. The first three tests call plain functions with
 * fixed times. The others share a fixture of fake services, preferences and clock, and compare the
 * codes the store returns with the raw array left in preferences. They load a folder before they
 * change the list. A list found under the plain key moves to a key that ends in the user's id.
 */
#include "qr/savedqrcodes.h"
#include "qr/savedqrcodestore.h"

#include "qr/qrpayload.h"
#include "settings/preferencesstore.h"
#include "support/core/coro.h"
#include "support/core/fakeclock.h"
#include "support/core/fakeservices.h"

#include <QtCore/QCborArray>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tolvane::qr {
namespace {

// Has milliseconds, so the payload's timestamp can be compared to the last digit.
const QDateTime kSavedAt(QDate(2025, 1, 5), QTime(14, 3, 9, 123));

// The metadata goes in as pathId, typeName, animalTypeId, flockId and comes out as animalTypeId,
// typeName, flockId, pathId, so the text does not follow the order given by the caller. The
// invalid QVariant is written as null instead of being left out.
TEST(QrPayloadText, IsCompactOrderedAndReadsBack)
{
    const QrEntity animal{u"Animal"_s, 12, u"Kuh #12"_s,
                          {{u"pathId"_s, QVariant()}, {u"typeName"_s, u"Kuh"_s}, {u"animalTypeId"_s, 30}, {u"flockId"_s, 4}}};
    const QString text = buildQrPayload(7, u"Grüne Farm"_s, animal, kSavedAt);
    EXPECT_EQ(text, uR"({"type":"tolvane_entity","farmId":7,"farmName":"Grüne Farm","entityType":"Animal","entityId":12,)"
                    uR"("entityName":"Kuh #12","timestamp":"2025-01-05T14:03:09.123","metadata":{"animalTypeId":30,)"
                    uR"("typeName":"Kuh","flockId":4,"pathId":null}})"_s);
    const QrScanResult read = parseQrText(text);
    ASSERT_TRUE(read.isSuccess());
    EXPECT_EQ(read.payload->farmId, 7);
    EXPECT_EQ(read.payload->farmName, u"Grüne Farm"_s);
    EXPECT_EQ(read.payload->entityType, u"Animal"_s);
    EXPECT_EQ(read.payload->entityId, 12);
    EXPECT_EQ(read.payload->entityName, u"Kuh #12"_s);
    EXPECT_EQ(read.payload->rawText, text);
    ASSERT_TRUE(read.payload->metadata);
    EXPECT_EQ(read.payload->metadata->value(u"flockId"_s).toLongLong(), 4);

    // An entity without metadata still gets the key, with an empty object.
    const QString coop = buildQrPayload(7, u"F"_s, QrEntity{u"Coop"_s, 3, u"C"_s, {}}, kSavedAt);
    EXPECT_TRUE(coop.endsWith(uR"("metadata":{}})"_s));
}

TEST(SavedQrCodeText, RoundTripsAndDefaultsWhatIsMissing)
{
    // Differs from kSavedAt, so a time that was read can be told from the default.
    const QDateTime now(QDate(2026, 2, 1), QTime(8, 0));
    const SavedQrCode code{u"{}"_s, u"Coop"_s, 101, u"Coop One"_s, u"Hillside"_s, u"/d/qr_codes/qr_Coop_101_1.png"_s,
                           kSavedAt};
    EXPECT_EQ(SavedQrCode::fromJsonText(code.toJsonText(), now), code);

    struct Case {
        const char *name;
        QString text;
        bool readable;
    };
    // A missing or null field falls back to its default, but a field of the wrong type rejects the
    // whole record: the text "5" is not converted to the id 5.
    const Case cases[] = {
        {"empty object: defaults, created now", u"{}"_s, true},
        {"nulls are defaults", uR"({"entityId":null,"entityName":null,"createdAt":null})"_s, true},
        {"unparseable time is now", uR"({"createdAt":"yesterday"})"_s, true},
        {"not JSON", u"{"_s, false},
        {"not an object", u"[1]"_s, false},
        {"a text id", uR"({"entityId":"5"})"_s, false},
        {"a number name", uR"({"entityName":5})"_s, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<SavedQrCode> read = SavedQrCode::fromJsonText(c.text, now);
        ASSERT_EQ(read.has_value(), c.readable);
        if (read) {
            EXPECT_EQ(read->entityId, 0);
            EXPECT_EQ(read->entityName, QString());
            EXPECT_EQ(read->createdAt, now);
        }
    }
}

TEST(QrFileNames, StayInsideTheirFolders)
{
    EXPECT_EQ(qrFileName(u"Flock"_s, 17, 1736072430123), u"qr_Flock_17_1736072430123.png"_s);
    EXPECT_EQ(qrPdfFileName(u"North/East"_s, 5), u"QR_Codes_North_East_5.pdf"_s);
    // Each of the six characters before "etc" becomes an underscore, so neither dots nor slashes
    // are left to lead out of the folder.
    EXPECT_EQ(qrPdfFileName(u"../../etc"_s, 5), u"QR_Codes_"_s + u"______etc"_s + u"_5.pdf"_s);
    EXPECT_EQ(qrPdfFileName(QString(), 5), u"QR_Codes_Farm_5.pdf"_s);
    // The name is cut from 200 to 80 characters; an empty one, as above, becomes "Farm".
    EXPECT_EQ(qrPdfFileName(QString(200, u'a'), 5), u"QR_Codes_"_s + QString(80, u'a') + u"_5.pdf"_s);

    QTemporaryDir dir;
    const QString folder = qrCodesFolder(dir.path());
    ASSERT_TRUE(QDir().mkpath(folder));
    auto touch = [](const QString &path) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly);
    };
    const QString own = folder + u"/qr_Coop_1_5.png"_s;
    ASSERT_TRUE(touch(own));
    ASSERT_TRUE(touch(dir.path() + u"/notes.txt"_s));
    ASSERT_TRUE(touch(dir.path() + u"/qr_Coop_1_6.png"_s));
    // The link has a fitting name and lies in the right folder, so only a look at where it leads
    // can reject it.
    ASSERT_TRUE(QFile::link(dir.path() + u"/notes.txt"_s, folder + u"/qr_Coop_2_5.png"_s));
    EXPECT_TRUE(isOwnQrFile(own, folder));
    // What counts is where the path ends up, not how it is spelled: this one passes through ".."
    // and returns to the folder, while the PNG below starts with the folder's path and still lies
    // outside.
    EXPECT_TRUE(isOwnQrFile(folder + u"/../qr_codes/qr_Coop_1_5.png"_s, folder));
    EXPECT_FALSE(isOwnQrFile(folder + u"/qr_Coop_9_5.png"_s, folder)) << "missing";
    EXPECT_FALSE(isOwnQrFile(dir.path() + u"/notes.txt"_s, folder)) << "outside the folder";
    EXPECT_FALSE(isOwnQrFile(folder + u"/../qr_Coop_1_6.png"_s, folder)) << "a PNG outside the folder";
    EXPECT_FALSE(isOwnQrFile(folder + u"/qr_Coop_2_5.png"_s, folder)) << "a link to another file";
}

class SavedQrCodeStoreTest : public ::testing::Test {
protected:
    // With `create` false the path is returned without a file, for a code whose image is gone.
    // EXPECT is used because ASSERT needs a function that returns void.
    QString png(const QString &name, bool create = true)
    {
        QDir().mkpath(folder);
        const QString path = folder + u"/"_s + name;
        if (create) {
            QFile file(path);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        }
        return path;
    }
    // `minutes` is both the entity id and the offset from kSavedAt, so a larger number is a newer
    // code: 3 gives 14:06:09.123.
    SavedQrCode code(const QString &file, int minutes, bool create = true)
    {
        return SavedQrCode{
            u"{}"_s, u"Coop"_s, minutes, u"C"_s, u"F"_s, png(file, create), kSavedAt.addSecs(60 * minutes)};
    }
    // Reads the array from the fake services, past the store. An entry that is not text shows as
    // "<other>", so its place can still be compared.
    QStringList stored() const
    {
        QStringList texts;
        for (const QCborValue &v : services.preferences.value(ownKey).toArray())
            texts.append(v.isString() ? v.toString() : u"<other>"_s);
        return texts;
    }

    // Members are constructed in this order, and later ones use earlier ones: the services need
    // the channels, the folder needs the services, and the store needs the preferences and the
    // clock.
    engine::Channels channels;
    test::FakeServices services{channels};
    settings::PreferencesStore preferences{channels};
    test::FakeClock clock;
    QString folder = qrCodesFolder(services.folder(u"documents"_s));
    const QString ownKey = QString::fromUtf16(SavedQrCodeStore::Key) + u"_user-a"_s;
    SavedQrCodeStore store{preferences, clock, u"user-a"_s};
};

TEST_F(SavedQrCodeStoreTest, LoadsOwnExistingFilesNewestFirstAndKeepsWhatItCannotRead)
{
    const SavedQrCode old = code(u"qr_Coop_1_1.png"_s, 1);
    const SavedQrCode gone = code(u"qr_Coop_2_2.png"_s, 2, false);
    const SavedQrCode newest = code(u"qr_Coop_3_3.png"_s, 3);
    SavedQrCode foreign = code(u"qr_Coop_4_4.png"_s, 4);
    // png() has made the usual file, but the record now names a path outside the folder.
    foreign.filePath = services.folder(u"documents"_s) + u"/../secrets.txt"_s;
    services.preferences.insert(QString::fromUtf16(SavedQrCodeStore::Key),
                                QCborArray{old.toJsonText(), gone.toJsonText(), u"{broken"_s, newest.toJsonText(),
                                           foreign.toJsonText(), 42});

    const auto loaded = test::runTask(store.load(folder));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(*loaded, (std::vector<SavedQrCode>{newest, old}));

    // Removing a code rewrites the list: readable codes first, then the unreadable entries in
    // reverse of their stored order, 42 before "{broken".
    ASSERT_TRUE(test::runTask(store.remove(old)));
    EXPECT_EQ(stored(), (QStringList{newest.toJsonText(), u"<other>"_s, u"{broken"_s}))
        << "the unreadable entries are written back, the missing and foreign files dropped";

    const SavedQrCode added = code(u"qr_Coop_5_5.png"_s, 5);
    // The given codes go in front in the order given, without sorting by time: `old` comes before
    // `newest`. It is added again here because it was removed above.
    ASSERT_TRUE(test::runTask(store.prepend({added, old})));
    EXPECT_EQ(store.codes(), (std::vector<SavedQrCode>{added, old, newest}));
}

TEST_F(SavedQrCodeStoreTest, AnAbsentEntryIsEmptyAndAFailedReadWritesNothing)
{
    const auto empty = test::runTask(store.load(folder));
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());

    engine::Channels broken;
    broken.registerSyncChannel(u"tolvane/preferences"_s, [](const QString &method, const QCborValue &) -> QCborValue {
        if (method == u"getAll"_s)
            throw engine::ChannelError(u"io"_s, u"disk"_s);
        return {};
    });
    settings::PreferencesStore failing(broken);
    SavedQrCodeStore other(failing, clock, u"user-a"_s);
    // The failure happens in this load, so it must run before the channel is registered again
    // below. The caller just sees an empty list.
    EXPECT_TRUE(test::runTask(other.load(folder)).value().empty());
    int writes = 0;
    // From here a write would go through and be counted. The prepend still reports success, with
    // no write behind it.
    broken.registerSyncChannel(u"tolvane/preferences"_s, [&writes](const QString &method, const QCborValue &) -> QCborValue {
        if (method == u"set"_s)
            ++writes;
        return QCborMap();
    });
    ASSERT_TRUE(test::runTask(other.prepend({code(u"qr_Coop_6_6.png"_s, 6)})));
    EXPECT_EQ(writes, 0) << "entries nobody read are not replaced";
}

// An empty folder path makes load return nothing, yet the store remembers the entries, so the next
// prepend writes the kept code back behind the new one.
TEST_F(SavedQrCodeStoreTest, WithoutTheDocumentsFolderTheCodesStayStoredAndAnEntryOfAnotherShapeIsKept)
{
    const SavedQrCode kept = code(u"qr_Coop_1_1.png"_s, 1);
    const SavedQrCode gone = code(u"qr_Coop_2_2.png"_s, 2, false);
    services.preferences.insert(ownKey, QCborArray{kept.toJsonText(), gone.toJsonText()});
    // The folder lookup failed as the screen opened: nothing to show, nothing lost but the code whose PNG is gone.
    EXPECT_TRUE(test::runTask(store.load(QString())).value().empty());
    const SavedQrCode added = code(u"qr_Coop_3_3.png"_s, 3);
    ASSERT_TRUE(test::runTask(store.prepend({added})));
    EXPECT_EQ(stored(), (QStringList{added.toJsonText(), kept.toJsonText()}));
    EXPECT_EQ(test::runTask(store.load(folder)).value(), (std::vector<SavedQrCode>{added, kept}));

    // An entry of another shape, read by the next session's store.
    services.preferences.insert(ownKey, QCborValue(42));
    // A new preferences store as well, so that nothing the first one has read can answer for the
    // changed entry.
    settings::PreferencesStore later{channels};
    SavedQrCodeStore next{later, clock, u"user-a"_s};
    EXPECT_TRUE(test::runTask(next.load(folder)).value().empty());
    ASSERT_TRUE(test::runTask(next.prepend({added})));
    EXPECT_EQ(services.preferences.value(ownKey), QCborValue(42)) << "the stored value is left as it is";
}

TEST_F(SavedQrCodeStoreTest, EachUserSeesOnlyTheirOwnCodesAndTheFirstTakesTheDevicesOldList)
{
    // Saved before codes were kept per user: the first user to sign in takes them.
    const SavedQrCode older = code(u"qr_Coop_1_1.png"_s, 1);
    services.preferences.insert(QString::fromUtf16(SavedQrCodeStore::Key), QCborArray{older.toJsonText()});
    EXPECT_EQ(test::runTask(store.load(folder)).value(), std::vector<SavedQrCode>{older});
    // The plain key must be gone after the move, or the next user to load would take the same
    // list.
    EXPECT_FALSE(services.preferences.contains(QString::fromUtf16(SavedQrCodeStore::Key)));

    const SavedQrCode mine = code(u"qr_Coop_2_2.png"_s, 2);
    ASSERT_TRUE(test::runTask(store.prepend({mine})));
    // Shares the preferences object with the first store, so only the user id keeps the two lists
    // apart.
    SavedQrCodeStore next(preferences, clock, u"user-b"_s);
    EXPECT_TRUE(test::runTask(next.load(folder)).value().empty())
        << "another user's codes and farm names are not shown";
    const SavedQrCode theirs = code(u"qr_Coop_3_3.png"_s, 3);
    ASSERT_TRUE(test::runTask(next.prepend({theirs})));

    // A new store finds both codes, which shows that the moved list was saved under the user's own
    // key.
    SavedQrCodeStore again(preferences, clock, u"user-a"_s);
    EXPECT_EQ(test::runTask(again.load(folder)).value(), (std::vector<SavedQrCode>{mine, older}));
    EXPECT_EQ(test::runTask(next.load(folder)).value(), std::vector<SavedQrCode>{theirs});
}

} // namespace
} // namespace tolvane::qr
