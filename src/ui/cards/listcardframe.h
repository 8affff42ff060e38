#pragma once

#include "engine/timings.h"
#include "ui/cards/cardlook.h"
#include "ui/cards/dashboardcard.h"

#include <QtCore/QSet>

#include <qcoro/qcorotask.h>

#include <functional>

class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace tolvane::ui {

class AskAssistantButton;

/// The durations of the list cards (D5).
struct ListCardTimings {
    /// From a delete's outcome to the card asking for its list again.
    engine::Duration askAgainAfterDelete{std::chrono::milliseconds(500)};
    /// How often a shown deletion countdown is read again.
    engine::Duration countdownTick{std::chrono::seconds(60)};
};

/// The frame every list card draws in: a title row (an optional icon, the title, an optional text button such
/// as "View all"), one body view (rows, loading, error) and the assistant strip under it. The card fills the
/// rows on each render; the frame keeps its widgets.
class ListCardFrame : public DashboardCard {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ListCardFrame)
public:
    enum class View { rows, loading, error };

    View view() const { return m_view; }
    QLabel *title() const { return m_title; }
    /// The header's text button; hidden when the card offers none.
    QPushButton *headerButton() const { return m_headerButton; }
    /// The assistant strip, or nullptr when none is shown.
    AskAssistantButton *assistant() const { return m_assistant; }
    /// The row widgets of the rows view, in order (a sample row and the empty message included).
    QList<QWidget *> rowWidgets() const;

protected:
    ListCardFrame(DashboardContextPtr context, QString requestName, int dashboardScreenId, const QString &titleKey,
                  QWidget *parent = nullptr, ListCardTimings timings = {});

    const ListCardTimings &timings() const { return m_timings; }

    /// Asks `question`; once confirmed deletes the data report through the context and waits for that
    /// request's own outcome (a failure shows its message), then asks for the card's data again. While it
    /// waits, `isDeleting(reportId)` holds and a second tap sends nothing.
    QCoro::Task<> deleteReportOnConfirm(qint64 reportId, DeleteConfirmTexts question);
    bool isDeleting(qint64 reportId) const { return m_deleting.contains(reportId); }

    const locale::Translations &texts() const { return *context().translations; }
    /// The loaded farm data, or nullptr while it is not loaded.
    const farm::FarmDataFields *loadedFarm() const;
    /// The farm shown: the selected farm of the loaded farm data.
    std::optional<qint64> farmShown() const;

    /// Names the card (its object name) and gives it the card look under that name.
    void setCardName(const QString &name);
    /// `prefix` and the farm shown ("data_reports_7"); farm 0 while the farm data is not loaded.
    QString farmKey(const QString &prefix) const;
    /// The loading view while `status` is queued or computing, the error view with the text of `errorKey` after
    /// a failed computation (both even when an older list is stored); true when one of them is shown.
    bool showStatusView(dashboard::ComputationStatus status, const QString &errorKey);

    /// The header: the icon before the title (empty: none) and the text button (no action: hidden).
    void setHeader(const QString &icon, const QString &buttonText, std::function<void()> action);
    /// Empties the rows view, shows it, and hands back its column to fill.
    QVBoxLayout *beginRows();
    void showLoading();
    void showError(const QString &message);
    /// The assistant strip under the body; an empty label removes it.
    void setAssistant(const QString &cardKey, const QString &label, const QString &contextText);
    /// The centred message of an empty view.
    QLabel *addEmptyMessage(const QString &text, bool italic);

private:
    QLabel *m_icon;
    QLabel *m_title;
    QPushButton *m_headerButton;
    std::function<void()> m_headerAction;
    QStackedWidget *m_body;
    QWidget *m_rowsPage;
    QVBoxLayout *m_rows;
    QLabel *m_errorText;
    QVBoxLayout *m_assistantSlot;
    AskAssistantButton *m_assistant = nullptr;
    QString m_assistantShown;
    View m_view = View::rows;
    ListCardTimings m_timings;
    QSet<qint64> m_deleting;
};

} // namespace tolvane::ui
