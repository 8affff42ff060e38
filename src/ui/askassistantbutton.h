#pragma once

#include "engine/timings.h"

#include <QtGui/QColor>
#include <QtWidgets/QFrame>

#include <functional>

class QLabel;
class QToolButton;
class QVariantAnimation;

namespace tolvane::ui {

/// What the hint line asks of the assistant: to explain a card (card key, context text), and to open.
struct AssistantHooks {
    std::function<void(const QString &cardKey, const QString &context)> explainCard;
    std::function<void()> openAssistant;
};

struct AskAssistantTimings {
    engine::Duration colourChange{std::chrono::milliseconds(200)};
};

/// The hint line under a dashboard card: an icon, the hint and a button that asks the assistant about the
/// card. An empty hint shows nothing. Insight hints are amber, the others blue.
class AskAssistantButton final : public QFrame {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AskAssistantButton)
public:
    static constexpr char16_t AvatarPath[] = u":/assets/avatars/avatar3.png";

    AskAssistantButton(QString cardKey, const QString &hintLabel, QString contextText, bool insight,
                       AssistantHooks hooks, QWidget *parent = nullptr, AskAssistantTimings timings = {});

    QString cardKey() const { return m_cardKey; }
    bool isInsight() const { return m_insight; }
    /// Switches between the insight and the plain look; the button's colour moves over 200 ms.
    void setInsight(bool insight);
    /// The button's colour now.
    QColor buttonColour() const { return m_buttonColour; }
    QToolButton *button() const { return m_button; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    static QColor colourFor(bool insight);

private:
    void ask();
    void applyColour(const QColor &colour);
    void applyIcons();

    QString m_cardKey;
    QString m_context;
    bool m_insight;
    bool m_empty;
    AssistantHooks m_hooks;
    QColor m_buttonColour;
    QLabel *m_icon = nullptr;
    QToolButton *m_button = nullptr;
    QVariantAnimation *m_colourAnimation = nullptr;
};

} // namespace tolvane::ui
