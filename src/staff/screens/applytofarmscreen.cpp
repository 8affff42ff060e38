/*
 * Collects a user's application to one farm and sends it to the server. The widgets themselves
 * hold the role, message, salary and availability switch, while the skills and the chosen start
 * date live in members that showSkills() and showAvailability() draw. submitApplication() checks
 * the message, has applicationBody() read the widgets and members together, and closes the screen
 * with true once the server has accepted. A failure leaves the form filled in and ready for
 * another try.
 */
#include "staff/screens/applytofarmscreen.h"

#include "access/roles.h"

#include "engine/widgets/look.h"
#include "engine/widgets/navigator.h"
#include "farm/operationcalls.h"
#include "locale/translations.h"
#include "staff/employmentclient.h"
#include "staff/employmentrequest.h"
#include "staff/sessionfarm.h"
#include "staff/screens/staffwidgets.h"
#include "sync/syncresultreply.h"
#include "ui/pickers/datepicker.h"

#include <QtCore/QLocale>
#include <QtCore/QPointer>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include <cmath>

using namespace Qt::StringLiterals;

namespace tolvane::staff {

namespace look = engine::look;


// The two show calls at the end need the chip area, the switch and the date button, so they must
// stay behind the creation of those widgets.
ApplyToFarmScreen::ApplyToFarmScreen(StaffServicesPtr services, nlohmann::json farm, QWidget *parent)
    : QWidget(parent), m_services(std::move(services)), m_farm(std::move(farm))
{
    const StaffScreenServices &s = *m_services;
    QVBoxLayout *layout = widgets::pageLayout(this, u"ApplyToFarmScreen"_s);
    layout->addWidget(widgets::pageBar(this, s.tr(u"myEmployment.applyToFarm.title"_s)));
    auto *host = new QWidget(this);
    auto *column = new QVBoxLayout(look::scrollContent(host));
    column->setContentsMargins(16, 8, 16, 24);
    column->setSpacing(12);
    layout->addWidget(host, 1);
    // The widget that carries the column inside the scroll area. The fields need it as parent, not
    // the outer host, to scroll with the page.
    QWidget *content = column->parentWidget();

    QVBoxLayout *rows = nullptr;
    QFrame *farmCard = widgets::card(content, &rows);
    rows->addWidget(look::textLabel(s.tr(u"myEmployment.applyToFarm.farmInfo"_s), look::font(13), look::Muted, farmCard));
    auto *line = new QHBoxLayout;
    line->addWidget(widgets::roundIcon(u"agriculture"_s, look::Green, 46, farmCard));
    auto *texts = new QVBoxLayout;
    QLabel *name = look::textLabel(textOr(m_farm, "farm_name", s.tr(u"employmentRequestDetail.unknownFarm"_s)), look::font(17, QFont::Bold),
                                   look::OnSurface, farmCard);
    name->setObjectName(u"FarmName"_s);
    texts->addWidget(name);
    texts->addWidget(look::textLabel(textOr(m_farm, "farm_type", s.tr(u"scopeTypes.farm"_s)), look::font(13), look::Muted, farmCard));
    auto *place = new QHBoxLayout;
    place->addWidget(look::iconLabel(u"place"_s, 16, look::Muted, farmCard));
    QLabel *location = look::textLabel(locationText(presentValue(m_farm, "location"), s.tr(u"common.unknown"_s)), look::font(13),
                                       look::Muted, farmCard);
    location->setObjectName(u"FarmLocation"_s);
    location->setWordWrap(false);
    place->addWidget(location, 1);
    texts->addLayout(place);
    line->addLayout(texts, 1);
    rows->addLayout(line);
    column->addWidget(farmCard);

    column->addWidget(look::textLabel(s.tr(u"myEmployment.applyToFarm.yourApplication"_s), look::font(16, QFont::Bold),
                                      look::OnSurface, content));
    const auto label = [&](const QString &key) {
        column->addWidget(look::textLabel(s.tr(key), look::font(13, QFont::Medium), look::OnSurface, content));
    };
    label(u"myEmployment.applyToFarm.desiredRole"_s);
    m_role = new QComboBox(content);
    m_role->setObjectName(u"DesiredRoleBox"_s);
    // Shown in the language, sent as the server's word.
    for (const QString &role : roleOptions())
        m_role->addItem(access::roleDisplayName(role, *s.translations), role);
    m_role->setMinimumHeight(40);
    column->addWidget(m_role);

    label(u"myEmployment.applyToFarm.applicationMessage"_s);
    m_message = new QPlainTextEdit(content);
    m_message->setObjectName(u"MessageField"_s);
    m_message->setPlaceholderText(s.tr(u"myEmployment.applyToFarm.applicationMessageHint"_s));
    // Room for four lines of the current font and 16 pixels for the edges: a line spacing of 17
    // gives 4 * 17 + 16 = 84.
    m_message->setFixedHeight(m_message->fontMetrics().lineSpacing() * 4 + 16);
    column->addWidget(m_message);
    m_validation = look::textLabel(s.tr(u"myEmployment.applyToFarm.validationError"_s), look::font(12), look::Red, content);
    m_validation->setObjectName(u"ValidationText"_s);
    m_validation->hide();
    column->addWidget(m_validation);

    label(u"myEmployment.applyToFarm.yourSkills"_s);
    auto *skillRow = new QHBoxLayout;
    m_skill = new QLineEdit(content);
    m_skill->setObjectName(u"SkillField"_s);
    m_skill->setPlaceholderText(s.tr(u"myEmployment.applyToFarm.skillHint"_s));
    m_skill->setMaxLength(MaxSkillLength);
    m_skill->setMinimumHeight(40);
    skillRow->addWidget(m_skill, 1);
    QPushButton *add = widgets::iconButton(u"add_circle"_s, content);
    add->setObjectName(u"AddSkillButton"_s);
    skillRow->addWidget(add);
    column->addLayout(skillRow);
    m_skillChips = new QWidget(content);
    // The layout belongs to m_skillChips, which is why no pointer is kept; showSkills() gets it
    // back through layout().
    new widgets::FlowLayout(m_skillChips);
    column->addWidget(m_skillChips);
    connect(add, &QPushButton::clicked, this, &ApplyToFarmScreen::addSkill);
    connect(m_skill, &QLineEdit::returnPressed, this, &ApplyToFarmScreen::addSkill);

    label(u"myEmployment.applyToFarm.expectedSalary"_s);
    m_salary = new QLineEdit(content);
    m_salary->setObjectName(u"ExpectedSalaryField"_s);
    m_salary->setPlaceholderText(s.tr(u"myEmployment.applyToFarm.salaryHint"_s));
    m_salary->addAction(look::icon(u"payments"_s, 18, look::Muted), QLineEdit::LeadingPosition);
    // This only suggests a keyboard to the input method and does not stop other text, so
    // applicationBody() still has to parse and check the value.
    m_salary->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    m_salary->setMinimumHeight(40);
    column->addWidget(m_salary);

    label(u"myEmployment.applyToFarm.availability"_s);
    m_immediately = new QCheckBox(s.tr(u"myEmployment.applyToFarm.availableImmediately"_s), content);
    m_immediately->setObjectName(u"ImmediatelySwitch"_s);
    // Checked before the handler is connected: the handler calls showAvailability(), which uses
    // m_date, and that button is not created yet.
    m_immediately->setChecked(true);
    column->addWidget(m_immediately);
    // Made without text because showAvailability() writes either the date or the prompt.
    m_date = widgets::button(QString(), look::Muted, false, content, u"calendar_today"_s);
    m_date->setObjectName(u"DateBox"_s);
    column->addWidget(m_date);
    // Switching to immediately forgets the date, so switching back shows the prompt and not an
    // earlier choice.
    connect(m_immediately, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            m_from.reset();
        showAvailability();
    });
    connect(m_date, &QPushButton::clicked, this, [this] { pickAvailableDate(); });

