// The entity selector's entries, search, initial selection, selection steps, scanned codes and report
// categories, over the small selector farm.
#include "ui/selectors/entityentries.h"

#include "support/core/selectorfarm.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace tolvane;
using namespace tolvane::ui;

namespace {

// With all seven kinds allowed, what is missing from a result is missing because of the scope or
// the switch, not because of its kind.
const QStringList kAllTypes{u"Farm"_s, u"AllAssigned"_s, u"Building"_s, u"Section"_s,
                            u"Coop"_s, u"Flock"_s,       u"Animal"_s};

// Turns entries into texts such as "Coop:102", so that a failed comparison prints something
// readable. The order of the entries is kept and therefore tested too.
QStringList keys(const QList<SelectableEntity> &entries)
{
    QStringList out;
    for (const SelectableEntity &e : entries)
        out << e.type + u":"_s + QString::number(e.id);
    return out;
}

class EntityEntriesTest : public ::testing::Test {
protected:
    // Takes the same two steps for every case: the scope is read from the loaded state under the
    // given options, and the entries are then built from both. A test chooses the user by the
    // scope it puts into the state, not by an argument here.
    QList<SelectableEntity> build(const farm::FarmDataLoadedState &state, const EntitySelectorOptions &options,
                                  bool showAssignedOnly = true)
    {
        const std::optional<farm::StaffScope> scope = heldScopeFor(options, farm::FarmDataState(state));
        return buildEntries(state, EntryInputs{options, scope, showAssignedOnly, *t});
    }
    static EntitySelectorOptions allTypes(ScopeMode mode)
    {
        EntitySelectorOptions options;
        options.allowedTypes = kAllTypes;
        options.scopeMode = mode;
        return options;
    }

    // Many expectations are literal English texts, such as "Animal #1002", so the language is
    // fixed.
    std::shared_ptr<const locale::Translations> t = locale::Translations::load(u"en"_s);
};

} // namespace

TEST_F(EntityEntriesTest, EntriesFollowTheUserScopeAndTheSwitch)
{
    // Kinds follow one another from farm down to animal. Animal 312 comes after 1003, so ids are
    // not sorted as numbers. There is no AllAssigned entry, since an owner has no partial scope.
    const QStringList owner{u"Farm:7"_s,     u"Building:1"_s, u"Building:2"_s, u"Section:11"_s, u"Section:12"_s,
                            u"Section:21"_s, u"Coop:101"_s,   u"Coop:102"_s,   u"Coop:201"_s,   u"Flock:1"_s,
                            u"Flock:2"_s,    u"Animal:1001"_s, u"Animal:1002"_s, u"Animal:1003"_s, u"Animal:312"_s};
    // Building 1 brings its sections and coops; flock 1 brings its animals, placed or not.
    const QStringList partial{u"Farm:7"_s,      u"AllAssigned:-1"_s, u"Building:1"_s,  u"Section:11"_s,
                              u"Section:12"_s,  u"Coop:101"_s,       u"Coop:102"_s,    u"Flock:1"_s,
                              u"Animal:1001"_s, u"Animal:1002"_s,    u"Animal:312"_s};
    // With the switch on the whole farm, a partial worker sees everything the owner sees, plus the
    // AllAssigned entry directly after the farm.
    QStringList partialAll = owner;
    partialAll.insert(1, u"AllAssigned:-1"_s);
    struct Case {
        const char *name;
        std::optional<farm::StaffScope> scope;
        ScopeMode mode;
        bool showAssignedOnly;
        QStringList expected;
    };
    // A scope over the whole farm behaves like no scope at all, and mode None ignores even a
    // partial scope. The partial list therefore appears only for a partial scope under
    // AssignedOnly, or under TabSwitchable while the switch is on assigned.
    const Case cases[] = {
        {"owner", std::nullopt, ScopeMode::AssignedOnly, true, owner},
        {"whole-farm worker, assigned only", test::SelectorFarm::wholeFarmScope(), ScopeMode::AssignedOnly, true, owner},
        {"partial worker, assigned only", test::SelectorFarm::partialScope(), ScopeMode::AssignedOnly, true, partial},
        {"partial worker, switch on assigned", test::SelectorFarm::partialScope(), ScopeMode::TabSwitchable, true,
         partial},
        {"partial worker, switch on all farm", test::SelectorFarm::partialScope(), ScopeMode::TabSwitchable, false,
         partialAll},
        {"partial worker, no scope mode", test::SelectorFarm::partialScope(), ScopeMode::None, true, owner},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(keys(build(test::SelectorFarm::loaded(c.scope), allTypes(c.mode), c.showAssignedOnly)), c.expected);
    }
}

