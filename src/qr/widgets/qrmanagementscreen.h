#pragma once

#include "qr/savedqrcodes.h"
#include "qr/widgets/qrmanagementservices.h"
#include "ui/selectors/selectableentity.h"

#include <QtWidgets/QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <vector>

class QLabel;
class QPushButton;
class QStackedLayout;
class QToolButton;
class QVBoxLayout;

namespace tolvane::qr {

class SavedQrCodesView;

/// Makes QR labels for farm entities and keeps the ones made on this device: the generate tab picks entities
/// and writes one PNG each, the saved tab lists the codes in pages of 20 with share, full screen and delete,
/// and the header exports them all as an A4 PDF sheet. Needs feature 114.
class QrManagementScreen final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QrManagementScreen)
public:
    enum Tab { GenerateTab = 0, SavedTab = 1 };

    QrManagementScreen(QrManagementServicesPtr services, std::function<void()> onClose, QWidget *parent = nullptr);
    ~QrManagementScreen() override;

    int currentTab() const { return m_tab; }
    void setCurrentTab(int tab);
    bool isBusy() const { return m_busy; }
    const std::vector<SavedQrCode> &savedCodes() const;
    const QList<ui::SelectableEntity> &selection() const { return m_selection; }
    /// Replaces the selection (what the entity selector hands back).
    void setSelection(QList<ui::SelectableEntity> selection);
    SavedQrCodesView *savedView() const { return m_savedView; }

    QCoro::Task<> loadSaved();
    QCoro::Task<> selectQrEntities();
    QCoro::Task<> generateSelectedQrCodes();
    QCoro::Task<> deleteSavedQrCode(SavedQrCode code);
    QCoro::Task<> exportSavedQrCodesPdf();
    /// Pushes the full-screen view of one code.
    void openFullScreen(const SavedQrCode &code);

private:
    QString text(const QString &key, const QList<std::pair<QString, QVariant>> &params = {}) const;
    void buildTabBar(QVBoxLayout *outer);
    QWidget *buildGenerateTab();
    void refresh();
    void rebuildSelectionPanel();
    void notify(const QString &text, const QColor &colour);
    void setBusy(bool busy);

    QrManagementServicesPtr m_services;
    std::function<void()> m_onClose;
    int m_tab = GenerateTab;
    bool m_busy = false;
    QList<ui::SelectableEntity> m_selection;
    std::vector<SavedQrCode> m_generated;

    QToolButton *m_exportButton = nullptr;
    QToolButton *m_generateTabButton = nullptr;
    QToolButton *m_savedTabButton = nullptr;
    QStackedLayout *m_tabs = nullptr;
    QStackedLayout *m_generateStack = nullptr;
    QWidget *m_selectionHost = nullptr;
    QPushButton *m_generateButton = nullptr;
    SavedQrCodesView *m_savedView = nullptr;
};

} // namespace tolvane::qr
