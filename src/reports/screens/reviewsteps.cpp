// The last page of every report (summary, date and time, notes, submit) and the notes page of the general
// kinds.
#include "reports/screens/reportsteps.h"
#include "reports/screens/reportwizard.h"
#include "reports/screens/steppage.h"

#include "engine/widgets/look.h"
#include "locale/dateforms.h"
#include "locale/translations.h"
#include "reports/reportmap.h"
#include "reports/reviewsummary.h"
#include "ui/pickers/datepicker.h"
#include "ui/pickers/timepicker.h"

#include <QtCore/QPointer>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;
namespace look = tolvane::engine::look;

namespace tolvane::reports {

namespace {

// Gives the text without leading and trailing whitespace, or no value when nothing is left: "  wet
// litter " becomes "wet litter", while "   " becomes nullopt. Notes made of blanks are thereby
// stored the same way as notes left empty.
std::optional<QString> trimmedOrNone(const QString &text)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional(trimmed);
}

/// A text field of `lines` lines whose every change stores the trimmed text (none when empty).
QPlainTextEdit *notesField(ReportWizardContext &context, const QString &placeholder, int lines, QWidget *parent)
{
    auto *field = new QPlainTextEdit(parent);
    field->setObjectName(u"notesField"_s);
    field->setPlaceholderText(placeholder);
    field->setTabChangesFocus(true);
    const int lineHeight = field->fontMetrics().lineSpacing();
    // The height is fixed from the font, so longer notes scroll inside the field: with a line
    // spacing of 16, three lines give 16 * 3 + 18 = 66 pixels and ten lines give 178.
    field->setFixedHeight(lineHeight * lines + 18);
    ReportWizardContext *wizard = &context;
    // Only the stored copy is trimmed; the field keeps what was typed, so a space between two
    // words is not taken away under the cursor. The lambda holds a plain pointer to the context,
    // which has to outlive the field.
    QObject::connect(field, &QPlainTextEdit::textChanged, field,
                     [wizard, field] { wizard->state().notes = trimmedOrNone(field->toPlainText()); });
    return field;
}

QLabel *caption(const QString &text, QWidget *parent)
{
    return look::textLabel(text, look::textFont(look::TextStyle::Caption), look::Muted, parent);
}

// Shows the wizard's state before it is sent. The constructor builds the fixed frame once and
// refresh() fills in what depends on the state, so a value that may change while the page is open
// belongs in refresh().
class ReviewStep final : public QWidget {
public:
    explicit ReviewStep(ReportWizardContext &context) : m_context(context)
    {
        setObjectName(u"reviewStep"_s);
        const locale::Translations &t = context.translations();
        auto *column = new QVBoxLayout(look::scrollContent(this));
        column->setContentsMargins(8, 0, 8, 8);
        column->setSpacing(12);

        auto *badge = look::iconLabel(u"check_circle"_s, 48, look::Green);
        badge->setAlignment(Qt::AlignCenter);
        column->addWidget(badge);
        auto *head = stepPage(t.translate(u"dataReporting.titles.reviewAndSubmit"_s),
                              t.translate(u"dataReporting.instructions.reviewReport"_s));
        // This column already has side margins of 8, as has the frame from stepPage(); without the
        // reset the heading would be indented twice.
        head->layout()->setContentsMargins(0, 0, 0, 0);
        column->addWidget(head);

        // The date and time card.
        auto *card = new QWidget;
        card->setObjectName(u"dateTimeCard"_s);
        card->setStyleSheet(look::cardStyle(u"dateTimeCard"_s));
        auto *cardColumn = new QVBoxLayout(card);
        auto *cardHead = new QHBoxLayout;
        cardHead->addWidget(look::iconLabel(u"calendar_today"_s, 20, look::Primary));
        cardHead->addWidget(look::textLabel(t.translate(u"labels.reportDateTime"_s),
                                            look::textFont(look::TextStyle::Subtitle), look::OnSurface),
                            1);
        auto *edit = new QPushButton(look::icon(u"edit"_s, 18, look::Primary), t.translate(u"buttons.edit"_s));
        edit->setObjectName(u"editDateTime"_s);
        edit->setStyleSheet(look::textButtonStyle(look::Primary));
        edit->setCursor(Qt::PointingHandCursor);
        connect(edit, &QPushButton::clicked, this, [this] {
            // The click starts the coroutine and does not wait for it. Dropping the task at the
            // end of the handler does not stop the pickers.
            QCoro::Task<> picking = pickReportDateTime();
            Q_UNUSED(picking);
        });
        cardHead->addWidget(edit);
        cardColumn->addLayout(cardHead);
        auto *dateRow = new QGridLayout;
        dateRow->addWidget(caption(t.translate(u"labels.date"_s), card), 0, 0);
        dateRow->addWidget(caption(t.translate(u"labels.time"_s), card), 0, 1);
        m_date = look::textLabel(QString(), look::textFont(look::TextStyle::Body), look::OnSurface, card);
        m_date->setObjectName(u"reviewDate"_s);
        m_time = look::textLabel(QString(), look::textFont(look::TextStyle::Body), look::OnSurface, card);
        m_time->setObjectName(u"reviewTime"_s);
        dateRow->addWidget(m_date, 1, 0);
        dateRow->addWidget(m_time, 1, 1);
        cardColumn->addLayout(dateRow);
        column->addWidget(card);

        // The summary, two pairs to a line.
        auto *summary = new QWidget;
        summary->setObjectName(u"reviewSummary"_s);
        summary->setStyleSheet(look::cardStyle(u"reviewSummary"_s));
        m_summary = new QGridLayout(summary);
        m_summary->setHorizontalSpacing(16);
        m_summary->setVerticalSpacing(10);
        m_summary->setColumnStretch(0, 1);
        m_summary->setColumnStretch(1, 1);
        column->addWidget(summary);

        auto *notesLabel = caption(t.translate(u"labels.addNotesOptional"_s), this);
        column->addWidget(notesLabel);
        column->addWidget(notesField(context, t.translate(u"hints.additionalDetails"_s), 3, this));

        // The notice is decided once, from the state the page is built with; refresh() asks again
        // for the button alone.
        const bool sendable = hasServerOperation(context.state());
        if (!sendable) {
            auto *notice = look::textLabel(t.translate(u"dataReporting.messages.noServerOperation"_s),
                                           look::textFont(look::TextStyle::Body), look::Orange, this);
            notice->setObjectName(u"noServerOperation"_s);
            notice->setAlignment(Qt::AlignCenter);
            column->addWidget(notice);
        }
        m_submit = new QPushButton;
        m_submit->setObjectName(u"submitReport"_s);
        m_submit->setMinimumHeight(48);
        m_submit->setCursor(Qt::PointingHandCursor);
        m_submit->setStyleSheet(look::filledButtonStyle(look::Primary));
        connect(m_submit, &QPushButton::clicked, this, [this] { m_context.submit(); });
        column->addWidget(m_submit);
        column->addStretch(1);

        // With a DataReportWizard behind the context, its signal redraws the page. With another
        // widget, or none, the page is refreshed by its constructor and after a date and time are
        // picked.
        if (auto *wizard = qobject_cast<DataReportWizard *>(context.widget()))
            connect(wizard, &DataReportWizard::stateRefreshed, this, &ReviewStep::refresh);
        // Has to follow the lines above: refresh() writes through m_date, m_time, m_summary and
        // m_submit, which have no value until the constructor sets them.
        refresh();
    }

private:
    void refresh()
    {
        const locale::Translations &t = m_context.translations();
        const DataReportWizardState &s = m_context.state();
        m_date->setText(locale::longDateText(s.reportDate.date(), t));
        m_time->setText(s.reportDate.time().toString(u"HH:mm"_s));
        // takeAt() hands over the item, and deleting the item does not delete its widget, so both
        // go here. Otherwise a second refresh would lay new cells over the old ones.
        while (QLayoutItem *item = m_summary->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        const QList<QPair<QString, QString>> pairs = reviewSummary(s, t, m_context.farmFacts());
        for (int i = 0; i < pairs.size(); ++i) {
            auto *cell = new QWidget;
            auto *cellColumn = new QVBoxLayout(cell);
            cellColumn->setContentsMargins(0, 0, 0, 0);
            cellColumn->setSpacing(2);
            cellColumn->addWidget(caption(pairs[i].first, cell));
            auto *value = look::textLabel(pairs[i].second, look::textFont(look::TextStyle::Body), look::OnSurface, cell);
            value->setObjectName(u"summaryValue"_s);
            // At most two lines of a value.
            value->setMaximumHeight(value->fontMetrics().lineSpacing() * 2 + 2);
            cellColumn->addWidget(value);
            // Fills the grid row by row: pair 0 goes to row 0, column 0, pair 1 to row 0, column
            // 1, and pair 2 to row 2 / 2 = 1, column 0.
            m_summary->addWidget(cell, i / 2, i % 2);
        }
        const bool sendable = hasServerOperation(s);
        // Off while a submission runs, so that a second click cannot start another, and off for a
        // report without a server operation.
        m_submit->setEnabled(sendable && !s.isSubmitting);
        m_submit->setText(t.translate(s.isSubmitting ? u"buttons.submittingReport"_s : u"buttons.submitReport"_s));
        m_submit->setIcon(s.isSubmitting ? look::icon(u"hourglass_top"_s, 18, look::OnSurface) : QIcon());
    }

    // Asks for the date, then the time, and stores the two together at the end, so cancelling
    // either dialog leaves reportDate as it was.
    QCoro::Task<> pickReportDateTime()
    {
        // The page may be destroyed while a dialog is open, so self is tested after each co_await,
        // before a member is used again.
        QPointer<ReviewStep> self(this);
        const locale::Translations &t = m_context.translations();
        // The day is taken in local time, since it limits what the user may pick: at UTC+2, 22:30
        // UTC on 3 March is already 4 March for the farm.
        const QDate today = m_context.services().clockOrSystem().now().toLocalTime().date();
        ui::DatePickerOptions options;
        options.initial = m_context.state().reportDate.date();
        options.first = today.addDays(-365);
        options.last = today;
        options.helpKey = u"dialogs.selectDate.title"_s;
        options.cancelKey = u"buttons.cancel"_s;
        options.confirmKey = u"buttons.select"_s;
        const std::optional<QDate> date = co_await ui::showDatePicker(this, t, options);
        if (!self || !date)
            co_return;
        ui::TimePickerOptions timeOptions;
        timeOptions.initial = m_context.state().reportDate.time();
        const auto format = m_context.services().timeFormat;
        // The format function may be unset; it is tested before the call, and without it the
        // picker uses the 24-hour form.
        timeOptions.twelveHour = format && ui::isTwelveHourFormat(format());
        const std::optional<QTime> time = co_await ui::showTimePicker(this, t, timeOptions);
        if (!self || !time)
            co_return;
        // Seconds are set to zero, so a report holds exactly the minute that the page shows as
        // HH:mm.
        m_context.state().reportDate = QDateTime(*date, QTime(time->hour(), time->minute(), 0));
        m_context.stateChanged();
        refresh();
    }

    ReportWizardContext &m_context;
    QLabel *m_date;
    QLabel *m_time;
    QGridLayout *m_summary;
    QPushButton *m_submit;
};

// Writes the same state().notes as the field on the review page, so the later edit of the two is
// the one that is kept.
QWidget *notesStep(ReportWizardContext &context)
{
    const locale::Translations &t = context.translations();
    QWidget *page = stepPage(t.translate(u"dataReporting.titles.additionalNotes"_s),
                             t.translate(u"dataReporting.instructions.addAnyRelevantNotes"_s));
    auto *column = static_cast<QVBoxLayout *>(page->layout());
    column->addWidget(caption(t.translate(u"labels.notes"_s), page));
    QPlainTextEdit *field = notesField(context, t.translate(u"hints.enterAdditionalDetails"_s), 10, page);
    // The field is already connected, so this fires textChanged and writes the notes back.
    // Trimming trimmed text again changes nothing.
    if (context.state().notes)
        field->setPlainText(*context.state().notes);
    column->addWidget(field);
    auto *next = new QPushButton(t.translate(u"buttons.continue"_s), page);
    next->setObjectName(u"continueButton"_s);
    next->setMinimumHeight(48);
    next->setStyleSheet(look::filledButtonStyle(look::Primary));
    ReportWizardContext *wizard = &context;
    QObject::connect(next, &QPushButton::clicked, page, [wizard] { wizard->nextStep(); });
    column->addWidget(next);
    column->addStretch(1);
    return page;
}

} // namespace

// Registers factories, not pages: a page is built when its factory is called, from the state of
// that moment.
void registerReviewSteps(ReportStepRegistry &registry)
{
    registry.add(QString::fromUtf16(steps::Review), [](ReportWizardContext &context) { return new ReviewStep(context); });
    registry.add(QString::fromUtf16(steps::Notes), notesStep);
}

} // namespace tolvane::reports