TEST_F(EntityEntriesTest, RestrictionNeedsAModeAPartialScopeAndTheAssignedSwitch)
{
    // AssignedOnly restricts even when the switch argument is false, because only TabSwitchable
    // listens to the switch.
    const auto partial = test::SelectorFarm::partialScope();
    EXPECT_TRUE(restrictsToAssignedScope(ScopeMode::AssignedOnly, partial, false));
    EXPECT_TRUE(restrictsToAssignedScope(ScopeMode::TabSwitchable, partial, true));
    EXPECT_FALSE(restrictsToAssignedScope(ScopeMode::TabSwitchable, partial, false));
    EXPECT_FALSE(restrictsToAssignedScope(ScopeMode::None, partial, true));
    EXPECT_FALSE(restrictsToAssignedScope(ScopeMode::AssignedOnly, std::nullopt, true));
    EXPECT_FALSE(restrictsToAssignedScope(ScopeMode::AssignedOnly, test::SelectorFarm::wholeFarmScope(), true));
    const auto loaded = test::SelectorFarm::loaded();
    // The small farm has no coop 999: a whole-farm scope covers an id without needing its row to
    // be loaded.
    EXPECT_TRUE(scopeCovers(loaded, test::SelectorFarm::wholeFarmScope(), u"Coop"_s, 999));
    // Coop 101 is the only coop assigned by its own id, so 102 is covered just through building 1.
    EXPECT_TRUE(scopeCovers(loaded, partial, u"Coop"_s, 102)) << "a coop of the assigned building";
    EXPECT_FALSE(scopeCovers(loaded, partial, u"Coop"_s, 201));
    EXPECT_TRUE(scopeCovers(loaded, partial, u"Farm"_s, 1)) << "no scope limits a kind it does not know";
}

