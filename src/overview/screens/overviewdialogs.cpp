/*
 * Builds the confirmation box and the tinted note, and runs a box as a dialog whose answer a
 * coroutine awaits. The box's buttons finish it through the navigator it sits in, with true or
 * false as the value. askToConfirm waits on the completion it got when the dialog was shown and
 * reads that value back, so the box itself keeps no result.
 */
#include "overview/screens/overviewdialogs.h"
#include "overview/screens/overviewlook.h"

#include "engine/completion.h"
#include "engine/widgets/dialoghost.h"
#include "engine/widgets/look.h"
#include "engine/widgets/navigator.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tolvane::overview {

namespace look = engine::look;

ConfirmBox::ConfirmBox(const QString &icon, const QColor &colour, const QString &title, const QString &cancelLabel,
                       const QString &confirmLabel, const QColor &confirmColour, QWidget *parent)
    : QFrame(parent), m_body(new QVBoxLayout)
{
    // The style sheet selects by this object name, so the background and the rounded corners stay
    // on the box and don't spread to frames the caller puts in the body.
    setObjectName(u"ConfirmBox"_s);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(u"QFrame#ConfirmBox { background:#1e1e1e; border-radius:16px; }"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(14);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(10);
    titleRow->addWidget(iconOf(icon, 26, colour, this));
    auto *titleLabel = look::textLabel(title, look::font(15, QFont::Bold), look::OnSurface, this);
    titleLabel->setObjectName(u"ConfirmTitle"_s);
    titleRow->addWidget(titleLabel, 1);
    layout->addLayout(titleRow);
    m_body->setSpacing(8);
    // From here the outer layout owns the body layout, and widgets the caller adds to it become
    // children of the box.
    layout->addLayout(m_body);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = new QPushButton(cancelLabel, this);
    m_cancel->setObjectName(u"ConfirmCancel"_s);
    m_cancel->setStyleSheet(look::textButtonStyle(look::Muted));
    m_cancel->setCursor(Qt::PointingHandCursor);
    m_confirm = new QPushButton(confirmLabel, this);
    m_confirm->setObjectName(u"ConfirmAccept"_s);
    m_confirm->setStyleSheet(look::filledButtonStyle(confirmColour));
    m_confirm->setCursor(Qt::PointingHandCursor);
    m_confirm->setMinimumHeight(38);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_confirm);
    layout->addLayout(buttons);
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        if (auto *navigator = engine::Navigator::of(this))
            navigator->finish(this, false);
    });
    connect(m_confirm, &QPushButton::clicked, this, [this] {
        if (!m_confirm->isEnabled())
            return;
        // Both buttons go off before the box finishes, so neither a second press nor a late cancel
        // can send another answer while it closes.
        m_confirm->setEnabled(false);
        m_cancel->setEnabled(false);
        if (auto *navigator = engine::Navigator::of(this))
            navigator->finish(this, true);
    });
}

QCoro::Task<bool> askToConfirm(QWidget *context, ConfirmBox *box)
{
    // A null completion means no dialog was shown, so there is nothing to wait for and the answer
    // is false at once.
    const std::shared_ptr<engine::Completion> shown = engine::showCentredDialog(context, box, /*dismissible=*/true, 0.9);
    if (!shown)
        co_return false;
    const std::any answer = co_await engine::Completion::wait(shown);
    // An answer that holds no bool counts as a refusal; only an explicit true confirms.
    co_return engine::Navigator::valueAs<bool>(answer).value_or(false);
}

QWidget *tintedNote(const QString &text, const QColor &colour, const QString &icon, QWidget *parent)
{
    auto *box = new QFrame(parent);
    box->setObjectName(u"TintedNote"_s);
    box->setAttribute(Qt::WA_StyledBackground);
    QColor tint = colour;
    tint.setAlpha(38);
    QColor edge = colour;
    edge.setAlpha(110);
    // HexArgb keeps the alpha in the colour text: pure red at alpha 38 becomes #26ff0000. The
    // plain name() would drop it and paint the box opaque.
    box->setStyleSheet(u"QFrame#TintedNote { background:%1; border:1px solid %2; border-radius:10px; }"_s.arg(
        tint.name(QColor::HexArgb), edge.name(QColor::HexArgb)));
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(8);
    if (!icon.isEmpty())
        row->addWidget(iconOf(icon, 22, colour, box));
    auto *label = look::textLabel(text, look::font(11, QFont::Bold), colour, box);
    label->setObjectName(u"TintedNoteText"_s);
    row->addWidget(label, 1);
    return box;
}

} // namespace tolvane::overview