    m_submit = widgets::button(s.tr(u"myEmployment.applyToFarm.submitApplication"_s), look::Primary, true, content, u"send"_s);
    m_submit->setObjectName(u"SubmitButton"_s);
    m_submit->setMinimumHeight(50);
    connect(m_submit, &QPushButton::clicked, this, [this] { submitApplication(); });
    column->addWidget(m_submit);
    column->addStretch(1);
    showSkills();
    showAvailability();
}

// Asks isHidden() and not isVisible(), because a label inside a screen that is not on display
// counts as not visible even when its error has been shown.
QString ApplyToFarmScreen::validationText() const
{
    return m_validation->isHidden() ? QString() : m_validation->text();
}

// Blank text, a skill already listed and a full list are ignored, and the text then stays in the
// field for the user to change. The comparison is case-sensitive, so "Milking" and "milking" are
// two skills.
void ApplyToFarmScreen::addSkill()
{
    const QString skill = m_skill->text().trimmed();
    if (skill.isEmpty() || m_skills.contains(skill) || m_skills.size() >= MaxSkills)
        return;
    // Cuts the skill to the limit here as well, so the list keeps to it without relying on the
    // field's own maximum.
    m_skills << skill.left(MaxSkillLength);
    m_skill->clear();
    showSkills();
}

