/*
 * Builds the widgets that report pages and dialogs are put together from. A page starts with
 * stepPage(), whose vertical layout tintedBox() and the callers then extend from top to bottom, so
 * the order of calls is the order on screen. The functions keep no state between calls; object
 * names tie the stylesheets and setRadioChosen() to their widgets. clearLayout() undoes such a
 * build, so that a layout can be filled again.
 */
#include "reports/screens/steppage.h"

#include "engine/widgets/look.h"
#include "engine/widgets/tapframe.h"
#include "reports/screens/offlinewidgets.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;
namespace look = tolvane::engine::look;

namespace tolvane::reports {

// The page is returned without a parent, so the caller has to place it in a layout or take
// ownership. Callers cast its layout to QVBoxLayout, which makes that type part of the contract.
QWidget *stepPage(const QString &title, const QString &line)
{
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(8, 0, 8, 0);
    column->setSpacing(8);
    auto *heading = look::textLabel(title, look::textFont(look::TextStyle::Title), look::OnSurface, page);
    heading->setObjectName(u"stepTitle"_s);
    heading->setAlignment(Qt::AlignCenter);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    column->addWidget(heading);
    if (!line.isEmpty()) {
        auto *text = look::textLabel(line, look::textFont(look::TextStyle::Body), look::Muted, page);
        text->setObjectName(u"stepLine"_s);
        text->setAlignment(Qt::AlignCenter);
        column->addWidget(text);
    }
    return page;
}

QVBoxLayout *tintedBox(QWidget *page, const QString &name, const QColor &colour)
{
    auto *box = new QFrame(page);
    box->setObjectName(name);
    // The selector carries the object name because QLabel is a QFrame too: a plain QFrame rule
    // would draw the border around the labels inside the box as well. The name therefore has to be
    // valid as a stylesheet id.
    box->setStyleSheet(u"QFrame#%1 { background:%2; border:1px solid %3; border-radius:12px; }"_s.arg(
        name, cssColour(colour, 0.15), cssColour(colour, 0.5)));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(14, 12, 14, 12);
    // The box lands below what the page holds at this moment, so call this at the point where the
    // box should appear.
    static_cast<QVBoxLayout *>(page->layout())->addWidget(box);
    return column;
}

engine::TapFrame *choiceCard(const QString &name, const QString &icon, const QColor &colour, const QString &title,
                             const QStringList &lines, bool chosen, QWidget *parent, bool arrow)
{
    auto *card = new engine::TapFrame(parent);
    card->setObjectName(name);
    card->setStyleSheet(u"#%1 { background:%2; border:1px solid %3; border-radius:12px; }"_s.arg(
        name, chosen ? cssColour(colour, 0.18) : cssColour(look::Card), chosen ? cssColour(colour) : cssColour(look::Outline)));
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(12, 10, 12, 10);
    auto *badge = look::iconLabel(icon, 22, Qt::white, card);
    badge->setFixedSize(44, 44);
    badge->setAlignment(Qt::AlignCenter);
    // A radius of 22 is half the fixed size of 44, which makes the square badge a circle.
    badge->setStyleSheet(u"background:%1; border-radius:22px;"_s.arg(cssColour(colour)));
    row->addWidget(badge);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *head = look::textLabel(title, look::font(15, QFont::Bold), look::OnSurface, card);
    head->setObjectName(u"choiceTitle"_s);
    texts->addWidget(head);
    for (const QString &line : lines) {
        auto *label = look::textLabel(line, look::font(12), look::Muted, card);
        label->setObjectName(u"choiceLine"_s);
        label->setWordWrap(true);
        texts->addWidget(label);
    }
    row->addLayout(texts, 1);
    // The check mark goes before the arrow: a chosen card shows no arrow even when one is asked
    // for.
    if (chosen)
        row->addWidget(look::iconLabel(u"check_circle"_s, 22, colour, card));
    else if (arrow)
        row->addWidget(look::iconLabel(u"chevron_right"_s, 20, look::Muted, card));
    return card;
}

// The button gets the page as parent but is not put into its layout; the caller adds it, often as
// the last item.
QPushButton *fullWidthButton(const QString &text, const QColor &colour, const QString &name, QWidget *page)
{
    auto *button = new QPushButton(text, page);
    button->setObjectName(name);
    button->setMinimumHeight(48);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(look::filledButtonStyle(colour) + u" QPushButton:disabled { background:#424242; color:#9e9e9e; }"_s);
    return button;
}

engine::TapFrame *radioRow(const QString &name, const QString &icon, const QString &title, const QString &line,
                           const QColor &colour, QWidget *parent)
{
    auto *row = new engine::TapFrame(parent);
    row->setObjectName(name);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(8, 6, 8, 6);
    // A new row starts unchecked, whatever the caller's state says; setRadioChosen() has to follow
    // for the chosen one.
    auto *mark = look::iconLabel(u"radio_button_unchecked"_s, 22, colour, row);
    mark->setObjectName(u"radio"_s);
    layout->addWidget(mark);
    if (!icon.isEmpty())
        layout->addWidget(look::iconLabel(icon, 22, look::Muted, row));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    texts->addWidget(look::textLabel(title, look::font(14, QFont::Bold), look::OnSurface, row));
    auto *under = look::textLabel(line, look::font(12), look::Muted, row);
    under->setWordWrap(true);
    texts->addWidget(under);
    layout->addLayout(texts, 1);
    return row;
}

// Finds the mark by the name that radioRow() gave it and does nothing if there is none. Other rows
// are left alone, so the caller has to uncheck the previous choice itself.
void setRadioChosen(engine::TapFrame *row, bool chosen)
{
    if (auto *mark = row->findChild<QLabel *>(u"radio"_s))
        mark->setText(look::iconGlyph(chosen ? u"radio_button_checked"_s : u"radio_button_unchecked"_s));
}

// The returned row ends with the cancel button, so a button the caller adds next stands to its
// right. The dialog is the connection's context, so the callback goes when the dialog does; it has
// to hold a callable function.
QHBoxLayout *dialogActions(QVBoxLayout *column, QWidget *dialog, const QString &cancelText,
                           std::function<void()> cancelled)
{
    auto *actions = new QHBoxLayout;
    actions->addStretch(1);
    auto *cancel = new QPushButton(cancelText, dialog);
    cancel->setObjectName(u"cancelButton"_s);
    cancel->setCursor(Qt::PointingHandCursor);
    cancel->setStyleSheet(look::textButtonStyle(look::Muted));
    QObject::connect(cancel, &QPushButton::clicked, dialog, std::move(cancelled));
    actions->addWidget(cancel);
    column->addLayout(actions);
    return actions;
}

QLineEdit *labelledField(QVBoxLayout *column, QWidget *parent, const QString &name, const QString &label,
                         const QString &hint, const QString &icon, const QString &value)
{
    column->addWidget(look::textLabel(label, look::font(12), look::Muted, parent));
    auto *row = new QHBoxLayout;
    if (!icon.isEmpty())
        row->addWidget(look::iconLabel(icon, 22, look::Muted, parent));
    // The value is set before the caller can connect to the field, so it does not arrive as a
    // textChanged.
    auto *field = new QLineEdit(value, parent);
    field->setObjectName(name);
    field->setPlaceholderText(hint);
    field->setMinimumHeight(40);
    row->addWidget(field, 1);
    column->addLayout(row);
    return field;
}

void clearLayout(QLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            // deleteLater() leaves the widget alive until control is back in the event loop;
            // hiding it keeps it from showing among the new rows until then.
            widget->hide();
            widget->deleteLater();
        }
        if (QLayout *inner = item->layout())
            clearLayout(inner);
        // Comes last because for a nested layout the item is the layout itself, which still has to
        // be emptied above. A spacer has neither widget nor layout and is simply deleted.
        delete item;
    }
}

} // namespace tolvane::reports
