// Finance accounts: the colour text, the create-account form's rules and screen, the accounts list and the
// finance settings menu.
#include "finance/accountcolours.h"
#include "finance/accountdraft.h"
#include "finance/screens/accountsscreen.h"
#include "finance/screens/createaccountscreen.h"
#include "finance/screens/financesettingsmenuscreen.h"
#include "finance/screens/financewidgets.h"
#include "finance/screens/transactioncategoriesscreen.h"
#include "ui/pullgesture.h"
#include "access/screens/noaccesspanel.h"

#include "financescreenfixture.h"
#include "financetestrows.h"

#include <QtCore/QLocale>
#include <QtTest/QTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>

#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace tolvane;
using namespace tolvane::finance;
using nlohmann::json;
using test::financeAccount;
using test::financeFarm;
using test::typeRow;

namespace {

// These rows are shared by the tests below, and their ids turn up again as expected numbers:
// currency 43 and account type 40 in the body sent to the server.
const db::TypeRow Usd = typeRow(18, u"USD"_s, u"currency_type"_s, true);
const db::TypeRow Kes = typeRow(43, u"KES"_s, u"currency_type"_s, true);
const db::TypeRow Cash = typeRow(40, u"Cash"_s, u"account_type"_s, true);
// Has the same name as Cash but another kind. A lookup by id alone would answer "Cash" for 20 as
// well, so this row shows that the kind is checked too.
const db::TypeRow CashPayment = typeRow(20, u"Cash"_s, u"payment_method_type"_s, true);

// Reading takes an optional "#" or "0x", then six or eight hex digits in either case. Six digits
// get an opaque "ff" in front, so "4caf50" becomes 0xff4caf50, while "804caf50" keeps its own
// 0x80. Seven digits, a letter past f, a sign, a bare prefix, an empty text and no text at all
// give UnreadableColour.
TEST(AccountColours, ReadsEveryStoredFormAndGreysWhatItCannotRead)
{
    const struct {
        std::optional<QString> text;
        Argb colour;
    } cases[] = {
        {u"ff4caf50"_s, 0xff4caf50},  {u"#FF4CAF50"_s, 0xff4caf50}, {u"0xff4caf50"_s, 0xff4caf50},
        {u"4caf50"_s, 0xff4caf50},    {u"#4caf50"_s, 0xff4caf50},   {u"0x4CAF50"_s, 0xff4caf50},
        {u"804caf50"_s, 0x804caf50},  {u"ff4caf5"_s, UnreadableColour}, {u"ff4caf5g"_s, UnreadableColour},
        {u""_s, UnreadableColour},    {std::nullopt, UnreadableColour}, {u"0x"_s, UnreadableColour},
        {u"+ff4caf50"_s, UnreadableColour}, {u"#-4caf50"_s, UnreadableColour},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.value_or(u"<none>"_s).toStdString());
        EXPECT_EQ(readAccountColour(c.text), c.colour);
    }
    // What is written reads back the same, and every offered colour is eight digits beginning with "ff".
    EXPECT_EQ(accountColourText(DefaultAccountColour), u"ff2196f3"_s);
    // Leading zeros must be written out: the value 1 becomes eight digits, so that the first two
    // are still the alpha when the text is read back.
    EXPECT_EQ(accountColourText(0x00000001), u"00000001"_s);
    for (const Argb colour : AccountPalette) {
        EXPECT_TRUE(accountColourText(colour).startsWith(u"ff"_s));
        EXPECT_EQ(readAccountColour(accountColourText(colour)), colour);
    }
}

