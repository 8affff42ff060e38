/*
 * Drives the access-denied listeners with two fake operation controllers and checks which denial
 * becomes a sheet, what the sheet says and when nothing may open. A fake publishes a refusal as
 * its state, an installed source turns that into a request, and the sheet opens later from the
 * event loop. Tests therefore wait for the panel before reading it, or spin briefly to show that
 * none comes. One showing flag, shared by both sources, holds from the request until the panel is
 * closed or its context is gone.
 */
#include "access/screens/accessdeniedlisteners.h"

#include "support/core/accesstestkit.h"
#include "access/accesscontroller.h"
#include "net/authcontroller.h"
#include "access/screens/noaccesspanel.h"
#include "support/core/nettestkit.h"
#include "support/gui/screenfixture.h"
#include "support/core/coro.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace tolvane;
using namespace tolvane::net;
using namespace tolvane::access;

namespace {

struct Idle {
    bool operator==(const Idle &) const = default;
};
// The serial keeps two refusals with the same code, title and role unequal under the defaulted
// comparison, so a repeat still counts as a different state.
struct Denied {
    qint64 featureCode = 0;
    QString title;
    std::optional<QString> requiredRole;
    int serial = 0;
    bool operator==(const Denied &) const = default;
};

/// An operation controller that refuses on request.
class FakeOperations final : public engine::StateHolder<std::variant<Idle, Denied>> {
public:
    FakeOperations() : StateHolder(Idle{}) {}
    // Counts up before use, so the first refusal carries 1. Going idle does not reset the count.
    void deny(qint64 code, const QString &title, std::optional<QString> role) { setState(Denied{code, title, std::move(role), ++m_serial}); }
    void idle() { setState(Idle{}); }

private:
    int m_serial = 0;
};

class AccessDeniedTest : public test::ScreenFixture {
protected:
    void install() { listeners.install(home, access, t, {access::denialSource<Denied>(farm), access::denialSource<Denied>(finance)}); }
    // Null when no sheet is open or the top one holds something else, which makes it usable as a
    // wait condition.
    NoAccessPanel *openPanel() const { return qobject_cast<NoAccessPanel *>(navigator->topSheetContent()); }
    static QString message(const NoAccessPanel *panel)
    {
        const auto *label = panel->findChild<QLabel *>(u"NoAccessMessage"_s);
        return label ? label->text() : QString();
    }

    // The order matters: auth borrows from the stack and access from auth. Destruction runs in
    // reverse, so the listeners go before the fakes they listen to.
    test::NetStack stack;
    AuthController auth{stack.transport, stack.session};
    AccessController access{auth, stack.session.secureStorage(), stack.clock};
    FakeOperations farm;
    FakeOperations finance;
    AccessDeniedListeners listeners;
};

} // namespace

TEST_F(AccessDeniedTest, OneDialogForTheFirstDenialWithTheRequiredRole)
{
    install();
    farm.deny(1300, u"Farm Creation"_s, u"manager"_s);
    finance.deny(1500, u"Transaction Recording"_s, u"farmowner"_s);
    // The flag is set by the request, before any sheet exists. That is what turns away the finance
    // denial made in the same event.
    EXPECT_TRUE(listeners.isDialogShowing());
    EXPECT_EQ(navigator->sheetCount(), 0) << "opens after the current event";
    ASSERT_TRUE(test::waitUntil([&] { return openPanel() != nullptr; }));
    // Gives a wrongly queued second sheet time to appear before the count is taken.
    test::spin(std::chrono::milliseconds(20));
    EXPECT_EQ(navigator->sheetCount(), 1);
    NoAccessPanel *panel = openPanel();
    EXPECT_EQ(panel->featureCode(), 1300);
    EXPECT_TRUE(shows(panel, u"Farm Creation"_s));
    EXPECT_EQ(message(panel), u"This feature requires Manager permissions."_s);
    // The default of true makes an absent answer fail; only an explicit refusal to dismiss passes.
    EXPECT_FALSE(test::runTask(navigator->requestDismissTopSheet()).value_or(true)) << "a tap outside keeps it";

    click(t->translate(u"noAccessWidget.goBack"_s));
    EXPECT_EQ(navigator->sheetCount(), 0);
    EXPECT_FALSE(listeners.isDialogShowing());
    // Closing the panel has cleared the flag, so a new denial opens again. Without a role the
    // general sentence is used.
    finance.deny(1500, u"Transaction Recording"_s, std::nullopt);
    ASSERT_TRUE(test::waitUntil([&] { return openPanel() != nullptr; }));
    EXPECT_EQ(message(openPanel()), u"You do not have access to this feature."_s);
}