void ApplyToFarmScreen::showSkills()
{
    widgets::clear(m_skillChips->layout());
    for (const QString &skill : m_skills) {
        QPushButton *chip = widgets::button(skill, look::Amber, false, m_skillChips, u"close"_s);
        chip->setObjectName(u"SkillChip"_s);
        chip->setLayoutDirection(Qt::RightToLeft);
        chip->setMinimumHeight(30);
        // Captures the skill's text, not its position, as positions shift when an earlier chip is
        // removed.
        connect(chip, &QPushButton::clicked, this, [this, skill] {
            m_skills.removeAll(skill);
            showSkills();
        });
        m_skillChips->layout()->addWidget(chip);
    }
    // An empty chip area is hidden so that it leaves no gap in the column.
    m_skillChips->setVisible(!m_skills.isEmpty());
}

// No value is allowed and brings back the prompt. The switch is not touched, so while it is on the
// date button stays hidden and the date is not sent.
void ApplyToFarmScreen::setAvailableFrom(std::optional<QDate> date)
{
    m_from = date;
    showAvailability();
}

void ApplyToFarmScreen::showAvailability()
{
    m_date->setVisible(!m_immediately->isChecked());
    if (m_from)
        m_date->setText(u"%1/%2/%3"_s.arg(m_from->day()).arg(m_from->month()).arg(m_from->year()));
    else
        m_date->setText(m_services->tr(u"myEmployment.applyToFarm.selectDate"_s));
}

QCoro::Task<> ApplyToFarmScreen::pickAvailableDate()
{
    QPointer<ApplyToFarmScreen> self(this);
    const StaffServicesPtr services = m_services;
    const QDate today = QDate::currentDate();
    ui::DatePickerOptions options;
    // The choice runs from today to 365 days ahead. The picker opens on the date chosen before or,
    // without one, a week from today, which lies inside that range.
    options.first = today;
    options.last = today.addDays(365);
    options.initial = m_from.value_or(today.addDays(7));
    const std::optional<QDate> picked = co_await ui::showDatePicker(this, *services->translations, options);
    // A cancelled picker gives no value and keeps the earlier date; the screen may also have been
    // closed while the picker was open.
    if (self && picked)
        setAvailableFrom(*picked);
}

