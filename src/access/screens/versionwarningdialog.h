#pragma once

#include "access/versionstatus.h"
#include "access/versionwarnings.h"

#include <QtGui/QColor>
#include <QtWidgets/QWidget>

#include <functional>
#include <memory>

namespace tolvane::locale { class Translations; }
namespace tolvane::access {

/// The warning that this version will be switched off: more insistent at "version_urgent", where it cannot
/// be put off and is closed only by its update button.
class VersionWarningDialog final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(VersionWarningDialog)
public:
    VersionWarningDialog(const VersionStatus &status, VersionWarningLevel level, const locale::Translations &t,
                         std::function<void()> openDownloadPage, QWidget *parent = nullptr);

    VersionWarningLevel level() const { return m_level; }
    static QColor colourOf(VersionWarningLevel level);

private:
    void finish(bool update);

    VersionWarningLevel m_level;
    std::function<void()> m_openDownloadPage;
};

/// Shows the dialog over the context's navigator; a tap outside closes it except at "version_urgent".
void showVersionWarningDialog(QWidget *context, const VersionStatus &status, VersionWarningLevel level,
                              const locale::Translations &t, std::function<void()> openDownloadPage);

/// Where `VersionWarnings` shows its dialog for a home shell: over `shell`, as long as it exists.
VersionWarnings::Target versionWarningTarget(QWidget *shell, std::shared_ptr<const locale::Translations> translations,
                                             std::function<void()> openDownloadPage);

} // namespace tolvane::access
