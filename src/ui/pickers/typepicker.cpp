/*
 * Shows a searchable list of one category's types, optionally beside a form that defines a new
 * one. Each change of the search text starts loadTypes, which orders the farm's types, filters
 * them by stock if asked, and has rebuildList replace the row widgets. Stock arrives through a
 * separate load, which redraws the rows and, when the list is limited to stocked types, runs
 * loadTypes again. Both loads are coroutines that may resume after the picker is gone or after a
 * newer load has finished, so they check before touching members. A click on a row reports the
 * type to the caller and then records it as a recent pick.
 */
#include "ui/pickers/typepicker.h"

#include "locale/translations.h"
#include "locale/typenames.h"
#include "engine/stateholder.h"
#include "engine/widgets/look.h"
#include "ui/pickers/customtypeform.h"
#include "ui/pickers/frequenttypes.h"

#include <QtCore/QPointer>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tolvane::ui {

namespace {

// The background is the text colour at 0.2 opacity, written as #AARRGGBB with an alpha of 33 in
// hex, because the plain colour name would drop the alpha. The label has no parent until a layout
// in a widget takes it.
QLabel *badge(const QString &text, const QColor &colour)
{
    auto *label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setFont(engine::look::textFont(engine::look::TextStyle::Caption));
    QColor tint = colour;
    tint.setAlphaF(0.2);
    label->setStyleSheet(u"QLabel { color: %1; background: %2; border-radius: 6px; padding: 1px 6px; }"_s.arg(
        colour.name(), tint.name(QColor::HexArgb)));
    return label;
}

} // namespace

TypePicker::TypePicker(const SelectorServices &services, TypePickerOptions options,
                       std::function<void(const db::TypeRow &)> onTypeSelected, QWidget *parent)
    : QWidget(parent), m_services(services), m_options(std::move(options)),
      m_onTypeSelected(std::move(onTypeSelected))
{
    const locale::Translations &t = m_services.texts();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 8, 16, 8);
    layout->setSpacing(12);
    if (!m_options.title.isEmpty()) {
        QLabel *title = engine::look::textLabel(m_options.title, engine::look::textFont(engine::look::TextStyle::Title),
                                                engine::look::OnSurface);
        title->setObjectName(u"typePickerTitle"_s);
        layout->addWidget(title);
    }
    if (!m_options.subtitle.isEmpty())
        layout->addWidget(engine::look::textLabel(m_options.subtitle, engine::look::textFont(engine::look::TextStyle::Body),
                                                  engine::look::Muted));

    auto *listPage = new QWidget;
    auto *listLayout = new QVBoxLayout(listPage);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(8);
    m_search = new QLineEdit;
    m_search->setObjectName(u"typeSearch"_s);
    m_search->setPlaceholderText(t.translate(u"search.searchTypes"_s));
    m_search->addAction(engine::look::icon(u"search"_s, 20, engine::look::Muted), QLineEdit::LeadingPosition);
    m_search->setClearButtonEnabled(true);
    m_search->setMinimumHeight(40);
    connect(m_search, &QLineEdit::textChanged, this, &TypePicker::setSearchText);
    listLayout->addWidget(m_search);
    auto *scrollHost = new QWidget;
    QWidget *content = engine::look::scrollContent(scrollHost);
    m_rows = new QVBoxLayout(content);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(6);
    listLayout->addWidget(scrollHost, 1);

    // The tabs exist only with custom creation; without it the list fills the body.
    m_tabCount = m_options.allowCustomCreation ? 2 : 1;
    if (m_options.allowCustomCreation) {
        m_tabs = new QTabBar;
        m_tabs->setObjectName(u"typePickerTabs"_s);
        m_tabs->setExpanding(true);
        m_tabs->setDrawBase(false);
        m_tabs->addTab(t.translate(u"tabs.existingTypes"_s));
        m_tabs->addTab(t.translate(u"tabs.createCustom"_s));
        m_tabs->setStyleSheet(u"QTabBar::tab { padding: 10px; color: %1; border-bottom: 2px solid transparent; }"
                              u"QTabBar::tab:selected { color: %2; border-bottom: 2px solid %2; }"_s.arg(
                                  engine::look::Muted.name(), engine::look::Primary.name()));
        layout->addWidget(m_tabs);

        // A defined type reaches the form with id 0; the form creates it where it stores its choice.
        m_createForm = new CustomTypeForm(m_services, m_options.category, [this](const db::TypeRow &type) {
            if (m_onTypeSelected)
                m_onTypeSelected(type);
        });
        QWidget *createPage = m_createForm;

        // Pages must be added in the order of the tabs, since the tab index is passed straight on
        // as the page index: 0 is the list, 1 the form. Both start at 0, so they agree before the
        // first signal.
        m_pages = new QStackedWidget;
        m_pages->addWidget(listPage);
        m_pages->addWidget(createPage);
        connect(m_tabs, &QTabBar::currentChanged, m_pages, &QStackedWidget::setCurrentIndex);
        layout->addWidget(m_pages, 1);
    } else {
        layout->addWidget(listPage, 1);
    }
    // Nothing has been loaded yet, so this shows the empty-list message until loadTypes replaces
    // it.
    rebuildList();

    // Set-up: both loads start now and end with updates of their own.
    loadTypes();
    // When stock is neither shown nor used as a filter, the constructor starts no read, and
    // stockLoadEnded() stays false.
    if (m_options.showStock || m_options.inStockOnly)
        loadQuantities();
}

