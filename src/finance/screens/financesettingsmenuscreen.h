#pragma once

#include "finance/screens/financescreenservices.h"

#include <QtWidgets/QWidget>

#include <qcoro/qcorotask.h>

class QProgressBar;
class QPushButton;

namespace tolvane::finance {

namespace widgets { class Tile; }

/// The entries that lead to the finance management screens. An entry whose screen this build lacks is left
/// out rather than shown doing nothing.
class FinanceSettingsMenuScreen final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FinanceSettingsMenuScreen)
public:
    /// As the root of the Finance tab (`asPage` off) the top bar has no back arrow.
    explicit FinanceSettingsMenuScreen(FinanceServicesPtr services, bool asPage = true, QWidget *parent = nullptr);

    /// The entry of a menu item key ("finance_settings.menu_items.accounts"), or nullptr when it is left out.
    widgets::Tile *entry(const QString &key) const;
    /// The top bar's assistant action; nullptr without the assistant.
    QPushButton *assistantButton() const { return m_assistant; }
    /// What pulling the menu down runs; its indicator shows meanwhile. One at a time.
    void refresh();
    bool isRefreshing() const { return m_refreshing; }

private:
    QCoro::Task<> runRefresh();

    FinanceServicesPtr m_services;
    QPushButton *m_assistant = nullptr;
    QProgressBar *m_indicator = nullptr;
    bool m_refreshing = false;
};

} // namespace tolvane::finance
