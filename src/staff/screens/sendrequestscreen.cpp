/*
 * Shows the form for an employment offer to one given user and sends it. The form is built when
 * the farm data has loaded, and until then a progress page stands in its place. Chips and the time
 * picker write the chosen tasks, days and times into members, while the role, salary, currency,
 * frequency and shift type are read from their controls on sending. submit() checks the entries,
 * gathers them into JSON, waits for the client, and then either frees the form for another try or
 * closes the screens back to the first one.
 */
#include "staff/screens/sendrequestscreen.h"

#include "access/roles.h"

#include "engine/widgets/look.h"
#include "engine/widgets/navigator.h"
#include "farm/operationcalls.h"
#include "locale/numberforms.h"
#include "locale/translations.h"
#include "staff/employmentclient.h"
#include "staff/employmentrequest.h"
#include "staff/sessionfarm.h"
#include "staff/screens/addstaffscreen.h"
#include "staff/screens/staffwidgets.h"
#include "sync/syncresultreply.h"
#include "ui/progressring.h"
#include "ui/pickers/timepicker.h"

#include <QtCore/QLocale>
#include <QtCore/QPointer>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QVBoxLayout>

#include <cmath>
#include <functional>

using namespace Qt::StringLiterals;

namespace tolvane::staff {

namespace look = engine::look;

namespace {

// The bound itself is allowed: 1000000000 passes and anything above it is refused.
constexpr double MaxSalary = 1e9;

QLabel *cardHeading(const QString &text, QWidget *parent)
{
    return look::textLabel(text, look::font(15, QFont::Bold), look::OnSurface, parent);
}

/// A box of `values` (the codes the request sends), each shown as `shown` words it.
QComboBox *choiceBox(const QStringList &values, const std::function<QString(const QString &)> &shown, QWidget *parent,
                     const QString &name)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(name);
    box->setMinimumHeight(40);
    // The code is stored as the item's data beside the wording, so submit() can read it back
    // whatever the language. With an empty function the code is its own wording, as for the
    // currencies.
    for (const QString &value : values)
        box->addItem(shown ? shown(value) : value, value);
    return box;
}

/// A label over its control.
QWidget *labelled(const QString &label, QWidget *control, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(look::textLabel(label, look::font(12), look::Muted, box));
    // The control may come with the card as its parent or with none. From here on it belongs to
    // the box and is deleted with it.
    control->setParent(box);
    column->addWidget(control);
    return box;
}

nlohmann::json textList(const QStringList &items)
{
    // Starting from an explicit array makes an empty list come out as [], where a default JSON
    // value would be null.
    nlohmann::json list = nlohmann::json::array();
    for (const QString &item : items)
        list.push_back(item.toStdString());
    return list;
}

} // namespace


// Tells three cases apart through the result and `valid`, which must not be null: blank text gives
// no value but is valid, "2500.50" gives 2500.5, and "-5" or "abc" gives no value and is not
// valid. A caller that looked at the result alone would take a bad entry for an empty one.
std::optional<double> SendEmploymentRequestScreen::parseSalary(const QString &text, bool *valid)
{
    *valid = true;
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    bool ok = false;
    // The C locale reads a point as the decimal sign, whatever language the screen is shown in.
    const double value = QLocale::c().toDouble(trimmed, &ok);
    // The finite test is needed beside the range: NaN compares false with both bounds and would
    // slip through them.
    if (!ok || !std::isfinite(value) || value < 0 || value > MaxSalary) {
        *valid = false;
        return std::nullopt;
    }
    return value;
}

SendEmploymentRequestScreen::SendEmploymentRequestScreen(StaffServicesPtr services, nlohmann::json user, QWidget *parent)
    : QWidget(parent), m_services(std::move(services)), m_user(std::move(user)), m_body(new QStackedWidget(this))
{
    QVBoxLayout *layout = widgets::pageLayout(this, u"SendEmploymentRequestScreen"_s);
    layout->addWidget(widgets::pageBar(this, m_services->tr(u"employment.sendRequest.title"_s)));
    m_progress = widgets::progressView(m_body);
    m_body->addWidget(m_progress);
    layout->addWidget(m_body, 1);
    // The signal reports later changes, and the direct call after it covers farm data that is
    // loaded already, for which no signal need come.
    connect(&m_services->farmData, &engine::StateHolderBase::stateChanged, this, &SendEmploymentRequestScreen::showBody);
    showBody();
}

