/*
 * Lists the user's labels or suggested ones and closes with the one tapped or newly created, or
 * with none. Typing and reloading both read the label store asynchronously, put the results in
 * shared lists and let rebuild() draw the rows anew from them. A read counter lets the latest read
 * win, whichever finishes first. Choosing and creating meet in finishWith(), which notes the label
 * as recent, calls the callback and then finishes the screen on the navigator. A wait can outlast
 * the widget, so code after a co_await checks a QPointer before touching members.
 */
#include "finance/screens/labelsscreen.h"

#include "engine/widgets/navigator.h"
#include "finance/labelstore.h"
#include "finance/screens/financeicons.h"
#include "finance/screens/financewidgets.h"
#include "locale/numberforms.h"
#include "locale/translations.h"
#include "engine/widgets/look.h"

#include <QtCore/QPointer>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tolvane::finance {

namespace look = engine::look;

namespace {

/// A rounded square tinted with `colour` holding `text` (or an icon glyph in the icon font).
QLabel *avatar(const QString &text, const QColor &colour, bool icon, QWidget *parent)
{
    auto *square = new QLabel(text, parent);
    square->setFixedSize(32, 32);
    square->setAlignment(Qt::AlignCenter);
    square->setFont(icon ? engine::look::iconFont(20) : engine::look::font(14, QFont::Bold));
    // Each arg() fills the lowest numbered marker left, so red, green, blue and name have to come
    // in this order. Pure red gives "rgba(255,0,0,0.2)" behind a text in "#ff0000".
    square->setStyleSheet(u"background: rgba(%1,%2,%3,0.2); color: %4; border-radius: 8px;"_s.arg(colour.red())
                              .arg(colour.green())
                              .arg(colour.blue())
                              .arg(colour.name()));
    return square;
}

QPushButton *chip(const QString &icon, const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(icons::icon(icon, 18, engine::look::OnSurface), text, parent);
    button->setCursor(Qt::PointingHandCursor);
    button->setCheckable(false);
    return button;
}

} // namespace

LabelsScreen::LabelsScreen(FinanceServicesPtr services, std::optional<QString> currentLabel, LabelSelected onSelected,
                           QWidget *parent)
    : QWidget(parent), m_services(std::move(services)), m_current(std::move(currentLabel)),
      m_onSelected(std::move(onSelected))
{
    setObjectName(u"LabelsScreen"_s);
    widgets::paintBackground(this, engine::look::Background);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(widgets::topBar(this, tr(u"label.title"_s)));

    auto *searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(16, 0, 16, 0);
    m_search = new QLineEdit(this);
    m_search->setObjectName(u"LabelSearch"_s);
    m_search->setPlaceholderText(tr(u"label.searchOrCreate"_s));
    widgets::styleField(m_search);
    m_search->setClearButtonEnabled(true);
    m_search->addAction(icons::icon(u"search"_s, 20, engine::look::Muted), QLineEdit::LeadingPosition);
    // Each change of the text starts its own search(), which is not awaited here; the read numbers
    // sort out the overlaps.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) { search(text); });
    searchRow->addWidget(m_search);
    layout->addLayout(searchRow);

    auto *chips = new QHBoxLayout;
    chips->setContentsMargins(16, 0, 16, 0);
    chips->setSpacing(8);
    m_noLabel = chip(u"clear"_s, tr(u"label.noLabel"_s), this);
    m_noLabel->setObjectName(u"NoLabelChip"_s);
    // Highlighted when the screen was opened without a current label. m_current does not change
    // afterwards, so the style is set just once.
    m_noLabel->setStyleSheet(engine::look::chipStyle(engine::look::Primary, !m_current));
    connect(m_noLabel, &QPushButton::clicked, this, [this] { selectLabel(std::nullopt); });
    chips->addWidget(m_noLabel);
    m_addNew = chip(u"add"_s, tr(u"label.addNew"_s), this);
    m_addNew->setObjectName(u"AddNewChip"_s);
    m_addNew->setStyleSheet(engine::look::chipStyle(engine::look::Green, false));
    // Starts off because the search field starts empty; search() switches it with each change of
    // the text.
    m_addNew->setEnabled(false);
    // Reads m_searchText at the click. search() stores it before its first wait, so it matches the
    // field even while results are still coming.
    connect(m_addNew, &QPushButton::clicked, this, [this] { createLabel(m_searchText.trimmed()); });
    chips->addWidget(m_addNew);
    chips->addStretch(1);
    layout->addLayout(chips);

    auto *host = new QWidget(this);
    m_content = engine::look::scrollContent(host);
    m_rows = new QVBoxLayout(m_content);
    m_rows->setContentsMargins(12, 4, 12, 16);
    m_rows->setSpacing(4);
    layout->addWidget(host, 1);
    widgets::keepReadableWidth(this);
    // Comes last, since rebuild() fills m_rows and needs it to exist. m_loading starts true, so
    // the first picture is the progress bar.
    rebuild();
    load();
}