// An empty key means the text is accepted. Blanks count as nothing entered and get their own
// message; everything else that fails shares one. "1e400" is a well-formed number but lies beyond
// the largest double, about 1.8e308, so it is refused like "inf". The last row of the first table
// needs a default locale in which the comma is not the decimal mark.
TEST(AccountDraft, RateTextsAreCheckedAsPositiveFiniteNumbers)
{
    const struct {
        QString text;
        QString errorKey;
    } cases[] = {
        {u""_s, u"createAccount.validation.enterExchangeRate"_s},
        {u"  "_s, u"createAccount.validation.enterExchangeRate"_s},
        {u"0"_s, u"createAccount.validation.enterValidPositiveNumber"_s},
        {u"-2"_s, u"createAccount.validation.enterValidPositiveNumber"_s},
        {u"abc"_s, u"createAccount.validation.enterValidPositiveNumber"_s},
        {u"inf"_s, u"createAccount.validation.enterValidPositiveNumber"_s},
        {u"1e400"_s, u"createAccount.validation.enterValidPositiveNumber"_s},
        {u"0.0077"_s, u""_s},
        {u"150"_s, u""_s},
        // Where the language writes thousands with a comma, a comma is no decimal mark.
        {u"1,000"_s, u"createAccount.validation.enterValidPositiveNumber"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(exchangeRateErrorKey(c.text), c.errorKey);
    }
    // The language's decimal comma, as the German, French and Turkish hints show it.
    const QLocale before;
    // The default locale belongs to the whole process. The one in force was copied just before,
    // because a default-constructed QLocale takes the default of that moment.
    QLocale::setDefault(QLocale(QLocale::German));
    // In German both "0,0077" and "0.0077" pass, so the dot stays usable beside the language's own
    // mark. Mixing the two or repeating the comma is refused, and "0,0" does read as a number but
    // fails for being zero.
    const struct {
        QString text;
        QString errorKey;
    } german[] = {
        {u"0,0077"_s, u""_s},
        {u"0.0077"_s, u""_s},
        {u"0,0"_s, u"createAccount.validation.enterValidPositiveNumber"_s},
        {u"1,000.5"_s, u"createAccount.validation.enterValidPositiveNumber"_s},
        {u"1,2,3"_s, u"createAccount.validation.enterValidPositiveNumber"_s},
    };
    for (const auto &c : german) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(exchangeRateErrorKey(c.text), c.errorKey);
    }
    // Without this the later tests would run with German number rules. The checks above are EXPECT
    // and not ASSERT, so a failed one does not return before this line is reached.
    QLocale::setDefault(before);
}

TEST(AccountDraft, TheDefaultCurrencyDecidesWhetherTheRateApplies)
{
    // Account 2 carries the default flag and account 1 comes first, so getting USD shows that the
    // flag counts for more than the position.
    const farm::FarmDataState farm = financeFarm({financeAccount(1, u"Till"_s, u"EUR"_s),
                                                  financeAccount(2, u"Bank"_s, u"USD"_s, {}, {}, true)});
    EXPECT_EQ(defaultCurrencyOf(farm), u"USD"_s);
    // With no flagged account, the currency of the account that is there stands in. No accounts,
    // or data still loading, gives no default currency at all.
    EXPECT_EQ(defaultCurrencyOf(financeFarm({financeAccount(1, u"Till"_s, u"EUR"_s)})), u"EUR"_s);
    EXPECT_EQ(defaultCurrencyOf(financeFarm({})), std::nullopt);
    EXPECT_EQ(defaultCurrencyOf(farm::FarmDataLoadingState{}), std::nullopt);

    // The rate applies when the chosen currency differs from the draft's default currency, so
    // defaultCurrency has to be set before chooseCurrency is called.
    AccountDraft draft;
    draft.defaultCurrency = u"USD"_s;
    draft.chooseCurrency(Kes);
    EXPECT_TRUE(draft.showExchangeRate);
    // Setting the text also updates the number, so the two stay in step. The text is read with the
    // default locale, which is why "0,5" gives 0.5 once German is set.
    draft.setExchangeRateText(u"0.0077"_s);
    EXPECT_DOUBLE_EQ(draft.exchangeRate, 0.0077);
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German));
    draft.setExchangeRateText(u"0,5"_s);
    EXPECT_DOUBLE_EQ(draft.exchangeRate, 0.5);
    QLocale::setDefault(before);
    // Going back to the default currency drops the rate typed for the other one.
    draft.chooseCurrency(Usd);
    EXPECT_FALSE(draft.showExchangeRate);
    EXPECT_EQ(draft.exchangeRateText, u"1.0"_s);
    EXPECT_DOUBLE_EQ(draft.exchangeRate, 1.0);

    // With no default currency there is nothing to convert to, so even KES does not bring up the
    // rate.
    AccountDraft noDefault;
    noDefault.chooseCurrency(Kes);
    EXPECT_FALSE(noDefault.showExchangeRate);
}

