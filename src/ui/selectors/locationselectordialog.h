#pragma once

#include "ui/selectors/locationoptions.h"
#include "ui/selectors/selectorservices.h"

#include <QtCore/QVariantMap>
#include <QtWidgets/QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class QToolButton;

namespace tolvane::ui {

class LocationListView;

/// The "Select Location" sheet: one level of the farm at a time in pages of five tiles, a search over every
/// level, and the chosen entry as its result.
class LocationSelectorDialog final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LocationSelectorDialog)
public:
    /// Opens the sheet over the navigator of `context` with the current choice highlighted; completes with
    /// {"scope", "id", "name"} of the chosen option, or none when it closes without a choice.
    static QCoro::Task<std::optional<QVariantMap>> show(QWidget *context, const SelectorServices &services,
                                                        std::optional<QString> scopeType = std::nullopt,
                                                        std::optional<qint64> id = std::nullopt,
                                                        std::optional<QString> name = std::nullopt);

    LocationSelectorDialog(const SelectorServices &services, std::optional<QString> scopeType,
                           std::optional<qint64> id, int screenHeight, QWidget *parent = nullptr);

    /// The header the frame shows above the content: back, the title and close (both close without a result).
    QWidget *createHeader();

    /// Moves to another level on a later turn of the event loop; the highlight goes.
    void changeLevel(const QString &level);
    /// Highlights the option and closes the sheet with it.
    void choose(const LocationOption &option);

    LocationListView *list() const { return m_list; }
    const LocationListState &state() const { return m_state; }
    std::optional<QString> highlightedType() const { return m_highlightType; }
    std::optional<qint64> highlightedId() const { return m_highlightId; }

private:
    SelectorServices m_services;
    LocationListState m_state;
    std::optional<QString> m_highlightType;
    std::optional<qint64> m_highlightId;
    LocationListView *m_list;
};

/// A sheet header: an optional back button, the title in bold and a close button; both buttons run `onClose`.
QWidget *selectorHeader(const QString &title, bool withBack, std::function<void()> onClose);

} // namespace tolvane::ui
