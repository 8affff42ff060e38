#pragma once

#include "assistant/journeysteps.h"
#include "engine/stateholder.h"
#include "farm/farmdatastates.h"

#include <QtWidgets/QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QFrame;
class QLabel;
class QProgressBar;

namespace tolvane::locale {
class Translations;
}

namespace tolvane::assistant {

/// The screens the journey's buttons open, filled by the shell. An unset opener hides its button.
struct JourneyOpeners {
    using Open = std::function<void(QWidget *context)>;
    Open addFlock;
    Open manageStaff;
    Open createAccount;
    Open financeSettings;
    Open scheduleActivity;
    Open reportData;
};

struct JourneyMapServices {
    const engine::StateHolder<farm::FarmDataState> &farmData;
    std::shared_ptr<const locale::Translations> translations;
    JourneyOpeners openers;
};
using JourneyMapServicesPtr = std::shared_ptr<const JourneyMapServices>;

/// Where the journey is shown, and what it marks there.
struct JourneyPlace {
    /// Done on arrival whatever the data says.
    std::optional<QString> justCompletedStep;
    /// Highlighted as the step to do next.
    std::optional<QString> nextStep;
    /// A preview: the steps show a notice instead of their buttons.
    bool readOnly = false;
};

/// The five set-up steps of a farm with how far it has got: a header with the progress, one card per step
/// (one open at a time) with the buttons that do the step, and a summary. What is done is read once, from the
/// farm data as it is when the panel is made.
class JourneyMapPanel final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(JourneyMapPanel)
public:
    JourneyMapPanel(JourneyMapServicesPtr services, JourneyPlace place, QWidget *parent = nullptr);

    const JourneyStepCompletion &completedSteps() const { return m_completed; }
    JourneyProgress progress() const { return journeyProgress(m_completed); }
    /// The number (1 to 5) of the open card, 0 when none is open.
    int expandedStep() const { return m_expanded; }
    /// A tap on the card of step `number`: opens it (closing any other), or closes it when open.
    void tapStep(int number);

private:
    QWidget *buildHeader();
    QFrame *buildStep(int number);
    QWidget *buildSummary();
    void showStructureNotice();
    void applyExpanded();

    JourneyMapServicesPtr m_services;
    JourneyPlace m_place;
    JourneyStepCompletion m_completed;
    int m_expanded = 0;
    std::vector<QFrame *> m_cards;
    std::vector<QWidget *> m_details;
    std::vector<QLabel *> m_arrows;
};

/// Shows the panel over `context` in a sheet 80 % of the window high, for the options menu's entry.
QCoro::Task<> showJourneyMap(QWidget *context, JourneyMapServicesPtr services, JourneyPlace place = {});

} // namespace tolvane::assistant
