#pragma once

// Rows of a small finance farm for the finance screen tests, and the server's entity lists in the form a
// reply carries them.

#include "database/rows/financetables.h"
#include "devserver/proto/account.pb.h"
#include "devserver/proto/transaction.pb.h"
#include "farm/farmdatastates.h"
#include "support/core/pickerfarm.h"
#include "support/core/selectorfarm.h"

#include <QtCore/QByteArray>

#include <nlohmann/json.hpp>

#include <google/protobuf/message.h>

namespace tolvane::test {

inline db::Account financeAccount(qint64 id, QString name, QString currency, std::optional<qint64> typeId = {},
                                  std::optional<QString> colour = {}, bool isDefault = false)
{
    db::Account account;
    account.accountId = id;
    account.accountName = std::move(name);
    account.currency = std::move(currency);
    account.accountTypeId = typeId;
    account.color = std::move(colour);
    account.isDefault = isDefault;
    account.isActive = true;
    account.excludeFromStats = false;
    account.balance = 0.0;
    account.farmId = SelectorFarm::kFarm;
    return account;
}

/// Loaded farm data of farm 7 with these accounts and types.
inline farm::FarmDataLoadedState financeFarm(std::vector<db::Account> accounts, std::vector<db::TypeRow> types = {})
{
    farm::FarmDataLoadedState state;
    state.selectedFarmId = SelectorFarm::kFarm;
    state.accounts = farm::Immutable<std::vector<db::Account>>(std::move(accounts));
    state.types = farm::Immutable<std::vector<db::TypeRow>>(std::move(types));
    return state;
}

inline nlohmann::json base64Of(const google::protobuf::Message &message)
{
    const std::string bytes = message.SerializeAsString();
    return QByteArray(bytes.data(), qsizetype(bytes.size())).toBase64().toStdString();
}

/// A reply's "accounts" list with one account.
inline nlohmann::json accountListOf(qint64 accountId, const char *name, double balance)
{
    devserver::AccountList list;
    auto *account = list.add_items();
    account->set_account_id(accountId);
    account->set_account_name(name);
    account->set_currency("KES");
    account->set_balance(balance);
    account->set_exclude_from_stats(false);
    account->set_is_active(true);
    account->set_farm_id(SelectorFarm::kFarm);
    return base64Of(list);
}

/// A reply's "transactions" list with one transaction of account `accountId`.
inline nlohmann::json transactionListOf(qint64 transactionId, qint64 accountId, double amount)
{
    devserver::TransactionList list;
    auto *transaction = list.add_items();
    transaction->set_transaction_id(transactionId);
    transaction->set_account_id(accountId);
    transaction->set_record_type(amount < 0 ? "E" : "I");
    transaction->set_amount(amount);
    transaction->set_date(2200);
    transaction->set_farm_id(SelectorFarm::kFarm);
    return base64Of(list);
}

} // namespace tolvane::test