// The first check that fails gives the message: data loaded, farm selected, account type, then
// currency. The draft "none" lacks both type and currency and is told about the type, which fixes
// the order of the last two. An empty text means saving may go on. No draft here is given a name
// and the last row still passes, because the name is checked by the form and not by this function.
TEST(AccountDraft, SaveChecksComeInTheirOrder)
{
    AccountDraft none;
    AccountDraft typeOnly;
    typeOnly.accountType = Cash;
    AccountDraft both = typeOnly;
    both.chooseCurrency(Kes);
    // A loaded state with its selection taken away, to tell "no farm selected" apart from "not
    // loaded".
    farm::FarmDataLoadedState noFarm = financeFarm({});
    noFarm.selectedFarmId.reset();
    const struct {
        farm::FarmDataState state;
        AccountDraft draft;
        QString refusal;
    } cases[] = {
        {farm::FarmDataLoadingState{}, both, u"Error: Data not loaded. Please wait and try again."_s},
        {noFarm, both, u"Error: No farm selected. Please select a farm first."_s},
        {financeFarm({}), none, u"Please select an account type"_s},
        {financeFarm({}), typeOnly, u"Please select a currency"_s},
        {financeFarm({}), both, u""_s},
    };
    const auto t = locale::Translations::load(u"en"_s);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.refusal.toStdString());
        EXPECT_EQ(accountSaveRefusal(c.state, c.draft, *t), c.refusal);
    }
    EXPECT_EQ(accountSaveRefusal(financeFarm({}), none, *locale::Translations::load(u"de"_s)),
              u"Bitte wählen Sie eine Kontoart"_s)
        << "the refusal reads in the chosen language";
}

// The draft's name is written as it stands, so two blanks arrive as two blanks; stopping such a
// name is left to the screen. The colour goes out as eight hex digits without a prefix.
TEST(AccountDraft, TheMapHoldsEveryKeyAndARateOnlyWhereItApplies)
{
    AccountDraft draft;
    draft.name = u"  "_s;
    draft.defaultCurrency = u"USD"_s;
    draft.accountType = Cash;
    draft.chooseCurrency(Kes);
    draft.setExchangeRateText(u"0.0077"_s);
    draft.colour = 0xffff9800;
    const json map = accountMap(7, draft);
    // The extra parentheses around the json value are needed: the preprocessor does not treat
    // braces as grouping, so the commas inside would otherwise split it into several macro
    // arguments.
    EXPECT_EQ(map, (json{{"farmId", 7}, {"accountName", "  "}, {"balance", 0.0}, {"currency", "KES"},
                         {"currencyId", 43}, {"accountTypeId", 40}, {"rateMultiplier", 0.0077},
                         {"color", "ffff9800"}, {"excludeFromStats", false}, {"isDefault", false}}));
    // Only the flag is changed here and the draft still holds 0.0077. The map must follow the flag
    // and send 1.0, or a rate that is no longer shown would reach the server.
    draft.showExchangeRate = false;
    EXPECT_EQ(accountMap(7, draft)["rateMultiplier"], 1.0);
}

// A name is found only when the id matches a row of kind account_type. Id 20 exists but is a
// payment method, so it reads "Unknown Type", as do an account without a type id and a farm that
// has not loaded.
TEST(AccountDraft, AnAccountTypeNameComesFromItsOwnCategory)
{
    const farm::FarmDataState farm = financeFarm({}, {Cash, CashPayment});
    const auto t = locale::Translations::load(u"en"_s);
    EXPECT_EQ(accountTypeName(financeAccount(1, u"A"_s, u"USD"_s, 40), farm, *t), u"Cash"_s);
    EXPECT_EQ(accountTypeName(financeAccount(1, u"A"_s, u"USD"_s, 20), farm, *t), u"Unknown Type"_s);
    EXPECT_EQ(accountTypeName(financeAccount(1, u"A"_s, u"USD"_s), farm, *t), u"Unknown Type"_s);
    EXPECT_EQ(accountTypeName(financeAccount(1, u"A"_s, u"USD"_s, 40), farm::FarmDataLoadingState{}, *t),
              u"Unknown Type"_s);
}

