#pragma once

#include <QtWidgets/QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QPushButton;

namespace tolvane::locale { class Translations; }

namespace tolvane::flocks {

/// One batch row of the changes review: a count (1 when absent), the place it goes to ("Farm" when absent) and a
/// title of its own (its tag, else its name).
struct ReviewRow {
    std::optional<qint64> count{};
    std::optional<QString> scopeName{};
    std::optional<QString> tag{};
    std::optional<QString> name{};
};

/// The page on which the animals about to be added to a flock are checked before the change is applied. It only
/// shows what it is given; its caller closes it once the change succeeded and keeps apply disabled while the
/// change is on its way.
class FlockChangesReviewSheet final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FlockChangesReviewSheet)
public:
    FlockChangesReviewSheet(std::shared_ptr<const locale::Translations> translations, qint64 flockId,
                            std::optional<QString> flockName, std::vector<ReviewRow> rows, std::function<void()> onApply, std::function<void()> onCancel,
                            QWidget *parent = nullptr);

    QPushButton *applyButton() const { return m_apply; }
    /// While a change runs, apply is disabled and shows it.
    void setApplying(bool applying);
    /// The sum of the rows' counts.
    qint64 total() const { return m_total; }

private:
    std::shared_ptr<const locale::Translations> m_translations;
    qint64 m_total = 0;
    QPushButton *m_apply = nullptr;
};

} // namespace tolvane::flocks
