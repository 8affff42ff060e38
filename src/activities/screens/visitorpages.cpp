// The two pages of a visit: who comes (a visitor type of the farm) and their name.
#include "activities/screens/schedulinglook.h"
#include "activities/screens/schedulingpages.h"

#include "engine/widgets/look.h"
#include "locale/translations.h"
#include "ui/pickers/typepicker.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tolvane::activities {

namespace {

// Choosing a type is the whole step here: the picker's callback writes the id and name into the
// wizard's answers and then moves on, so there is no continue button and no state kept in the page
// itself.
class VisitorTypePage final : public SchedulingPage {
public:
    explicit VisitorTypePage(ActivitySchedulingWizard &wizard) : SchedulingPage(wizard)
    {
        setObjectName(u"visitorTypePage"_s);
        const locale::Translations &t = wizard.translations();
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(16, 16, 16, 0);
        column->setSpacing(8);
        column->addWidget(questionLabel(t.translate(u"questions.selectVisitorType"_s)));
        column->addWidget(instructionLabel(t.translate(u"instructions.chooseVisitorType"_s)));
        ui::TypePickerOptions options;
        options.category = u"visitor_type"_s;
        const ScheduleAnswers &answers = wizard.answers();
        // Hands an earlier choice back to the picker as its selected row. The row is rebuilt from
        // the id and name in the answers, and a missing name becomes an empty text; without a
        // typeId the option keeps its default.
        if (answers.typeId)
            options.selectedType =
                db::TypeRow{*answers.typeId, answers.typeName.value_or(QString()), u"visitor_type"_s, {}, {}, false};
        // The callback holds the wizard's address and does not touch the page, so the wizard must
        // outlive the picker.
        ActivitySchedulingWizard *owner = &wizard;
        auto *picker = new ui::TypePicker(wizard.services().selectors, std::move(options), [owner](const db::TypeRow &type) {
            // The row is captured by value, and the answers are written before the step changes,
            // because the name page reads typeName for its instruction.
            owner->update([type](ScheduleAnswers &changed) {
                changed.typeId = type.typeId;
                changed.typeName = type.typeName;
            });
            owner->goToNextStep();
        });
        picker->setObjectName(u"visitorTypePicker"_s);
        // Stretch 1 gives the picker the height that the two labels leave over.
        column->addWidget(picker, 1);
    }
};

// What is typed goes through nameChanged() into the wizard's answers, and refresh() reads the
// answers back to set the instruction and the button. The button therefore follows the stored
// name, not the raw text of the field.
class VisitorNamePage final : public SchedulingPage {
public:
    explicit VisitorNamePage(ActivitySchedulingWizard &wizard) : SchedulingPage(wizard)
    {
        setObjectName(u"visitorNamePage"_s);
        const locale::Translations &t = wizard.translations();
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(16, 16, 16, 16);
        column->setSpacing(12);
        column->addWidget(questionLabel(t.translate(u"questions.visitorName"_s)));
        // Created empty because its wording depends on the chosen type; refresh() fills it in.
        m_instruction = instructionLabel(QString());
        column->addWidget(m_instruction);

        auto *box = new QWidget;
        box->setObjectName(u"visitorNameBox"_s);
        box->setAttribute(Qt::WA_StyledBackground);
        // The #visitorNameBox selector keeps the background and border on the box alone; without
        // it the child widgets would take them over as well. In #55ffffff the first pair is alpha,
        // 85 of 255, so the border is white at about a third.
        box->setStyleSheet(u"#visitorNameBox { background: %1; border: 1px solid #55ffffff; border-radius: 12px; }"_s.arg(
            engine::look::Card.name()));
        auto *row = new QHBoxLayout(box);
        row->setContentsMargins(16, 8, 16, 8);
        row->addWidget(iconLabel(u"person"_s, 22, QColor(0x90, 0xca, 0xf9)));
        auto *fields = new QVBoxLayout;
        fields->setSpacing(2);
        fields->addWidget(engine::look::textLabel(t.translate(u"labels.visitorFullName"_s), engine::look::font(11),
                                                  engine::look::Muted));
        m_name = new QLineEdit;
        m_name->setObjectName(u"visitorNameField"_s);
        m_name->setPlaceholderText(t.translate(u"hints.enterFullName"_s));
        m_name->setStyleSheet(u"QLineEdit { border: none; background: transparent; color: white; font-size: 15px; }"_s);
        fields->addWidget(m_name);
        row->addLayout(fields, 1);
        column->addWidget(box);
        connect(m_name, &QLineEdit::textChanged, this, [this](const QString &text) { nameChanged(text); });
        connect(m_name, &QLineEdit::returnPressed, this, [this] { submit(); });

        column->addSpacing(12);
        m_next = filledButton(QString(), engine::look::Primary);
        m_next->setObjectName(u"continueWithVisitor"_s);
        ActivitySchedulingWizard *owner = &wizard;
        // Stores nothing itself: nameChanged() has already put the name into the answers, and the
        // button is hidden while they hold none.
        connect(m_next, &QPushButton::clicked, owner, [owner] { owner->goToNextStep(); });
        column->addWidget(m_next);
        column->addSpacing(50);
        column->addStretch(1);
        // Must come after m_instruction and m_next are created, as refresh() uses both.
        refresh();
    }

