#pragma once

#include "app/widgets/themes.h"

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <optional>

namespace tolvane::engine {
class Navigator;
}

namespace tolvane::app {

class AppServices;

/// What every application the root shows has in common: its own navigator, its window title, and the theme
/// and locale of the device settings, followed as they change.
class ApplicationFrame : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ApplicationFrame)
public:
    ApplicationFrame(AppServices &services, QString title, QWidget *parent = nullptr);

    engine::Navigator &navigator() const { return *m_navigator; }
    const QString &title() const { return m_title; }
    const FrameSettings &frameSettings() const { return m_frameSettings; }
    bool isDark() const;
    /// The picture of the old theme fading out over the new one, while a theme change runs.
    QWidget *themeFade() const { return m_fade; }

protected:
    /// A new settings state arrived; `previous` is what the frame was built with until now.
    virtual void settingsChanged(const FrameSettings &previous);
    void showEvent(QShowEvent *event) override;

    AppServices &m_services;

private:
    void applyTheme();
    void onSettingsState();

    QString m_title;
    engine::Navigator *m_navigator;
    FrameSettings m_frameSettings;
    std::optional<bool> m_appliedDark;
    QPointer<QWidget> m_fade;
    bool m_titleSet = false;
};

} // namespace tolvane::app
