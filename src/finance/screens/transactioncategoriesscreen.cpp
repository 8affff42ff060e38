/*
 * Lets the user pick a transaction category in two steps, inside one widget whose page is redrawn
 * at each step. load() copies the farm's type rows and derives the main categories from them,
 * openMainCategory() moves between the two levels, and choose() ends the visit. Those methods only
 * change fields; rebuild() then reads the fields and draws the page they call for, so a change of
 * state has to come before the call to it. A choice leaves through finishSelection(), which calls
 * the callback first and asks the navigator to finish the screen after that.
 */
#include "finance/screens/transactioncategoriesscreen.h"

#include "engine/widgets/navigator.h"
#include "finance/screens/financeicons.h"
#include "finance/screens/financewidgets.h"
#include "locale/translations.h"
#include "locale/typenames.h"
#include "engine/widgets/look.h"
#include "ui/pickers/transactioncategories.h"
#include "ui/pickers/typepicker.h"

#include <QtCore/QTimer>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tolvane::finance {

namespace look = engine::look;

namespace {

// Writes a colour for a style sheet with its own opacity, which QColor::name() would drop. For
// example, red 33, green 150, blue 243 at 0.35 becomes "rgba(33,150,243,0.35)".
QString rgbaText(const QColor &colour, double alpha)
{
    return u"rgba(%1,%2,%3,%4)"_s.arg(colour.red()).arg(colour.green()).arg(colour.blue()).arg(alpha);
}

// The disc has the colour at a fixed 20% opacity, while iconAlpha fades the glyph alone, so a
// badge can be dimmed without losing its background.
QLabel *tintedBadge(const QString &icon, const QColor &colour, double iconAlpha, QWidget *parent)
{
    QColor tint = colour;
    tint.setAlphaF(0.2);
    QColor glyphColour = colour;
    glyphColour.setAlphaF(iconAlpha);
    return widgets::roundBadge(tint, 40, icon, glyphColour, parent);
}

QPushButton *barButton(const QString &icon, QWidget *parent)
{
    return widgets::iconButton(icon, engine::look::OnSurface, 24, parent);
}

} // namespace

// The bar is built once and stays for the life of the screen; rebuild() only changes its icon,
// title and button visibility. What changes as a whole sits in m_body below it.
TransactionCategoriesScreen::TransactionCategoriesScreen(FinanceServicesPtr services,
                                                         std::optional<QString> recordTypeFilter,
                                                         CategorySelected onSelected, QWidget *parent)
    : QWidget(parent), m_services(std::move(services)), m_filter(std::move(recordTypeFilter)),
      m_onSelected(std::move(onSelected)), m_body(new QStackedWidget(this))
{
    setObjectName(u"TransactionCategoriesScreen"_s);
    widgets::paintBackground(this, engine::look::Background);
    auto *bar = new QWidget(this);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 8, 8, 8);
    m_leading = barButton(u"close"_s, bar);
    m_leading->setObjectName(u"LeadingButton"_s);
    // m_open is looked at when the click comes, so this one connection serves both levels: back to
    // the main list from an opened category, out of the screen from the list. Leaving this way
    // reports nothing to m_onSelected.
    connect(m_leading, &QPushButton::clicked, this, [this] {
        if (m_open)
            openMainCategory(std::nullopt);
        else if (auto *navigator = engine::Navigator::of(this))
            navigator->finish(this);
    });
    row->addWidget(m_leading);
    m_title = engine::look::textLabel(QString(), engine::look::font(18, QFont::Bold), engine::look::OnSurface, bar);
    m_title->setObjectName(u"ScreenTitle"_s);
    row->addWidget(m_title, 1);
    m_done = new QPushButton(m_services->translations->translate(u"categoryScreen.done"_s), bar);
    m_done->setObjectName(u"DoneButton"_s);
    m_done->setFlat(true);
    m_done->setStyleSheet(engine::look::textButtonStyle(engine::look::Blue));
    m_done->hide();
    connect(m_done, &QPushButton::clicked, this, &TransactionCategoriesScreen::finishSelection);
    row->addWidget(m_done);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(m_body, 1);
    widgets::keepReadableWidth(this);
    // Has to come after the bar is made, because rebuild() writes to m_leading, m_title and m_done
    // without checking them.
    rebuild();
    // The first frame shows the progress indicator; the farm data is read right after it.
    QTimer::singleShot(0, this, &TransactionCategoriesScreen::load);
}

