#pragma once

#include "farmdesign/designops.h"
#include "farmdesign/farmdesign.h"
#include "farmdesign/screens/createfarmservices.h"

#include <QtCore/QPointer>
#include <QtGui/QColor>
#include <QtWidgets/QWidget>

#include <qcoro/qcorotask.h>

#include <array>
#include <functional>

class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace tolvane::farmdesign {

/// How the editor runs: in the creation wizard everything is new and a long press deletes; in structure
/// management the draft holds the stored farm and a long press asks for the item's actions.
struct StructureEditorOptions {
    bool managementMode = false;
    /// After each change of the draft (management mode).
    std::function<void()> onChanged;
    /// A long press in management mode: the kind ("Building", "Section", "Coop"), the item's place and the
    /// parent building's name (empty for none).
    std::function<void(const QString &kind, const DesignPlace &place, int itemIndex, const QString &parent)> onItemAction;
};

/// The panel in which the buildings, sections and coops of a design are laid out: the add buttons over three
/// collapsible groups of cards paged by 12, or the empty view. It changes the design in place and never
/// sends anything itself.
class StructureEditor final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StructureEditor)
public:
    using HintSink = std::function<void(const QString &text, const QColor &colour)>;
    enum Group { Buildings = 0, FarmSections = 1, FarmCoops = 2 };

    StructureEditor(const CreateFarmServices &services, FarmDesign &design, StructureEditorOptions options,
                    QWidget *parent = nullptr);

    /// Where the editor's hints show (the frame's banner).
    void setHintSink(HintSink sink) { m_hint = std::move(sink); }
    /// Completes the design's coop lists and greets an empty design.
    void start();
    /// Rebuilds the list from the design (deferred deletion of the old one: a card may be what asked).
    void rebuild();

    // What the add buttons lead to, once the place and the number are chosen.
    void addBuildingNow();
    void addSectionsNow(int count, const DesignPlace &place);
    void addCoopsNow(int count, const DesignPlace &place);
    QCoro::Task<> addSectionFlow();
    QCoro::Task<> addCoopFlow();

    // The wizard's deletions after their confirmation.
    void deleteBuildingNow(const QString &key);
    void deleteFarmSectionNow(int index);
    void deleteFarmCoopNow(int index);
    /// A long press in the wizard: asks, then deletes.
    QCoro::Task<> confirmAndDelete(Group group, QString buildingKey, int index);

    void toggleGroup(Group group);
    void setWindow(Group group, PageWindow window);

    void openBuildingPanel(const QString &key);
    void openSectionCoops(const SectionEntry &section, const QString &buildingName);

    bool showsEmptyState() const;
    bool collapsed(Group group) const { return m_collapsed[std::size_t(group)]; }
    PageWindow window(Group group) const { return m_windows[std::size_t(group)]; }
    /// The names on the cards shown in a group, in order.
    QStringList shownNames(Group group) const;
    QPushButton *addBuildingButton() const { return m_addBuilding; }
    QPushButton *addSectionButton() const { return m_addSection; }
    QPushButton *addCoopButton() const { return m_addCoop; }
    NumberedText numbered() const;

private:
    QWidget *buildList();
    QWidget *buildGroup(Group group, QWidget *parent);
    void hint(const QString &key, const QColor &colour, int count = -1);

    CreateFarmServices m_services;
    FarmDesign &m_design;
    StructureEditorOptions m_options;
    HintSink m_hint;
    std::array<bool, 3> m_collapsed{false, false, false};
    std::array<PageWindow, 3> m_windows{};
    QPushButton *m_addBuilding = nullptr;
    QPushButton *m_addSection = nullptr;
    QPushButton *m_addCoop = nullptr;
    QVBoxLayout *m_body = nullptr;
    QPointer<QWidget> m_content;
    bool m_started = false;
};

} // namespace tolvane::farmdesign
