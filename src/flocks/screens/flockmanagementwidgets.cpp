/*
 * Builds the small widgets, sheets' parts and dialogs that the flock screens share, as free
 * functions that keep no state between calls. Each builder composes Qt widgets with the fonts,
 * colours and icons of the look helpers and sets object names that style-sheet selectors and later
 * lookups by name rely on. Most builders hang their result under the given parent, while sheet
 * headers and dialog boxes start without one and are handed on to the dialog code. Outcome
 * messages all pass through showMessage, and decide is the one coroutine: it builds a box, shows
 * it and waits for the pressed button's index.
 */
#include "flocks/screens/flockmanagementwidgets.h"

#include "access/accesscontroller.h"
#include "access/screens/noaccesspanel.h"
#include "engine/widgets/dialoghost.h"
#include "engine/widgets/navigator.h"
#include "farm/operationoutcome.h"
#include "flocks/typeprices.h"
#include "locale/translations.h"
#include "ui/appdialogs.h"

#include <QtCore/QPointer>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tolvane::flocks::widgets {

namespace look = engine::look;

QString dollars(double cents)
{
    return u"$"_s + formatCents(cents);
}

// Works on a copy, so the caller's colour keeps its own alpha. HexArgb puts the alpha first, which
// is the order Qt style sheets read: red at 0.5 becomes "#80ff0000". The plain name() used
// elsewhere for text colours drops the alpha.
QString tint(const QColor &colour, double alpha)
{
    QColor tinted = colour;
    tinted.setAlphaF(alpha);
    return tinted.name(QColor::HexArgb);
}

QString iconText(const QString &name)
{
    const QString glyph = look::iconGlyph(name);
    return glyph.isEmpty() ? look::directedIconName(name) : glyph;
}

// iconLabel sets up the font and colour; the text is then replaced by iconText, so that a name
// without a glyph still goes through the ligature fallback.
QLabel *materialIconLabel(const QString &name, int pixelSize, const QColor &colour, QWidget *parent)
{
    QLabel *label = look::iconLabel(name, pixelSize, colour, parent);
    label->setText(iconText(name));
    return label;
}

// The square is filled with the colour at 18% and the glyph drawn in the same colour's opaque
// form. The corner radius is a whole-number quarter of the side: 40 gives 10 and 36 gives 9.
QLabel *tintedIcon(const QString &icon, const QColor &colour, int box, int glyph, QWidget *parent)
{
    auto *square = new QLabel(iconText(icon), parent);
    square->setFixedSize(box, box);
    square->setAlignment(Qt::AlignCenter);
    square->setFont(look::iconFont(glyph));
    square->setStyleSheet(u"background:%1; color:%2; border-radius:%3px;"_s.arg(tint(colour, 0.18), colour.name())
                              .arg(box / 4));
    return square;
}

// The same name goes to the frame and to cardStyle, so the style and the widget stay matched. No
// layout is set here, and a QWidget takes only one, so the caller installs its own.
QWidget *card(QWidget *parent, const QString &objectName)
{
    auto *frame = new QWidget(parent);
    frame->setObjectName(objectName);
    frame->setAttribute(Qt::WA_StyledBackground);
    frame->setStyleSheet(look::cardStyle(objectName));
    return frame;
}

// Only builds the entry; no tap handler is attached. The caller connects TapFrame::tapped, as
// FlockPicker::buildEntry does.
engine::TapFrame *flockEntry(QWidget *parent, const QString &objectName, const QString &icon, const QColor &colour,
                             const QString &name, const QString &countText, qint64 flockId)
{
    auto *entry = new engine::TapFrame(parent);
    entry->setObjectName(objectName);
    entry->setCursor(Qt::PointingHandCursor);
    QString selector = objectName;
    // A colon starts a pseudo-state in a style-sheet selector, so a name such as "FlockEntry:12"
    // has to be written "#FlockEntry\:12" for the rule to match. The object name itself stays
    // unescaped, and lookups use it that way.
    selector.replace(u':', u"\\:"_s);
    entry->setStyleSheet(u"#%1 { background:#262626; border:1px solid #333333; border-radius:12px; }"_s.arg(selector));
    auto *row = new QHBoxLayout(entry);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(12);
    row->addWidget(tintedIcon(icon, colour, 40, 22, entry));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *title = look::textLabel(name, look::font(15, QFont::Medium), look::OnSurface, entry);
    title->setObjectName(u"FlockName"_s);
    // At the row's start side whatever the name's script: a Latin name in a right-to-left window would
    // otherwise sit at the far end, beside the id.
    texts->addWidget(title, 0, Qt::AlignLeading);
    auto *count = look::textLabel(countText, look::font(12), look::Muted, entry);
    count->setObjectName(u"FlockAnimalCount"_s);
    // Lets a holder of many entries refresh the counts in place: FlockPicker finds the labels by
    // name and reads this id to know which flock each one belongs to.
    count->setProperty("flockId", flockId);
    texts->addWidget(count);
    // The texts take all spare width, which pushes the id and chevron to the row's end.
    row->addLayout(texts, 1);
    auto *trailing = new QVBoxLayout;
    trailing->setSpacing(2);
    trailing->addWidget(look::textLabel(u"ID: "_s + QString::number(flockId), look::font(11), look::Muted, entry), 0,
                        Qt::AlignRight);
    trailing->addWidget(materialIconLabel(u"chevron_right"_s, 20, look::Muted, entry), 0, Qt::AlignRight);
    row->addLayout(trailing);
    return entry;
}