TypePicker::~TypePicker() = default;

// Finds the button by the "typeId" property that buildRow sets. A type hidden by the search or the
// stock filter has no row, and a returned pointer is valid only until the next rebuildList.
QAbstractButton *TypePicker::row(qint64 typeId) const
{
    for (QAbstractButton *button : findChildren<QAbstractButton *>(u"typeRow"_s)) {
        if (button->property("typeId").toLongLong() == typeId)
            return button;
    }
    return nullptr;
}

QCoro::Task<> TypePicker::loadTypes()
{
    // Numbered before the first suspension, so the numbers follow the order in which searches were
    // typed and not the order in which they finish.
    const quint64 load = ++m_loadsStarted;
    // A local copy that lives as long as the coroutine: data is used again after the co_await,
    // when the service may already hold another state.
    const farm::FarmDataState state = m_services.farmData.state();
    const farm::FarmDataLoadedState *data = farm::loadedFarmData(state);
    if (!data)
        co_return;
    const QString category = m_options.category;
    // Each load keeps the text it was started for, as m_searchText may change while the read below
    // is suspended.
    const QString search = m_searchText;
    std::vector<qint64> frequent;
    if (m_services.secure) {
        // The picker can be destroyed during the read; the QPointer then turns null, and the
        // coroutine must leave without touching a member. Without a secure store there is no
        // suspension here and no need for the check.
        QPointer<TypePicker> self(this);
        frequent = co_await readFrequentTypes(*m_services.secure, category, frequentTypesFarmId(state));
        if (!self)
            co_return;
    }
    // If load 2 finishes first, m_loadShown is 2 and load 1 is dropped when it arrives. If load 1
    // finishes first, it is shown and later replaced by load 2.
    if (load < m_loadShown)
        co_return;
    m_loadShown = load;
    m_loaded = orderTypesForPicker(*data, category, search, frequent);
    m_shown = m_loaded;
    // A type missing from m_stock counts as 0. Until the stock has arrived, this empties the list,
    // which is why loadQuantities calls loadTypes again. m_loaded keeps the unfiltered result.
    if (m_options.inStockOnly) {
        std::erase_if(m_shown, [this](const db::TypeRow &type) { return m_stock.value(type.typeId, 0) <= 0; });
    }
    rebuildList();
    Q_EMIT typesShown();
}

// Ends in the same way on success, on failure and without a farm: m_stock is replaced, the rows
// are redrawn and stockLoaded is emitted. Only a successful read goes on to filter the list again.
QCoro::Task<> TypePicker::loadQuantities()
{
    QPointer<TypePicker> self(this);
    const farm::FarmDataLoadedState *data = farm::loadedFarmData(m_services.farmData.state());
    std::optional<qint64> farmId;
    // The selected farm's id takes precedence over that of the loaded farm; with neither, no query
    // is made and the stock stays empty.
    if (data)
        farmId = data->selectedFarmId ? data->selectedFarmId : (data->farm ? std::optional(data->farm->farmId) : std::nullopt);
    StockByType stock;
    bool loaded = false;
    if (farmId) {
        try {
            stock = co_await loadStockQuantities(m_options.database, *farmId);
            loaded = true;
        } catch (const std::exception &) {
            stock.clear();
        }
    }
    // Checked before the first write to a member, since the picker may have been closed during the
    // query.
    if (!self)
        co_return;
    m_stock = std::move(stock);
    m_stockLoadEnded = true;
    rebuildList();
    Q_EMIT stockLoaded();
    if (loaded && m_options.inStockOnly)
        co_await loadTypes();
}

void TypePicker::setSearchText(const QString &text)
{
    // Stored first, because loadTypes copies it as it starts. The returned task is not awaited: a
    // QCoro task starts at once and runs on after its handle is dropped.
    m_searchText = text;
    loadTypes();
}

