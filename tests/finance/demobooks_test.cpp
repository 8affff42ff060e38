// The demo farm's books as the local farm server seeds them: every balance is what its bookings made of it,
// every booking names types the farm has, and a second start adds nothing.
#include "devserver/accountsstore.h"
#include "devserver/devserver.h"
#include "devserver/farmstore.h"
#include "devserver/modules.h"
#include "devserver/operationkit.h"
#include "devserver/proto/account.pb.h"
#include "devserver/proto/transaction.pb.h"
#include "devserver/proto/type.pb.h"
#include "locale/typenames.h"
#include "locale/translations.h"

#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>

using namespace Qt::StringLiterals;
using namespace tolvane::devserver;

namespace {

// Both tests read their rows under this farm id alone. An id the start seeded nothing for would
// leave the loops empty and their checks unrun; then only the shilling check and the count of
// booked categories would fail.
constexpr qint64 GreenValley = 9001;

// The server lives for one call: it is destroyed on return, so calling again with the same folder
// is a restart over the kept data. The store may be used just inside `step`.
void runServer(const QString &folder, const std::function<void(FarmStore &)> &step)
{
    DevServer server({.dataFolder = folder, .apiPort = 0, .socketPort = 0});
    installModules(server);
    QString error;
    // A failed ASSERT returns from this helper alone: `step` is skipped and the calling test goes
    // on.
    ASSERT_TRUE(server.start(&error)) << error.toStdString();
    step(*FarmStore::of(server));
}

TEST(DemoBooks, BalancesFollowTheirBookingsAndASecondStartAddsNothing)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    std::size_t transactionCount = 0;
    runServer(folder.path(), [&](FarmStore &store) {
        const auto accounts = ops::readRows<Account>(store, GreenValley, "accounts");
        const auto transactions = ops::readRows<Transaction>(store, GreenValley, "transactions");
        std::map<qint64, const Type *> types;
        // Held in a variable because `types` stores pointers into it; looping over the call's
        // result directly would leave them dangling.
        const auto typeRows = ops::readRows<Type>(store, GreenValley, "types");
        for (const Type &type : typeRows)
            types[type.type_id()] = &type;
        const auto hasType = [&types](qint64 id, const char *category) {
            const auto it = types.find(id);
            return it != types.end() && it->second->type_type() == category;
        };
        std::map<qint64, double> effect;
        for (const Transaction &transaction : transactions) {
            SCOPED_TRACE(transaction.transaction_id());
            EXPECT_NE(transaction.amount(), 0.0);
            // Compares both ways: an "E" must be negative and, with zero excluded above, every
            // other type must be positive.
            EXPECT_EQ(transaction.amount() < 0, transaction.record_type() == "E"); // expenses are stored negative
            // A transfer keeps a positive amount and moves it: 50 from account 1 to account 2
            // gives -50 and +50. Other bookings carry their sign already, so they are just added.
            if (transaction.record_type() == "T") {
                EXPECT_NE(transaction.to_account_id(), transaction.account_id());
                effect[transaction.account_id()] -= transaction.amount();
                effect[transaction.to_account_id()] += transaction.amount();
            } else {
                effect[transaction.account_id()] += transaction.amount();
            }
            if (transaction.has_subcategory())
                EXPECT_TRUE(hasType(transaction.subcategory(), "transaction_category"));
            if (transaction.has_label_id())
                EXPECT_TRUE(hasType(transaction.label_id(), "record_label"));
            if (transaction.has_payment_method_id())
                EXPECT_TRUE(hasType(transaction.payment_method_id(), "payment_method_type"));
        }
        bool shilling = false;
        for (const Account &account : accounts) {
            SCOPED_TRACE(account.account_name());
            // Sums of doubles drift, as 0.1 + 0.2 gives 0.30000000000000004, so the sum is rounded
            // to cents first. An account without bookings gets 0 from the map and must hold a
            // balance of 0.
            EXPECT_NEAR(account.balance(), std::round(effect[account.account_id()] * 100) / 100, 0.005);
            shilling = shilling || account.currency() == "KES";
        }
        EXPECT_TRUE(shilling);
        transactionCount = transactions.size();
    });
    runServer(folder.path(), [&](FarmStore &store) {
        EXPECT_EQ(ops::readRows<Transaction>(store, GreenValley, "transactions").size(), transactionCount);
    });
}

// The categories the demo books under are the system's own, so every table names them: none stays in English
// in a German or Arabic legend.
TEST(DemoBooks, EveryCategoryBookedUnderReadsInTheChosenLanguage)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    runServer(folder.path(), [&](FarmStore &store) {
        std::map<qint64, Type> types;
        for (const Type &type : ops::readRows<Type>(store, GreenValley, "types"))
            types[type.type_id()] = type;
        std::map<qint64, bool> booked;
        for (const Transaction &transaction : ops::readRows<Transaction>(store, GreenValley, "transactions"))
            if (transaction.has_subcategory())
                booked[transaction.subcategory()] = true;
        ASSERT_GT(booked.size(), 5u);
        for (const char *code : {"de", "ar", "ja"}) {
            const auto t = tolvane::locale::Translations::load(QString::fromUtf8(code));
            for (const auto &[id, _] : booked) {
                // An id without a type gets an empty message here, whose is_system() is false, so
                // the check below fails for it.
                const Type &type = types[id];
                const QString name = QString::fromStdString(type.type_name());
                SCOPED_TRACE(code + (" " + type.type_name()));
                EXPECT_TRUE(type.is_system());
                const QString shown =
                    tolvane::locale::localizedTypeName(name, u"transaction_category"_s, type.is_system(), *t);
                EXPECT_NE(shown, name);
                // A translation key shown in place of a text also differs from the name, so the
                // check above would let it pass.
                EXPECT_FALSE(shown.startsWith(u"transactionCategories."_s)) << shown.toStdString();
            }
        }
    });
}

} // namespace
