#pragma once

#include "realtime/sessionprompt.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>

#include <memory>

namespace tolvane::engine {
class Navigator;
}
namespace tolvane::locale { class Translations; }

namespace tolvane::realtime {

/// The session's screens in one navigator: mounted while the navigator exists, the session-expired notice as a
/// sheet that a tap outside does not close, worded by `translations` (the English table's words without one).
class NavigatorSessionPrompt final : public QObject, public SessionPrompt {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NavigatorSessionPrompt)
public:
    explicit NavigatorSessionPrompt(engine::Navigator *navigator, QObject *parent = nullptr,
                                    std::shared_ptr<const locale::Translations> translations = {});

    bool isMounted() const override;
    void showSessionExpired(const QString &message, std::function<void()> acknowledged) override;
    void popToFirstRoute() override;

private:
    QPointer<engine::Navigator> m_navigator;
    std::shared_ptr<const locale::Translations> m_translations;
};

} // namespace tolvane::realtime