void SendEmploymentRequestScreen::showBody()
{
    if (!farm::isFarmDataLoaded(m_services->farmData.state())) {
        m_body->setCurrentWidget(m_progress);
        return;
    }
    // The form is built once and kept. Later state changes come through here too, and building it
    // again would lose what the user has entered. If the data stops being loaded, the progress
    // page returns and the same form comes back afterwards.
    if (!m_form) {
        m_form = buildForm();
        m_body->addWidget(m_form);
    }
    m_body->setCurrentWidget(m_form);
}

bool SendEmploymentRequestScreen::showsForm() const
{
    // The first test covers the time before the form exists.
    return m_form && m_body->currentWidget() == m_form;
}

// Builds the form and fills the control members that submit() and setShift() use. The host has no
// parent here; showBody() hands it to the stacked body, which then owns it.
QWidget *SendEmploymentRequestScreen::buildForm()
{
    const StaffScreenServices &s = *m_services;
    auto *host = new QWidget;
    QWidget *content = look::scrollContent(host);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 8, 16, 24);
    column->setSpacing(14);

    // Each call of widgets::card() below points `rows` at the new card's layout, so a row lands in
    // the card made last. Moving a block means moving its card() call along with it.
    QVBoxLayout *rows = nullptr;
    QFrame *userCard = widgets::card(content, &rows);
    rows->addWidget(cardHeading(s.tr(u"employment.sendRequest.userInfo"_s), userCard));
    const QString shownName = textOf(m_user, "user_alias")
                                  .value_or(textOf(m_user, "username").value_or(s.tr(u"employment.sendRequest.unknown"_s)));
    QLabel *name = look::textLabel(shownName, look::font(18, QFont::Bold), look::OnSurface, userCard);
    name->setObjectName(u"OfferUserName"_s);
    rows->addWidget(name);
    rows->addWidget(look::textLabel(s.tr(u"employment.sendRequest.userId"_s, {{u"id"_s, textOr(m_user, "username", u"N/A"_s)}}),
                                    look::font(13), look::Muted, userCard));
    if (auto email = textOf(m_user, "email"))
        rows->addWidget(look::textLabel(s.tr(u"employment.sendRequest.email"_s, {{u"email"_s, *email}}), look::font(13),
                                        look::Muted, userCard));
    column->addWidget(userCard);

    // Makes one checkable chip for each value and keeps `chosen` in step with them. The pointer is
    // held by the connections after this returns, so it must point to something that lives as long
    // as the screen, as m_tasks and m_days do.
    const auto chips = [this](const QStringList &values, QString (*shown)(const QString &, const locale::Translations &),
                              QStringList *chosen, QWidget *parent) {
        auto *box = new QWidget(parent);
        auto *flow = new widgets::FlowLayout(box);
        for (const QString &value : values) {
            auto *chip = new QPushButton(shown(value, *m_services->translations), box);
            // The name is made from the code, not the translated text, because chip() finds the
            // button by it. Tasks and work days share the prefix, so a code found in both lists
            // would make that lookup ambiguous.
            chip->setObjectName(u"Chip_"_s + value);
            chip->setCheckable(true);
            chip->setCursor(Qt::PointingHandCursor);
            chip->setStyleSheet(look::checkableChipStyle(look::Primary));
            connect(chip, &QPushButton::toggled, this, [chosen, value](bool on) {
                // Removing first keeps a value from being listed twice. Choosing A and B, then
                // switching A off and on again, leaves B, A.
                chosen->removeAll(value);
                if (on)
                    chosen->append(value); // in the order chosen
            });
            flow->addWidget(chip);
        }
        return box;
    };

    QFrame *details = widgets::card(content, &rows);
    rows->addWidget(cardHeading(s.tr(u"employment.sendRequest.employmentDetails"_s), details));
    // The offer carries the server's word for the role; the box shows it in the language.
    m_role = choiceBox(roles(), [&s](const QString &role) { return access::roleDisplayName(role, *s.translations); },
                       details, u"RoleBox"_s);
    rows->addWidget(labelled(s.tr(u"employment.sendRequest.role"_s), m_role, details));
    rows->addWidget(look::textLabel(s.tr(u"employment.sendRequest.tasks"_s), look::font(13, QFont::Medium), look::OnSurface, details));
    rows->addWidget(chips(tasks(), &employmentTaskText, &m_tasks, details));
    column->addWidget(details);

    QFrame *salary = widgets::card(content, &rows);
    rows->addWidget(cardHeading(s.tr(u"employment.sendRequest.salaryDetails"_s), salary));
    auto *salaryRow = new QHBoxLayout;
    m_salary = new QLineEdit;
    m_salary->setObjectName(u"SalaryField"_s);
    m_salary->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    m_salary->setMinimumHeight(40);
    salaryRow->addWidget(labelled(s.tr(u"employment.sendRequest.salaryAmount"_s), m_salary, salary), 2);
    m_currency = choiceBox(currencies(), {}, salary, u"CurrencyBox"_s);
    salaryRow->addWidget(labelled(s.tr(u"employment.sendRequest.currency"_s), m_currency, salary), 1);
    rows->addLayout(salaryRow);
    // Upper case is made by the display language's own rules, which matters for letters such as
    // the Turkish dotted i.
    const QLocale language = locale::displayLocale(*s.translations);
    m_frequency = choiceBox(frequencies(), [&](const QString &code) {
        return language.toUpper(salaryFrequencyText(code, *s.translations));
    }, salary, u"FrequencyBox"_s);
    // This needs "monthly" to be among the frequencies: indexOf() would otherwise give -1, which
    // leaves the box without a choice and the offer with an empty frequency.
    m_frequency->setCurrentIndex(int(frequencies().indexOf(u"monthly"_s)));
    rows->addWidget(labelled(s.tr(u"employment.sendRequest.frequency"_s), m_frequency, salary));
    column->addWidget(salary);

    QFrame *shift = widgets::card(content, &rows);
    rows->addWidget(cardHeading(s.tr(u"employment.sendRequest.shiftDetails"_s), shift));
    m_shiftType = choiceBox(shiftTypes(), [&](const QString &code) {
        return language.toUpper(shiftTypeText(code, *s.translations));
    }, shift, u"ShiftTypeBox"_s);
    rows->addWidget(labelled(s.tr(u"employment.sendRequest.shiftType"_s), m_shiftType, shift));
    auto *times = new QHBoxLayout;
    // The tuples carry the addresses of the two tile members, so the loop body fills m_startTile
    // and m_endTile themselves. The tiles have no text yet.
    for (auto [tile, key, start] : {std::tuple{&m_startTile, u"employment.sendRequest.startTime"_s, true},
                                    std::tuple{&m_endTile, u"employment.sendRequest.endTime"_s, false}}) {
        *tile = widgets::button(QString(), look::Primary, false, shift, u"schedule"_s);
        (*tile)->setObjectName(start ? u"StartTimeTile"_s : u"EndTimeTile"_s);
        connect(*tile, &QPushButton::clicked, this, [this, start] { pickTime(start); });
        times->addWidget(labelled(s.tr(key), *tile, shift), 1);
    }
    rows->addLayout(times);
    rows->addWidget(look::textLabel(s.tr(u"employment.sendRequest.workDays"_s), look::font(13, QFont::Medium),
                                    look::OnSurface, shift));
    rows->addWidget(chips(workDays(), &workDayText, &m_days, shift));
    column->addWidget(shift);

    QFrame *note = widgets::card(content, &rows, look::Primary);
    rows->addWidget(cardHeading(s.tr(u"employment.sendRequest.importantNote"_s), note));
    rows->addWidget(look::textLabel(s.tr(u"employment.sendRequest.noteMessage"_s), look::font(13), look::OnSurface, note));
    column->addWidget(note);

    m_send = widgets::button(s.tr(u"employment.sendRequest.sendRequest"_s), look::Green, true, content, u"send"_s);
    m_send->setObjectName(u"SendOfferButton"_s);
    m_send->setMinimumHeight(50);
    connect(m_send, &QPushButton::clicked, this, [this] { submit(); });
    column->addWidget(m_send);
    // Setting the times to their present values writes them on the tiles, so this has to follow
    // the loop that makes both.
    setShift(m_start, m_end);
    return host;
}

