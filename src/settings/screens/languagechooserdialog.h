#pragma once

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtWidgets/QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class QPushButton;

namespace tolvane::engine { class TapFrame; }
namespace tolvane::settings {

class SettingsController;

/// The language chooser: the offered languages with their own names and flags, one of them picked. On
/// "Continue" it asks the settings controller for the language and closes with its code; in the first-run
/// variant "Skip for now" records the prompt as handled and closes without one. Its texts are fixed English:
/// the user may not read the language in force.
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

/// Opens the chooser over the context's navigator and waits for it: the chosen code, or nullopt when it was
/// skipped or closed. Only the first-run variant can be closed by a tap outside it.
QCoro::Task<std::optional<QString>> showLanguageChooser(QWidget *context, SettingsController &settings,
                                                        QString currentLanguage, bool isFirstRun = true);

} // namespace tolvane::settings
