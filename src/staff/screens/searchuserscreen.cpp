/*
 * Lets the user look up an account by text and pick one to send an employment offer to. What shows
 * follows from three members: whether a search runs, a message, and the last results. The handlers
 * change these and then call rebuild(), the one place that switches the stacked body. search() is
 * a coroutine that takes its services and query along, waits for the client, and writes its answer
 * back if the screen still exists and no newer search has begun.
 */
#include "staff/screens/searchuserscreen.h"

#include "engine/widgets/fittedlines.h"
#include "engine/widgets/look.h"
#include "engine/widgets/tapframe.h"
#include "farm/operationcalls.h"
#include "staff/employmentrequest.h"
#include "staff/screens/sendrequestscreen.h"
#include "staff/screens/staffwidgets.h"
#include "ui/screenpush.h"

#include <QtCore/QPointer>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tolvane::staff {

namespace look = engine::look;

namespace {

/// The longest search text sent.
constexpr int MaxQueryLength = 100;

} // namespace

SearchUserScreen::SearchUserScreen(StaffServicesPtr services, QWidget *parent)
    : QWidget(parent), m_services(std::move(services)), m_body(new QStackedWidget(this))
{
    const StaffScreenServices &s = *m_services;
    QVBoxLayout *layout = widgets::pageLayout(this, u"SearchUserScreen"_s);
    layout->addWidget(widgets::pageBar(this, s.tr(u"staff.searchUser.title"_s)));

    QVBoxLayout *rows = nullptr;
    QFrame *box = widgets::card(this, &rows);
    auto *fieldRow = new QHBoxLayout;
    m_field = new QLineEdit(box);
    m_field->setObjectName(u"UserSearchField"_s);
    m_field->setPlaceholderText(s.tr(u"staff.searchUser.searchPlaceholder"_s));
    // The limit counts what is typed, blanks at the ends included, since search() trims
    // afterwards.
    m_field->setMaxLength(MaxQueryLength);
    m_field->setMinimumHeight(44);
    m_field->addAction(look::icon(u"search"_s, 20, look::Muted), QLineEdit::LeadingPosition);
    fieldRow->addWidget(m_field, 1);
    m_clear = widgets::iconButton(u"clear"_s, box);
    m_clear->setObjectName(u"ClearButton"_s);
    fieldRow->addWidget(m_clear);
    rows->addLayout(fieldRow);
    m_search = widgets::button(s.tr(u"staff.searchUser.searchButton"_s), look::Primary, true, box, u"search"_s);
    m_search->setObjectName(u"SearchButton"_s);
    rows->addWidget(m_search);
    auto *info = new QHBoxLayout;
    info->addWidget(look::iconLabel(u"info_outline"_s, 16, look::Muted, box), 0, Qt::AlignTop);
    info->addWidget(look::textLabel(s.tr(u"staff.searchUser.searchInfo"_s), look::font(12), look::Muted, box), 1);
    rows->addLayout(info);
    auto *boxRow = new QHBoxLayout;
    boxRow->setContentsMargins(16, 8, 16, 8);
    boxRow->addWidget(box);
    layout->addLayout(boxRow);

    m_start = widgets::messageView(m_body, u"person_search"_s, look::Grey, s.tr(u"staff.searchUser.searchTitle"_s),
                                   s.tr(u"staff.searchUser.searchHint"_s));
    m_start->setObjectName(u"StartView"_s);
    m_body->addWidget(m_start);
    m_progress = widgets::progressView(m_body);
    m_body->addWidget(m_progress);
    m_listView = new QWidget(m_body);
    m_list = new QVBoxLayout(look::scrollContent(m_listView));
    m_list->setContentsMargins(16, 4, 16, 16);
    m_list->setSpacing(10);
    m_body->addWidget(m_listView);
    layout->addWidget(m_body, 1);

    // This also runs when the clear button empties the field, so that button hides itself without
    // further code.
    connect(m_field, &QLineEdit::textChanged, this, [this] { m_clear->setVisible(!m_field->text().isEmpty()); });
    connect(m_field, &QLineEdit::returnPressed, this, [this] { search(); });
    connect(m_search, &QPushButton::clicked, this, [this] { search(); });
    connect(m_clear, &QPushButton::clicked, this, [this] {
        m_field->clear();
        m_results.clear();
        m_message.clear();
        rebuild();
    });
    // The field starts empty and has sent no textChanged yet, so the button must be hidden by hand
    // once.
    m_clear->setVisible(false);
    rebuild();
}

QCoro::Task<> SearchUserScreen::search()
{
    // The screen can be destroyed while the reply is awaited. The guarded pointer tells whether it
    // still exists, and the copied shared pointer keeps the services alive for the code after the
    // wait.
    QPointer<SearchUserScreen> self(this);
    const StaffServicesPtr services = m_services;
    const QString query = m_field->text().trimmed();
    // The length is taken after trimming: " a " counts as 1 and is refused without a request,
    // while "ab" counts as 2 and is sent.
    if (query.size() < 2) {
        m_message = services->tr(u"staff.searchUser.minTwoChars"_s);
        m_results.clear();
        rebuild();
        co_return;
    }
    // Pressing Return starts a search even while the button is disabled, so two can overlap. If
    // search 4 is waiting when 5 starts, the answer to 4 finds m_seq at 5 and is dropped, and
    // m_searching stays true for 5.
    const quint64 seq = ++m_seq;
    m_searching = true;
    m_message.clear();
    rebuild();
    std::vector<nlohmann::json> users;
    std::optional<QString> failure;
    // The call and the reading of its reply share the try, so an exception from either becomes
    // text to show. The results go into locals until the checks below have passed.
    try {
        const nlohmann::json reply = co_await services->client().searchUsers(query);
        users = mapsOfReply(reply, "users");
    } catch (const std::exception &e) {
        failure = farm::shownErrorText(e, *services->translations);
    }
    // The pointer is tested first because m_seq is a member and can't be read once the screen is
    // gone.
    if (!self || seq != m_seq)
        co_return;
    m_searching = false;
    if (failure) {
        m_results.clear();
        m_message = services->tr(u"staff.searchUser.errorOccurred"_s) + u": "_s + *failure;
    } else {
        // An empty result is turned into a message, since rebuild() would otherwise take no
        // message and no results for the start page.
        m_results = std::move(users);
        if (m_results.empty())
            m_message = services->tr(u"staff.searchUser.noResultsMessage"_s, {{u"query"_s, query}});
    }
    rebuild();
}

