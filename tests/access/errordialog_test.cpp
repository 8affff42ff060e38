/*
 * Opens the API error dialog from exception pointers and checks its texts, its buttons and what
 * closing it does. The sheet is up as soon as the call returns, so the tests read it without
 * waiting. The last test runs the sign-in action by itself, once with a sign-in route and once
 * with an auth controller instead.
 */
#include "locale/translations.h"
#include "access/screens/apierrordialog.h"

#include "support/core/accesstestkit.h"
#include "net/apierror.h"
#include "net/authcontroller.h"
#include "access/screens/errornoticedialog.h"
#include "support/core/nettestkit.h"
#include "support/gui/screenfixture.h"
#include "support/core/coro.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace tolvane;
using namespace tolvane::net;
using namespace tolvane::access;

namespace {

class ErrorDialogTest : public test::ScreenFixture {};

} // namespace

TEST_F(ErrorDialogTest, ALoginNoticeOffersTheSignIn)
{
    int signIns = 0;
    showApiErrorDialog(home, std::make_exception_ptr(ApiError(401, ApiErrorCode::INVALID_CREDENTIALS, u"secret detail"_s)), t,
                       [&] { ++signIns; });
    auto *dialog = topDialog<access::ErrorNoticeDialog>();
    ASSERT_TRUE(dialog) << "shown at once, without waiting";
    EXPECT_TRUE(shows(dialog, t->translate(u"error.authentication.failed.title"_s)));
    EXPECT_FALSE(shows(dialog, u"secret detail"_s));
    EXPECT_TRUE(button(u"Close"_s));
    click(t->translate(u"error.authentication.login_again"_s));
    EXPECT_EQ(navigator->sheetCount(), 0);
    EXPECT_EQ(signIns, 1) << "runs after the dialog has closed";
}

TEST_F(ErrorDialogTest, TheCloseButtonSpeaksTheNoticesLanguage)
{
    const auto german = locale::Translations::load(u"de"_s);
    // No callback is given, and the table differs from the fixture's own, so a close label taken
    // from the wrong table would show up as "Close".
    showApiErrorDialog(home, std::make_exception_ptr(std::runtime_error("timeout")), german);
    ASSERT_TRUE(topDialog<access::ErrorNoticeDialog>());
    EXPECT_TRUE(button(german->translate(u"common.close"_s)));
    EXPECT_FALSE(button(u"Close"_s));
    click(german->translate(u"common.close"_s));
    EXPECT_EQ(navigator->sheetCount(), 0);
}

TEST_F(ErrorDialogTest, ALabelWithoutActionShowsOnlyCloseAndServerTextStaysPlain)
{
    showApiErrorDialog(home, std::make_exception_ptr(ApiError(404, ApiErrorCode::TRANSACTION_NOT_FOUND, u"<b>gone</b>"_s)), t);
    auto *dialog = topDialog<access::ErrorNoticeDialog>();
    ASSERT_TRUE(dialog);
    auto *message = dialog->findChild<QLabel *>(u"ErrorNoticeMessage"_s);
    ASSERT_TRUE(message);
    EXPECT_EQ(message->text(), u"<b>gone</b>"_s);
    // Plain text keeps markup in a server message visible as typed; with automatic detection the
    // label could render the tags.
    EXPECT_EQ(message->textFormat(), Qt::PlainText);
    EXPECT_EQ(dialog->findChildren<QPushButton *>().size(), 1);
    click(u"Close"_s);
    EXPECT_EQ(navigator->sheetCount(), 0);

    // This notice has a retry label but nothing to call, so the dialog must leave that button out.
    showApiErrorDialog(home, std::make_exception_ptr(ApiError(502, ApiErrorCode::FLOCK_CREATION_FAILED, {})), t);
    ASSERT_TRUE(topDialog<access::ErrorNoticeDialog>());
    EXPECT_TRUE(button(u"Close"_s));
    EXPECT_FALSE(button(t->translate(u"error.server.retry_action"_s))) << "a retry label without an action";
    // The default of false makes an absent answer fail, so the dismissal must really be granted.
    EXPECT_TRUE(test::runTask(navigator->requestDismissTopSheet()).value_or(false)) << "a tap outside closes it";
    EXPECT_EQ(navigator->sheetCount(), 0);
}

TEST_F(ErrorDialogTest, SignInGoesToTheSignInRouteOrSignsOut)
{
    navigator->registerRoute(u"/signin"_s, [](const QVariant &) { return new QLabel(u"sign in"_s); });
    navigator->pushPage(new QLabel(u"recover"_s));
    // The factory only returns the action; the second pair of parentheses runs it. With no auth
    // controller the route is the only way to sign in.
    signInAction(navigator->currentPage(), nullptr)();
    // A depth of 1 shows that the recover page was not left underneath.
    EXPECT_EQ(navigator->depth(), 1);
    EXPECT_EQ(navigator->currentRouteName(), u"/signin"_s);

    test::NetStack stack;
    AuthController auth(stack.transport, stack.session);
    test::publishSignedIn(stack.session, u"Worker"_s);
    // No sign-in route is registered on this navigator, so the action has to end the session
    // through the controller. Signing out finishes later, hence the wait on the auth state.
    engine::Navigator signedIn;
    signedIn.setRoot(new QLabel(u"farm"_s));
    signInAction(signedIn.currentPage(), &auth)();
    EXPECT_TRUE(test::waitUntil([&] { return std::holds_alternative<Unauthenticated>(auth.state()); }));
}
