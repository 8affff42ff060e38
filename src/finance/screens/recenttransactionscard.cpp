/*
 * Draws a short list of the selected farm's transactions from the dashboard's computed data and
 * deletes one on request. render() wipes the rows and builds them again from the farm state and
 * the stored JSON, keeping the parsed transactions in m_shown. A row widget paints itself and
 * merely signals a click on the strip at its end; the card then looks the id up in m_shown, asks,
 * sends the deletion and polls for its answer. The list is not edited locally, so a deleted row
 * goes away with a later render().
 */
#include "finance/screens/recenttransactionscard.h"

#include "dashboard/data/cardrefreshprotocol.h"
#include "dashboard/data/cardrequests.h"
#include "engine/widgets/look.h"
#include "engine/widgets/navigator.h"
#include "finance/financeoperationscontroller.h"
#include "finance/screens/financeicons.h"
#include "finance/screens/financewidgets.h"
#include "finance/screens/transactionform.h"
#include "finance/screens/transactionrows.h"
#include "locale/numberforms.h"
#include "locale/translations.h"
#include "ui/screenpush.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include <qcoro/qcorotimer.h>

using namespace Qt::StringLiterals;

namespace tolvane::finance {

namespace look = engine::look;

namespace {

// Used both in watchedKeys() and in render(). The two must agree, or the card would watch one
// entry and draw another.
const QString DataKey = u"recentTransactionsData"_s;

// Empties the layout, widgets included, since deleting a layout item leaves its widget alive.
// deleteLater() keeps a widget that is still handling an event from being destroyed under it.
void clear(QVBoxLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        delete item;
    }
}

} // namespace

// Keeps its own copies of the transaction and the look but only a reference to the translations,
// which therefore have to outlive the row. The parameter `look` hides the namespace alias of that
// name in here.
TransactionRowWidget::TransactionRowWidget(db::Transaction transaction, TransactionRowLook look,
                                           const locale::Translations &t, QWidget *parent)
    : QWidget(parent), m_transaction(std::move(transaction)), m_look(std::move(look)), m_t(t)
{
    setObjectName(u"TransactionRow_%1"_s.arg(m_transaction.transactionId));
    setMinimumHeight(TransactionRowDelegate::RowHeight);
    setCursor(Qt::ArrowCursor);
    setMouseTracking(true);
}

// The height is that of the transaction list's delegate, so rows here match those of the full
// list.
QSize TransactionRowWidget::sizeHint() const
{
    return {320, TransactionRowDelegate::RowHeight};
}

void TransactionRowWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintTransactionRow(&painter, rect(), layoutDirection(), m_transaction, m_look, m_t);
}

void TransactionRowWidget::mouseReleaseEvent(QMouseEvent *event)
{
    const int x = int(event->position().x());
    // The control is painted, not a child widget, so the click is matched by position:
    // ControlWidth plus a 12 pixel margin at the row's end. In a row 320 wide that is x above 308
    // - ControlWidth, or x below 12 + ControlWidth when the layout runs right to left.
    const bool onControl = layoutDirection() == Qt::RightToLeft ? x < 12 + TransactionRowDelegate::ControlWidth
                                                                : x > width() - 12 - TransactionRowDelegate::ControlWidth;
    if (event->button() == Qt::LeftButton && onControl)
        Q_EMIT controlPressed();
    QWidget::mouseReleaseEvent(event);
}

RecentTransactionsCard::RecentTransactionsCard(ui::DashboardContextPtr context, FinanceServicesPtr services,
                                               QWidget *parent)
    : DashboardCard(std::move(context), u"RequestRecentTransactionsData"_s, dashboard::FinanceScreen, parent),
      m_services(std::move(services))
{
    setObjectName(u"RecentTransactionsCard"_s);
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(look::cardStyle(u"RecentTransactionsCard"_s, 16));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(4, 12, 4, 8);
    column->setSpacing(4);
    auto *header = new QHBoxLayout;
    header->setContentsMargins(12, 0, 8, 0);
    m_title = look::textLabel(tr(u"recentTransactionsWidget.title"_s), look::font(16, QFont::Bold), look::OnSurface, this);
    // Leaves room for two lines: a line spacing of 20 gives 20 * 2 + 2 = 42 pixels.
    m_title->setMaximumHeight(QFontMetrics(m_title->font()).lineSpacing() * 2 + 2);
    header->addWidget(m_title, 1);
    m_seeAll = new QPushButton(tr(u"common.seeAll"_s), this);
    m_seeAll->setObjectName(u"SeeAllButton"_s);
    m_seeAll->setFlat(true);
    m_seeAll->setCursor(Qt::PointingHandCursor);
    m_seeAll->setStyleSheet(look::textButtonStyle(look::Primary));
    header->addWidget(m_seeAll);
    column->addLayout(header);
    // Repeats the condition under which render() shows the button, so the list is not opened
    // without dashboard data.
    connect(m_seeAll, &QPushButton::clicked, this, [this] {
        if (!m_services->dashboardData)
            return;
        QCoro::Task<std::any> pushed = ui::pushScreenDynamic(this, new TransactionsScreen(m_services));
        Q_UNUSED(pushed);
    });
    m_rows = new QVBoxLayout;
    m_rows->setSpacing(0);
    column->addLayout(m_rows);
    // Needs m_rows and m_seeAll, so it comes after both are made.
    render();
}

