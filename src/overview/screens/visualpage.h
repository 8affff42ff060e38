#pragma once

#include <QtCore/QPointer>

#include <vector>

#include "locale/translations.h"
#include "overview/overviewpaging.h"
#include "overview/screens/overviewservices.h"
#include "overview/visualgroups.h"

#include <QtWidgets/QWidget>

#include <array>
#include <functional>
#include <optional>

class QTimer;
class QVBoxLayout;

namespace tolvane::overview {

/// What the page shows: the groups, one animal's card, or a view without groups.
enum class VisualView { Groups, AnimalCard, EmptyScope, Waiting, NoStructures, NoFarm, Blank };

/// A picture of what the card's scope holds: its buildings, sections, coops, animals and flocks as tiles in
/// grids paged by 20, or one animal's card. A tile moves the card one level down through `onSelectScope`.
/// Only the tiles of the shown windows are built. The page is keyed by the farm data's generation: each new
/// generation whose groups or animal card differ from what is on show (a rename, an animal moved, a health
/// flag) rebuilds it in place, its group windows kept.
class VisualPage final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(VisualPage)
public:
    using SelectScope = std::function<void(const QString &type, qint64 id)>;

    /// `services` outlives the page. `assigned` filters the groups (none: nothing is filtered).
    ~VisualPage() override;
    VisualPage(const OverviewServices &services, QString scopeType, qint64 scopeId,
               std::optional<farm::StaffScope> assigned, SelectScope onSelectScope, QWidget *parent = nullptr);

    VisualView view() const { return m_view; }
    const std::vector<VisualGroup> &groups() const { return m_groups; }
    const PagingBook &paging() const { return m_paging; }
    bool waiting() const { return m_waiting; }
    bool gaveUp() const { return m_gaveUp; }

    /// Steps a group's window, as its buttons do, and rebuilds.
    void nextPage(const QString &pagingKey);
    void previousPage(const QString &pagingKey);
    /// Tiles per row: two on a phone-wide page, more where the window is wider, so a tile stays about as
    /// large as on a phone instead of growing with the window.
    int columns() const { return m_columns; }
    static int columnsFor(int width);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    /// Content taken out of the tree and waiting for its deferred deletion: it goes with the page at the latest.
    std::vector<QPointer<QWidget>> m_retired;
    void follow();
    void rebuild();
    void clearContent();
    void startWaiting();
    QWidget *groupsView();
    QWidget *groupView(const VisualGroup &group);
    QWidget *animalCardView();
    QWidget *messageView(const QString &icon, const QColor &colour, const QString &titleKey,
                         const QString &descriptionKey, bool busy);
    QWidget *emptyScopeView();
    QWidget *noFarmView();
    QString typeNameOf(std::optional<qint64> typeId, const QString &fallback) const;
    QString translated(const QString &key, const locale::TranslationParams &params = {}) const;

    const OverviewServices &m_services;
    QString m_scopeType;
    qint64 m_scopeId;
    std::optional<farm::StaffScope> m_assigned;
    SelectScope m_onSelectScope;
    VisualView m_view = VisualView::Blank;
    std::vector<VisualGroup> m_groups;
    PagingBook m_paging;
    bool m_waiting = false;
    /// Whether the last build had the farm's own row: its arrival ends a wait for an empty farm.
    bool m_hadFarmRow = false;
    bool m_gaveUp = false;
    QTimer *m_waitTimer;
    QVBoxLayout *m_layout;
    QWidget *m_content = nullptr;
    /// What the animal card shows of its animal: none while the animal has no row.
    struct AnimalShown {
        std::optional<qint64> typeId;
        bool alive = true;
        bool healthy = true;
        bool operator==(const AnimalShown &) const = default;
    };
    std::optional<AnimalShown> animalShown() const;
    /// Whether the loaded data would show other groups or another animal card than the page's last build.
    bool showsOtherThan(const farm::FarmDataLoadedState &loaded) const;

    // What the page's last build saw: it rebuilds when the farm, a count or the type list changes, or when a new
    // generation changes what it shows.
    bool m_sawLoaded = false;
    qint64 m_generation = -1;
    std::optional<AnimalShown> m_animal;
    std::optional<qint64> m_farmId;
    std::array<std::size_t, 5> m_counts{};
    int m_columns = 4;
    /// The animal type names the tiles were named with (id and name): a farm's animals often arrive before
    /// its types, and a refresh that changes none of them builds nothing.
    std::vector<std::pair<qint64, QString>> m_animalTypes;
};

} // namespace tolvane::overview
