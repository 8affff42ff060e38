// The review page: what will be scheduled, its priority and notes, and the create button.
#include "activities/screens/schedulinglook.h"
#include "activities/screens/schedulingpages.h"

#include "engine/widgets/look.h"
#include "locale/translations.h"
#include "locale/textforms.h"

#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tolvane::activities {

namespace {

// Shows the wizard's answers for a last look and lets the user set the priority and notes.
// `ReviewPage` builds its widgets once in the constructor, and `refresh` then brings them in line
// with the answers. Input takes the opposite way: a chip or the notes field edits the answers
// through the wizard's `update`, which calls `refresh` on the page on show. The page therefore
// keeps no answers of its own, only the summary cards it drew last, to avoid needless rebuilding.
// Creating the schedule is left to the wizard's `submitSchedule`.
QWidget *summaryCard(const SummaryCard &card)
{
    auto *box = new QWidget;
    box->setObjectName(u"summaryCard"_s);
    box->setAttribute(Qt::WA_StyledBackground);
    // The `#summaryCard` selector keeps the border and background on the box; without it the
    // labels inside would inherit the rule and get borders too.
    box->setStyleSheet(u"#summaryCard { background: #0dffffff; border: 1px solid %1; border-radius: 8px; }"_s.arg(
        engine::look::Outline.name()));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(10, 8, 10, 8);
    column->setSpacing(4);
    QLabel *title = engine::look::textLabel(card.title, engine::look::font(11, QFont::Bold), engine::look::Muted);
    title->setObjectName(u"summaryTitle"_s);
    // Caps the title at two lines of its own font plus 2 pixels: a line spacing of 14 gives 30.
    // The value below gets four lines in the same way, so a long text cannot stretch its grid row
    // without limit.
    title->setMaximumHeight(title->fontMetrics().lineSpacing() * 2 + 2);
    QLabel *value = engine::look::textLabel(card.value, engine::look::font(14), engine::look::OnSurface);
    value->setObjectName(u"summaryValue"_s);
    value->setMaximumHeight(value->fontMetrics().lineSpacing() * 4 + 2);
    column->addWidget(title);
    column->addWidget(value);
    // Keeps title and value at the top when the neighbouring card makes the row taller.
    column->addStretch(1);
    return box;
}

// Takes its input through lambdas, so it declares no signals or slots. `refresh` can run any
// number of times, and code added to it must not assume that something has changed.
class ReviewPage final : public SchedulingPage {
public:
    explicit ReviewPage(ActivitySchedulingWizard &wizard) : SchedulingPage(wizard)
    {
        setObjectName(u"reviewPage"_s);
        const locale::Translations &t = wizard.translations();
        QWidget *content = engine::look::scrollContent(this);
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(16, 16, 16, 16);
        column->setSpacing(12);
        column->addWidget(questionLabel(t.translate(u"questions.reviewAndConfirm"_s)));
        column->addWidget(instructionLabel(t.translate(u"instructions.reviewActivitySchedule"_s)));
        // An empty holder that keeps the warning's place above the summary; `rebuildWarning` fills
        // and empties it.
        m_conflictWarning = new QWidget;
        auto *warningLayout = new QVBoxLayout(m_conflictWarning);
        warningLayout->setContentsMargins(0, 0, 0, 0);
        column->addWidget(m_conflictWarning);
        // Gets no layout here, because `rebuildSummary` makes a new grid whenever the cards
        // change.
        m_summary = new QWidget;
        m_summary->setObjectName(u"reviewSummary"_s);
        column->addWidget(m_summary);

        auto *priority = new QWidget;
        priority->setObjectName(u"priorityCard"_s);
        priority->setAttribute(Qt::WA_StyledBackground);
        priority->setStyleSheet(engine::look::cardStyle(u"priorityCard"_s));
        auto *priorityColumn = new QVBoxLayout(priority);
        priorityColumn->setContentsMargins(12, 12, 12, 12);
        auto *heading = new QHBoxLayout;
        m_priorityIcon = iconLabel(u"flag"_s, 22, engine::look::Blue);
        heading->addWidget(m_priorityIcon);
        heading->addWidget(engine::look::textLabel(t.translate(u"labels.priorityLevel"_s), engine::look::font(16, QFont::Bold),
                                                   engine::look::OnSurface), 1);
        priorityColumn->addLayout(heading);
        auto *chips = new QHBoxLayout;
        chips->setSpacing(6);
        // Chip i belongs to `Priorities[i]`. This loop runs over `Priorities` and the one in
        // `refresh` over `m_chips`, so the two must have the same length, four; a new priority
        // needs a larger array as well.
        for (std::size_t i = 0; i < std::size(Priorities); ++i) {
            const QString value = QString::fromUtf16(Priorities[i]);
            auto *chip = new QPushButton(t.translate(priorityKey(value)));
            chip->setObjectName(u"priority"_s + value);
            chip->setMinimumHeight(36);
            chip->setCursor(Qt::PointingHandCursor);
            chip->setFont(engine::look::font(12, QFont::Medium));
            chip->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            // `value` is copied because the loop's variable is gone by the time of a click.
            // `this->` is needed since the constructor's parameter `wizard` hides the method. The
            // chip does not recolour itself; the refresh that follows the update does it.
            connect(chip, &QPushButton::clicked, this, [this, value] {
                this->wizard().update([value](ScheduleAnswers &answers) { answers.priority = value; });
            });
            chips->addWidget(chip, 1);
            m_chips[i] = chip;
        }
        priorityColumn->addLayout(chips);
        column->addWidget(priority);

        m_notesWarning = noticeBox(u"warning"_s, engine::look::Orange, t.translate(u"validation.miscellaneousNeedsNotes"_s));
        m_notesWarning->setObjectName(u"notesWarning"_s);
        column->addWidget(m_notesWarning);
        column->addWidget(engine::look::textLabel(t.translate(u"labels.addNotesOptional"_s), engine::look::font(13),
                                                  engine::look::Muted));
        m_notes = new QPlainTextEdit;
        m_notes->setObjectName(u"notesField"_s);
        m_notes->setPlaceholderText(t.translate(u"hints.additionalInstructions"_s));
        // Room for three lines plus 24 pixels: a line spacing of 17 gives 75.
        m_notes->setFixedHeight(m_notes->fontMetrics().lineSpacing() * 3 + 24);
        m_notes->setStyleSheet(u"QPlainTextEdit { background: %1; color: white; border: 1px solid %2; border-radius: 8px;"
                               u" padding: 6px; }"_s.arg(engine::look::Card.name(), engine::look::Outline.name()));
        // Runs on every edit. Cleared text is stored as nullopt, not as an empty string, while
        // text of spaces alone counts as notes. `refresh` leaves this field alone: setting its
        // text there would fire this signal and start another update.
        connect(m_notes, &QPlainTextEdit::textChanged, this, [this] {
            const QString text = m_notes->toPlainText();
            this->wizard().update([text](ScheduleAnswers &answers) {
                answers.notes = text.isEmpty() ? std::nullopt : std::optional(text);
            });
        });
        column->addWidget(m_notes);

        // Made without text, since `refresh` chooses between the two captions.
        m_create = filledButton(QString(), engine::look::Primary);
        m_create->setObjectName(u"createSchedule"_s);
        connect(m_create, &QPushButton::clicked, this, [this] { QCoro::connect(this->wizard().submitSchedule(), this, [] {}); });
        column->addWidget(m_create);
        column->addStretch(1);
        // Must stay last. `refresh` uses widget pointers that have no value until the lines above
        // set them, and `setVisible(true)` on a widget not yet placed in the column would open it
        // as a window of its own.
        refresh();
    }

