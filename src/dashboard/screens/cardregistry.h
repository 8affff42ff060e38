#pragma once

#include "dashboard/cards/cardlists.h"
#include "ui/cards/dashboardcontext.h"

#include <QtCore/QHash>

#include <functional>
#include <map>

class QWidget;

namespace tolvane::dashboard {

/// Makes one card (or a dashboard's fixed first item) over the session's context.
using CardFactory = std::function<QWidget *(const ui::DashboardContextPtr &context, QWidget *parent)>;

/// Which card each id of each dashboard builds, and each dashboard's fixed first item. Cards of other features
/// join here (the shell registers them); an id nobody registered builds nothing.
class CardRegistry {
public:
    void add(CardListKind dashboard, const QString &cardId, CardFactory factory);
    void setFirstItem(CardListKind dashboard, CardFactory factory);

    bool has(CardListKind dashboard, const QString &cardId) const;
    /// The card of `cardId`, or nullptr for an id without a card.
    QWidget *make(CardListKind dashboard, const QString &cardId, const ui::DashboardContextPtr &context,
                  QWidget *parent) const;
    /// The fixed first item, or nullptr when none is registered.
    QWidget *makeFirstItem(CardListKind dashboard, const ui::DashboardContextPtr &context, QWidget *parent) const;

private:
    std::map<std::pair<CardListKind, QString>, CardFactory> m_cards;
    std::map<CardListKind, CardFactory> m_first;
};

} // namespace tolvane::dashboard