class CreateAccountScreenTest : public test::FinanceScreenFixture {
protected:
    void SetUp() override
    {
        FinanceScreenFixture::SetUp();
        // The one account is in USD and is the default, so a new form starts with USD and choosing
        // KES brings up the exchange rate. A test that needs other data replaces it before calling
        // open().
        farmData.set(financeFarm({financeAccount(1, u"Main account"_s, u"USD"_s, 40, u"ff4caf50"_s, true)},
                                 {Usd, Kes, Cash}));
    }
    /// Opens the screen as the accounts list does.
    CreateAccountScreen *open()
    {
        // The task is kept in a member because it is still waiting when this function returns. It
        // fills "result" when the screen closes. The pointer returned is null if no screen came
        // up, so callers can assert on it.
        opening = test::keepResult(openCreateAccountScreen(navigator, services()), &result);
        QCoreApplication::processEvents();
        return window()->findChild<CreateAccountScreen *>();
    }
    // Enters a complete form. The currency comes before the rate because the rate section stays
    // hidden while the default currency is chosen. The rate field is cleared first because typed
    // keys are added to the text already in it.
    void fill(CreateAccountScreen *screen)
    {
        QTest::keyClicks(screen->nameField(), u"Feed store"_s);
        screen->chooseCurrency(Kes);
        screen->exchangeRateField()->clear();
        QTest::keyClicks(screen->exchangeRateField(), u"0.0077"_s);
        screen->chooseAccountType(Cash);
        screen->chooseColour(0xffff9800);
    }

    std::optional<QCoro::Task<>> opening;
    // The outer optional tells whether the screen has closed, the inner one what it closed with:
    // true after a created account, nothing when it was dismissed.
    std::optional<std::optional<bool>> result;
};

TEST_F(CreateAccountScreenTest, ACreatedAccountClosesTheScreenWithTrue)
{
    CreateAccountScreen *screen = open();
    ASSERT_NE(screen, nullptr);
    // USD is preselected and is the default currency, so no rate is asked for until fill() chooses
    // KES.
    EXPECT_FALSE(screen->exchangeRateSection()->isVisibleTo(screen));
    EXPECT_EQ(screen->currencyTile()->subtitle(), u"USD"_s);
    fill(screen);
    EXPECT_TRUE(screen->exchangeRateSection()->isVisibleTo(screen));
    answer = json{{"success", true}, {"message", "Account created"}, {"accounts", test::accountListOf(5, "Feed store", 0)}};
    // Holding the answer back keeps the screen in the middle of saving, so that the disabled
    // button and the second tap can be tried. It is let go once both are done.
    hold = true;
    QTest::mouseClick(screen->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([this] { return !requests.empty(); }));
    EXPECT_FALSE(screen->saveButton()->isEnabled());
    QTest::mouseClick(screen->saveButton(), Qt::LeftButton); // a second tap while saving sends nothing more
    hold = false;
    ASSERT_TRUE(test::waitUntil([this] { return result.has_value(); }));
    EXPECT_EQ(*result, std::optional<bool>(true));
    // Counted after the screen has closed, so a request from the second tap would show up here.
    // The check must be an ASSERT because the lines below read the first entry.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, u"POST"_s);
    EXPECT_EQ(requests[0].path, u"/farm/create/account"_s);
    EXPECT_EQ(requests[0].body, (json{{"farmId", 7}, {"accountName", "Feed store"}, {"balance", 0.0},
                                      {"currency", "KES"}, {"currencyId", 43}, {"accountTypeId", 40},
                                      {"rateMultiplier", 0.0077}, {"color", "ffff9800"},
                                      {"excludeFromStats", false}, {"isDefault", false}}));
    EXPECT_EQ(navigator->snackBarText(), u"Account created successfully!"_s);
}

TEST_F(CreateAccountScreenTest, ARefusalKeepsTheFormAndItsInputs)
{
    CreateAccountScreen *screen = open();
    fill(screen);
    status = 400;
    answer = json{{"success", false}, {"message", "\"accountName\" is taken"}};
    QTest::mouseClick(screen->saveButton(), Qt::LeftButton);
    // Saving has to begin within the click itself. If it began later, this wait would be over at
    // once and the message below would not be there yet.
    ASSERT_TRUE(test::waitUntil([screen] { return !screen->saving(); }));
    EXPECT_TRUE(snack().startsWith(u"Error: Failed to create account: "_s)) << snack().toStdString();
    EXPECT_TRUE(snack().contains(u"is taken"_s));
    EXPECT_TRUE(screen->saveButton()->isEnabled());
    EXPECT_EQ(screen->nameField()->text(), u"Feed store"_s);
    EXPECT_EQ(screen->exchangeRateField()->text(), u"0.0077"_s);
    // No result means the screen is still open, so the user can correct the name and save again
    // without typing the rest anew.
    EXPECT_FALSE(result.has_value());
}

