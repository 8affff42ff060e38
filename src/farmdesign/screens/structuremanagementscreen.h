#pragma once

#include "engine/stateholder.h"
#include "farm/farmdatastates.h"
#include "farmdesign/farmdesign.h"
#include "farmdesign/screens/createfarmservices.h"
#include "farmdesign/screens/designstepframe.h"
#include "farmdesign/screens/structureeditor.h"
#include "farmdesign/structuredraft.h"

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <vector>

class QLabel;
class QPushButton;
class QStackedLayout;

namespace tolvane::farmdesign {

struct StructureManagementTimings {
    /// The green, red and orange messages of the screen.
    engine::Duration snack{std::chrono::seconds(4)};
};

/// What structure management works with; everything outlives the screen.
struct StructureManagementServices {
    CreateFarmServices design;
    engine::StateHolder<farm::FarmDataState> &farmData;
    /// Opens flock management over `context` (the page below, after structure management closed); unset: the
    /// refusal dialog's way there only closes structure management.
    std::function<void(QWidget *context)> openFlockManagement;
    StructureManagementTimings timings{};
};

/// Edits the buildings, sections and coops of the selected farm on a draft read from the loaded farm data:
/// structures are added in the structure editor, and a long press moves or deletes an existing one or removes
/// a new one. Nothing is sent until the review page's Apply, which sends every change in one structure update
/// and, on its own success, refreshes the farm data and closes the screen.
class StructureManagementScreen final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StructureManagementScreen)
public:
    static constexpr qint64 FeatureCode = 111;

    /// `onClose` leaves the screen; without it the screen closes its own page.
    explicit StructureManagementScreen(StructureManagementServices services, std::function<void()> onClose = {},
                                       QWidget *parent = nullptr);
    ~StructureManagementScreen() override;

    /// Reads the farm data into a new draft (the header's reset runs it after dropping every change).
    void load();
    void reset();
    /// The header's back and the editor's Back: asks first while changes are recorded.
    QCoro::Task<> back();
    /// The editor's Continue: the review page, then the apply when the user applies.
    QCoro::Task<> openReview();
    /// Sends the recorded changes; does nothing while a send runs.
    QCoro::Task<> apply();
    /// A long press in the editor, as `StructureEditorOptions::onItemAction` reports it.
    QCoro::Task<> runItemAction(QString type, DesignPlace place, int itemIndex, QString parent);

    /// False with a hint in red when a structure of `type` may not go to `destination`.
    bool validateStructureMove(const QString &type, const DestinationEntry &destination);

    bool isLoading() const { return m_loading; }
    bool hasChanges() const { return m_hasChanges; }
    bool hasDraft() const { return m_hasDraft; }
    FarmDesign &draft() { return m_draft; }
    const std::vector<StructureDeletion> &deletions() const { return m_deletions; }
    const std::vector<StructureMove> &moves() const { return m_moves; }
    /// The change map Apply sends now.
    nlohmann::json changeMap() const;
    StructureEditor *editor() const { return m_editor; }
    FarmDesignStepFrame *frame() const { return m_frame; }
    QPushButton *resetButton() const { return m_reset; }
    QPushButton *backButton() const { return m_back; }
    QString hintText() const;

protected:
    /// Escape and the mouse's back button do what the back button does.
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void refreshChrome();
    void rebuildEditor();
    void draftChanged();
    void markChanged();
    void hint(const QString &text, const QColor &colour);
    void snack(const QString &text, const QColor &colour);
    void close();
    QCoro::Task<> beginStructureDeletion(StructureItem item);
    QCoro::Task<> moveExistingStructure(StructureItem item);
    QCoro::Task<> goToFlockManagement();
    void deleteStructureAndRecord(const StructureItem &item);
    void removeNewStructure(const StructureItem &item);
    /// The item again after a wait, or none when the draft no longer holds it at that place.
    std::optional<StructureItem> stillThere(const StructureItem &item, const QString &type, const DesignPlace &place,
                                            int itemIndex, const QString &parent) const;

    StructureManagementServices m_services;
    std::function<void()> m_onClose;
    FarmDesign m_draft;
    bool m_hasDraft = false;
    /// The farm data was there but named no farm: the screen says so at once rather than at Apply.
    bool m_noFarm = false;
    /// The farm the draft was read from.
    std::optional<qint64> m_farmId;
    bool m_loading = true;
    bool m_hasChanges = false;
    bool m_applying = false;
    std::vector<StructureDeletion> m_deletions;
    std::vector<StructureMove> m_moves;
    QPushButton *m_back = nullptr;
    QLabel *m_changesLine = nullptr;
    QPushButton *m_reset = nullptr;
    QStackedLayout *m_body = nullptr;
    QWidget *m_progress = nullptr;
    QWidget *m_editorHost = nullptr;
    QPointer<FarmDesignStepFrame> m_frame;
    /// Stands in for the editor while no draft could be read.
    QPointer<QWidget> m_noDraft;
    QPointer<StructureEditor> m_editor;
};

/// Pushes structure management over the navigator of `context`; it closes its own page.
void showStructureManagementScreen(QWidget *context, const StructureManagementServices &services);

} // namespace tolvane::farmdesign
