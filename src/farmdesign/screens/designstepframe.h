#pragma once

#include "farmdesign/screens/createfarmservices.h"

#include <QtGui/QColor>
#include <QtWidgets/QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QTimer;
class QVariantAnimation;

namespace tolvane::farmdesign {

/// The frame the structure editor is shown in, in the wizard and in structure management: its feature gate,
/// the hint banner, the editor's body and a bar with Back and Continue (disabled with a loading text while
/// busy). Each hint stays its full time, also when another follows it.
class FarmDesignStepFrame final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FarmDesignStepFrame)
public:
    /// Takes ownership of `body`; without access to the editor the body is deleted and the no-access panel shown.
    FarmDesignStepFrame(const CreateFarmServices &services, QWidget *body, std::function<void()> onBack,
                        std::function<void()> onNext, QWidget *parent = nullptr);

    void showHint(const QString &text, const QColor &colour);
    void setBusy(bool busy);

    bool hintVisible() const { return m_hintVisible; }
    QString hintText() const;
    /// The banner's current height: 0 hidden, 40 shown, between while it slides. It lies over the editor's
    /// foot and never moves it.
    int bannerHeight() const;
    QPushButton *continueButton() const { return m_continue; }
    QPushButton *backButton() const { return m_back; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void hideHintIfCurrent(quint64 generation);
    void placeBanner();

    CreateFarmServices m_services;
    std::function<void()> m_onBack;
    std::function<void()> m_onNext;
    QWidget *m_banner = nullptr;
    QWidget *m_bannerBody = nullptr;
    QLabel *m_hintIcon = nullptr;
    QLabel *m_hintText = nullptr;
    QVariantAnimation *m_bannerAnimation = nullptr;
    QPushButton *m_back = nullptr;
    QPushButton *m_continue = nullptr;
    bool m_hintVisible = false;
    bool m_busy = false;
    quint64 m_hintGeneration = 0;
};

} // namespace tolvane::farmdesign
