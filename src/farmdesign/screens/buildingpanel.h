#pragma once

#include "farmdesign/designops.h"
#include "farmdesign/farmdesign.h"
#include "farmdesign/screens/createfarmservices.h"

#include <QtGui/QColor>
#include <QtWidgets/QWidget>

#include <array>
#include <functional>

class QVBoxLayout;

namespace tolvane::farmdesign {

struct BuildingPanelActions {
    /// A section card was tapped: the section and the building's name.
    std::function<void(const SectionEntry &section, const QString &buildingName)> openSection;
    /// A long press in management mode: "sections" or "coops" and the item's index in its list.
    std::function<void(const QString &kind, int index)> itemAction;
};

/// The inside of one building: how many sections and direct coops it has and holds in all, and the two
/// groups of cards, paged by 12. It reads the building at every rebuild and never changes it.
class BuildingDesignPanel final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BuildingDesignPanel)
public:
    enum Group { Sections = 0, DirectCoops = 1 };

    /// Reads the building under `key` of `design` at each rebuild (an entry gone meanwhile shows as empty).
    BuildingDesignPanel(const CreateFarmServices &services, const FarmDesign &design, QString key, bool managementMode,
                        BuildingPanelActions actions, QWidget *parent = nullptr);

    void rebuild();
    void toggleGroup(Group group);
    void setWindow(Group group, PageWindow window);
    PageWindow window(Group group) const { return m_windows[std::size_t(group)]; }
    /// The value of a summary card: sections, direct coops, total coops.
    std::array<int, 3> summary() const;
    QStringList shownNames(Group group) const;

private:
    QWidget *buildContent();
    QWidget *buildGroup(Group group, QWidget *parent);

    CreateFarmServices m_services;
    const BuildingEntry *building() const;

    const FarmDesign &m_design;
    QString m_key;
    bool m_management;
    BuildingPanelActions m_actions;
    std::array<bool, 2> m_collapsed{false, false};
    std::array<PageWindow, 2> m_windows{};
    QVBoxLayout *m_layout = nullptr;
    QWidget *m_content = nullptr;
};

/// The coops of one section, read-only, with the way back.
class SectionCoopsView final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SectionCoopsView)
public:
    /// `buildingName` empty for a farm-level section.
    SectionCoopsView(const CreateFarmServices &services, const SectionEntry &section, const QString &buildingName,
                     QWidget *parent = nullptr);
};

/// Shows `content` in a bottom sheet with a tinted header (icon, title, close), 20 % of the screen below its top.
void showDesignDialog(QWidget *context, QWidget *content, const QString &icon, const QColor &colour, const QString &title);

} // namespace tolvane::farmdesign