QString TransactionCategoriesScreen::displayName(const db::TypeRow &row) const
{
    return locale::localizedTypeName(row, *m_services->translations);
}

QString TransactionCategoriesScreen::title() const
{
    return m_title->text();
}

// When the farm data is not loaded, m_types stays empty and rebuild() shows the page with the
// retry button. m_open and m_choice are left as they are.
void TransactionCategoriesScreen::load()
{
    m_loading = true;
    m_types.clear();
    // The rows are copied, so the lists on show don't change when the farm data does; another
    // load() is needed for that.
    if (const farm::FarmDataLoadedState *loaded = farm::loadedFarmData(m_services->farmData.state()))
        m_types = *loaded->types;
    m_mains = ui::mainCategoriesFor(m_types, m_filter);
    m_loading = false;
    rebuild();
}

// The choice is dropped because it belongs to the main category it was made under. Kept, it would
// be reported together with the id of a different main category.
void TransactionCategoriesScreen::openMainCategory(std::optional<db::TypeRow> main)
{
    m_open = std::move(main);
    m_choice.reset();
    rebuild();
}

// Does nothing on the main list, as a choice is reported relative to the open main category.
// Passing none also clears an earlier choice, which makes finishSelection() report the main
// category itself.
void TransactionCategoriesScreen::choose(std::optional<db::TypeRow> below)
{
    if (!m_open)
        return;
    m_choice = std::move(below);
    finishSelection();
}

// With main category 10 open, choosing 12 below it calls the callback with (12, 10), and choosing
// the main category itself calls it with (10, none). An empty callback is skipped, and without a
// navigator the choice is still reported but the screen stays.
void TransactionCategoriesScreen::finishSelection()
{
    if (!m_open)
        return;
    if (m_onSelected) {
        if (m_choice)
            m_onSelected(m_choice->typeId, m_open->typeId);
        else
            m_onSelected(m_open->typeId, std::nullopt);
    }
    if (auto *navigator = engine::Navigator::of(this))
        navigator->finish(this);
}

// Finds the tile by the object name categoryTile() gave it. The search is limited to m_content, so
// tiles of a replaced page that still await deletion are not found; on the loading and retry pages
// there is no content and the result is null.
QWidget *TransactionCategoriesScreen::tile(qint64 typeId) const
{
    return m_content ? m_content->findChild<QWidget *>(u"CategoryTile_%1"_s.arg(typeId)) : nullptr;
}

