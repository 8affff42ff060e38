// The health flow's own pages: the kind of health event, the animals a count is about, and the page shown
// instead when the count is 0.
#include "reports/screens/reportsteps.h"
#include "reports/screens/reportwizard.h"
#include "reports/screens/steppage.h"

#include "engine/widgets/look.h"
#include "locale/translations.h"
#include "locale/textforms.h"
#include "ui/selectors/entityselector.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;
namespace look = tolvane::engine::look;

namespace tolvane::reports {

namespace {

// Makes the filled, icon-led button that healthType() and zeroCount() both use. The name becomes
// the object name, so a choice can be found by it. The button has no parent yet; adding it to the
// page's layout gives it one.
QPushButton *fullWidthIconButton(const QString &icon, const QString &text, const QColor &colour, const QString &name)
{
    auto *button = new QPushButton(look::icon(icon, 22, look::OnSurface), text);
    button->setObjectName(name);
    button->setMinimumHeight(52);
    button->setIconSize(QSize(22, 22));
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(look::filledButtonStyle(colour));
    return button;
}

// A round icon badge: the 36 px corner radius is half of the fixed 72 px side, so a change to one
// needs the other changed too.
QLabel *badge(const QString &icon, const QColor &colour)
{
    auto *label = look::iconLabel(icon, 40, colour);
    label->setFixedSize(72, 72);
    label->setAlignment(Qt::AlignCenter);
    // The background reuses the icon's colour at alpha 50 of 255, about a fifth, which is why red,
    // green and blue are passed separately.
    label->setStyleSheet(u"color:%1; background:rgba(%2,%3,%4,50); border-radius:36px;"_s.arg(colour.name())
                             .arg(colour.red())
                             .arg(colour.green())
                             .arg(colour.blue()));
    return label;
}

// Builds the page with one button per kind of health event. A click writes the kind into the
// wizard state and moves on; the later pages choose their texts, counts and animal lists from that
// string.
QWidget *healthType(ReportWizardContext &c)
{
    const locale::Translations &t = c.translations();
    QWidget *page = stepPage(t.translate(u"dataReporting.titles.healthReportType"_s),
                             t.translate(u"dataReporting.questions.whatHealthEvent"_s));
    auto *column = static_cast<QVBoxLayout *>(page->layout());
    // Index 0 puts the badge above what stepPage() has already laid out. The cast above is
    // unchecked, so it relies on stepPage() giving the page a QVBoxLayout.
    column->insertWidget(0, badge(u"healing"_s, look::Red700), 0, Qt::AlignCenter);
    // `type` is the value stored in healthReportType. AnimalAssignmentStep looks for "mortality"
    // in it and zeroCount() compares it with "illness", so these strings must stay in step with
    // those tests.
    struct Choice {
        const char16_t *labelKey;
        const char16_t *icon;
        QColor colour;
        const char16_t *type;
    };
    const Choice choices[] = {
        {u"dataReporting.healthTypes.illness", u"coronavirus", look::Orange, u"illness"},
        {u"dataReporting.healthTypes.mortality", u"error", look::Red, u"mortality"},
        {u"dataReporting.healthTypes.medication", u"medical_services", QColor(0x9c, 0x27, 0xb0), u"medication"},
    };
    column->addSpacing(12);
    ReportWizardContext *wizard = &c;
    for (const Choice &choice : choices) {
        const QString type = QString::fromUtf16(choice.type);
        QPushButton *button =
            fullWidthIconButton(QString::fromUtf16(choice.icon), t.translate(QString::fromUtf16(choice.labelKey)),
                                choice.colour, u"healthType_"_s + type);
        // The state is complete before stateChanged() and nextStep() run, so both work from the
        // new kind. Setting healthStepIndex to 0 keeps an index from an earlier choice from
        // carrying over.
        QObject::connect(button, &QPushButton::clicked, page, [wizard, type] {
            wizard->state().healthReportType = type;
            wizard->state().healthStepIndex = 0;
            wizard->stateChanged();
            wizard->nextStep();
        });
        column->addWidget(button);
    }
    column->addStretch(1);
    return page;
}

// Lets the user pick the animals that a mortality or illness count refers to. The picks live in
// the wizard state, not in the widget; each change of selection replaces the stored ids and
// refresh() then decides whether the button opens.
class AnimalAssignmentStep final : public QWidget {
public:
    explicit AnimalAssignmentStep(ReportWizardContext &context) : m_context(context)
    {
        setObjectName(u"animalAssignmentStep"_s);
        const DataReportWizardState &s = context.state();
        // Set before anything else because ids() and the required count depend on it. Any kind
        // without "mortality" in it uses the illness count and the illness ids.
        m_mortality = s.healthReportType.contains(u"mortality"_s);
        m_required = m_mortality ? s.mortalityCount.value_or(0) : s.illnessCount;
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);

