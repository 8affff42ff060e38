#pragma once

#include <QtCore/QList>
#include <QtCore/QLocale>
#include <QtCore/QString>
#include <QtWidgets/QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QPushButton;

namespace tolvane::engine {
class Completion;
class TapFrame;
} // namespace tolvane::engine
namespace tolvane::settings {

class SettingsController;

/// The language chooser: the offered languages with their own names and flags, one of them picked. On
/// "Continue" it asks the settings controller for the language and closes with its code; in the first-run
/// variant "Skip for now" records the prompt as handled and closes without one. Its texts follow the desktop's
/// language, not the language in force: the user may not read that one.
/// The language the chooser's own texts are written in: the desktop's when it is offered, English otherwise.
QString chooserTextLanguage(const QLocale &desktop = QLocale::system());

class LanguageChooserDialog final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LanguageChooserDialog)
public:
    LanguageChooserDialog(SettingsController &settings, const QString &currentLanguage, bool isFirstRun,
                          QWidget *parent = nullptr);

    std::optional<QString> selectedLanguage() const { return m_selected; }
    /// Picks a code as a tap on its row does.
    void select(const QString &code);
    QPushButton *continueButton() const { return m_continue; }

private:
    void refreshRows();
    void confirm();
    void skip();

    SettingsController &m_settings;
    std::optional<QString> m_selected;
    QList<std::pair<QString, engine::TapFrame *>> m_rows;
    QPushButton *m_continue = nullptr;
};

/// Opens `content` in the application's shared dialog frame over `context`, `topOffset` below the top,
/// closable by a tap outside it when `dismissible`; the frame belongs to the kit, above this layer, so the
/// shell hands it in. Returns the dialog's completion, or null when it could not open.
using DialogFrameFn = std::function<std::shared_ptr<engine::Completion>(QWidget *content, QWidget *context,
                                                                        double topOffset, bool dismissible)>;

/// Where the shared dialog frame puts the chooser's top.
inline constexpr double LanguageChooserTopOffset = 100;

/// Opens the chooser through `frame` (a plain bottom sheet of the context's navigator without one) and waits
/// for it: the chosen code, or nullopt when it was skipped or closed. Only the first-run variant can be
/// closed by a tap outside it.
QCoro::Task<std::optional<QString>> showLanguageChooser(QWidget *context, SettingsController &settings,
                                                        QString currentLanguage, bool isFirstRun = true,
                                                        DialogFrameFn frame = {});

} // namespace tolvane::settings