QWidget *TransactionCategoriesScreen::categoryTile(const db::TypeRow &row, const QColor &colour, bool subcategory,
                                                   QWidget *parent)
{
    const bool chosen = subcategory && m_choice && m_choice->typeId == row.typeId;
    // The row is captured by value: the tile outlives the local list of subcategories it may come
    // from, and m_types can be replaced by a later load(). A tap on a main category goes one level
    // down, a tap on a subcategory finishes the screen.
    auto *tile = new widgets::TapRow(
        [this, row, subcategory] {
            if (subcategory)
                choose(row);
            else
                openMainCategory(row);
        },
        parent);
    tile->setObjectName(u"CategoryTile_%1"_s.arg(row.typeId));
    // The selector carries the tile's own object name, so the border and background don't spread
    // to the labels inside it.
    tile->setStyleSheet(u"QWidget#%1 { background: %2; border: %3px solid %4; border-radius: 12px; }"_s.arg(
        tile->objectName(), engine::look::Card.name(), chosen ? u"2"_s : u"1"_s,
        rgbaText(colour, chosen ? 1.0 : 0.35)));
    auto *line = new QHBoxLayout(tile);
    line->setContentsMargins(12, 10, 12, 10);
    line->setSpacing(12);
    line->addWidget(tintedBadge(ui::categoryIconFor(row), colour, subcategory && !chosen ? 0.6 : 1.0, tile));
    auto *name = engine::look::textLabel(displayName(row), engine::look::font(15, chosen ? QFont::Bold : QFont::Medium),
                                 chosen ? colour : engine::look::OnSurface, tile);
    line->addWidget(name, 1);
    if (subcategory)
        line->addWidget(icons::label(chosen ? u"check_circle"_s : u"radio_button_unchecked"_s, 22,
                                     chosen ? colour : engine::look::Grey, tile));
    else
        line->addWidget(icons::label(u"chevron_right"_s, 22, colour, tile));
    return tile;
}

