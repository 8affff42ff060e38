#pragma once

#include "settings/generalsettings.h"

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtGui/QColor>

#include <array>

// The values every screen's state starts with, before the user touches anything: which tab, filter, page,
// sort order, currency or unit is active and which lists a screen offers. Kept in one place so each screen
// opens the same way; a screen's own code takes its values from here. A screen not listed starts with every
// flag off, every text and list empty and every controller new.
namespace tolvane::ui::starts {

/// A labelled, coloured choice a screen offers (a category tab, a unit kind).
struct Choice {
    const char16_t *key;
    const char16_t *labelKey;
    QColor colour;
};

// Selectors and pickers ------------------------------------------------------------------------------------

struct EntitySelectorStart {
    QString typeTab = QStringLiteral("All");
    bool loading = false;
    bool showAssignedOnly = true;
    int pagingStart = 0;
    int pageSize = 50;
};
struct LocationSelectorStart {
    QString level = QStringLiteral("Farm");
    int pagingStart = 0;
    int pageSize = 50;
    bool loading = false;
    bool levelChanging = false;
};
struct ScopeSelectorStart {
    QString level = QStringLiteral("Farm");
    bool scanning = false;
    bool cameraStarting = false;
    int pagingStart = 0;
    int pageSize = 50;
    bool levelChanging = false;
};
struct NumericKeypadStart {
    QString firstText;
    QString secondText;
    bool keyboardVisible = false;
    bool editingSecond = false;
};
struct BuildingDesignPanelStart {
    int pagingStart = 0;
    int window = 12;
    int secondPagingStart = 0;
    int secondWindow = 12;
};

// Application shell, sign-in and settings --------------------------------------------------------------------

/// Owners and managers start on tab 2, workers on tab 1.
struct HomeShellStart {
    int ownerTab = 2;
    int managerTab = 2;
    int workerTab = 1;
};
/// The sign-in, sign-up, password recovery and reset and e-mail confirmation screens.
struct AccountScreenStart {
    QString message;
    QColor messageColour{0xf4, 0x43, 0x36}; // #F44336
    QString resendLabelKey = QStringLiteral("auth.resend");
    bool resendAllowed = true;
    /// The sign-up screen's default country (ISO code) and role.
    QString defaultCountryIso = QStringLiteral("US");
    QString defaultRole = QStringLiteral("FarmOwner");
};
/// The general settings screen starts from the defaults of the user's settings record.
using GeneralSettingsStart = settings::GeneralSettings;
/// The languages the language chooser offers, in this order.
inline const QStringList LanguageChooserLanguages{
    QStringLiteral("en"), QStringLiteral("ar"), QStringLiteral("de"), QStringLiteral("fr"), QStringLiteral("hi"),
    QStringLiteral("it"), QStringLiteral("ja"), QStringLiteral("ko"), QStringLiteral("pt"), QStringLiteral("ru"),
    QStringLiteral("th"), QStringLiteral("tr"), QStringLiteral("vi"), QStringLiteral("zh")};
struct ProfileStart {
    QString avatar = QStringLiteral("assets/avatars/avatar1.png");
};

// Farm data, flocks and types ----------------------------------------------------------------------------

struct StructureAssignmentStart {
    int count = 0;
    QColor accent{0x4c, 0xaf, 0x50}; // #4CAF50
};
struct ProduceManagementStart {
    bool loading = true;
    QString filter = QStringLiteral("All");
};
inline constexpr std::array TypePriceCategories{
    Choice{u"produce_type", u"typePrices.produce_type", QColor(0x4c, 0xaf, 0x50)},
    Choice{u"feed_type", u"typePrices.feed_type", QColor(0xff, 0x98, 0x00)},
    Choice{u"medication_type", u"typePrices.medication_type", QColor(0x21, 0x96, 0xf3)},
};
inline constexpr std::array UnitPreferenceCategories{
    Choice{u"weight_unit", u"overviewOptions.unitPreferences.weight", QColor(0x21, 0x96, 0xf3)},
    Choice{u"volume_unit", u"overviewOptions.unitPreferences.volume", QColor(0x00, 0xbc, 0xd4)},
    Choice{u"temperature_unit", u"overviewOptions.unitPreferences.temperature", QColor(0xff, 0x98, 0x00)},
    Choice{u"area_unit", u"overviewOptions.unitPreferences.area", QColor(0x4c, 0xaf, 0x50)},
    Choice{u"length_unit", u"overviewOptions.unitPreferences.length", QColor(0x9c, 0x27, 0xb0)},
};

// Activities, reports and visits -------------------------------------------------------------------------

/// The paged lists: active schedules, data reports, farm visits, produce sales.
struct PagedListStart {
    int page = 0;
    int pageSize = 20;
    QString scopeFilter = QStringLiteral("All");
};
struct FarmVisitsStart {
    QString statusFilter = QStringLiteral("All");
    QString typeFilter = QStringLiteral("All");
    QString sort = QStringLiteral("Date");
    int page = 0;
    int pageSize = 20;
};
struct ActivitySchedulingStart {
    int step = 0;
    QString priority = QStringLiteral("Normal");
    /// Bit 0 Sunday to bit 6 Saturday: none chosen.
    quint8 weekdays = 0;
};
inline const QStringList ActivityPriorityKeys{QStringLiteral("priority.low"), QStringLiteral("priority.normal"),
                                              QStringLiteral("priority.high")};

// Finance ------------------------------------------------------------------------------------------------

struct RecordTransactionStart {
    QString recordType = QStringLiteral("Expense");
    QString currency = QStringLiteral("USD");
    QString paymentMethod = QStringLiteral("None");
    QString status = QStringLiteral("Cleared");
};
struct CreateAccountStart {
    QString currency = QStringLiteral("USD");
    double exchangeRate = 1.0;
    QColor colour{0x21, 0x96, 0xf3}; // #2196F3
    double balance = 0;
};
/// The operating-costs and source-of-income cards look back this many days.
inline constexpr int FinanceCardPeriodDays = 30;

// Other features ------------------------------------------------------------------------------------------

struct PayoutRequestStart {
    QString method = QStringLiteral("paypal");
};
struct DiseaseFilterStart {
    QStringList severities{QStringLiteral("low"), QStringLiteral("medium"), QStringLiteral("high"),
                           QStringLiteral("critical")};
    QStringList statuses{QStringLiteral("active"), QStringLiteral("contained"), QStringLiteral("resolved")};
};

} // namespace tolvane::ui::starts