TEST_F(EntityEntriesTest, EntryFieldsAndPathIds)
{
    auto state = test::SelectorFarm::loaded();
    EntitySelectorOptions options = allTypes(ScopeMode::None);
    for (bool withPaths : {false, true}) {
        SCOPED_TRACE(withPaths ? "with path ids" : "without path ids");
        options.includePathIds = withPaths;
        const QList<SelectableEntity> entries = build(state, options);
        // The key has to be listed: indexOf gives -1 for a missing one, and at() accepts no such
        // index.
        const auto find = [&](const QString &key) { return entries.at(keys(entries).indexOf(key)); };
        const SelectableEntity farm = find(u"Farm:7"_s);
        EXPECT_EQ(farm.name, u"Hillside"_s);
        EXPECT_EQ(farm.subtitle, u"7 - Hillside"_s);
        EXPECT_EQ(farm.icon, 0xE31Du);
        EXPECT_EQ(farm.colour, QColor(0x21, 0x96, 0xf3));
        // Without the option the key is left out altogether instead of being stored as zero, so
        // the whole map is compared.
        EXPECT_EQ(farm.extra, (withPaths ? QVariantMap{{u"pathId"_s, 1}} : QVariantMap{}));
        const SelectableEntity coop = find(u"Coop:102"_s);
        EXPECT_EQ(coop.subtitle, u"102 - Coop Two"_s);
        // A missing key gives an invalid QVariant, which reads as 0; that is where the 0 comes
        // from when the option is off.
        EXPECT_EQ(coop.extra.value(u"pathId"_s).toLongLong(), withPaths ? 1102 : 0);
        // Animals carry their path id whatever the option says; flocks never do.
        const SelectableEntity goat = find(u"Animal:1001"_s);
        // The name joins the animal's type and id, the subtitle puts the id before the type. An
        // animal whose type cannot be named gets the plain word instead, as checked after the
        // loop.
        EXPECT_EQ(goat.name, u"Goat #1001"_s);
        EXPECT_EQ(goat.subtitle, u"1001 - Goat"_s);
        EXPECT_EQ(goat.extra.value(u"pathId"_s).toLongLong(), 1101);
        EXPECT_EQ(goat.extra.value(u"flockId"_s).toLongLong(), 1);
        EXPECT_FALSE(find(u"Flock:1"_s).extra.contains(u"pathId"_s));
    }
    const QList<SelectableEntity> entries = build(state, options);
    // No type, and a type id that only names a feed type: both plain "Animal".
    EXPECT_EQ(entries.at(keys(entries).indexOf(u"Animal:1002"_s)).name, u"Animal #1002"_s);
    EXPECT_EQ(entries.at(keys(entries).indexOf(u"Animal:1003"_s)).name, u"Animal #1003"_s);
    // An animal without a type has no animalTypeId entry at all, so callers must test for its
    // presence and not for zero.
    EXPECT_FALSE(entries.at(keys(entries).indexOf(u"Animal:1002"_s)).extra.value(u"animalTypeId"_s).isValid());
    const SelectableEntity unnamed = entries.at(keys(entries).indexOf(u"Flock:2"_s));
    // A flock without a name is called by its kind and id, and the subtitle repeats that made-up
    // name after the id.
    EXPECT_EQ(unnamed.name, u"Flock 2"_s);
    EXPECT_EQ(unnamed.subtitle, u"2 - Flock 2"_s);
    EXPECT_EQ(unnamed.extra.value(u"currentAnimalCount"_s).toLongLong(), 1);

    // The row is copied, changed and put back, so the same state now holds a farm without a name
    // and the entry must fall back to the translated word.
    db::Farm nameless = *state.farm;
    nameless.farmName = QString();
    state.farm = nameless;
    EXPECT_EQ(farmEntry(state, false, *t).name, u"Farm"_s);
    EXPECT_EQ(farmEntry(state, false, *t).subtitle, u"7 - Farm"_s);
    const auto german = locale::Translations::load(u"de"_s);
    EXPECT_EQ(farmEntry(state, false, *german).name, german->translate(u"farm.farm"_s));
    // The line above would also pass if the German table just returned the English word, so the
    // two languages are compared as well.
    EXPECT_NE(farmEntry(state, false, *german).name, u"Farm"_s);
}

TEST_F(EntityEntriesTest, AllAssignedEntryCountsTheAssignedIds)
{
    // The entry stands for no single row, so its id is -1 and the assigned ids travel in the extra
    // map, one list per kind.
    const SelectableEntity entry = allAssignedEntry(test::SelectorFarm::partialScope(), *t);
    EXPECT_EQ(entry.id, -1);
    EXPECT_EQ(entry.type, u"AllAssigned"_s);
    EXPECT_EQ(entry.name, t->translate(u"entitySelector.allAssigned"_s));
    // The count adds up the assigned ids of all kinds, five here, and not the entries they bring
    // with them: coop 102 comes in through building 1 and is not counted.
    EXPECT_EQ(entry.subtitle, t->translate(u"entitySelector.allAssignedWithCount"_s, {{u"count"_s, u"5"_s}}));
    EXPECT_TRUE(entry.extra.value(u"isAllAssigned"_s).toBool());
    EXPECT_EQ(entry.extra.value(u"assignedCoopIds"_s).toList(), QVariantList{QVariant::fromValue(qint64(101))});
    // Without a scope the list is empty, so the entry can be built for an owner too.
    EXPECT_EQ(allAssignedEntry(std::nullopt, *t).extra.value(u"assignedAnimalIds"_s).toList(), QVariantList{});
}