QString LabelsScreen::tr(const QString &key, const locale::TranslationParams &params) const
{
    return m_services->translations->translate(key, params);
}

// Finds the row by the object name labelRow() gave it, so `text` is the stored label or
// suggestion, not the translated name on display.
QWidget *LabelsScreen::row(const QString &text) const
{
    return m_content->findChild<QWidget *>(u"LabelRow:"_s + text);
}

// Reads the full list and the suggestions for an empty search. The results are stored together
// after both reads, so no half-updated mix is drawn.
QCoro::Task<> LabelsScreen::load()
{
    if (!m_services->labels)
        co_return;
    QPointer<LabelsScreen> self(this);
    // Taking a new number also drops a search() still waiting, which compares its own number with
    // m_reads when it resumes. If load() takes 4 and typing then takes 5, load() finds 4 != 5 and
    // leaves the lists alone.
    const quint64 read = ++m_reads;
    m_loading = true;
    rebuild();
    LabelStore &labels = *m_services->labels;
    const QStringList all = co_await labels.userLabels();
    const QStringList suggestions = co_await labels.suggestions(QString());
    if (!self || read != m_reads)
        co_return;
    m_all = all;
    m_shown = all;
    m_suggestions = suggestions;
    m_loading = false;
    rebuild();
}

// Unlike load(), leaves the old rows on show while it waits, so the list does not turn into a
// progress bar at each keystroke. The text is taken by value because the signal's string may be
// gone when the coroutine resumes.
QCoro::Task<> LabelsScreen::search(QString text)
{
    m_searchText = text;
    m_addNew->setEnabled(LabelStore::isValidLabelName(text.trimmed()));
    if (!m_services->labels)
        co_return;
    QPointer<LabelsScreen> self(this);
    const quint64 read = ++m_reads;
    LabelStore &labels = *m_services->labels;
    QStringList shown;
    QStringList suggestions;
    if (text.trimmed().isEmpty()) {
        shown = co_await labels.userLabels();
        suggestions = co_await labels.suggestions(QString());
    } else {
        shown = co_await labels.searchUserLabels(text);
        suggestions = co_await labels.suggestions(text);
    }
    if (!self || read != m_reads)
        co_return;
    m_shown = shown;
    m_suggestions = suggestions;
    // A search that overtook load() must end the loading state itself, since the overtaken load()
    // returns before it clears m_loading.
    m_loading = false;
    rebuild();
}

// m_choosing is set before the first wait and not reset here: a second tap during addRecentLabel()
// returns at once.
QCoro::Task<> LabelsScreen::selectLabel(std::optional<QString> label)
{
    if (m_choosing)
        co_return;
    m_choosing = true;
    co_await finishWith(std::move(label));
}

