/*
 * Lays out the shared frame of the list cards and switches its body between rows, loading and
 * error. A card's render() would first offer its status to showStatusView(); when that returns
 * false, it sets the header and assistant and fills the column from beginRows(). Deletion runs as
 * a coroutine that marks the report in m_deleting, redraws, waits for the outcome, unmarks it and
 * redraws again. Since the card can be destroyed during either wait, the coroutine checks a
 * guarded pointer before touching members.
 */
#include "ui/cards/listcardframe.h"

#include "dashboard/data/listcardrules.h"
#include "engine/widgets/look.h"
#include "locale/translations.h"
#include "ui/askassistantbutton.h"
#include "ui/cards/cardlook.h"

#include <QtCore/QTimer>

#include <QtCore/QPointer>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;
namespace look = tolvane::engine::look;

namespace tolvane::ui {

// m_body, m_rowsPage and m_rows are built from one another, so their declaration order in the
// class matters. The title and error labels start as null and are created in the body, before any
// other method can use them.
ListCardFrame::ListCardFrame(DashboardContextPtr context, QString requestName, int dashboardScreenId,
                             const QString &titleKey, QWidget *parent, ListCardTimings timings)
    : DashboardCard(std::move(context), std::move(requestName), dashboardScreenId, parent),
      m_icon(new QLabel(this)), m_title(nullptr), m_headerButton(new QPushButton(this)),
      m_body(new QStackedWidget(this)), m_rowsPage(new QWidget(m_body)), m_rows(new QVBoxLayout(m_rowsPage)),
      m_errorText(nullptr), m_assistantSlot(new QVBoxLayout), m_timings(timings)
{
    setObjectName(u"ListCard"_s);
    setStyleSheet(look::cardStyle(objectName()));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(10);

    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    m_icon->setFont(look::iconFont(20));
    m_icon->hide();
    header->addWidget(m_icon);
    QFont titleFont = look::font(15, QFont::Bold);
    m_title = look::textLabel(texts().translate(titleKey), titleFont, look::OnSurface, this);
    m_title->setObjectName(u"listCardTitle"_s);
    header->addWidget(m_title, 1);
    m_headerButton->setObjectName(u"listCardHeaderButton"_s);
    m_headerButton->setCursor(Qt::PointingHandCursor);
    m_headerButton->setStyleSheet(look::textButtonStyle(look::Primary));
    m_headerButton->hide();
    // Connected once for the life of the card; setHeader() only swaps m_headerAction, so repeated
    // renders never stack up connections.
    connect(m_headerButton, &QPushButton::clicked, this, [this] {
        if (m_headerAction)
            m_headerAction();
    });
    header->addWidget(m_headerButton);
    column->addLayout(header);

    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(8);
    // The order of the pages is fixed: rows 0, progress 1, error 2. showLoading() and showError()
    // select theirs by index.
    m_body->addWidget(m_rowsPage);
    m_body->addWidget(progressPage(m_body));
    auto *errorPage = new QWidget(m_body);
    auto *errorColumn = new QVBoxLayout(errorPage);
    errorColumn->addWidget(look::iconLabel(u"error_outline"_s, 40, look::Red, errorPage), 0, Qt::AlignHCenter);
    m_errorText = look::textLabel(QString(), look::font(13), look::Red, errorPage);
    m_errorText->setObjectName(u"listCardError"_s);
    m_errorText->setAlignment(Qt::AlignCenter);
    errorColumn->addWidget(m_errorText);
    m_body->addWidget(errorPage);
    column->addWidget(m_body);
    column->addLayout(m_assistantSlot);
}

QList<QWidget *> ListCardFrame::rowWidgets() const
{
    QList<QWidget *> widgets;
    // Only items that are widgets are listed; spacers and nested layouts in the column are
    // skipped.
    for (int i = 0; i < m_rows->count(); ++i) {
        if (QWidget *w = m_rows->itemAt(i)->widget())
            widgets << w;
    }
    return widgets;
}

const farm::FarmDataFields *ListCardFrame::loadedFarm() const
{
    return farm::loadedFarmData(context().farmData.state());
}

std::optional<qint64> ListCardFrame::farmShown() const
{
    return dashboard::loadedFarmId(context().farmData.state());
}

void ListCardFrame::setCardName(const QString &name)
{
    setObjectName(name);
    // The style sheet is made for a given object name, so it has to be rebuilt whenever the name
    // changes.
    setStyleSheet(look::cardStyle(name));
}

QString ListCardFrame::farmKey(const QString &prefix) const
{
    return prefix + QString::number(farmShown().value_or(0));
}

bool ListCardFrame::showStatusView(dashboard::ComputationStatus status, const QString &errorKey)
{
    const bool loading =
        status == dashboard::ComputationStatus::queued || status == dashboard::ComputationStatus::computing;
    // Any other status leaves the frame untouched and the caller draws its rows.
    if (!loading && status != dashboard::ComputationStatus::error)
        return false;
    // The header button and assistant strip of an earlier rows view would otherwise stay around
    // the loading or error page.
    setHeader({}, {}, {});
    setAssistant({}, {}, {});
    if (loading)
        showLoading();
    else
        showError(texts().translate(errorKey));
    return true;
}

void ListCardFrame::setHeader(const QString &icon, const QString &buttonText, std::function<void()> action)
{
    m_icon->setText(look::iconGlyph(icon));
    m_icon->setStyleSheet(u"color:%1; background:transparent;"_s.arg(look::Primary.name()));
    m_icon->setVisible(!icon.isEmpty());
    m_headerAction = std::move(action);
    m_headerButton->setText(buttonText);
    // Tests the member, because `action` has been moved from by now.
    m_headerButton->setVisible(static_cast<bool>(m_headerAction));
}

QVBoxLayout *ListCardFrame::beginRows()
{
    // Taking item 0 shifts the rest down, so the loop ends when the column is empty. takeAt()
    // hands over the item but does not delete its widget, hence both deletes. Pointers got earlier
    // from rowWidgets() or addEmptyMessage() dangle afterwards.
    while (QLayoutItem *item = m_rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_view = View::rows;
    m_body->setCurrentWidget(m_rowsPage);
    return m_rows;
}

void ListCardFrame::showLoading()
{
    m_view = View::loading;
    m_body->setCurrentIndex(1);
}

void ListCardFrame::showError(const QString &message)
{
    m_view = View::error;
    m_errorText->setText(message);
    m_body->setCurrentIndex(2);
}

void ListCardFrame::setAssistant(const QString &cardKey, const QString &label, const QString &contextText)
{
    // The separators keep different texts apart: "ab" with "c" and "a" with "bc" would otherwise
    // join to the same string.
    const QString shown = cardKey + u'\n' + label + u'\n' + contextText;
    // Cards call this on every render; with unchanged texts the existing button stays instead of
    // being rebuilt.
    if (m_assistant && shown == m_assistantShown)
        return;
    delete m_assistant;
    m_assistant = nullptr;
    m_assistantShown = shown;
    if (label.isEmpty())
        return;
    // The hooks are handed to the button, so they hold a guarded pointer that turns null with the
    // card rather than a bare `this`.
    QPointer<ListCardFrame> self(this);
    AssistantHooks hooks{
        [self](const QString &key, const QString &text) {
            if (self && self->context().explainCard)
                self->context().explainCard(self, key, text);
        },
        [self] {
            if (self && self->context().openAssistant)
                self->context().openAssistant(self);
        },
    };
    m_assistant = new AskAssistantButton(cardKey, label, contextText, false, std::move(hooks), this);
    m_assistantSlot->addWidget(m_assistant);
}

// Appends to the rows column, so call it after beginRows(); otherwise it lands beneath the rows
// already there.
QLabel *ListCardFrame::addEmptyMessage(const QString &text, bool italic)
{
    QLabel *message = look::textLabel(text, look::font(12, QFont::Normal, italic), look::Muted, m_rowsPage);
    message->setObjectName(u"listCardEmptyMessage"_s);
    message->setAlignment(Qt::AlignCenter);
    m_rows->addWidget(message);
    return message;
}

QCoro::Task<> ListCardFrame::deleteReportOnConfirm(qint64 reportId, DeleteConfirmTexts question)
{
    if (m_deleting.contains(reportId))
        co_return;
    QPointer<ListCardFrame> self(this);
    const bool confirmed = co_await confirmDelete(this, std::move(question));
    // `self` must be tested first, as m_deleting belongs to a card that may be gone. The id is
    // looked up again because another confirmation for the same report may have gone through
    // during the wait.
    if (!self || !confirmed || m_deleting.contains(reportId))
        co_return;
    const std::optional<qint64> farm = farmShown();
    if (!farm || !context().deleteReport)
        co_return;
    // The context outlives a card closed meanwhile, so the wait below never reads a freed hook.
    const DashboardContextPtr keep = contextPtr();
    // Marked before the redraw, so that render() already sees isDeleting() as true for this
    // report. The exits above come before the mark and have nothing to undo.
    m_deleting.insert(reportId);
    render();
    QCoro::Task<farm::OperationOutcome> deleting = keep->deleteReport(reportId, *farm);
    const farm::OperationOutcome outcome = co_await std::move(deleting);
    if (!self)
        co_return;
    // Unmarked on failure too, so the user can try the deletion again.
    m_deleting.remove(reportId);
    if (!outcome.succeeded())
        look::showSnack(this, outcome.message, look::SnackKind::Error);
    // Runs after success and failure alike, by default 500 ms later. A card hidden by then asks
    // for nothing, and one destroyed by then takes the timer with it.
    QTimer::singleShot(m_timings.askAgainAfterDelete, this, [this] {
        if (isVisible())
            requestData();
    });
    // Clears the deleting state at once instead of waiting for the list to be asked for again.
    render();
}

} // namespace tolvane::ui
