#pragma once

#include "settings/screens/languagechooserdialog.h"

#include "settings/generalsettings.h"

#include <nlohmann/json.hpp>

#include <QtWidgets/QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QStackedWidget;

namespace tolvane::locale { class Translations; }
namespace tolvane::settings {

class BiometricAuth;
class SettingsController;
class SettingsSection;
class SettingsStore;

/// What the general settings screen works with.
struct GeneralSettingsServices {
    /// The signed-in user's id, whose settings the screen shows; none while signed out.
    std::function<std::optional<QString>()> signedInUserId;
    SettingsStore &store;
    SettingsController &settings;
    BiometricAuth &biometrics;
    std::shared_ptr<const locale::Translations> translations;
    /// Opens the assistant sheet from the app bar; the button is left out when unset.
    std::function<void(QWidget *context)> openAssistant;
    /// The shared dialog frame the language chooser opens in.
    DialogFrameFn dialogFrame{};
};

/// The signed-in user's own settings: theme and language (carried out by the settings controller), date and
/// time formats, notification switches, security switches and the data and support actions. Everything but
/// theme and language is stored for the user and shown; switches that nothing on this system carries out
/// are shown disabled with the reason, so they never pose as protections.
class GeneralSettingsScreen final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GeneralSettingsScreen)
public:
    explicit GeneralSettingsScreen(GeneralSettingsServices services, QWidget *parent = nullptr);

    bool isLoading() const { return m_loading; }
    const GeneralSettings &values() const { return m_values; }
    /// The theme dialog; waits until it closes.
    QCoro::Task<> chooseTheme();
    /// The language chooser (not the first-run variant); waits until it closes.
    QCoro::Task<> chooseLanguage();
    QCoro::Task<> setBiometricEnabled(bool enabled);
    QCoro::Task<> clearCache();

private:
    QCoro::Task<> load();
    void buildSections();
    void refreshTexts();
    /// Fills a drop-down with `choices` shown by `label`, picks `field`, and on a pick sets and stores it.
    void addChoice(QComboBox *box, const QStringList &choices, const std::function<QString(const QString &)> &label,
                   QString &field, const QString &key);
    void store(const QString &key, nlohmann::json value);
    void snack(const QString &text);
    QString translate(const QString &key) const;

    GeneralSettingsServices m_services;
    std::optional<QString> m_userId;
    GeneralSettings m_values;
    bool m_loading = true;
    bool m_biometricsAvailable = false;

    QStackedWidget *m_body = nullptr;
    QLabel *m_themeSubtitle = nullptr;
    QLabel *m_languageSubtitle = nullptr;
    QCheckBox *m_biometric = nullptr;
    QWidget *m_timeoutRow = nullptr;
};

} // namespace tolvane::settings
