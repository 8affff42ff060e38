#pragma once

#include "finance/screens/financescreenservices.h"

#include <QtWidgets/QWidget>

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

private:
    FinanceServicesPtr m_services;
};

} // namespace tolvane::finance