        ui::EntitySelectorOptions options;
        options.multiSelect = true;
        // The count is 64-bit and the option an int, so it is bounded before narrowing: 5 stays 5,
        // a negative count becomes 0, and anything above 1073741824 is cut to that.
        options.maxItems = int(std::clamp<qint64>(m_required, 0, 1 << 30));
        options.allowedTypes = {u"Animal"_s};
        options.preselectedType = u"Animal"_s;
        options.hideFooter = true;
        // Only a scope narrower than the farm sets the structure filter; with the farm itself, or
        // no full scope, both filter fields stay unset.
        if (s.scopeType && s.scopeId && *s.scopeType != u"Farm"_s) {
            options.structureFilterType = s.scopeType;
            options.structureFilterId = s.scopeId;
        }
        // The selector's keys, "Animal:12".
        QVariantList initial;
        for (const qint64 id : ids())
            initial.append(QVariant(*options.preselectedType + u':' + QString::number(id)));
        ReportWizardContext *wizard = &context;
        const bool mortality = m_mortality;
        auto *selector = new ui::EntitySelector(
            context.services().selectors, std::move(options), std::move(initial),
            [this, wizard, mortality](const QList<ui::SelectableEntity> &chosen) {
                // The callback gets the whole selection, so the stored ids are replaced, not added
                // to. refresh() must come after the assignment because it counts the ids in the
                // state.
                std::vector<qint64> picked;
                for (const ui::SelectableEntity &entry : chosen)
                    picked.push_back(entry.id);
                (mortality ? wizard->state().mortalityAnimalIds : wizard->state().illnessAnimalIds) = std::move(picked);
                refresh();
            });
        selector->setObjectName(u"animalSelector"_s);
        column->addWidget(selector, 1);
        m_continue = new QPushButton;
        m_continue->setObjectName(u"continueButton"_s);
        m_continue->setMinimumHeight(48);
        connect(m_continue, &QPushButton::clicked, this, [wizard] { wizard->nextStep(); });
        column->addWidget(m_continue);
        refresh();
    }

private:
    // Returns a reference to the list in the wizard state, so refresh() sees what the selector's
    // callback has just written.
    const std::vector<qint64> &ids() const
    {
        return m_mortality ? m_context.state().mortalityAnimalIds : m_context.state().illnessAnimalIds;
    }
    void refresh()
    {
        // With 3 required and 2 picked the button is disabled, orange and shows the partial text
        // with 2 and 3; the third pick enables it. A required count of 0 never counts as complete,
        // even though 0 picks would reach it.
        const bool complete = m_required >= 1 && qint64(ids().size()) >= m_required;
        const locale::Translations &t = m_context.translations();
        m_continue->setText(complete ? t.translate(u"buttons.continue"_s)
                                     : locale::translateCount(t, u"buttons.continuePartial"_s, m_required,
                                                              {{u"selected"_s, qint64(ids().size())},
                                                               {u"required"_s, m_required}}));
        m_continue->setStyleSheet(look::filledButtonStyle(complete ? look::Primary : look::Orange));
        m_continue->setEnabled(complete);
    }

    ReportWizardContext &m_context;
    bool m_mortality = false;
    qint64 m_required = 0;
    QPushButton *m_continue = nullptr;
};

// Confirms that there is nothing to assign and offers only the way on. The click calls nextStep()
// and leaves the state as it is.
QWidget *zeroCount(ReportWizardContext &c)
{
    const locale::Translations &t = c.translations();
    // Only the exact kind "illness" gets the illness title; every other kind gets the mortality
    // one.
    const bool illness = c.state().healthReportType == u"illness"_s;
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(16, 16, 16, 0);
    column->setSpacing(16);
    column->addStretch(1);
    column->addWidget(badge(u"check_circle"_s, look::Green600), 0, Qt::AlignCenter);
    auto *heading = look::textLabel(t.translate(illness ? u"dataReporting.zeroCount.noIllAnimalsTitle"_s
                                                        : u"dataReporting.zeroCount.noMortalityTitle"_s),
                                    look::font(16, QFont::Bold), look::OnSurface, page);
    heading->setObjectName(u"zeroCountTitle"_s);
    heading->setAlignment(Qt::AlignCenter);
    column->addWidget(heading);
    auto *box = look::textLabel(t.translate(u"dataReporting.zeroCount.activityCompletionInfo"_s),
                                look::textFont(look::TextStyle::Body), look::LightBlue200, page);
    box->setAlignment(Qt::AlignCenter);
    box->setStyleSheet(u"QLabel { border: 1px solid #4d90caf9; border-radius: 10px; padding: 12px;"
                       u" background: #1a2196f3; color: #90caf9; }"_s);
    column->addWidget(box);
    QPushButton *next = fullWidthIconButton(u"arrow_forward"_s, t.translate(u"buttons.continueToReview"_s), look::Green,
                                            u"continueButton"_s);
    ReportWizardContext *wizard = &c;
    QObject::connect(next, &QPushButton::clicked, page, [wizard] { wizard->nextStep(); });
    column->addWidget(next);
    // With a stretch of 1 above and 2 below, 300 spare pixels split into 100 and 200, so the
    // content sits above the middle.
    column->addStretch(2);
    return page;
}

} // namespace

// Ties each step key to a function that builds its page from the wizard context. The animal step
// is a class, so a small lambda turns its constructor into such a function.
void registerHealthSteps(ReportStepRegistry &registry)
{
    registry.add(QString::fromUtf16(steps::HealthType), healthType);
    registry.add(QString::fromUtf16(steps::AnimalAssignment),
                 [](ReportWizardContext &c) -> QWidget * { return new AnimalAssignmentStep(c); });
    registry.add(QString::fromUtf16(steps::ZeroCount), zeroCount);
}

} // namespace tolvane::reports
