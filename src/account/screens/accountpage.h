#pragma once

#include "locale/translations.h"
#include "engine/timings.h"

#include <QtWidgets/QWidget>

#include <functional>
#include <optional>

class QFrame;
class QScrollArea;
class QVBoxLayout;

namespace tolvane::account {

class AccountServices;
class FormField;

/// The frame of every account screen: the sign-up picture scaled to cover the window under a black veil, a
/// vertically scrolling centred column with 20 px margins, cards at most 400 px wide, a tap on the background
/// that dismisses the keyboard, and fields that scroll the form when they gain the focus.
class AccountPage : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AccountPage)
public:
    /// `veil` is the opacity of the black layer over the picture (0 to 1).
    AccountPage(AccountServices &services, double veil, QWidget *parent = nullptr);
    ~AccountPage() override;

    QScrollArea *scrollArea() const { return m_scroll; }

protected:
    AccountServices &services() const { return m_services; }
    QString translate(const QString &key, const locale::TranslationParams &params = {}) const;
    /// A password field labelled by the text of `labelKey`, its eye's tips in the language.
    FormField *passwordField(const QString &labelKey, const QString &name) const;
    /// A field rule (FormField::setRule) made from a rule that answers translation keys.
    using KeyRule = std::function<std::optional<QString>(const QString &text)>;
    std::function<std::optional<QString>(const QString &text)> translatedRule(KeyRule rule) const;

    /// The column inside the scroll area, above its bottom spacer.
    void addToColumn(QWidget *widget);
    /// A new card in the column: black at `opacity`, grey border; its layout takes the card's rows.
    QFrame *addCard(double opacity, QVBoxLayout **layout);
    /// When `field` gains the focus, the form scrolls to `offset` after a short pause.
    void scrollOnFocus(QWidget *field, int offset);
    /// The assistant's once-per-run messages: when the key store has no `flagKey`, stores "true" under it and,
    /// `delay` later, runs `show` if this page still exists. A failing key store shows nothing.
    void showOncePerRun(const QString &flagKey, engine::Duration delay, std::function<void()> show);

    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void scrollTo(int offset);

    AccountServices &m_services;
    double m_veil;
    QScrollArea *m_scroll;
    QVBoxLayout *m_column;
    QMap<QWidget *, int> m_focusOffsets;
};

} // namespace tolvane::account