TEST_F(EntityEntriesTest, AllowedTypeOrderDoesNotChangeEntryOrder)
{
    EntitySelectorOptions options;
    // Animal is named first, yet the buildings lead the result: the allowed types only filter, and
    // the order of kinds stays fixed.
    options.allowedTypes = {u"Animal"_s, u"Building"_s};
    EXPECT_EQ(keys(build(test::SelectorFarm::loaded(), options)),
              (QStringList{u"Building:1"_s, u"Building:2"_s, u"Animal:1001"_s, u"Animal:1002"_s, u"Animal:1003"_s,
                           u"Animal:312"_s}));
}

TEST_F(EntityEntriesTest, StructureFilterOfAnimalsStaysInsideThePartialScope)
{
    // Each filter is run twice, for an owner and for the partial worker, and the second result may
    // only be the same or smaller.
    struct Case {
        QString type;
        qint64 id;
        QStringList owner;
        QStringList partial;
    };
    // Type names ignore case, Room works like Section and Enclosure like Coop. Animal 312 comes
    // back for flock 1 but for no building, section or coop, as it is not placed in any. Farm lets
    // every animal through even with id 0, while a type that is not known, such as Paddock, lists
    // nothing instead of everything.
    const Case cases[] = {
        {u"Building"_s, 1, {u"Animal:1001"_s, u"Animal:1002"_s}, {u"Animal:1001"_s, u"Animal:1002"_s}},
        {u"building"_s, 2, {u"Animal:1003"_s}, {}},
        {u"Section"_s, 11, {u"Animal:1001"_s, u"Animal:1002"_s}, {u"Animal:1001"_s, u"Animal:1002"_s}},
        {u"Room"_s, 11, {u"Animal:1001"_s, u"Animal:1002"_s}, {u"Animal:1001"_s, u"Animal:1002"_s}},
        {u"Coop"_s, 102, {u"Animal:1002"_s}, {u"Animal:1002"_s}},
        {u"Enclosure"_s, 101, {u"Animal:1001"_s}, {u"Animal:1001"_s}},
        {u"Flock"_s, 1, {u"Animal:1001"_s, u"Animal:1002"_s, u"Animal:312"_s},
         {u"Animal:1001"_s, u"Animal:1002"_s, u"Animal:312"_s}},
        {u"Animal"_s, 1003, {u"Animal:1003"_s}, {}},
        {u"Farm"_s, 0, {u"Animal:1001"_s, u"Animal:1002"_s, u"Animal:1003"_s, u"Animal:312"_s},
         {u"Animal:1001"_s, u"Animal:1002"_s, u"Animal:312"_s}},
        {u"Paddock"_s, 1, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type.toStdString());
        EntitySelectorOptions options;
        options.allowedTypes = {u"Animal"_s};
        // The mode is the same in both runs; it has no effect on the first, whose state holds no
        // scope.
        options.scopeMode = ScopeMode::AssignedOnly;
        options.structureFilterType = c.type;
        options.structureFilterId = c.id;
        EXPECT_EQ(keys(build(test::SelectorFarm::loaded(), options)), c.owner);
        EXPECT_EQ(keys(build(test::SelectorFarm::loaded(test::SelectorFarm::partialScope()), options)), c.partial);
    }
}