QString RecentTransactionsCard::tr(const QString &key) const
{
    return m_services->translations->translate(key);
}

QStringList RecentTransactionsCard::watchedKeys() const
{
    return {DataKey};
}

// Only sends. The result is not returned here; render() finds it in the dashboard state.
void RecentTransactionsCard::requestData()
{
    send(dashboard::recentTransactionsCardRequests(requestContext()));
}

// Ends in one of three states: waiting for the farm data, nothing to list, or rows. m_shown is
// filled before the rows are built, and confirmAndDelete() accepts just the ids found in it.
void RecentTransactionsCard::render()
{
    clear(m_rows);
    m_shown.clear();
    // One state held for the whole method, so that `loaded`, the lookups and the category labels
    // all refer to the same data.
    const farm::FarmDataState farmState = context().farmData.state();
    const farm::FarmDataLoadedState *loaded = farm::loadedFarmData(farmState);
    m_loading = loaded == nullptr;
    m_seeAll->setVisible(!m_loading && m_services->dashboardData);
    if (!loaded) {
        auto *waiting = look::textLabel(tr(u"recentTransactionsWidget.loading"_s), look::font(13), look::Muted, this);
        waiting->setObjectName(u"RecentTransactionsLoading"_s);
        waiting->setAlignment(Qt::AlignCenter);
        waiting->setMinimumHeight(120);
        m_rows->addWidget(waiting);
        return;
    }
    // With no farm selected the id is 0, and only an entry stored for farm 0 would pass the test
    // below.
    const qint64 farmId = loaded->selectedFarmId.value_or(0);
    // The value and its entry are fetched separately, because the farm the value belongs to is
    // recorded on the entry.
    const nlohmann::json *stored = dashboard::readComputedData(context().dashboard.state(), DataKey);
    const dashboard::DataEntry *entry = nullptr;
    if (const auto it = context().dashboard.state().entries.constFind(DataKey);
        it != context().dashboard.state().entries.cend())
        entry = &*it;
    // Another farm's list never shows here.
    if (stored && stored->is_object() && entry && entry->farmId == farmId) {
        const auto rows = stored->find("transactions");
        if (rows != stored->end() && rows->is_array())
            for (const nlohmann::json &row : *rows) {
                // Keeps the stored order and does not sort: of 10 stored rows the first 6 are
                // taken. The cast avoids comparing a signed with an unsigned number.
                if (m_shown.size() >= std::size_t(MaxShown))
                    break;
                m_shown.push_back(transactionOfPageRow(row, farmId));
            }
    }
    // Also reached when the entry is missing or belongs to another farm, not just when a farm has
    // no transactions.
    if (m_shown.empty()) {
        auto *empty = new QWidget(this);
        empty->setObjectName(u"NoRecentTransactions"_s);
        empty->setMinimumHeight(200);
        auto *column = new QVBoxLayout(empty);
        column->addStretch(1);
        QLabel *icon = icons::label(u"receipt_long"_s, 48, look::Grey, empty);
        icon->setAlignment(Qt::AlignCenter);
        column->addWidget(icon);
        for (const auto &[key, colour] : {std::pair{u"recentTransactionsWidget.noTransactions"_s, look::OnSurface},
                                          std::pair{u"recentTransactionsWidget.addToSeeHere"_s, look::Muted}}) {
            QLabel *text = look::textLabel(tr(key), look::font(13), colour, empty);
            text->setAlignment(Qt::AlignCenter);
            column->addWidget(text);
        }
        column->addStretch(1);
        m_rows->addWidget(empty);
        return;
    }
    const RowLookups lookups(farmState);
    const locale::Translations &t = *m_services->translations;
    const QDateTime now = context().clock.now();
    int number = 0;
    for (const db::Transaction &transaction : m_shown) {
        const db::Account account = lookups.accountOfTransaction(transaction, t);
        TransactionRowLook shown;
        // Numbers run from 1 in display order, whatever the transaction ids are.
        shown.number = ++number;
        // The card names a category with its main category ("Feed > Layer Feed"), as the record form does.
        const QString path = transaction.subcategory && *transaction.subcategory > 0
                                 ? formOfTransaction(transaction, farmState, t).categoryLabel
                                 : QString();
        // Without a subcategory, or with one of 0 or less, the path is empty and the row takes the
        // general title for its record type.
        shown.category = path.isEmpty() ? uncategorisedTitle(transaction.recordType, t) : path;
        shown.account = account.accountName;
        shown.currency = account.currency;
        shown.paymentMethod = lookups.paymentMethodLabel(transaction.paymentMethodId, t, false);
        shown.day = relativeDayLabel(transaction.date, now, t);
        // The button deletes, so it shows the delete icon.
        shown.controlIcon = u"delete"_s;
        auto *row = new TransactionRowWidget(transaction, shown, t, this);
        row->setToolTip(t.translate(u"recentTransactionsWidget.deleteTooltip"_s).toHtmlEscaped());
        // Captures the id by value, since the transaction the loop refers to is gone after the
        // next render().
        connect(row, &TransactionRowWidget::controlPressed, this, [this, id = transaction.transactionId] {
            QCoro::Task<> deleting = confirmAndDelete(QString::number(id));
            Q_UNUSED(deleting);
        });
        m_rows->addWidget(row);
    }
}