QWidget *banner(QWidget *parent, const QString &icon, const QColor &colour, const QString &title,
                std::function<void()> onBack)
{
    auto *bar = new QWidget(parent);
    bar->setObjectName(u"PageBanner"_s);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 8, 16, 8);
    row->setSpacing(10);
    auto *back = new QToolButton(bar);
    back->setObjectName(u"BackButton"_s);
    back->setText(look::iconGlyph(u"arrow_back"_s));
    back->setFont(look::iconFont(24));
    back->setAutoRaise(true);
    back->setCursor(Qt::PointingHandCursor);
    // The callback is moved into the handler and lives as long as the connection, which ends with
    // the bar. It is checked first because calling an empty std::function throws.
    QObject::connect(back, &QToolButton::clicked, bar, [onBack = std::move(onBack)] {
        if (onBack)
            onBack();
    });
    row->addWidget(back);
    row->addWidget(tintedIcon(icon, colour, 36, 22, bar));
    auto *label = look::textLabel(title, look::font(18, QFont::Bold), look::OnSurface, bar);
    label->setObjectName(u"PageTitle"_s);
    row->addWidget(label, 1);
    return bar;
}

// The header is made without a parent; whoever receives it, usually through sheetOptions, has to
// place it in the sheet.
QWidget *sheetHeader(const QString &icon, const QColor &colour, const QString &title,
                     const std::optional<QString> &subtitle)
{
    auto *header = new QWidget;
    header->setObjectName(u"SheetHeader"_s);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(16, 4, 8, 8);
    row->setSpacing(10);
    // Without an icon the square is left out altogether, so the title starts at the row's margin
    // rather than beside a blank tile.
    if (!icon.isEmpty())
        row->addWidget(tintedIcon(icon, colour, 36, 22, header));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *label = look::textLabel(title, look::font(17, QFont::Bold), look::OnSurface, header);
    label->setObjectName(u"SheetTitle"_s);
    texts->addWidget(label);
    // Only a missing subtitle leaves the line out; one that is present but empty still adds its
    // label.
    if (subtitle)
        texts->addWidget(look::textLabel(*subtitle, look::font(12), look::Muted, header));
    row->addLayout(texts, 1);
    auto *close = new QToolButton(header);
    close->setObjectName(u"SheetClose"_s);
    close->setText(iconText(u"close"_s));
    close->setFont(look::iconFont(22));
    close->setAutoRaise(true);
    close->setCursor(Qt::PointingHandCursor);
    // The dialog to close is found from the header itself, so the control works only once the
    // header is part of an open sheet.
    QObject::connect(close, &QToolButton::clicked, header, [header] { ui::AppDialogs::close(header); });
    row->addWidget(close, 0, Qt::AlignTop);
    return header;
}

ui::AppDialogOptions sheetOptions(const FlockManagementServices &services, QWidget *header)
{
    ui::AppDialogOptions options;
    options.header = header;
    options.timings = services.timings.sheets;
    return options;
}

// make runs only when access is granted, so a refused user's form is never constructed. It must
// not be empty, as it is called unchecked. The role is looked at once, at this call; the function
// does not swap the widget afterwards. The panel has no parent, so the caller places the result.
QWidget *settingsFormOrPanel(const FlockManagementServices &services, const std::function<QWidget *()> &make)
{
    if (services.access.mayChangeFarm(FarmSettingsFeature))
        return make();
    const locale::Translations &t = *services.translations;
    auto *panel = new access::NoAccessPanel(services.access, services.translations, FarmSettingsFeature,
                                            t.translate(u"privy.features.farmSettingsManagement"_s),
                                            t.translate(u"privy.messages.farmSettingsManagementDesc"_s));
    panel->setObjectName(u"noAccessPanel"_s);
    return panel;
}