TEST_F(EntityEntriesTest, SearchMatchesSubtitleNameOrId)
{
    const QList<SelectableEntity> entries = build(test::SelectorFarm::loaded(), allTypes(ScopeMode::None));
    struct Case {
        QString query;
        QStringList expected;
    };
    // The query may stand anywhere in the text and ignores case: "coop t" finds Coop Two by the
    // start of its second word. Each result keeps the order of the full list.
    const Case cases[] = {
        {u"coop t"_s, {u"Coop:102"_s, u"Coop:201"_s}},
        {u"ROOM"_s, {u"Section:11"_s, u"Section:12"_s}},
        {u"12"_s, {u"Section:12"_s, u"Animal:312"_s}}, // 312 only through its id
        {u"goat"_s, {u"Animal:1001"_s, u"Animal:312"_s}},
        {u"nothing like it"_s, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.query.toStdString());
        EXPECT_EQ(keys(applyFilters(entries, u"All"_s, c.query)), c.expected);
    }
    // Tab and query must both match: "coop t" found two coops, but "two" leaves only 102. The next
    // line shows that an empty query keeps every entry of the tab's kind.
    EXPECT_EQ(keys(applyFilters(entries, u"Coop"_s, u"two"_s)), QStringList{u"Coop:102"_s});
    EXPECT_EQ(applyFilters(entries, u"Flock"_s, {}).size(), 2);
}