nlohmann::ordered_json ApplyToFarmScreen::applicationBody(qint64 farmId) const
{
    nlohmann::json skills = nlohmann::json::array();
    for (const QString &skill : m_skills)
        skills.push_back(skill.toStdString());
    bool ok = false;
    // Parsed by the C locale, so the decimal sign is a point whatever language is shown: "1250.5"
    // becomes 1250.5. Empty text and "abc" fail to parse.
    const double salary = QLocale::c().toDouble(m_salary->text().trimmed(), &ok);
    // A salary that is no finite number goes as none, as an empty one does.
    const bool hasSalary = ok && std::isfinite(salary) && salary >= 0;
    const bool immediately = m_immediately->isChecked();
    // Every key is present in every application, with null where there is no value. The start date
    // goes only when the switch is off and a date was picked, written as midnight without a time
    // zone; with the switch off and no date it is null.
    return {{"farm_id", farmId},
            {"application_message", m_message->toPlainText().trimmed().toStdString()},
            {"desired_role", m_role->currentData().toString().toStdString()},
            {"skills", skills},
            {"expected_salary", hasSalary ? nlohmann::json(salary) : nlohmann::json(nullptr)},
            {"available_immediately", immediately},
            {"available_from_date", !immediately && m_from
                                        ? nlohmann::json(QDateTime(*m_from, QTime(0, 0)).toString(u"yyyy-MM-ddTHH:mm:ss.zzz"_s).toStdString())
                                        : nlohmann::json(nullptr)}};
}

// The message check comes before any state changes, so a rejected message leaves the button usable
// and only shows the error line.
QCoro::Task<> ApplyToFarmScreen::submitApplication()
{
    if (m_submitting)
        co_return;
    const QString message = m_message->toPlainText().trimmed();
    // Length is counted on the trimmed text, the same text applicationBody() sends. size() counts
    // UTF-16 units, so most emoji take two or more.
    if (message.isEmpty() || message.size() > MaxMessageLength) {
        m_validation->setText(m_services->tr(message.isEmpty() ? u"myEmployment.applyToFarm.validationError"_s
                                                               : u"myEmployment.applyToFarm.messageTooLong"_s,
                                             {{u"max"_s, MaxMessageLength}}));
        m_validation->show();
        co_return;
    }
    m_validation->hide();
    QPointer<ApplyToFarmScreen> self(this);
    const StaffServicesPtr services = m_services;
    // Set before the wait so that a second press returns at the top; the disabled button and its
    // loading text show the same state.
    m_submitting = true;
    m_submit->setEnabled(false);
    m_submit->setText(services->tr(u"general.loading"_s));
    std::optional<QString> failure;
    try {
        const nlohmann::json *farmValue = presentValue(m_farm, "farm_id");
        // A farm id that is missing or not a whole number yields no value and throws just below,
        // inside the try block, so it is reported like a failed call and nothing is sent.
        const std::optional<qint64> farmId = farmValue ? wholeNumber(*farmValue) : std::nullopt;
        if (!farmId)
            throw ownFailure(u"employment.failures.noFarmId"_s);
        co_await services->client().applyToFarm(applicationBody(*farmId));
    } catch (const std::exception &e) {
        failure = farm::shownErrorText(e, *services->translations);
    }
    // The screen may have been closed during the call. The lines after this use its members, so
    // they run only if it still exists.
    if (!self)
        co_return;
    // Undoes the three changes made before the call, flag, button and text, so the user can send
    // again. The success path leaves them, which keeps the button locked while the screen closes.
    if (failure) {
        m_submitting = false;
        m_submit->setEnabled(true);
        m_submit->setText(services->tr(u"myEmployment.applyToFarm.submitApplication"_s));
        widgets::notify(this, *services, services->tr(u"myEmployment.applyToFarm.submitFailed"_s, {{u"error"_s, *failure}}),
                        look::Red);
        co_return;
    }
    widgets::notify(this, *services, services->tr(u"myEmployment.applyToFarm.submitSuccess"_s), look::Green);
    if (auto *navigator = engine::Navigator::of(this))
        navigator->finish(this, true);
}

} // namespace tolvane::staff
