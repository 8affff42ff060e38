#pragma once

#include "finance/screens/financescreenservices.h"
#include "ui/cards/dashboardcard.h"

#include <nlohmann/json.hpp>

class QLabel;
class QToolButton;
namespace tolvane::ui { class AdaptiveLabel; }

namespace tolvane::finance {

/// The symbol the finance header shows for a currency code ("$", "€", "£", "¥", "₹"); any other text as it is.
QString headerCurrencySymbol(const QString &code);
/// An amount in the header's short form: the sign, the symbol, then the compact number ("-$1.25k").
QString compactMoneyText(double amount, const QString &symbol);
/// The number `field` of `value` (a stored figure), or `fallback` when it is absent or not a number.
double figureOf(const nlohmann::json *value, const char *field, double fallback = 0.0);
/// The text `field` of `value`, or `fallback`.
QString figureText(const nlohmann::json *value, const char *field, const QString &fallback);

/// The finance dashboard's first item: a way to record a transaction, the title and the assistant, the total
/// balance with this month's income and expenses, and today's income and expenses. It reads the stored figures
/// only; until they come it shows 0 in "USD".
class FinanceDashboardHeader final : public ui::DashboardCard {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FinanceDashboardHeader)
public:
    FinanceDashboardHeader(ui::DashboardContextPtr context, FinanceServicesPtr services, QWidget *parent = nullptr);

    QString balanceText() const;
    QString monthlyIncomeText() const;
    QString monthlyExpensesText() const;
    QString dailyIncomeText() const;
    QString dailyExpensesText() const;
    /// The arrow's icon name of the daily cards ("arrow_upward" from 0 up).
    QString dailyIncomeArrow() const;
    QString dailyExpensesArrow() const;
    QToolButton *recordButton() const { return m_record; }

protected:
    void requestData() override;
    void render() override;
    QStringList watchedKeys() const override;

private:
    QString tr(const QString &key) const;

    FinanceServicesPtr m_services;
    QToolButton *m_record;
    QToolButton *m_avatar;
    ui::AdaptiveLabel *m_balance;
    QLabel *m_monthlyIncome;
    QLabel *m_monthlyExpenses;
    QLabel *m_dailyIncome;
    QLabel *m_dailyExpenses;
    QLabel *m_dailyIncomeArrow;
    QLabel *m_dailyExpensesArrow;
};

} // namespace tolvane::finance