void TypePicker::rebuildList()
{
    // takeAt hands the item over to the caller, so the widget and the item are both deleted here.
    // The closing stretch has no widget, and deleting null does nothing.
    while (QLayoutItem *item = m_rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const locale::Translations &t = m_services.texts();
    if (m_shown.empty()) {
        auto *empty = new QWidget;
        auto *emptyLayout = new QVBoxLayout(empty);
        emptyLayout->setContentsMargins(0, 48, 0, 0);
        QLabel *icon = engine::look::iconLabel(u"search_off"_s, 48, engine::look::Muted);
        icon->setAlignment(Qt::AlignCenter);
        emptyLayout->addWidget(icon);
        // An empty list with a search text reads as "no results"; without one, as "no types".
        const QString key = m_searchText.isEmpty() ? u"search.noTypes"_s : u"search.noResults"_s;
        QLabel *text = engine::look::textLabel(t.translate(key), engine::look::textFont(engine::look::TextStyle::Body), engine::look::Muted);
        text->setAlignment(Qt::AlignCenter);
        emptyLayout->addWidget(text);
        m_rows->addWidget(empty);
    } else {
        for (const db::TypeRow &type : m_shown)
            m_rows->addWidget(buildRow(type));
    }
    // Takes up the spare height, so a few rows stay at the top instead of spreading out.
    m_rows->addStretch(1);
}

QWidget *TypePicker::buildRow(const db::TypeRow &type)
{
    const locale::Translations &t = m_services.texts();
    // Compared by id with the choice given in the options; a pick does not change those, so the
    // highlight stays where it was.
    const bool selected = m_options.selectedType && m_options.selectedType->typeId == type.typeId;
    auto *button = new QPushButton;
    button->setObjectName(u"typeRow"_s);
    button->setProperty("typeId", type.typeId);
    button->setCursor(Qt::PointingHandCursor);
    QColor tint = engine::look::Primary;
    tint.setAlphaF(0.12);
    button->setStyleSheet(u"QPushButton#typeRow { background: %1; border: %2px solid %3; border-radius: 12px; "
                          u"text-align: left; }"_s.arg(selected ? tint.name(QColor::HexArgb) : engine::look::Card.name(),
                                                       QString::number(selected ? 2 : 1),
                                                       selected ? engine::look::Primary.name() : engine::look::Outline.name()));
    auto *rowLayout = new QHBoxLayout(button);
    rowLayout->setContentsMargins(14, 10, 14, 10);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto *titleLine = new QHBoxLayout;
    QFont nameFont = engine::look::textFont(engine::look::TextStyle::Body);
    nameFont.setBold(selected);
    QLabel *name = engine::look::textLabel(locale::localizedTypeName(type, t), nameFont, engine::look::OnSurface);
    name->setWordWrap(false);
    // Ignoring the width hint lets a long name be cut off instead of widening the row and pushing
    // the badge out.
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    titleLine->addWidget(name, 1);
    titleLine->addWidget(type.isSystem ? badge(t.translate(u"typeLabels.system"_s), engine::look::Blue)
                                       : badge(t.translate(u"typeLabels.custom"_s), engine::look::Green));
    texts->addLayout(titleLine);

    // An empty detail is treated like a missing one, so the row gets no blank label and no
    // separating dot.
    const bool hasDetail = type.detail && !type.detail->isEmpty();
    if (hasDetail || m_options.showStock) {
        auto *second = new QHBoxLayout;
        second->setSpacing(6);
        const QFont small = engine::look::textFont(engine::look::TextStyle::Caption);
        if (hasDetail) {
            // A seeded detail ("both", "count_unit") by its text; one a user typed as typed.
            QLabel *detail = engine::look::textLabel(locale::displayNameForTypeField(type, t), small, engine::look::Muted);
            detail->setWordWrap(false);
            detail->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            second->addWidget(detail, 1);
        }
        if (hasDetail && m_options.showStock)
            second->addWidget(engine::look::textLabel(u"•"_s, small, engine::look::Muted));
        if (m_options.showStock) {
            // A type without a stock entry shows 0.0 in red. The colour follows the unrounded
            // quantity.
            const double quantity = m_stock.value(type.typeId, 0);
            const QColor colour = quantity > 0 ? engine::look::Green : engine::look::Red;
            second->addWidget(engine::look::iconLabel(u"inventory"_s, 14, colour));
            QLabel *stock = engine::look::textLabel(QString::number(quantity, 'f', 1), small, colour);
            stock->setObjectName(u"stockQuantity"_s);
            stock->setWordWrap(false);
            second->addWidget(stock);
        }
        // With a detail, its label takes the spare width; without one, the stretch keeps the icon
        // and quantity at the left.
        if (!hasDetail)
            second->addStretch(1);
        texts->addLayout(second);
    }
    rowLayout->addLayout(texts, 1);
    rowLayout->addWidget(selected ? engine::look::iconLabel(u"check_circle"_s, 22, engine::look::Primary)
                                  : engine::look::iconLabel(u"radio_button_unchecked"_s, 22, engine::look::Muted));
    // A push button sizes itself by its own text; this one's contents are in its layout.
    button->setMinimumHeight(rowLayout->sizeHint().height());
    // Labels lie on top of the button; letting mouse events through makes a click on the text
    // count as a click on the row.
    for (QLabel *label : button->findChildren<QLabel *>())
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    // A copy, because type refers to an element of m_shown, which a later load replaces while the
    // click handler still needs it.
    const db::TypeRow picked = type;
    connect(button, &QPushButton::clicked, this, [this, picked] { pick(picked); });
    return button;
}

// The caller hears of the pick first, then the id is stored under the same category and farm id
// that loadTypes reads with. The visible order does not change until the next load. Types from the
// creation form go straight to the callback and bypass this method.
void TypePicker::pick(const db::TypeRow &type)
{
    if (m_onTypeSelected)
        m_onTypeSelected(type);
    if (m_services.secure)
        rememberFrequentType(*m_services.secure, m_options.category, type.typeId,
                             frequentTypesFarmId(m_services.farmData.state()));
}

} // namespace tolvane::ui
