/*
 * Asks whether entered changes may be thrown away, and closes the asking widget only on a yes. The
 * dialog's buttons finish it through the navigator with a bool, which ask() awaits and returns.
 * Two coroutines build on ask(): one runs a caller's close function, the other finishes an
 * AppDialogFrame. Both hold a flag during the question to block a second one, and both check a
 * guarded pointer after the wait, since the widget can be deleted meanwhile.
 */
#include "ui/discardchangesdialog.h"

#include "engine/widgets/navigator.h"
#include "ui/appdialogs.h"
#include "engine/widgets/dialoghost.h"
#include "engine/widgets/look.h"
#include "locale/translations.h"
#include "ui/translateordefault.h"

#include <QtCore/QPointer>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tolvane::ui {

DiscardChangesDialog::DiscardChangesDialog(const DiscardTexts &given, QWidget *parent) : QWidget(parent)
{
    using T = DiscardTexts;
    const DiscardTexts texts = withGapsFrom(given, discardTexts(*locale::Translations::english()), &T::title,
                                            &T::message, &T::discard, &T::cancel);
    setObjectName(u"DiscardChangesDialog"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 16);
    layout->setSpacing(16);
    auto *title = engine::look::textLabel(texts.title, engine::look::textFont(engine::look::TextStyle::Title),
                                  engine::look::OnSurface, this);
    title->setObjectName(u"DiscardTitle"_s);
    layout->addWidget(title);
    layout->addWidget(engine::look::textLabel(texts.message,
                                      engine::look::textFont(engine::look::TextStyle::Body), engine::look::Muted, this));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancel = new QPushButton(texts.cancel, this);
    cancel->setObjectName(u"DiscardCancel"_s);
    cancel->setStyleSheet(engine::look::textButtonStyle(engine::look::Primary));
    auto *discard = new QPushButton(texts.discard, this);
    discard->setObjectName(u"DiscardButton"_s);
    discard->setStyleSheet(engine::look::filledButtonStyle(engine::look::Error, engine::look::OnError));
    buttons->addWidget(cancel);
    buttons->addWidget(discard);
    layout->addLayout(buttons);
    // The navigator is looked up at the click, not here, because the dialog is constructed before
    // it is shown. Without one the click does nothing.
    const auto answer = [this](bool value) {
        if (engine::Navigator *navigator = engine::Navigator::of(this))
            navigator->finish(this, value);
    };
    connect(cancel, &QPushButton::clicked, this, [answer] { answer(false); });
    connect(discard, &QPushButton::clicked, this, [answer] { answer(true); });
}

QCoro::Task<bool> DiscardChangesDialog::ask(QWidget *context, DiscardTexts texts)
{
    std::shared_ptr<engine::Completion> completion =
        engine::showCentredDialog(context, new DiscardChangesDialog(texts), true, 0.85);
    if (!completion)
        co_return false;
    // A dialog closed without a bool result leaves valueAs empty, which counts as keeping the
    // changes.
    const std::any value = co_await engine::Completion::wait(completion);
    co_return engine::Navigator::valueAs<bool>(value).value_or(false);
}

QCoro::Task<> DiscardChangesDialog::closeUnlessKept(QWidget *owner, bool entered, bool *asking,
                                                   std::function<void()> close, DiscardTexts texts)
{
    // Read before the first wait, so the owner must still be alive when this is called.
    if (*asking)
        co_return;
    if (!entered) {
        close();
        co_return;
    }
    *asking = true;
    const QPointer<QWidget> guarded(owner);
    const bool discard = co_await ask(owner, std::move(texts));
    // The flag belongs to the owner, so this check has to come before the write to it; close() is
    // skipped for the same reason.
    if (!guarded)
        co_return;
    *asking = false;
    if (discard)
        close();
}

QCoro::Task<bool> DiscardChangesDialog::confirmBeforeLeaving(AppDialogFrame *frame)
{
    const QPointer<AppDialogFrame> guarded(frame);
    const QPointer<engine::Navigator> navigator(frame ? engine::Navigator::of(frame) : nullptr);
    // A null frame yields a null navigator, so the first test ends the condition before the frame
    // is dereferenced.
    if (!navigator || !navigator->isCurrent(frame) || frame->m_confirming)
        co_return false;
    if (!frame->options().confirmDiscard) {
        navigator->finish(frame);
        co_return true;
    }
    // Set before the wait, so a second close request during the question stops at the check above
    // and returns false.
    frame->m_confirming = true;
    bool discard = false;
    try {
        discard = co_await ask(frame, frame->options().discardTexts);
    } catch (...) {
        discard = false; // a confirmation that fails keeps the frame open
    }
    // Cleared before the answer is looked at, so that after "Cancel" a later request can ask
    // again.
    if (guarded)
        guarded->m_confirming = false;
    // Other code may have closed the frame, or opened something over it, meanwhile.
    if (!discard || !guarded || !navigator || !navigator->isCurrent(guarded))
        co_return false;
    navigator->finish(guarded);
    co_return true;
}

// The texts are passed by position: title, message, discard, cancel.
DiscardTexts discardTexts(const locale::Translations &t)
{
    return {t.translate(u"common.discardChangesTitle"_s), t.translate(u"common.discardChangesMessage"_s),
            t.translate(u"common.discard"_s), t.translate(u"common.cancel"_s)};
}

} // namespace tolvane::ui