QPushButton *SendEmploymentRequestScreen::chip(const QString &text) const
{
    // Expects the value's code. The result is null before the form is built and for a code that
    // has no chip.
    return findChild<QPushButton *>(u"Chip_"_s + text);
}

void SendEmploymentRequestScreen::setShift(QTime start, QTime end)
{
    m_start = start;
    m_end = end;
    // Before the form exists the times are just stored, and buildForm() puts them on the tiles
    // later. Testing one tile is enough because both are made in the same loop.
    if (m_startTile) {
        m_startTile->setText(ui::timeOfDayText(m_start));
        m_endTile->setText(ui::timeOfDayText(m_end));
    }
}

QCoro::Task<> SendEmploymentRequestScreen::pickTime(bool start)
{
    // The screen may close while the picker is open, so the pointer is checked before any member
    // is used, and the services are kept alive by the local copy.
    QPointer<SendEmploymentRequestScreen> self(this);
    const StaffServicesPtr services = m_services;
    ui::TimePickerOptions options;
    options.initial = start ? m_start : m_end;
    options.twelveHour = ui::isTwelveHourFormat(QLocale().timeFormat(QLocale::ShortFormat));
    const std::optional<QTime> picked = co_await ui::showTimePicker(this, *services->translations, options);
    // A picker closed without a choice leaves both times as they were.
    if (!self || !picked)
        co_return;
    // The other time is read now rather than before the wait, so a change made to it meanwhile
    // isn't overwritten.
    if (start)
        setShift(*picked, m_end);
    else
        setShift(m_start, *picked);
}