    void refresh() override
    {
        const ScheduleAnswers &answers = wizard().answers();
        const locale::Translations &t = wizard().translations();
        rebuildWarning(answers, t);
        rebuildSummary(answers, t);
        // The flag takes the colour of the chosen chip, as both come from `priorityChipColour`.
        const QColor priorityColour = priorityChipColour(answers.priority);
        m_priorityIcon->setStyleSheet(u"color: %1; background: transparent;"_s.arg(priorityColour.name()));
        for (std::size_t i = 0; i < m_chips.size(); ++i) {
            const QString value = QString::fromUtf16(Priorities[i]);
            const QColor colour = priorityChipColour(value);
            // Compares the untranslated values, so the language does not matter. A priority that
            // matches no chip leaves all four outlined.
            const bool chosen = value == answers.priority;
            m_chips[i]->setProperty("chosen", chosen);
            // The radius of 18 is half the minimum height of 36, which makes the ends of a chip
            // round; change the two together.
            m_chips[i]->setStyleSheet(
                chosen ? u"QPushButton { background: %1; color: white; border: 1px solid %1; border-radius: 18px; }"_s.arg(
                             colour.name())
                       : u"QPushButton { background: transparent; color: %1; border: 1px solid %1; border-radius: 18px; }"_s
                             .arg(colour.name()));
        }
        const bool miscellaneous = answers.activityType == u"Miscellaneous"_s;
        // Follows the notes as they are typed: a "Miscellaneous" activity shows the notice while
        // the notes are empty and loses it at the first character. The notice does not disable the
        // create button, which depends on `busy` alone.
        m_notesWarning->setVisible(miscellaneous && (!answers.notes || answers.notes->isEmpty()));
        const bool busy = wizard().isSubmitting();
        m_create->setEnabled(!busy);
        m_create->setText(t.translate(busy ? u"buttons.creatingSchedule"_s : u"buttons.createActivitySchedule"_s));
    }

private:
    // Empties the holder and fills it again on each refresh, because the number of conflicts in
    // the text may have changed.
    void rebuildWarning(const ScheduleAnswers &answers, const locale::Translations &t)
    {
        QLayout *layout = m_conflictWarning->layout();
        // `takeAt` only hands the item over, so the widget and then its item are deleted here. It
        // returns null once the layout is empty, which ends the loop.
        while (QLayoutItem *item = layout->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        // Both flags are needed: `conflictsIgnored` may still be true from an earlier check when a
        // later one found nothing, and `hasConflicts` is then false.
        const bool show = answers.hasConflicts && answers.conflictsIgnored;
        // Hides the holder itself, so that an empty one takes no space in the column.
        m_conflictWarning->setVisible(show);
        if (!show)
            return;
        QWidget *box = noticeBox(u"warning"_s, engine::look::Orange,
                                 locale::translateCount(t, u"warnings.conflictsIgnored"_s, qint64(answers.conflicts.size())));
        box->setObjectName(u"conflictsIgnoredWarning"_s);
        layout->addWidget(box);
    }

    void rebuildSummary(const ScheduleAnswers &answers, const locale::Translations &t)
    {
        const std::vector<SummaryCard> cards =
            reviewSummary(answers, t, typesOfCategory(wizard().services().farmData.state(), u"health_check"_s));
        // `refresh` runs on every key typed in the notes, so cards equal to those on show are left
        // standing instead of being deleted and built again.
        if (cards == m_shown)
            return;
        m_shown = cards;
        // A widget accepts a new layout only once the old one is gone. Deleting the layout leaves
        // its widgets alive, so the old cards are deleted separately below.
        delete m_summary->layout();
        // Direct children only: the labels inside a card die with it, and listing them too would
        // delete them twice. The loop walks a list of its own, so deleting while it runs is fine.
        for (QWidget *child : m_summary->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            delete child;
        auto *grid = new QGridLayout(m_summary);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setSpacing(8);
        grid->setColumnStretch(0, 1);
        grid->setColumnStretch(1, 1);
        // Fills two columns row by row: card 3 lands in row 1, column 1, and a fifth card, index
        // 4, stands alone in row 2, column 0.
        for (std::size_t i = 0; i < cards.size(); ++i)
            grid->addWidget(summaryCard(cards[i]), int(i / 2), int(i % 2));
    }

    QWidget *m_conflictWarning;
    QWidget *m_summary;
    // The cards the grid was built from; set it only together with a rebuild, or the comparison
    // would keep an outdated grid on show.
    std::vector<SummaryCard> m_shown;
    QLabel *m_priorityIcon;
    std::array<QPushButton *, 4> m_chips{};
    QWidget *m_notesWarning;
    QPlainTextEdit *m_notes;
    QPushButton *m_create;
};

} // namespace

// The way in from outside, as the class is local to this namespace. The page is returned without a
// parent, so the caller has to place it in a widget or delete it.
SchedulingPage *makeReviewPage(ActivitySchedulingWizard &wizard)
{
    return new ReviewPage(wizard);
}

} // namespace tolvane::activities