QCoro::Task<> LabelsScreen::finishWith(std::optional<QString> label)
{
    QPointer<LabelsScreen> self(this);
    // "No label" and an empty name are not noted as recent.
    if (label && !label->isEmpty() && m_services->labels)
        co_await m_services->labels->addRecentLabel(*label);
    if (!self)
        co_return;
    // The callback is also how a caller can tell "no label" from going back, since both finish the
    // screen without a value.
    if (m_onSelected)
        m_onSelected(label);
    if (auto *navigator = engine::Navigator::of(this)) {
        if (label)
            navigator->finish(this, *label);
        else
            navigator->finish(this);
    }
}

// Shares m_choosing with selectLabel(), so creating and choosing shut each other out. A refused
// name releases the flag and the user can try again; an accepted one keeps it.
QCoro::Task<> LabelsScreen::createLabel(QString name)
{
    if (!m_services->labels || m_choosing)
        co_return;
    m_choosing = true;
    QPointer<LabelsScreen> self(this);
    const bool added = co_await m_services->labels->addUserLabel(name);
    if (!self)
        co_return;
    if (!added) {
        m_choosing = false;
        widgets::showMessage(this, *m_services, tr(u"label.existsOrInvalid"_s));
        co_return;
    }
    // Started without being awaited: a QCoro task runs as soon as it is called, so reading the
    // list again does not hold up closing.
    QCoro::Task<> reloading = load();
    Q_UNUSED(reloading);
    co_await finishWith(name.trimmed());
}

QCoro::Task<> LabelsScreen::confirmDelete(QString label)
{
    engine::Navigator *navigator = engine::Navigator::of(this);
    if (!navigator || !m_services->labels)
        co_return;
    QPointer<LabelsScreen> self(this);
    QCoro::Task<bool> asking = widgets::confirm(this, u"DeleteLabelDialog"_s, tr(u"label.deleteTitle"_s),
                                                tr(u"label.deleteQuestion"_s, {{u"label"_s, locale::isolated(label)}}),
                                                tr(u"common.cancel"_s), tr(u"label.delete"_s));
    const bool confirmed = co_await std::move(asking);
    if (!self || !confirmed)
        co_return;
    // No row is removed directly. Once the store has finished, load() reads the lists again and
    // rebuild() draws what is left.
    co_await m_services->labels->deleteUserLabel(label);
    if (!self)
        co_return;
    co_await load();
}

// Builds one of two kinds of row. A suggestion from which nameOfCreateEntry() gets a name becomes
// a row that creates that name; the rest select their label. The lambdas capture copies, since the
// lists the strings come from are replaced by the next read.
QWidget *LabelsScreen::labelRow(const QString &label, bool suggestion, QWidget *parent)
{
    const std::optional<QString> created = suggestion ? LabelStore::nameOfCreateEntry(label) : std::nullopt;
    auto *row = new widgets::TapRow(
        [this, label, created] {
            if (created)
                createLabel(*created);
            else
                selectLabel(label);
        },
        parent);
    row->setObjectName(u"LabelRow:"_s + label);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(8, 8, 4, 8);
    line->setSpacing(12);
    // Compares the stored texts, so the tick does not depend on the translated name.
    const bool current = m_current && *m_current == label;
    if (created) {
        line->addWidget(avatar(icons::glyph(u"add"_s), engine::look::Green, true, row));
        auto *texts = new QVBoxLayout;
        texts->addWidget(engine::look::textLabel(tr(u"label.addNamed"_s, {{u"label"_s, *created}}),
                                                 engine::look::font(14, QFont::Medium), engine::look::OnSurface, row));
        texts->addWidget(engine::look::textLabel(tr(u"label.createNew"_s), engine::look::font(12), engine::look::Muted, row));
        line->addLayout(texts, 1);
        return row;
    }
    const QColor colour = QColor::fromRgba(LabelStore::labelColorFor(label));
    const QString shown = LabelStore::shownName(label, *m_services->translations);
    line->addWidget(avatar(shown.left(1).toUpper(), colour, false, row));
    line->addWidget(engine::look::textLabel(shown, engine::look::font(14, current ? QFont::Bold : QFont::Normal), engine::look::OnSurface, row), 1);
    if (current)
        line->addWidget(icons::label(u"check"_s, 20, engine::look::Green, row));
    // Suggestions get no menu, so deletion is offered just for rows of the user's own list.
    if (!suggestion) {
        auto *more = new QToolButton(row);
        more->setObjectName(u"LabelMenu"_s);
        more->setText(icons::glyph(u"more_vert"_s));
        more->setFont(engine::look::iconFont(20));
        more->setAutoRaise(true);
        more->setPopupMode(QToolButton::InstantPopup);
        auto *menu = new QMenu(more);
        QAction *remove = menu->addAction(icons::icon(u"delete"_s, 18, engine::look::Red), tr(u"label.delete"_s));
        connect(remove, &QAction::triggered, this, [this, label] { confirmDelete(label); });
        more->setMenu(menu);
        line->addWidget(more);
    }
    return row;
}

