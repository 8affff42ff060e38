#pragma once

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

class QToolButton;
class QVBoxLayout;

namespace tolvane::ui {

class LocationListView;
class ScopeScannerView;
class ScopeSelector;

/// The scope dialog's content: the list of the location dialog with translated texts and a QR scan button, or
/// the scanner view while the selector is scanning. It keeps no state of its own: everything lives in the
/// selector, which rebuilds it through `rebuild`.
class ScopeDialogContent final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ScopeDialogContent)
public:
    ScopeDialogContent(ScopeSelector &selector, int screenHeight, QWidget *parent = nullptr);

    /// Shows what the selector's state asks for, built afresh.
    void rebuild();
    /// The sheet closed: the content, perhaps still sliding away, stops following the selector and the farm data.
    void detach();

    /// The list while it shows, else nullptr.
    LocationListView *list() const;
    /// The scanner view while it shows, else nullptr.
    ScopeScannerView *scanner() const;
    QToolButton *scanButton() const;

private:
    void clearLayout();

    ScopeSelector &m_selector;
    int m_screenHeight;
    bool m_detached = false;
    QVBoxLayout *m_column;
    QPointer<LocationListView> m_list;
    QPointer<ScopeScannerView> m_scanner;
    QPointer<QToolButton> m_scanButton;
};

} // namespace tolvane::ui
