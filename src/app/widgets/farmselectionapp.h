#pragma once

#include "app/farmentry.h"
#include "app/widgets/applicationframe.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QPushButton;
class QVBoxLayout;

namespace tolvane::locale { class Translations; }
namespace tolvane::app {


/// The application of a signed-in user whose session names no farm: the farm picker, whose three choices go
/// to the auth controller as events (the root then shows what follows).
class FarmSelectionApp final : public ApplicationFrame {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FarmSelectionApp)
public:
    FarmSelectionApp(AppServices &services, QString userId, std::vector<nlohmann::json> farms,
                     QWidget *parent = nullptr);
    const QString &userId() const { return m_userId; }

private:
    QString m_userId;
};

/// The farm picker: the session's farms as cards, continue with the chosen one, continue without a farm, or
/// sign out after a confirmation.
class FarmPickerPage final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FarmPickerPage)
public:
    struct Actions {
        std::function<void(qint64 farmId)> selectFarm;
        std::function<void()> continueWithoutFarm;
        std::function<void()> logout;
    };
    FarmPickerPage(std::vector<FarmEntry> farms, std::shared_ptr<const locale::Translations> t, Actions actions,
                   QWidget *parent = nullptr);

    std::optional<qint64> selectedFarmId() const { return m_selected; }
    bool isLoading() const { return m_loading; }
    /// Opens the sign-out confirmation.
    void confirmLogout();

private:
    void choose(std::optional<qint64> farmId);
    void render();

    std::vector<FarmEntry> m_farms;
    std::shared_ptr<const locale::Translations> m_t;
    Actions m_actions;
    std::optional<qint64> m_selected;
    bool m_loading = false;
    QVBoxLayout *m_cards;
    QPushButton *m_continue;
    QPushButton *m_withoutFarm;
    QPushButton *m_logout;
};

} // namespace tolvane::app
