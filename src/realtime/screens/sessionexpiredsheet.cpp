/*
 * Builds the session-expired notice as a vertical stack of icon, heading, message and button. The
 * texts are set once in the constructor, so a later language change does not reach an open sheet.
 * A click on the button is only passed on as acknowledged(); closing the sheet is left to the
 * listener.
 */
#include "realtime/screens/sessionexpiredsheet.h"

#include "locale/translations.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tolvane::realtime {

SessionExpiredSheet::SessionExpiredSheet(const QString &message, const locale::Translations *translations,
                                         QWidget *parent)
    : QWidget(parent)
{
    // Used only inside the constructor, so the translations need not outlive it.
    const auto tr = [translations](const QString &key) {
        return locale::Translations::translateOrEnglish(translations, key);
    };
    setObjectName(u"SessionExpiredSheet"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 16, 24, 24);
    layout->setSpacing(12);

    // The icon font draws this word as a padlock through a ligature; without that font the word
    // itself shows.
    auto *icon = new QLabel(u"lock"_s, this);
    icon->setObjectName(u"SessionExpiredIcon"_s);
    icon->setTextFormat(Qt::PlainText);
    icon->setAlignment(Qt::AlignCenter);
    icon->setStyleSheet(u"font-family:'Material Icons'; font-size:50px; color:#ef5350;"_s);

    m_heading = new QLabel(tr(u"sessionExpired.heading"_s), this);
    m_heading->setObjectName(u"SessionExpiredHeading"_s);
    m_heading->setTextFormat(Qt::PlainText);
    m_heading->setAlignment(Qt::AlignCenter);
    m_heading->setStyleSheet(u"font-size:18px; font-weight:600; color:#ffffff;"_s);

    // The text may come from the server: never rich text.
    m_message = new QLabel(message.isEmpty() ? tr(u"sessionExpired.message"_s) : message, this);
    m_message->setObjectName(u"SessionExpiredMessage"_s);
    m_message->setTextFormat(Qt::PlainText);
    // Without wrapping, a long message would stretch the sheet to the width of one line.
    m_message->setWordWrap(true);
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setStyleSheet(u"font-size:14px; color:#e0e0e0;"_s);

    m_ok = new QPushButton(tr(u"common.ok"_s), this);
    m_ok->setObjectName(u"SessionExpiredOk"_s);
    m_ok->setDefault(true);
    connect(m_ok, &QPushButton::clicked, this, &SessionExpiredSheet::acknowledged);

    layout->addWidget(icon);
    layout->addWidget(m_heading);
    layout->addWidget(m_message);
    layout->addWidget(m_ok, 0, Qt::AlignRight);
}

QString SessionExpiredSheet::heading() const
{
    return m_heading->text();
}

// Gives the text on display, which is the translated fallback when the constructor got no message.
QString SessionExpiredSheet::message() const
{
    return m_message->text();
}

} // namespace tolvane::realtime