TEST_F(AccessDeniedTest, OnlyWhileInstalled)
{
    farm.deny(1300, u"Farm Creation"_s, u"manager"_s);
    install();
    // A second install must not double the listeners: two sources stay two, not four.
    install();
    EXPECT_EQ(listeners.listenerCount(), 2) << "installed once";
    farm.idle();
    test::spin(std::chrono::milliseconds(20));
    EXPECT_EQ(navigator->sheetCount(), 0) << "a denial before the installation shows nothing";

    listeners.remove();
    EXPECT_FALSE(listeners.isInstalled());
    farm.deny(1300, u"Farm Creation"_s, u"manager"_s);
    test::spin(std::chrono::milliseconds(20));
    EXPECT_EQ(navigator->sheetCount(), 0);

    install();
    finance.deny(1, u"Transaction Recording"_s, u"staff"_s);
    EXPECT_TRUE(test::waitUntil([&] { return openPanel() != nullptr; }));
}

TEST_F(AccessDeniedTest, AContextThatVanishesDropsTheRequest)
{
    auto *page = new QLabel(u"page"_s);
    navigator->pushPage(page);
    listeners.showAccessDeniedDialog(page, access, t, AccessDenial{1, u"Farm Creation"_s, std::nullopt});
    // Deleted before the event loop runs, so the queued opening finds its context gone. The flag
    // must clear as well, or later denials would be turned away.
    delete page;
    test::spin(std::chrono::milliseconds(20));
    EXPECT_EQ(navigator->sheetCount(), 0);
    EXPECT_FALSE(listeners.isDialogShowing());
}

// The controllers refuse under English titles; the dialog names the operation and its role in the chosen
// language by the feature code, and a code the table does not know keeps the title it came with.
TEST_F(AccessDeniedTest, TheDialogWordsTheOperationInTheChosenLanguage)
{
    struct Case {
        const char *language;
        qint64 code;
        QString title;
        std::optional<QString> role;
        QString shownTitle;
        // Empty means the message is not checked, as for code 9999.
        QString shownMessage;
    };
    const Case cases[] = {
        {"de", 1200, u"Account Creation"_s, u"manager"_s, u"Kontoerstellung"_s,
         u"Für diese Funktion ist die Rolle Leiter nötig."_s},
        {"de", 1332, u"Delete Flock with Animals"_s, std::nullopt, u"Herde samt Tieren löschen"_s,
         u"Sie haben keinen Zugriff auf diese Funktion."_s},
        {"fr", 401, u"Feeding Activity Creation"_s, std::nullopt, u"Création d'une activité d'alimentation"_s,
         u"Vous n'avez pas accès à cette fonctionnalité."_s},
        {"de", 9999, u"Something New"_s, std::nullopt, u"Something New"_s, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        const std::shared_ptr<const locale::Translations> table = locale::Translations::load(QString::fromLatin1(c.language));
        listeners.showAccessDeniedDialog(home, access, table, AccessDenial{c.code, c.title, c.role});
        ASSERT_TRUE(test::waitUntil([&] { return openPanel() != nullptr; }));
        NoAccessPanel *panel = openPanel();
        EXPECT_TRUE(shows(panel, c.shownTitle));
        // For 9999 both titles are the same text, so the second condition keeps the check from
        // failing there.
        EXPECT_FALSE(shows(panel, c.title) && c.title != c.shownTitle) << "the English title is not shown";
        if (!c.shownMessage.isEmpty()) {
            EXPECT_EQ(message(panel), c.shownMessage);
        }
        // The panel must close on each pass, since an open one would block the next case. Its
        // button is looked up in the table the dialog was given.
        click(table->translate(u"noAccessWidget.goBack"_s));
        ASSERT_EQ(navigator->sheetCount(), 0);
    }
}