QCoro::Task<> SendEmploymentRequestScreen::submit()
{
    // One offer is sent at a time, and m_send is null until the form has been built.
    if (m_submitting || !m_send)
        co_return;
    QPointer<SendEmploymentRequestScreen> self(this);
    const StaffServicesPtr services = m_services;
    if (m_tasks.isEmpty()) {
        widgets::notify(this, *services, services->tr(u"employment.sendRequest.selectAtLeastOneTask"_s), look::Red);
        co_return;
    }
    if (m_days.isEmpty()) {
        widgets::notify(this, *services, services->tr(u"employment.sendRequest.selectWorkDays"_s), look::Red);
        co_return;
    }
    // The flag is set after the checks above, so a refused attempt doesn't block the next one. A
    // failure clears it again; after success it stays set while the screens close.
    m_submitting = true;
    ui::showButtonBusy(m_send, true, services->tr(u"employment.sendRequest.sendRequest"_s), Qt::white,
                       services->tr(u"employment.sendRequest.sending"_s));
    std::optional<QString> failure;
    QString message = services->tr(u"employment.sendRequest.requestSent"_s);
    // A missing farm and a bad salary are thrown inside the try, so they reach the user by the
    // same path as a failed call, and the button is freed in one place.
    try {
        const std::optional<nlohmann::json> farmId = sessionFarmValue(services->auth.state());
        if (!farmId)
            throw sync::OperationFailed(services->tr(u"common.noFarmSelected"_s));
        bool valid = true;
        const std::optional<double> amount = parseSalary(m_salary->text(), &valid);
        if (!valid)
            throw ownFailure(u"employment.failures.salaryInvalid"_s);
        // Times are sent as seconds since midnight: 08:30 becomes 8 * 3600 + 30 * 60 = 30600.
        // Seconds within the minute are left out.
        const auto seconds = [](QTime t) { return t.hour() * 3600 + t.minute() * 60; };
        // Copies the user's value in its own JSON type, so a number stays a number, and gives null
        // where there is none.
        const auto member = [this](const char *key) {
            const nlohmann::json *value = presentValue(m_user, key);
            return value ? *value : nlohmann::json(nullptr);
        };
        // The ordered type keeps the keys in the order written here, where plain nlohmann::json
        // would sort them. An empty salary is sent as null, not as 0.
        nlohmann::ordered_json offer{
            {"farmId", *farmId},
            {"targetUserId", member("user_id")},
            {"targetUsername", member("username")},
            {"offeredRole", m_role->currentData().toString().toStdString()},
            {"tasks", textList(m_tasks)},
            {"salaryAmount", amount ? nlohmann::json(*amount) : nlohmann::json(nullptr)},
            {"salaryCurrency", m_currency->currentData().toString().toStdString()},
            {"salaryFrequency", m_frequency->currentData().toString().toStdString()},
            {"shiftType", m_shiftType->currentData().toString().toStdString()},
            {"shiftStartTime", seconds(m_start)},
            {"shiftEndTime", seconds(m_end)},
            {"workDays", textList(m_days)},
        };
        const nlohmann::json reply = co_await services->client().sendEmploymentRequest(std::move(offer));
        // The screen may be gone by now, so just locals are touched until the check below. A
        // message in the reply replaces the translated default.
        if (auto text = textOf(reply, "message"))
            message = *text;
    } catch (const std::exception &e) {
        failure = farm::shownErrorText(e, *services->translations);
    }
    // With the screen closed during the wait, neither success nor failure is reported from here.
    if (!self)
        co_return;
    if (failure) {
        m_submitting = false;
        ui::showButtonBusy(m_send, false, services->tr(u"employment.sendRequest.sendRequest"_s));
        widgets::notify(this, *services, services->tr(u"employment.sendRequest.failedToSend"_s, {{u"error"_s, *failure}}),
                        look::Red);
        co_return;
    }
    // The navigator is looked up and the notice given before the first pop, since both need this
    // screen, and popping takes it off the stack. The loop itself uses nothing but the local
    // pointer.
    engine::Navigator *navigator = engine::Navigator::of(this);
    widgets::notify(this, *services, message, look::Green);
    // The offer is out: the form, the user search and the screens that led to them all close, back to the first
    // screen, where the pending offer shows.
    while (navigator && navigator->canPop())
        navigator->pop();
}

} // namespace tolvane::staff