TEST_F(EntityEntriesTest, InitialSelectionRules)
{
    const QList<SelectableEntity> entries = build(test::SelectorFarm::loaded(), allTypes(ScopeMode::None));
    struct Case {
        const char *name;
        QVariantList initial;
        QString tab;
        QStringList expected;
    };
    // A text with a type, such as "Coop:102", is found whatever the tab is. A bare number is
    // looked up only among the kind of the open tab, because ids repeat across kinds: 1 is both a
    // building and a flock. On the All tab it therefore selects nothing. In the last case the
    // result follows the order of the entries, so Section 11 precedes the animal given first.
    const Case cases[] = {
        {"typed text on All", {u"Coop:102"_s}, u"All"_s, {u"Coop:102"_s}},
        {"typed text on another tab", {u"Coop:102"_s}, u"Building"_s, {u"Coop:102"_s}},
        {"bare id on All", {102}, u"All"_s, {}},
        {"bare id on its tab", {QVariant::fromValue(qint64(102))}, u"Coop"_s, {u"Coop:102"_s}},
        {"bare id on another tab", {1}, u"Building"_s, {u"Building:1"_s}},
        {"bare id as text is no id", {u"102"_s}, u"Coop"_s, {}},
        {"several", {u"Animal:312"_s, 11}, u"Section"_s, {u"Section:11"_s, u"Animal:312"_s}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(keys(initialSelection(entries, c.initial, c.tab)), c.expected);
    }
}

TEST_F(EntityEntriesTest, InitialTypeTab)
{
    // The rules are tried one on top of the other: no allowed types opens All, then the first
    // allowed type is used, then a preselected type wins over it, and multiple selection goes back
    // to All even though a type is still preselected.
    EntitySelectorOptions options;
    EXPECT_EQ(initialTypeTab(options), u"All"_s);
    options.allowedTypes = {u"Coop"_s, u"Flock"_s};
    EXPECT_EQ(initialTypeTab(options), u"Coop"_s);
    options.preselectedType = u"Flock"_s;
    EXPECT_EQ(initialTypeTab(options), u"Flock"_s);
    options.multiSelect = true;
    EXPECT_EQ(initialTypeTab(options), u"All"_s);
}

TEST_F(EntityEntriesTest, SelectionStepsKeepTheMaximum)
{
    const QList<SelectableEntity> entries = build(test::SelectorFarm::loaded(), allTypes(ScopeMode::None));
    const QList<SelectableEntity> flocks = applyFilters(entries, u"Flock"_s, {});
    const QList<SelectableEntity> animals = applyFilters(entries, u"Animal"_s, {});

    // Each step returns a new selection and leaves the one passed in as it was, which is why
    // added.selected can be used again below.
    ToggleResult added = toggleEntry({}, flocks[0], 1);
    EXPECT_EQ(keys(added.selected), QStringList{u"Flock:1"_s});
    // A refusal returns the old selection unchanged together with a flag, so the caller can tell
    // the user why nothing happened.
    ToggleResult refused = toggleEntry(added.selected, flocks[1], 1);
    EXPECT_TRUE(refused.refusedAtMaximum);
    EXPECT_EQ(keys(refused.selected), QStringList{u"Flock:1"_s});
    // A selected entry is removed even at the maximum, matched by type and id only.
    SelectableEntity renamed = flocks[0];
    renamed.name = u"Other"_s;
    EXPECT_TRUE(toggleEntry(added.selected, renamed, 1).selected.isEmpty());

    // The maximum cuts off the list at three, and no maximum takes all entries.
    EXPECT_EQ(selectAllEntries(entries, 3).size(), 3);
    EXPECT_EQ(selectAllEntries(entries, std::nullopt).size(), entries.size());
    // The generator has a fixed seed, but the checks rely only on the number drawn and on each
    // entry coming from the list, so the actual draw does not matter.
    std::mt19937 random(4);
    const QList<SelectableEntity> drawn = randomEntries(entries, 4, random);
    EXPECT_EQ(drawn.size(), 4);
    for (const SelectableEntity &e : drawn)
        EXPECT_TRUE(containsEntity(entries, e));

    // All of type keeps the other types and fills up to the maximum.
    const QList<SelectableEntity> twoAnimals{animals[0], animals[1]};
    EXPECT_EQ(keys(allOfTypeEntries(twoAnimals, entries, u"Flock"_s, std::nullopt)),
              (QStringList{u"Animal:1001"_s, u"Animal:1002"_s, u"Flock:1"_s, u"Flock:2"_s}));
    // Two animals are already selected, so a maximum of 3 leaves room for one flock, the first in
    // the list.
    EXPECT_EQ(keys(allOfTypeEntries(twoAnimals, entries, u"Flock"_s, 3)),
              (QStringList{u"Animal:1001"_s, u"Animal:1002"_s, u"Flock:1"_s}));
    // Selected entries of the same type are dropped before the type is filled in again. With a
    // maximum of 1, flock 2 gives way to flock 1, the first in the list.
    EXPECT_EQ(keys(allOfTypeEntries(QList<SelectableEntity>{flocks[1]}, entries, u"Flock"_s, 1)),
              QStringList{u"Flock:1"_s});
}

TEST_F(EntityEntriesTest, ScannedCodesAreCheckedAgainstTheLoadedFarm)
{
    // Builds a code that was read successfully. Its name and path id differ from those of the
    // loaded rows, so values taken over from the code would be noticed.
    auto payload = [](qint64 farm, const QString &type, qint64 id, const QString &name = u"Claimed"_s) {
        qr::QrPayload p;
        p.farmId = farm;
        p.entityType = type;
        p.entityId = id;
        p.entityName = name;
        p.metadata = QVariantMap{{u"pathId"_s, 999}};
        p.rawText = u"{}"_s;
        return qr::QrScanResult::success(p);
    };
    // key is the translation key of the refusal and is empty on success; entry is the chosen
    // entity and is empty on refusal. Every case checks both.
    struct Case {
        const char *name;
        qr::QrScanResult result;
        std::optional<farm::StaffScope> scope;
        QStringList allowed;
        QString key;
        QString entry;
    };
    const QStringList places{u"Building"_s, u"Coop"_s, u"Animal"_s};
    qr::QrScanResult oversized = payload(7, u"Coop"_s, 101);
    // One character more than allowed. The rest of the payload names a listed coop, so only the
    // length can cause the refusal.
    oversized.payload->rawText = QString(qr::kMaxQrTextLength + 1, u'x');
    // A scanner failure shows a plain text of its kind, never the scanner's own code or message.
    qr::QrScanResult noCamera = qr::QrScanResult::failure(qr::QrScanStatus::CameraError, u"Scanner error: none"_s);
    // Both camera cases have the status CameraError; this code alone leads to the message that
    // there is no camera.
    noCamera.code = u"no_camera"_s;
    // The refusals are kept apart: a code with farm id 0 counts as one of another farm, coop 555
    // does not exist on the farm, and coop 201 exists but lies outside the partial scope. Coop 102
    // passes for the same worker because building 1 is assigned.
    const Case cases[] = {
        {"listed coop", payload(7, u"Coop"_s, 101), std::nullopt, places, {}, u"Coop:101"_s},
        {"other farm", payload(8, u"Coop"_s, 101), std::nullopt, places, u"qrScanner.wrongFarm"_s, {}},
        {"no farm", payload(0, u"Coop"_s, 101), std::nullopt, places, u"qrScanner.wrongFarm"_s, {}},
        {"type not allowed", payload(7, u"Flock"_s, 1), std::nullopt, places, u"qrScanner.entityTypeNotAllowed"_s, {}},
        {"unknown coop", payload(7, u"Coop"_s, 555), std::nullopt, places, u"qrScanner.entityNotFound"_s, {}},
        {"out of scope", payload(7, u"Coop"_s, 201), test::SelectorFarm::partialScope(), places,
         u"qrScanner.notAssignedToEntity"_s, {}},
        {"in scope", payload(7, u"Building"_s, 1), test::SelectorFarm::partialScope(), places, {}, u"Building:1"_s},
        {"a coop of the assigned building", payload(7, u"Coop"_s, 102), test::SelectorFarm::partialScope(), places, {},
         u"Coop:102"_s},
        {"oversized", oversized, std::nullopt, places, u"qrScanner.codeTooLong"_s, {}},
        {"not a code of ours", qr::QrScanResult::failure(qr::QrScanStatus::ParseError, u"bad JSON"_s), std::nullopt,
         places, u"qrScanner.notTolvaneCode"_s, {}},
        {"no camera", noCamera, std::nullopt, places, u"scopeSelector.qrScanner.noCamerasAvailable"_s, {}},
        {"camera failed", qr::QrScanResult::failure(qr::QrScanStatus::CameraError, u"Scanner error: busy"_s),
         std::nullopt, places, u"scopeSelector.qrScanner.cameraNotAvailable"_s, {}},
        {"permission denied", qr::QrScanResult::failure(qr::QrScanStatus::PermissionDenied, u"denied"_s), std::nullopt,
         places, u"scopeSelector.qrScanner.cameraPermissionRequired"_s, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto state = test::SelectorFarm::loaded(c.scope);
        EntitySelectorOptions options;
        options.allowedTypes = c.allowed;
        options.scopeMode = ScopeMode::AssignedOnly;
        const std::optional<farm::StaffScope> scope = c.scope;
        const EntryInputs inputs{options, scope, true, *t};
        // The scan is checked against the loaded state as well as the entries, which lets it tell
        // an unknown id from one that is just not listed for this user.
        const ScanOutcome outcome = checkScannedEntity(c.result, &state, buildEntries(state, inputs), inputs);
        EXPECT_EQ(outcome.key, c.key);
        EXPECT_EQ(outcome.entry ? keys({*outcome.entry}).first() : QString(), c.entry);
    }
}

TEST_F(EntityEntriesTest, ScannedEntryComesFromTheLoadedRowNotFromTheCode)
{
    const auto state = test::SelectorFarm::loaded();
    EntitySelectorOptions options;
    options.allowedTypes = {u"Animal"_s};
    options.structureFilterType = u"Coop"_s;
    // The filter hides animal 1002 from the list, but scanning it below still succeeds: a valid
    // code may pick an entity that the filtered list does not show.
    options.structureFilterId = 101; // only animal 1001 is listed
    const std::optional<farm::StaffScope> none;
    const EntryInputs inputs{options, none, true, *t};
    qr::QrPayload p;
    p.farmId = 7;
    p.entityType = u"Animal"_s;
    p.entityId = 1002;
    // Neither this name nor the path id above may reach the entry, which is built from the
    // animal's own row and so is called "Animal #1002".
    p.entityName = u"<b>Prize bull</b>"_s;
    p.metadata = QVariantMap{{u"pathId"_s, 1}};
    const ScanOutcome outcome =
        checkScannedEntity(qr::QrScanResult::success(p), &state, buildEntries(state, inputs), inputs);
    ASSERT_TRUE(outcome.entry);
    EXPECT_EQ(*outcome.entry, animalEntry(state.animals->at(1), state, *t));
    EXPECT_EQ(outcome.entry->name, u"Animal #1002"_s);

    // The messages of the failures.
    // Another farm's code is named by the farm it carries, not by the scanner's message.
    qr::QrScanResult otherFarm = qr::QrScanResult::failure(qr::QrScanStatus::WrongFarm, u"QR code belongs to farm \"X\""_s);
    // This payload carries farm 7, the loaded farm itself, so the refusal follows from the
    // scanner's WrongFarm status and not from comparing ids.
    otherFarm.payload = p;
    otherFarm.payload->farmName = u"North"_s;
    const ScanOutcome wrong = checkScannedEntity(otherFarm, &state, {}, inputs);
    EXPECT_EQ(wrong.noticeText(*t), u"This code belongs to North, not to Hillside"_s);
    EXPECT_EQ(wrong.colour, QColor(0xff, 0x98, 0x00));
    // A code without a farm name still gets a full sentence, with a general phrase in place of the
    // name.
    otherFarm.payload->farmName.clear();
    EXPECT_EQ(checkScannedEntity(otherFarm, &state, {}, inputs).noticeText(*t),
              u"This code belongs to Another farm, not to Hillside"_s);
    const ScanOutcome camera = checkScannedEntity(
        qr::QrScanResult::failure(qr::QrScanStatus::CameraError, u"Scanner error: busy"_s), &state, {}, inputs);
    EXPECT_EQ(camera.noticeText(*t), u"Camera not available"_s);
    EXPECT_EQ(camera.colour, QColor(0xf4, 0x43, 0x36));
    // Closing the scanner is the user's own choice, so it ends without a notice.
    EXPECT_FALSE(checkScannedEntity(qr::QrScanResult::cancelled(), &state, {}, inputs).hasNotice());
}

TEST(EntityReportCategory, MapsReportTypes)
{
    // Some types have a category of their own, and both eggs and wool become Product. For the rest
    // every "Report" in the name is cut out, not only the one at the end: ReportOfReport leaves
    // "Of", and Report alone leaves an empty text. The match respects case and needs the whole
    // word, so feedreport and Repo stay as they are.
    const std::pair<QString, QString> cases[] = {
        {u"FeedReport"_s, u"Feed"_s},           {u"WeightReport"_s, u"Weight"_s},
        {u"EggReport"_s, u"Product"_s},         {u"WoolReport"_s, u"Product"_s},
        {u"SanitationReport"_s, u"Cleaning"_s}, {u"VisitationReport"_s, u"Visit"_s},
        {u"MiscellaneousReport"_s, u"Miscellaneous"_s},
        {u"SoilReport"_s, u"Soil"_s},           {u"ReportOfReport"_s, u"Of"_s},
        {u"Vaccination"_s, u"Vaccination"_s},   {u"Repo"_s, u"Repo"_s},
        {u"feedreport"_s, u"feedreport"_s},     {u"Report"_s, u""_s},
    };
    for (const auto &[type, category] : cases)
        EXPECT_EQ(reportCategory(type), category) << type.toStdString();
}

TEST(FlockEntry, AnUnnamedFlockIsNamedInTheLanguageAsInTheFlockLists)
{
    const auto de = locale::Translations::load(u"de"_s);
    farm::FlockSummary flock;
    flock.id = 901;
    // The summary has no name yet, so the German word for a flock and the id take its place; once
    // a name is set, it is used as it stands.
    EXPECT_EQ(flockEntry(flock, *de).name, u"Herde 901"_s);
    flock.name = u"Legehennen"_s;
    EXPECT_EQ(flockEntry(flock, *de).name, u"Legehennen"_s);
}
