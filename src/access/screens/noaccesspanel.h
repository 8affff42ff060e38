#pragma once

#include "engine/timings.h"

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QVariantAnimation;

namespace tolvane::locale { class Translations; }
namespace tolvane::access {

class AccessController;
class PulseTile;

struct NoAccessPanelTimings {
    /// One way of the lock's pulse; it runs forward and back for as long as the panel is shown.
    engine::Duration pulse{std::chrono::seconds(2)};
};

/// What a screen shows instead of a feature the signed-in user's farm role may not use: the feature's name,
/// why it is refused, the farm role it requires (once the access map is known) and a way back.
class NoAccessPanel final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NoAccessPanel)
public:
    /// `title` and `message` are shown as given (plain text); without a message a general sentence stands.
    /// Without `onBack` the go-back button closes the page or sheet the panel is in.
    NoAccessPanel(AccessController &access, std::shared_ptr<const locale::Translations> translations, qint64 featureCode,
                  QString title, std::optional<QString> message = std::nullopt, std::function<void()> onBack = {},
                  NoAccessPanelTimings timings = {}, QWidget *parent = nullptr);
    ~NoAccessPanel() override;

    qint64 featureCode() const { return m_featureCode; }
    /// Replaces what the go-back button does.
    void setBackAction(std::function<void()> onBack) { m_onBack = std::move(onBack); }
    /// The role the farm-role row shows ("Manager"); none while the row is hidden.
    std::optional<QString> shownRole() const;
    /// The lock tile's current scale, between 0.95 and 1.05.
    double pulseScale() const;

    QSize sizeHint() const override;

private:
    void refresh();
    void goBack();

    QPointer<AccessController> m_access;
    std::shared_ptr<const locale::Translations> m_t;
    qint64 m_featureCode;
    std::function<void()> m_onBack;
    PulseTile *m_tile;
    QVariantAnimation *m_pulse;
    QWidget *m_roleRow;
    QLabel *m_roleValue;
};

} // namespace tolvane::access
