#pragma once

#include "maps/diseasefilter.h"

#include <QtWidgets/QWidget>

#include <functional>
#include <memory>

class QLabel;
class QVBoxLayout;

namespace tolvane::locale { class Translations; }

namespace tolvane::maps {

/// The outbreak filter sheet: severity, status and species chips and the date range over a private copy of the
/// filter in force. Only "Apply Filters" hands a new filter to the map; "Cancel", a tap outside or a drag
/// down leave it as it was.
class DiseaseFilterSheet final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DiseaseFilterSheet)
public:
    DiseaseFilterSheet(const DiseaseFilter &filter, std::function<void(const DiseaseFilter &)> onApply,
                       DatePickFn pickDate, const engine::Clock &clock,
                       std::shared_ptr<const locale::Translations> translations = {}, QWidget *parent = nullptr);
    ~DiseaseFilterSheet() override;

    DiseaseFilterSheetState &state() { return *m_state; }

private:
    void rebuild();
    void close();

    std::unique_ptr<DiseaseFilterSheetState> m_state;
    DatePickFn m_pickDate;
    std::shared_ptr<const locale::Translations> m_t;
    QWidget *m_chips = nullptr;
};

} // namespace tolvane::maps