    // Works from the answers alone, so it can be repeated at will. The type name is lower-cased to
    // sit inside a sentence: "Inspector" is passed on as "inspector".
    void refresh() override
    {
        const ScheduleAnswers &answers = wizard().answers();
        const locale::Translations &t = wizard().translations();
        m_instruction->setText(t.translate(u"instructions.enterVisitorName"_s,
                                           {{u"visitorType"_s, answers.typeName.value_or(QString()).toLower()}}));
        // An absent name and an empty one both count as unnamed. The dereference for the button
        // text relies on this test.
        const bool named = answers.visitorName && !answers.visitorName->isEmpty();
        m_next->setVisible(named);
        if (named)
            m_next->setText(t.translate(u"buttons.continueWithVisitor"_s, {{u"visitorName"_s, *answers.visitorName}}));
    }

private:
    /// Every word capitalised as it is typed, the name kept trimmed; a name of blanks is no name.
    void nameChanged(const QString &text)
    {
        // A word starts at position 0 or after white space, so "anna de wit" becomes "Anna De Wit"
        // but "smith-jones" becomes "Smith-jones". Capitals typed further inside a word stay.
        // Characters are replaced one for one, so the length does not change and the cursor
        // position stays valid.
        QString capitalised = text;
        for (qsizetype i = 0; i < capitalised.size(); ++i)
            if (i == 0 || capitalised.at(i - 1).isSpace())
                capitalised[i] = capitalised.at(i).toUpper();
        // setText() would emit textChanged and enter this method again, hence the blocker. It also
        // moves the cursor to the end, so the old position is put back to allow editing in the
        // middle of a name.
        if (capitalised != text) {
            const int cursor = m_name->cursorPosition();
            const QSignalBlocker blocker(m_name);
            m_name->setText(capitalised);
            m_name->setCursorPosition(cursor);
        }
        // Trims the stored copy and not the field: with "Anna " the answers get "Anna", while the
        // space stays for the next word to follow.
        const QString trimmed = capitalised.trimmed();
        wizard().update([trimmed](ScheduleAnswers &answers) {
            answers.visitorName = trimmed.isEmpty() ? std::nullopt : std::optional(trimmed);
        });
    }

    // The Enter key's way forward. It reads the field, stores the trimmed name once more and
    // advances; with nothing but blanks it returns and the page stays.
    void submit()
    {
        const QString trimmed = m_name->text().trimmed();
        if (trimmed.isEmpty())
            return;
        wizard().update([trimmed](ScheduleAnswers &answers) { answers.visitorName = trimmed; });
        wizard().goToNextStep();
    }

    // Set in the constructor and owned by the Qt parent tree once added to the layout, so they are
    // not deleted here.
    QLabel *m_instruction;
    QLineEdit *m_name;
    QPushButton *m_next;
};

} // namespace

// The page classes are local to this source, so callers work through SchedulingPage. A page uses
// the wizard by reference, and the wizard has to outlive it.
SchedulingPage *makeVisitorTypePage(ActivitySchedulingWizard &wizard)
{
    return new VisitorTypePage(wizard);
}

SchedulingPage *makeVisitorNamePage(ActivitySchedulingWizard &wizard)
{
    return new VisitorNamePage(wizard);
}

} // namespace tolvane::activities