// Throws the old page away and draws a new one for the first case that holds: loading, no types at
// all, the list of main categories, the catalogue types of the open category, or its
// subcategories. Each case but the last returns early.
void TransactionCategoriesScreen::rebuild()
{
    const locale::Translations &t = *m_services->translations;
    m_leading->setIcon(icons::icon(m_open ? u"arrow_back"_s : u"close"_s, 24,
                                   engine::look::OnSurface));
    m_title->setText(m_open ? displayName(*m_open) : t.translate(u"categoryScreen.title"_s));
    m_done->setVisible(m_open && m_choice);
    // A rebuild can start from a click on a widget of the page being replaced, such as a tile or
    // the retry button. The page therefore leaves the stack at once but is deleted later, when
    // that click has been handled.
    while (m_body->count() > 0) {
        QWidget *old = m_body->widget(0);
        m_body->removeWidget(old);
        old->deleteLater();
    }
    // These point into the page just removed. Clearing them keeps the accessors from handing out
    // widgets about to be deleted, and leaves null for whatever the new page doesn't have.
    m_content = nullptr;
    m_useMain = nullptr;
    m_retry = nullptr;

    auto *page = new QWidget(m_body);
    // The stack is empty here, so the page added becomes the current one without being selected.
    m_body->addWidget(page);
    if (m_loading) {
        auto *column = new QVBoxLayout(page);
        auto *progress = new QProgressBar(page);
        progress->setObjectName(u"LoadingIndicator"_s);
        // A range of 0 to 0 makes Qt show a busy indicator instead of a percentage.
        progress->setRange(0, 0);
        progress->setTextVisible(false);
        progress->setMaximumWidth(120);
        column->addWidget(progress, 0, Qt::AlignCenter);
        return;
    }
    // Tests the rows as read, not m_mains. Having no rows offers a retry, while rows that yield no
    // main category for the filter lead to the plain message further down.
    if (m_types.empty()) {
        m_retry = widgets::filledButton(m_services->translations->translate(u"common.retry"_s), engine::look::Primary, nullptr);
        m_retry->setObjectName(u"RetryButton"_s);
        connect(m_retry, &QPushButton::clicked, this, [this] {
            m_loading = true;
            rebuild();
            load();
        });
        auto *column = new QVBoxLayout(page);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(widgets::emptyState(page, u"error_outline"_s, engine::look::Red,
                                              m_services->translations->translate(u"categoryScreen.noneFound"_s),
                                              m_services->translations->translate(u"categoryScreen.checkConnection"_s), m_retry));
        return;
    }
    m_content = engine::look::scrollContent(page);
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(12, 8, 12, 16);
    column->setSpacing(8);
    if (!m_open) {
        if (m_mains.empty()) {
            // The stretches of 1 above and 2 below share the spare height, so with 300 pixels to
            // spare the message starts 100 from the top.
            column->addStretch(1);
            column->addWidget(icons::label(u"category"_s, 64, engine::look::Grey, m_content), 0, Qt::AlignCenter);
            auto *none = engine::look::textLabel(t.translate(u"categoryScreen.noCategories"_s), engine::look::font(15), engine::look::Grey, m_content);
            none->setAlignment(Qt::AlignCenter);
            column->addWidget(none);
            column->addStretch(2);
            return;
        }
        for (const db::TypeRow &main : m_mains)
            column->addWidget(categoryTile(main, ui::categoryColorFor(main), false, m_content));
        // Takes the spare height, so a short list keeps its tiles together at the top.
        column->addStretch(1);
        return;
    }
    const db::TypeRow &main = *m_open;
    const QColor colour = ui::categoryColorFor(main);
    // A main category whose detail names a type category is refined by the catalogue picker
    // instead of by subcategories. This page has no card for the main category itself, so a type
    // must be picked; its id is then reported along with the main category's.
    if (main.detail && ui::isTypeCategoryKey(*main.detail)) {
        column->addWidget(engine::look::textLabel(t.translate(u"categoryScreen.selectSpecific"_s,
                                                              {{u"type"_s, t.translate(u"typeCategories."_s + *main.detail)}}),
                                          engine::look::font(14), engine::look::Muted, m_content));
        ui::TypePickerOptions options;
        options.category = *main.detail;
        options.selectedType = m_choice;
        auto *picker = new ui::TypePicker(m_services->selectors, std::move(options),
                                          [this](const db::TypeRow &type) { choose(type); }, m_content);
        picker->setObjectName(u"CatalogueTypePicker"_s);
        column->addWidget(picker, 1);
        return;
    }
    // Choosing none reports the open main category itself, without a parent id.
    m_useMain = new widgets::TapRow([this] { choose(std::nullopt); }, m_content);
    m_useMain->setObjectName(u"UseMainCategory"_s);
    m_useMain->setStyleSheet(
        u"QWidget#UseMainCategory { background: %1; border: 1px solid %2; border-radius: 12px; }"_s.arg(
            rgbaText(colour, 0.12), rgbaText(colour, 0.5)));
    auto *header = new QHBoxLayout(m_useMain);
    header->setContentsMargins(12, 12, 12, 12);
    header->setSpacing(12);
    header->addWidget(tintedBadge(ui::categoryIconFor(main), colour, 1.0, m_useMain));
    auto *texts = new QVBoxLayout;
    texts->addWidget(engine::look::textLabel(displayName(main), engine::look::font(16, QFont::Bold), colour, m_useMain));
    texts->addWidget(engine::look::textLabel(t.translate(u"categoryScreen.useMain"_s), engine::look::font(13), engine::look::Muted, m_useMain));
    header->addLayout(texts, 1);
    header->addWidget(icons::label(u"check_circle_outline"_s, 24, colour, m_useMain));
    column->addWidget(m_useMain);
    // Looked up in the full list of rows, as m_mains holds main categories only. When there are
    // none, the card above is still a way to finish.
    const std::vector<db::TypeRow> subcategories = ui::subcategoriesOf(main, m_types);
    if (subcategories.empty()) {
        auto *none = engine::look::textLabel(t.translate(u"categoryScreen.noSubcategories"_s), engine::look::font(14), engine::look::Grey, m_content);
        none->setAlignment(Qt::AlignCenter);
        column->addSpacing(16);
        column->addWidget(none);
    } else {
        column->addSpacing(8);
        column->addWidget(engine::look::textLabel(t.translate(u"categoryScreen.orSubcategory"_s), engine::look::font(14, QFont::Medium), engine::look::Muted, m_content));
        // Subcategories take the main category's colour, which ties them to the card above.
        for (const db::TypeRow &sub : subcategories)
            column->addWidget(categoryTile(sub, colour, true, m_content));
    }
    column->addStretch(1);
}

} // namespace tolvane::finance