// Draws one of four states: progress bar, suggestions, the notice that nothing was found, or the
// labels. m_rowsShown is filled alongside the rows, so it has the same order and stays empty in
// the first and third state.
void LabelsScreen::rebuild()
{
    // takeAt() hands over the item but not its widget, so both are disposed of; spacers have no
    // widget. deleteLater() lets a widget that is still handling an event finish first.
    while (QLayoutItem *item = m_rows->takeAt(0)) {
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    m_rowsShown.clear();
    m_showingSuggestions = false;
    if (m_loading) {
        auto *progress = new QProgressBar(m_content);
        progress->setRange(0, 0);
        progress->setTextVisible(false);
        progress->setMaximumWidth(120);
        m_rows->addWidget(progress, 0, Qt::AlignHCenter);
        m_rows->addStretch(1);
        Q_EMIT shown();
        return;
    }
    const QString trimmed = m_searchText.trimmed();
    // Tests the untrimmed text: with just spaces typed, the suggestions give way to the full list
    // that search() reads for blank text.
    if (m_searchText.isEmpty() && !m_suggestions.isEmpty()) {
        m_showingSuggestions = true;
        m_rows->addWidget(engine::look::textLabel(tr(u"label.suggestions"_s), engine::look::font(15, QFont::Bold), engine::look::OnSurface, m_content));
        for (const QString &suggestion : std::as_const(m_suggestions)) {
            m_rows->addWidget(labelRow(suggestion, true, m_content));
            m_rowsShown.append(suggestion);
        }
    } else if (m_shown.isEmpty()) {
        m_rows->addSpacing(24);
        m_rows->addWidget(icons::label(u"label"_s, 64, engine::look::Grey, m_content), 0, Qt::AlignHCenter);
        auto *none = engine::look::textLabel(tr(u"label.noneFound"_s), engine::look::font(15), engine::look::Grey, m_content);
        none->setAlignment(Qt::AlignCenter);
        m_rows->addWidget(none);
        // The same check that enables the add chip, so both offer creation for the same names.
        if (LabelStore::isValidLabelName(trimmed)) {
            auto *create = widgets::filledButton(tr(u"label.createNamed"_s, {{u"label"_s, locale::isolated(trimmed)}}), engine::look::Green, m_content);
            create->setObjectName(u"CreateLabelButton"_s);
            create->setIcon(icons::icon(u"add"_s, 18, Qt::white));
            // The trimmed text is captured by value, so the button creates the name written on it
            // even if the field has changed since.
            connect(create, &QPushButton::clicked, this, [this, trimmed] { createLabel(trimmed); });
            m_rows->addWidget(create, 0, Qt::AlignHCenter);
        }
    } else {
        for (const QString &label : std::as_const(m_shown)) {
            m_rows->addWidget(labelRow(label, false, m_content));
            m_rowsShown.append(label);
        }
    }
    m_rows->addStretch(1);
    Q_EMIT shown();
}

} // namespace tolvane::finance