TEST_F(CreateAccountScreenTest, InvalidInputIsShownAndNothingIsSent)
{
    CreateAccountScreen *screen = open();
    // The name is left empty and the rate is zero, so both messages have to show together after
    // one press of the button.
    screen->chooseCurrency(Kes);
    screen->exchangeRateField()->clear();
    QTest::keyClicks(screen->exchangeRateField(), u"0"_s);
    QTest::mouseClick(screen->saveButton(), Qt::LeftButton);
    EXPECT_TRUE(showsText(tr(u"createAccount.validation.enterAccountName"_s)));
    EXPECT_TRUE(showsText(tr(u"createAccount.validation.enterValidPositiveNumber"_s)));
    // With the fields right, the missing account type is what stops it.
    QTest::keyClicks(screen->nameField(), u"Till"_s);
    // The keys are added to the "0" typed before, so the field now reads "0.5" and passes.
    QTest::keyClicks(screen->exchangeRateField(), u".5"_s);
    QTest::mouseClick(screen->saveButton(), Qt::LeftButton);
    EXPECT_EQ(snack(), u"Please select an account type"_s);
    EXPECT_TRUE(screen->saveButton()->isEnabled());
    // Gives a request sent by mistake the time to arrive before the list is found empty. An
    // immediate check could pass too early.
    test::spin(50ms);
    EXPECT_TRUE(requests.empty());
}

TEST_F(CreateAccountScreenTest, ANameOfBlanksIsAskedForAgainAndNotSent)
{
    // The server takes the name trimmed: blanks alone came back as a refusal about a field the form called valid.
    CreateAccountScreen *screen = open();
    // Everything else is filled in correctly, so the blanks in the name are the only thing left
    // that can stop the save.
    fill(screen);
    screen->nameField()->clear();
    QTest::keyClicks(screen->nameField(), u"   "_s);
    QTest::mouseClick(screen->saveButton(), Qt::LeftButton);
    EXPECT_TRUE(showsText(tr(u"createAccount.validation.enterAccountName"_s)));
    EXPECT_TRUE(screen->saveButton()->isEnabled());
    test::spin(50ms);
    EXPECT_TRUE(requests.empty());
}

TEST_F(CreateAccountScreenTest, WithoutAccountsThereIsNoRateToAskFor)
{
    // Replaces the fixture's farm before the screen opens. Without accounts there is no default
    // currency, so choosing KES asks for no rate and 1.0 is sent. The currency and type rows stay
    // so that both can still be chosen. No colour is picked either, and the default one goes out
    // as "ff2196f3".
    farmData.set(financeFarm({}, {Usd, Kes, Cash}));
    CreateAccountScreen *screen = open();
    QTest::keyClicks(screen->nameField(), u"Till"_s);
    screen->chooseCurrency(Kes);
    screen->chooseAccountType(Cash);
    EXPECT_FALSE(screen->exchangeRateSection()->isVisibleTo(screen));
    answer = json{{"success", true}, {"accounts", test::accountListOf(5, "Till", 0)}};
    QTest::mouseClick(screen->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([this] { return result.has_value(); }));
    EXPECT_EQ(requests.at(0).body["rateMultiplier"], 1.0);
    EXPECT_EQ(requests.at(0).body["color"], "ff2196f3");
}

TEST_F(CreateAccountScreenTest, TwoTapsBesideTheFormCloseIt)
{
    // The shortened time has to be set before the screen opens. It must still be long enough for
    // the two quick taps at the end to fall within it.
    timings.backdropTapReset = 80ms;
    CreateAccountScreen *screen = open();
    // The first tap only takes the focus away if a field has it, so the test waits until the focus
    // has really arrived.
    screen->nameField()->setFocus();
    ASSERT_TRUE(test::waitUntil([screen] { return screen->nameField()->hasFocus(); }));
    screen->backdropTap(); // takes the focus away only
    EXPECT_FALSE(screen->nameField()->hasFocus());
    EXPECT_EQ(screen->backdropTaps(), 0);
    screen->backdropTap();
    EXPECT_EQ(screen->backdropTaps(), 1);
    ASSERT_TRUE(test::waitUntil([screen] { return screen->backdropTaps() == 0; }, 1s)); // forgotten after a while
    EXPECT_FALSE(result.has_value());
    // The count is back at zero, so it takes two new taps to close. A form closed this way gives
    // no value, which tells it apart from one closed by a created account.
    screen->backdropTap();
    screen->backdropTap();
    ASSERT_TRUE(test::waitUntil([this] { return result.has_value(); }));
    EXPECT_EQ(*result, std::nullopt);
}