void SearchUserScreen::openOffer(const nlohmann::json &user)
{
    // The task isn't awaited, so this returns without waiting for the offer form to close, and
    // nothing is read from its result.
    QCoro::Task<std::any> pushed = ui::pushScreenDynamic(this, new SendEmploymentRequestScreen(m_services, user));
    Q_UNUSED(pushed);
}

QString SearchUserScreen::shownView() const
{
    QWidget *current = m_body->currentWidget();
    if (current == m_progress)
        return u"searching"_s;
    if (current == m_listView)
        return u"results"_s;
    // The message view is made anew by rebuild(), so it is recognised by being none of the three
    // lasting pages.
    return current == m_start ? u"start"_s : u"message"_s;
}

// Brings the body in line with the state, in a fixed order: a running search wins over a message,
// a message over results, and with none of them the start page shows.
void SearchUserScreen::rebuild()
{
    const StaffScreenServices &s = *m_services;
    m_search->setEnabled(!m_searching);
    if (m_messageView) {
        m_body->removeWidget(m_messageView);
        m_messageView->hide();
        // The call may come from a click on the Try again button inside this very view, as
        // search() runs up to its first wait within the click. Deleting the view at once would
        // destroy the button while it is still sending its signal.
        m_messageView->deleteLater();
        m_messageView = nullptr;
    }
    if (m_searching) {
        m_body->setCurrentWidget(m_progress);
        return;
    }
    if (!m_message.isEmpty()) {
        QPushButton *again = widgets::button(s.tr(u"staff.searchUser.tryAgain"_s), look::Primary, false, nullptr, u"refresh"_s);
        again->setObjectName(u"TryAgainButton"_s);
        connect(again, &QPushButton::clicked, this, [this] { search(); });
        m_messageView = widgets::messageView(m_body, u"error_outline"_s, look::Red, QString(), m_message, again);
        // This relies on messageView() holding a label named MessageText, as the pointer found is
        // used straight away.
        m_messageView->findChild<QLabel *>(u"MessageText"_s)->setStyleSheet(u"color: %1;"_s.arg(look::Red.name()));
        m_body->addWidget(m_messageView);
        m_body->setCurrentWidget(m_messageView);
        return;
    }
    if (m_results.empty()) {
        m_body->setCurrentWidget(m_start);
        return;
    }
    // Old cards are removed here and not when the results change, so they can outlive the entries
    // of m_results they were made from.
    widgets::clear(m_list);
    for (const nlohmann::json &user : m_results) {
        auto *card = new engine::TapFrame;
        card->setObjectName(u"UserCard"_s);
        card->setCursor(Qt::PointingHandCursor);
        // The selector names the card, so the background and corners aren't passed on to the
        // labels and the button inside it.
        card->setStyleSheet(u"QFrame#UserCard { background: %1; border-radius: 12px; }"_s.arg(look::Card.name()));
        auto *line = new QHBoxLayout(card);
        line->setContentsMargins(14, 12, 14, 12);
        line->setSpacing(12);
        line->addWidget(widgets::roundIcon(u"person"_s, look::Primary, 44, card));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        // The alias comes first, then the user name, then the translated word for an unknown user.
        QLabel *name = look::textLabel(textOf(user, "user_alias").value_or(textOf(user, "username").value_or(
                                           s.tr(u"staff.searchUser.unknownUser"_s))),
                                       look::font(15, QFont::Bold), look::OnSurface, card);
        name->setObjectName(u"UserName"_s);
        texts->addWidget(name);
        QLabel *id = look::textLabel(s.tr(u"staff.searchUser.idLabel"_s, {{u"id"_s, textOr(user, "username", u"N/A"_s)}}),
                                     look::font(12), look::Muted, card);
        id->setObjectName(u"UserId"_s);
        texts->addWidget(id);
        if (auto email = textOf(user, "email")) {
            // An address has no blanks to wrap at: a long one gives up its middle rather than pushing the
            // button off the card.
            auto *address = new look::FittedLinesLabel(*email, 1, card);
            address->setObjectName(u"UserEmail"_s);
            address->setFont(look::font(12));
            address->setStyleSheet(u"color: %1;"_s.arg(look::Muted.name()));
            texts->addWidget(address);
        }
        line->addLayout(texts, 1);
        QPushButton *send = widgets::button(s.tr(u"staff.searchUser.sendRequest"_s), look::Green, true, card);
        send->setObjectName(u"SendRequestButton"_s);
        line->addWidget(send);
        // The lambdas hold their own copy of the user. A reference into m_results would dangle as
        // soon as a new search replaced the vector while the cards were still there.
        connect(send, &QPushButton::clicked, this, [this, user] { openOffer(user); });
        connect(card, &engine::TapFrame::tapped, this, [this, user] { openOffer(user); });
        m_list->addWidget(card);
    }
    // The stretch takes the spare height, so a few cards stay at the top instead of spreading out.
    m_list->addStretch(1);
    m_body->setCurrentWidget(m_listView);
}

} // namespace tolvane::staff
