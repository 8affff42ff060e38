/*
 * Keeps widget factories in two maps, one by dashboard and card id and one by dashboard alone, and
 * runs the matching one on request.
 */
#include "dashboard/screens/cardregistry.h"

namespace tolvane::dashboard {

void CardRegistry::add(CardListKind dashboard, const QString &cardId, CardFactory factory)
{
    // Registering the same dashboard and id again replaces the earlier factory.
    m_cards[{dashboard, cardId}] = std::move(factory);
}

void CardRegistry::setFirstItem(CardListKind dashboard, CardFactory factory)
{
    m_first[dashboard] = std::move(factory);
}

bool CardRegistry::has(CardListKind dashboard, const QString &cardId) const
{
    return m_cards.contains({dashboard, cardId});
}

QWidget *CardRegistry::make(CardListKind dashboard, const QString &cardId, const ui::DashboardContextPtr &context,
                            QWidget *parent) const
{
    const auto it = m_cards.find({dashboard, cardId});
    // An empty factory counts as missing, since calling an empty std::function throws; has() still
    // reports such an id.
    return it == m_cards.end() || !it->second ? nullptr : it->second(context, parent);
}

QWidget *CardRegistry::makeFirstItem(CardListKind dashboard, const ui::DashboardContextPtr &context,
                                     QWidget *parent) const
{
    const auto it = m_first.find(dashboard);
    return it == m_first.end() || !it->second ? nullptr : it->second(context, parent);
}

} // namespace tolvane::dashboard