// An id that is not in m_shown is ignored, and so is text that is no number. m_deleting is set
// before the question opens and cleared on each way out that leaves the card alive.
QCoro::Task<> RecentTransactionsCard::confirmAndDelete(QString idText)
{
    std::optional<qint64> id;
    for (const db::Transaction &transaction : m_shown)
        if (QString::number(transaction.transactionId) == idText)
            id = transaction.transactionId;
    if (!id || m_deleting)
        co_return;
    QPointer<RecentTransactionsCard> self(this);
    // A copy of the pointer, so that the waits below do not reach through a card that may be gone.
    const FinanceServicesPtr services = m_services;
    m_deleting = true;
    const bool confirmed =
        co_await widgets::confirm(this, u"DeleteRecentTransaction"_s, tr(u"recentTransactionsWidget.deleteConfirmTitle"_s),
                                  tr(u"recentTransactionsWidget.deleteConfirmMessage"_s), tr(u"common.cancel"_s),
                                  tr(u"common.delete"_s));
    if (!self)
        co_return;
    if (!confirmed) {
        m_deleting = false;
        co_return;
    }
    widgets::showMessage(this, *services, tr(u"recentTransactionsWidget.deleting"_s), look::Orange);
    // The deletion's own answer, not whichever operation answers first; a denial or network failure is a failure.
    auto outcome = std::make_shared<std::optional<farm::OperationOutcome>>();
    // The answer goes into a shared slot, not a plain local: it may come after the deadline, when
    // this coroutine has ended, and the lambda's own share keeps the slot valid.
    QCoro::connect(services->operations.run(DeleteTransactionRequested{*id}), this,
                   [outcome](const farm::OperationOutcome &answer) { *outcome = answer; });
    // A steady clock is not moved by changes to the system time. The loop looks about every 20 ms,
    // so a wait of 10 seconds would take at most about 500 looks, and it ends early once the slot
    // is filled.
    const auto deadline = std::chrono::steady_clock::now() + services->timings.deleteWait;
    while (!*outcome && std::chrono::steady_clock::now() < deadline) {
        co_await QCoro::sleepFor(std::chrono::milliseconds(20));
        if (!self)
            co_return;
    }
    // Cleared even when no answer came, so a late one does not block further deletions. An empty
    // slot means the answer is late, not that the deletion failed, and gets its own message.
    m_deleting = false;
    if (!*outcome)
        widgets::showMessage(this, *services,
                             services->translations->translate(
                                 u"financeMessages.deleteLate"_s,
                                 {{u"seconds"_s, locale::integerText(std::chrono::duration_cast<std::chrono::seconds>(services->timings.deleteWait).count())}}),
                             look::Red);
    else if ((*outcome)->succeeded())
        widgets::showMessage(this, *services, tr(u"recentTransactionsWidget.deleteSuccess"_s), look::Green);
    else
        widgets::showMessage(this, *services, tr(u"recentTransactionsWidget.deleteFailed"_s), look::Red);
}

} // namespace tolvane::finance
