#pragma once

#include <QtWidgets/QWidget>

#include <nlohmann/json.hpp>

#include <array>
#include <memory>

class QPushButton;

namespace tolvane::locale { class Translations; }
namespace tolvane::farmdesign {

/// The page that lists structure management's recorded changes before they are sent: the counts of what is
/// deleted, moved and created, then a row per change. It closes with true for Apply (which it disables at
/// once, so a second tap sends nothing) and false for Cancel or the back arrow.
class StructureChangesReviewSheet final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StructureChangesReviewSheet)
public:
    /// The most rows a group shows; the rest are counted in one line.
    static constexpr int MaxRowsPerGroup = 200;

    /// `changes` is the change map as it is sent: {"itemsToDelete", "itemsToMove", "newItems"}.
    StructureChangesReviewSheet(std::shared_ptr<const locale::Translations> translations, const nlohmann::json &changes,
                                QWidget *parent = nullptr);

    /// To delete, to move, to create.
    std::array<int, 3> counts() const { return m_counts; }
    int total() const { return m_counts[0] + m_counts[1] + m_counts[2]; }
    QPushButton *applyButton() const { return m_apply; }
    QPushButton *cancelButton() const { return m_cancel; }

private:
    void finish(bool apply);

    std::array<int, 3> m_counts{};
    QPushButton *m_apply = nullptr;
    QPushButton *m_cancel = nullptr;
};

} // namespace tolvane::farmdesign