// Falls back to a height of 900 when there is no context to measure. A share of 0.25 in a window
// 800 high gives 200.
double sheetTop(QWidget *context, double share)
{
    const int height = context && context->window() ? context->window()->height() : 900;
    return height * share;
}

// The host is added with stretch 1, which is how it fills the rest of the layout. No trailing
// stretch is put in the returned list; a caller that wants one adds it.
QVBoxLayout *scrollingList(QWidget *owner, QVBoxLayout *layout, int spacing)
{
    auto *host = new QWidget(owner);
    QWidget *content = look::scrollContent(host);
    auto *list = new QVBoxLayout(content);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(spacing);
    layout->addWidget(host, 1);
    return list;
}

QWidget *progress(QWidget *parent)
{
    auto *box = new QWidget(parent);
    box->setObjectName(u"Progress"_s);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 24, 0, 24);
    auto *bar = new QProgressBar(box);
    // An equal minimum and maximum of 0 switches QProgressBar to its busy animation, which needs
    // no progress values.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedWidth(120);
    column->addWidget(bar, 0, Qt::AlignCenter);
    return box;
}

// Nothing is connected here; the caller listens to textChanged, which the clear button triggers as
// well as typing.
QLineEdit *searchField(const QString &hint, QWidget *parent)
{
    auto *field = new QLineEdit(parent);
    field->setObjectName(u"SearchField"_s);
    field->setPlaceholderText(hint);
    field->setMinimumHeight(44);
    field->setClearButtonEnabled(true);
    field->addAction(look::icon(u"search"_s, 20, look::Muted), QLineEdit::LeadingPosition);
    return field;
}

QWidget *emptyState(QWidget *parent, const QString &icon, const QString &title, const QString &subtitle)
{
    auto *box = new QWidget(parent);
    box->setObjectName(u"EmptyState"_s);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(16, 24, 16, 24);
    column->setSpacing(8);
    column->addWidget(materialIconLabel(icon, 56, look::Grey, box), 0, Qt::AlignHCenter);
    auto *heading = look::textLabel(title, look::font(16, QFont::Bold), look::OnSurface, box);
    heading->setObjectName(u"EmptyTitle"_s);
    heading->setAlignment(Qt::AlignCenter);
    column->addWidget(heading);
    // An empty subtitle adds no label, so no extra spacing appears under the title.
    if (!subtitle.isEmpty()) {
        auto *hint = look::textLabel(subtitle, look::font(13), look::Muted, box);
        hint->setObjectName(u"EmptySubtitle"_s);
        hint->setAlignment(Qt::AlignCenter);
        column->addWidget(hint);
    }
    return box;
}

QLabel *badge(const QString &text, const QColor &colour, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // Without this QLabel guesses the format, and text that looks like markup would be rendered
    // instead of shown as written.
    label->setTextFormat(Qt::PlainText);
    label->setFont(look::font(11, QFont::Medium));
    label->setStyleSheet(u"background:%1; color:%2; border-radius:8px; padding:2px 8px;"_s.arg(tint(colour, 0.2),
                                                                                            colour.name()));
    return label;
}

// Empties the layout but keeps it, so the caller can fill it again. takeAt hands over ownership of
// each item, and the loop ends when it returns null. Spacers match neither branch and are simply
// deleted.
void clearLayout(QLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            // Out of the tree at once (a lookup by name finds only what is shown), deleted once its events end.
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        } else if (QLayout *inner = item->layout()) {
            // A nested layout is its own layout item: its contents are cleared first, and the
            // delete below then frees the inner layout itself.
            clearLayout(inner);
        }
        delete item;
    }
}

QWidget *pageOf(engine::Navigator *navigator)
{
    return navigator ? navigator->currentPage() : nullptr;
}

void showMessage(QWidget *context, const QString &text, look::SnackKind kind, engine::Duration duration)
{
    // The one duration fills both SnackTimings fields.
    look::showSnack(context, text, kind, look::SnackTimings{duration, duration});
}

