#pragma once

#include <QtWidgets/QWidget>

#include <functional>
#include <optional>

class QAction;
class QLabel;
class QLineEdit;

namespace tolvane::account {

/// A labelled text field with its validation message underneath; a password field has a trailing eye button.
class FormField final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FormField)
public:
    enum class Kind { Text, Password };

    /// `name` becomes the line edit's object name, so tests and style rules can find the field.
    FormField(const QString &label, const QString &name, Kind kind = Kind::Text, QWidget *parent = nullptr);

    QLineEdit *lineEdit() const { return m_edit; }
    QString text() const;
    void setText(const QString &text);

    /// Shows the rule's message under the field, or clears it. Returns whether the field passed.
    bool setError(const std::optional<QString> &message);
    QString error() const;

    /// The message a text earns under the field's rule (already translated), or nothing when it passes.
    using Rule = std::function<std::optional<QString>(const QString &text)>;
    /// The field's rule. While its message shows, every edit checks the text again, so a field the user has
    /// put right loses its message at once instead of at the next submit.
    void setRule(Rule rule);
    /// Checks the text against the rule and shows or clears the message; true when it passes (or has no rule).
    bool validate();
    /// A rule that reads `other` too (a confirmation reads its password): edits there check this field again
    /// while its message shows.
    void recheckOnEditsOf(FormField *other);

    /// Password fields: shows the characters or hides them; the eye shows which.
    void setRevealed(bool revealed);
    /// Password fields: the eye's tips in the screen's language ("Show" while hidden, "Hide" while shown).
    void setRevealTips(QString show, QString hide);
    /// The eye of any of `fields` shows or hides all of them together.
    static void revealTogether(const QList<FormField *> &fields);

Q_SIGNALS:
    /// The eye button was pressed.
    void revealToggled();

private:
    QLineEdit *m_edit;
    QLabel *m_error;
    QAction *m_eye = nullptr;
    QString m_showTip;
    QString m_hideTip;
    Rule m_rule;
};

} // namespace tolvane::account
