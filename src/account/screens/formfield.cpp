/*
 * Joins a title, a line edit and an error line into one field, with an optional eye for passwords.
 * Validation runs through validate, which asks the rule and hands its answer to setError; later
 * edits repeat the check only while an error shows. The eye merely emits revealToggled, so the
 * characters appear only once a listener, such as the one set by revealTogether, calls
 * setRevealed.
 */
#include "account/screens/formfield.h"

#include "account/screens/accountstyle.h"

#include <QtGui/QAction>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QStyle>
#include <QtWidgets/QVBoxLayout>

#include <memory>

using namespace Qt::StringLiterals;

namespace tolvane::account {

FormField::FormField(const QString &label, const QString &name, Kind kind, QWidget *parent) : QWidget(parent)
{
    auto *title = style::textLabel(label, this, u"FieldLabel"_s);
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(name);
    m_edit->setAccessibleName(label);
    m_error = style::textLabel(QString(), this, u"FieldError"_s);
    m_error->hide();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(title);
    layout->addWidget(m_edit);
    layout->addWidget(m_error);

    if (kind == Kind::Password) {
        m_eye = m_edit->addAction(QIcon(), QLineEdit::TrailingPosition);
        m_eye->setObjectName(name + u"Eye"_s);
        connect(m_eye, &QAction::triggered, this, &FormField::revealToggled);
        // Sets password echo from the start, so the characters are never shown before someone asks
        // for them.
        setRevealed(false);
    }
}

QString FormField::text() const
{
    return m_edit->text();
}

void FormField::setText(const QString &text)
{
    m_edit->setText(text);
}

bool FormField::setError(const std::optional<QString> &message)
{
    m_error->setText(message.value_or(QString()));
    m_error->setVisible(message.has_value());
    m_edit->setProperty("invalid", message.has_value());
    // A changed property does not restyle a widget by itself; unpolish and polish make the sheet's
    // [invalid="true"] rule take effect or lapse.
    m_edit->style()->unpolish(m_edit);
    m_edit->style()->polish(m_edit);
    return !message;
}

QString FormField::error() const
{
    // isHidden() reports an explicit hide, so an error counts even while the page around the field
    // is not on screen.
    return m_error->isHidden() ? QString() : m_error->text();
}

void FormField::setRule(Rule rule)
{
    // The edit is connected once, with the first rule. The slot calls validate(), which reads
    // m_rule afresh, so a later rule needs no second connection.
    const bool first = !m_rule;
    m_rule = std::move(rule);
    if (first) {
        connect(m_edit, &QLineEdit::textChanged, this, [this] {
            if (!m_error->isHidden())
                validate();
        });
    }
}

bool FormField::validate()
{
    return setError(m_rule ? m_rule(text()) : std::nullopt);
}

void FormField::recheckOnEditsOf(FormField *other)
{
    // Checks only while an error shows, so typing the password does not mark a confirmation the
    // user has yet to reach.
    connect(other->lineEdit(), &QLineEdit::textChanged, this, [this] {
        if (!m_error->isHidden())
            validate();
    });
}

void FormField::setRevealed(bool revealed)
{
    if (!m_eye)
        return;
    m_edit->setEchoMode(revealed ? QLineEdit::Normal : QLineEdit::Password);
    // The open eye while the password shows, the crossed-out eye while it is hidden.
    m_eye->setIcon(style::materialIcon(revealed ? u"visibility"_s : u"visibility_off"_s, style::Muted, 20));
    m_eye->setToolTip(revealed ? m_hideTip : m_showTip);
}

void FormField::setRevealTips(QString show, QString hide)
{
    m_showTip = std::move(show);
    m_hideTip = std::move(hide);
    // Runs setRevealed again with the current state, just to put the new tip on the eye.
    if (m_eye)
        setRevealed(m_edit->echoMode() == QLineEdit::Normal);
}

void FormField::revealTogether(const QList<FormField *> &fields)
{
    // One flag shared by all the slots keeps the fields in step: a press on the first eye shows
    // both of two fields, and a press on the second hides both again.
    auto revealed = std::make_shared<bool>(false);
    for (FormField *field : fields) {
        // The slot holds plain pointers to every field, so the fields must live as long as each
        // other.
        connect(field, &FormField::revealToggled, field, [fields, revealed] {
            *revealed = !*revealed;
            for (FormField *f : fields)
                f->setRevealed(*revealed);
        });
    }
}

} // namespace tolvane::account