TEST_F(CreateAccountScreenTest, WithoutTheFeatureOnlyThePanelShows)
{
    // The owner's codes leave out 502, the feature this screen asks for. The map must be stored
    // and loaded before the screen opens. The screen then builds the panel in place of the form,
    // which is why the name field is null and not merely hidden.
    ownerCodes = {1200};
    test::storeAccessMap(stack.services, json{{"farmowner", ownerCodes}}, u"v2"_s);
    ASSERT_TRUE(test::runTask(access->loadMaps()));
    CreateAccountScreen *screen = open();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->nameField(), nullptr);
    auto *panel = screen->findChild<access::NoAccessPanel *>();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->featureCode(), 502);
}

class AccountsScreenTest : public test::FinanceScreenFixture {};

TEST_F(AccountsScreenTest, ListsTheAccountsOnceTheyAreThereAndOffersToCreateOne)
{
    auto *screen = push(new AccountsScreen(services()));
    EXPECT_TRUE(screen->showsEmptyState());
    EXPECT_TRUE(showsText(u"No Accounts Available"_s));
    QTest::mouseClick(screen->emptyAddButton(), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([this] { return window()->findChild<CreateAccountScreen *>() != nullptr; }));

    // The data arrives while the create screen lies on top. The list below must follow the change
    // by itself and at once, because nothing is waited for before its tiles are read.
    farmData.set(financeFarm({financeAccount(1, u"Main account"_s, u"USD"_s, 40, u"ff4caf50"_s),
                              financeAccount(2, u"Feed store"_s, u"KES"_s, 20, u"ff9800"_s),
                              financeAccount(3, u"Old till"_s, u"EUR"_s, {}, u"not a colour"_s)},
                             {Cash, CashPayment}));
    ASSERT_FALSE(screen->showsEmptyState());
    const QList<AccountListTile *> tiles = screen->tiles();
    ASSERT_EQ(tiles.size(), 3);
    EXPECT_EQ(tiles[0]->subtitle(), u"USD - Cash"_s);
    EXPECT_EQ(tiles[1]->subtitle(), u"KES - Unknown Type"_s); // its type id names a payment method
    EXPECT_EQ(tiles[2]->subtitle(), u"EUR - Unknown Type"_s);
    EXPECT_EQ(tiles[0]->circleColour(), QColor(0x4c, 0xaf, 0x50));
    EXPECT_EQ(tiles[1]->circleColour(), QColor(0xff, 0x98, 0x00)); // six digits: opaque
    EXPECT_EQ(tiles[2]->circleColour(), QColor::fromRgba(UnreadableColour));
    // A negative balance keeps its sign in front of the currency.
    EXPECT_EQ(widgets::moneyText(-1250.5, u""_s), u"-"_s + QLocale().toString(1250.5, 'f', 2));
    EXPECT_TRUE(widgets::moneyText(-1250.5, u"KES"_s).startsWith(u"-KES "_s));
}

TEST_F(AccountsScreenTest, ATileOpensItsAccountAndRefreshAsksForAReload)
{
    timings.refreshHold = 60ms;
    farmData.set(financeFarm({financeAccount(1, u"Main account"_s, u"USD"_s, 40, u"ff4caf50"_s)}, {Cash}));
    auto *screen = push(new AccountsScreen(services()));
    QTest::mouseClick(screen->tiles().at(0), Qt::LeftButton);
    AccountFormScreen *form = nullptr;
    ASSERT_TRUE(test::waitUntil([&] { return (form = window()->findChild<AccountFormScreen *>()) != nullptr; }));
    EXPECT_EQ(form->nameField()->text(), u"Main account"_s);
    EXPECT_EQ(form->colour(), QColor(0x4c, 0xaf, 0x50));

    // The account's form has not been closed, but the click is sent straight to the list's button.
    // The refreshing state must be on as soon as the click returns and end by itself.
    QTest::mouseClick(screen->refreshButton(), Qt::LeftButton);
    EXPECT_TRUE(screen->refreshing());
    EXPECT_TRUE(test::waitUntil([screen] { return !screen->refreshing(); }, 2s));
}

