/*
 * Shows the session's notice and clears sheets and pages through one navigator, held by a weak
 * pointer because the navigator can go away first.
 */
#include "realtime/screens/navigatorsessionprompt.h"

#include "engine/widgets/navigator.h"
#include "realtime/screens/sessionexpiredsheet.h"

namespace tolvane::realtime {

NavigatorSessionPrompt::NavigatorSessionPrompt(engine::Navigator *navigator, QObject *parent,
                                               std::shared_ptr<const locale::Translations> translations)
    : QObject(parent), m_navigator(navigator), m_translations(std::move(translations))
{
}

bool NavigatorSessionPrompt::isMounted() const
{
    return !m_navigator.isNull();
}

void NavigatorSessionPrompt::showSessionExpired(const QString &message, std::function<void()> acknowledged)
{
    if (!m_navigator)
        return;
    auto *sheet = new SessionExpiredSheet(message, m_translations.get());
    QPointer<engine::Navigator> navigator = m_navigator;
    // Captures the navigator pointer instead of this, so the button still works when the prompt is
    // gone. The sheet is finished first, so the callback runs with the notice already closed.
    connect(sheet, &SessionExpiredSheet::acknowledged, sheet, [navigator, sheet, acknowledged] {
        if (navigator)
            navigator->finish(sheet);
        if (acknowledged)
            acknowledged();
    });
    engine::SheetOptions options;
    options.dismissible = false;
    m_navigator->openSheet(sheet, std::move(options));
}

void NavigatorSessionPrompt::popToFirstRoute()
{
    if (!m_navigator)
        return;
    // Sheets go before pages, and the pointer is checked again on each turn in case closing one
    // destroys the navigator.
    while (m_navigator && m_navigator->sheetCount() > 0)
        m_navigator->finish(m_navigator->topSheetContent());
    while (m_navigator && m_navigator->canPop())
        m_navigator->pop();
}

} // namespace tolvane::realtime