void showOutcome(QWidget *context, const farm::OperationOutcome &outcome, const QString &success,
                 const QString &failurePrefix, const locale::Translations &t, engine::Duration duration)
{
    // There is no default case, so a kind added to the enum shows no message until it gets a case
    // here, and compilers can warn about the gap.
    switch (outcome.kind) {
    case farm::OutcomeKind::Succeeded:
        showMessage(context, success, look::SnackKind::Success, duration);
        return;
    case farm::OutcomeKind::AccessDenied:
        showMessage(context, t.translate(u"privy.messages.accessDenied"_s), look::SnackKind::Warning, duration);
        return;
    // Both kinds read the same way: a prefix "Not saved" and a failure text "timeout" show as "Not
    // saved: timeout". The prefix is unused in the other cases.
    case farm::OutcomeKind::Failed:
    case farm::OutcomeKind::NetworkFailure:
        showMessage(context, failurePrefix + u": "_s + farm::shownFailureText(outcome, t), look::SnackKind::Error, duration);
        return;
    }
}

QLabel *bodyText(const QString &text, QWidget *parent, const QColor &colour)
{
    return look::textLabel(text, look::font(14), colour, parent);
}

QWidget *notice(const QColor &colour, const QString &icon, const QString &text, const QString &detail, QWidget *parent)
{
    auto *box = new QWidget(parent);
    box->setObjectName(u"NoticeBlock"_s);
    box->setAttribute(Qt::WA_StyledBackground);
    // The id selector keeps the fill and border on the block itself; a bare rule would also be
    // inherited by the labels inside. It must match the object name set above.
    box->setStyleSheet(u"#NoticeBlock { background:%1; border:1px solid %2; border-radius:10px; }"_s.arg(
        tint(colour, 0.12), tint(colour, 0.5)));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(4);
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(materialIconLabel(icon, 20, colour, box), 0, Qt::AlignTop);
    row->addWidget(look::textLabel(text, look::font(13, QFont::Bold), colour, box), 1);
    column->addLayout(row);
    if (!detail.isEmpty())
        column->addWidget(look::textLabel(detail, look::font(12), look::Muted, box));
    return box;
}

// The dialog description is taken by value, so the coroutine owns it across the wait. After the
// wait neither context nor box is touched, since either may be gone by then.
QCoro::Task<std::optional<int>> decide(QWidget *context, DecisionDialog dialog)
{
    auto *box = new QWidget;
    box->setObjectName(dialog.objectName);
    box->setAttribute(Qt::WA_StyledBackground);
    // The name enters the selector unescaped, so it must be a plain identifier, unlike the names
    // flockEntry handles.
    box->setStyleSheet(u"#%1 { background:#1e1e1e; border-radius:16px; }"_s.arg(dialog.objectName));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(20, 20, 20, 12);
    column->setSpacing(12);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(10);
    if (!dialog.icon.isEmpty())
        titleRow->addWidget(materialIconLabel(dialog.icon, 26, dialog.iconColour, box));
    auto *title = look::textLabel(dialog.title, look::font(18, QFont::Bold), look::OnSurface, box);
    title->setObjectName(u"DialogTitle"_s);
    titleRow->addWidget(title, 1);
    column->addLayout(titleRow);
    // The box becomes the parent of each body widget and deletes it with itself, so a caller must
    // not keep using these pointers after the dialog closes. Null entries are not allowed.
    for (QWidget *widget : dialog.body) {
        widget->setParent(box);
        column->addWidget(widget);
    }
    auto *actions = new QHBoxLayout;
    actions->setSpacing(8);
    actions->addStretch(1);
    for (std::size_t i = 0; i < dialog.actions.size(); ++i) {
        const DialogAction &action = dialog.actions[i];
        auto *button = new QPushButton(action.label, box);
        button->setObjectName(u"DialogAction%1"_s.arg(i));
        button->setCursor(Qt::PointingHandCursor);
        button->setStyleSheet(action.filled ? look::filledButtonStyle(action.colour)
                                            : look::textButtonStyle(action.colour));
        // Made an int to agree with valueAs<int> at the end: std::any returns a value only as the
        // exact type stored, and the loop counter is a std::size_t.
        const int index = int(i);
        QObject::connect(button, &QPushButton::clicked, box, [box, index] {
            // Looked up at the click rather than while building, because the box has no parent
            // until it is shown.
            if (auto *navigator = engine::Navigator::of(box))
                navigator->finish(box, index);
        });
        actions->addWidget(button);
    }
    column->addLayout(actions);
    const std::shared_ptr<engine::Completion> completion = engine::showCentredDialog(context, box, true);
    // Without a navigator the caller gets the same empty result as for a dismissal, so it must
    // treat "none" as no decision.
    if (!completion)
        co_return std::nullopt;
    const std::any value = co_await engine::Completion::wait(completion);
    co_return engine::Navigator::valueAs<int>(value);
}

} // namespace tolvane::flocks::widgets