class FinanceMenuTest : public test::FinanceScreenFixture {};

TEST_F(FinanceMenuTest, OffersTheBuiltScreensTheContactsAndTheTemplatesAndLeavesTheRestOut)
{
    int contactsOpened = 0;
    // Set before the menu is built, because services() hands it over. The coroutine runs to its
    // end without waiting, so the count can be checked right after the click.
    openContacts = [&contactsOpened](QWidget *) -> QCoro::Task<> {
        ++contactsOpened;
        co_return;
    };
    auto *menu = push(new FinanceSettingsMenuScreen(services()));
    EXPECT_NE(menu->entry(u"finance_settings.menu_items.accounts"_s), nullptr);
    for (const QString &key : {u"finance_settings.menu_items.transactions"_s,
                               u"finance_settings.menu_items.finance_page_widgets"_s}) {
        SCOPED_TRACE(key.toStdString());
        EXPECT_EQ(menu->entry(key), nullptr);
    }
    EXPECT_EQ(menu->assistantButton(), nullptr) << "no assistant handed in";
    ASSERT_NE(menu->entry(u"finance_settings.menu_items.contacts"_s), nullptr);
    QTest::mouseClick(menu->entry(u"finance_settings.menu_items.contacts"_s), Qt::LeftButton);
    EXPECT_EQ(contactsOpened, 1);
    // The templates are the categories screen.
    ASSERT_NE(menu->entry(u"finance_settings.menu_items.template"_s), nullptr);
    QTest::mouseClick(menu->entry(u"finance_settings.menu_items.template"_s), Qt::LeftButton);
    // Looks at the current page and not just for any such widget in the window, so the screen has
    // to be the one on top. The pop afterwards brings the menu back for the next entry.
    ASSERT_TRUE(test::waitUntil(
        [this] { return qobject_cast<TransactionCategoriesScreen *>(navigator->currentPage()) != nullptr; }));
    navigator->pop();
    QTest::mouseClick(menu->entry(u"finance_settings.menu_items.accounts"_s), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([this] { return qobject_cast<AccountsScreen *>(navigator->currentPage()) != nullptr; }));
}

TEST_F(FinanceMenuTest, ItsTopBarOpensTheAssistantAndAPullShowsTheIndicatorUntilTheRefreshEnds)
{
    int assistant = 0;
    bool release = false;
    int refreshes = 0;
    assistantOpener = [&assistant](QWidget *) { ++assistant; };
    // Stays unfinished until "release" is set, and sleeps between looks so that the event loop can
    // run meanwhile. It uses locals of the test by reference, so the test has to wait for its end
    // before returning.
    menuRefresh = [&]() -> QCoro::Task<> {
        ++refreshes;
        while (!release)
            co_await QCoro::sleepFor(std::chrono::milliseconds(2));
    };
    auto *menu = push(new FinanceSettingsMenuScreen(services()));
    ASSERT_NE(menu->assistantButton(), nullptr);
    QTest::mouseClick(menu->assistantButton(), Qt::LeftButton);
    EXPECT_EQ(assistant, 1);

    auto *scroll = menu->findChild<QScrollArea *>();
    ASSERT_NE(scroll, nullptr);
    QWidget *viewport = scroll->viewport();
    // The drag starts near the top and ends two pixels beyond the distance that counts as a pull,
    // so the release must start the refresh.
    const QPoint from(viewport->width() / 2, 10);
    const QPoint to = from + QPoint(0, ui::PullGesture::PullDistance + 2);
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(viewport, to);
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, to);
    EXPECT_TRUE(menu->isRefreshing());
    // Asks isHidden and not isVisible, so the answer concerns the indicator's own state and does
    // not depend on whether the windows around it are shown.
    EXPECT_FALSE(menu->findChild<QWidget *>(u"financeMenuRefreshing"_s)->isHidden());
    menu->refresh(); // a second pull meanwhile runs nothing more
    EXPECT_EQ(refreshes, 1);
    release = true;
    ASSERT_TRUE(test::waitUntil([menu] { return !menu->isRefreshing(); }));
    EXPECT_TRUE(menu->findChild<QWidget *>(u"financeMenuRefreshing"_s)->isHidden());
}

} // namespace
