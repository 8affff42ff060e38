/*
 * Tests how completed subtopics are read, counted and saved for each user. GuideProgress loads a
 * JSON object from the preferences, markCompleted adds to it and writes it back, and the figures
 * count only ids that the given categories list. The fixture reaches the fake preferences
 * directly, so a test can prepare the stored text and compare what was written. load() has to
 * finish before any figure is read.
 */
#include "guides/guidecatalogue.h"
#include "guides/guideprogress.h"
#include "settings/preferencesstore.h"

#include "support/core/coro.h"
#include "support/core/nettestkit.h"

#include <QtCore/QCborValue>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace tolvane;
using guides::GuideProgress;

namespace {

class GuideProgressTest : public ::testing::Test {
protected:
    // Writes the key without a user, which the first user to load takes over; stored() reads the
    // key that ends in the user's name.
    void store(const QString &text) { stack.services.preferences[QString::fromUtf16(GuideProgress::StoreKey)] = text; }
    QString stored(const QString &user = u"user-a"_s) const
    {
        return stack.services.preferences.value(QString::fromUtf16(GuideProgress::StoreKey) + u'_' + user).toString();
    }
    // ASSERT_TRUE leaves only this helper, so a failed load is reported while the calling test
    // goes on.
    void load(GuideProgress &progress) { ASSERT_TRUE(test::runTask(progress.load())); }

    test::NetStack stack;
    settings::PreferencesStore preferences{stack.channels};
};

} // namespace

TEST_F(GuideProgressTest, ReadsMemberByMemberAndCountsListedSubtopicsOnly)
{
    const auto &categories = guides::guideCategories();
    struct Case {
        const char *name;
        std::optional<QString> stored;
        int overall;
        int firstCategory;
        int firstPercent;
    };
    // Bad content costs no more than itself: text that is no JSON object counts as nothing read,
    // and a member that is not a boolean is passed over while its neighbours count. Percentages
    // are cut, so 2 of 7 is 28 and 1 of 7 is 14.
    const Case cases[] = {
        {"nothing stored", std::nullopt, 0, 0, 0},
        {"not JSON", u"{oops"_s, 0, 0, 0},
        {"an array", u"[true]"_s, 0, 0, 0},
        {"two of the first seven", u"{\"understanding_farm_creation\":true,\"creating_your_first_farm\":true}"_s, 2, 2, 28},
        {"a false member counts nowhere", u"{\"understanding_farm_creation\":false}"_s, 0, 0, 0},
        {"a number member is skipped, the rest kept",
         u"{\"understanding_farm_creation\":1,\"creating_your_first_farm\":true}"_s, 1, 1, 14},
        {"an unknown id is kept but never counted",
         u"{\"retired_topic\":true,\"understanding_qr_importance\":true}"_s, 1, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        stack.services.preferences.clear();
        if (c.stored)
            store(*c.stored);
        settings::PreferencesStore store(stack.channels); // reads the fake's entries afresh
        GuideProgress progress(store, u"user-a"_s);
        // Progress counts as loading from its construction on, not only once load() has been
        // called.
        EXPECT_TRUE(progress.isLoading());
        load(progress);
        EXPECT_FALSE(progress.isLoading());
        EXPECT_EQ(progress.overall(categories).completed, c.overall);
        // The total comes from the categories alone, so ids found in the store never raise it.
        EXPECT_EQ(progress.overall(categories).total, 45);
        EXPECT_EQ(progress.of(categories[0]).completed, c.firstCategory);
        EXPECT_EQ(progress.of(categories[0]).percent(), c.firstPercent);
    }
}

TEST_F(GuideProgressTest, CompletionsAreSavedInOrderWithWhatCouldNotBeRead)
{
    // The "legacy" member has a text where a boolean belongs. It is no completion, yet it must
    // survive each save in its old place.
    store(u"{\"legacy\":\"yes\",\"understanding_farm_creation\":true}"_s);
    GuideProgress progress(preferences, u"user-a"_s);
    load(progress);
    int changes = 0;
    QObject::connect(&progress, &GuideProgress::changed, &progress, [&changes] { ++changes; });

    progress.markCompleted(u"generating_qr_codes"_s);
    progress.markCompleted(u"understanding_farm_creation"_s); // already there: keeps its place
    // The spin gives the saves time to reach the fake store before its text is compared.
    test::spin(std::chrono::milliseconds(20));
    // Marking a subtopic that is already complete signals a change as well, though it adds no
    // second entry.
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(stored(), u"{\"legacy\":\"yes\",\"understanding_farm_creation\":true,\"generating_qr_codes\":true}"_s);
    EXPECT_EQ(progress.completedIds(), (QStringList{u"understanding_farm_creation"_s, u"generating_qr_codes"_s}));

    GuideProgress again(preferences, u"user-a"_s);
    load(again);
    EXPECT_TRUE(again.isCompleted(u"generating_qr_codes"_s));
    EXPECT_EQ(again.overall(guides::guideCategories()).completed, 2);
}

TEST(GuideFigures, PercentagesAreTruncated)
{
    // 2 of 3 is 66.67 and gives 66, 1 of 45 is 2.2 and gives 2. A total of zero gives 0 without a
    // division.
    const std::pair<guides::GuideFigures, int> cases[] = {
        {{1, 3}, 33}, {{2, 3}, 66}, {{5, 7}, 71}, {{1, 45}, 2}, {{45, 45}, 100}, {{0, 0}, 0}};
    for (const auto &[figures, percent] : cases)
        EXPECT_EQ(figures.percent(), percent) << figures.completed << "/" << figures.total;
    EXPECT_DOUBLE_EQ((guides::GuideFigures{0, 0}).fraction(), 0.0);
}

TEST_F(GuideProgressTest, EachUserReadsOnlyTheirOwnProgressAndTheFirstTakesTheDevicesOld)
{
    // Read before progress was kept per user: the first user to sign in takes it.
    store(u"{\"understanding_farm_creation\":true}"_s);
    GuideProgress first(preferences, u"user-a"_s);
    load(first);
    EXPECT_EQ(first.completedIds(), QStringList{u"understanding_farm_creation"_s});
    first.markCompleted(u"generating_qr_codes"_s);
    // The first user's progress must be stored under their own key before the second user loads,
    // or this test would not show that the two are kept apart.
    test::spin(std::chrono::milliseconds(20));

    GuideProgress next(preferences, u"user-b"_s);
    load(next);
    EXPECT_TRUE(next.completedIds().isEmpty()) << "another user's reading progress is not shown";
    next.markCompleted(u"creating_your_first_farm"_s);
    test::spin(std::chrono::milliseconds(20));

    EXPECT_EQ(stored(), u"{\"understanding_farm_creation\":true,\"generating_qr_codes\":true}"_s);
    EXPECT_EQ(stored(u"user-b"_s), u"{\"creating_your_first_farm\":true}"_s);
    // The shared key is removed once it has been taken over; if it stayed, the next user to sign
    // in would inherit the same progress.
    EXPECT_FALSE(stack.services.preferences.contains(QString::fromUtf16(GuideProgress::StoreKey)));
}
