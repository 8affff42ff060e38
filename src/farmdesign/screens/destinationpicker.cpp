/*
 * Lets the user choose where in a farm design an item goes, and how many items to add there. The
 * picker's constructor turns the design into a fixed list, m_all; typed text and the kind filter
 * lead to refresh(), which cuts that list down to m_shown and displays it as an empty notice, a
 * grid of tile widgets or a list view over a model that points at m_shown. Grid and list draw
 * through the same paintTile(). A tapped tile goes to select(), and the two coroutines at the end
 * put their widget in a sheet, wait for it to close and return the typed result.
 */
#include "farmdesign/screens/destinationpicker.h"

#include "engine/widgets/look.h"
#include "engine/widgets/navigator.h"
#include "farmdesign/screens/designcards.h"
#include "farmdesign/screens/designwidgets.h"
#include "locale/translations.h"
#include "ui/appdialogs.h"
#include "ui/numerickeypad.h"

#include <QtCore/QAbstractListModel>
#include <QtCore/QPointer>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListView>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStyledItemDelegate>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tolvane::farmdesign {

namespace look = engine::look;

namespace {

// Shared by the grid's tiles, the delegate's size hint and the list's grid size, so tiles look the
// same when refresh() swaps one form for the other.
constexpr int TileHeight = 90;

// Kinds other than farm and building fall to the section colour, so a newly added kind would show
// as a section until it gets its own case here and in iconOf().
QColor colourOf(DesignPlace::Kind kind)
{
    switch (kind) {
    case DesignPlace::Kind::Farm:
        return look::Green;
    case DesignPlace::Kind::Building:
        return BuildingColour;
    default:
        return SectionColour;
    }
}

QString iconOf(DesignPlace::Kind kind)
{
    switch (kind) {
    case DesignPlace::Kind::Farm:
        return u"landscape"_s;
    case DesignPlace::Kind::Building:
        return BuildingIcon;
    default:
        return SectionIcon;
    }
}

// Turns a filter's internal id into the text shown in the combo box. The id itself stays as the
// item's data and is what setScopeFilter() receives, so translating the label does not affect
// filtering. An id without an entry in the map is shown as it stands.
QString filterLabel(const QString &option, const locale::Translations &t)
{
    static const std::map<QString, QString> keys{
        {u"All"_s, u"farmCreation.scopeSelector.allLocations"_s},
        {u"Farm"_s, u"farmCreation.scopeSelector.farmLevel"_s},
        {u"Building"_s, u"farmCreation.scopeSelector.buildings"_s},
        {u"FarmSection"_s, u"farmCreation.scopeSelector.farmSections"_s},
        {u"BuildingSection"_s, u"farmCreation.scopeSelector.buildingSections"_s},
    };
    const auto it = keys.find(option);
    return it == keys.end() ? option : t.translate(it->second);
}

/// Draws one tile: a tinted circle with the kind's icon over the title (two lines at most, the type shrunk
/// from 11 to 8 points in half steps until it fits).
void paintTile(QPainter &painter, const QRect &cell, const QString &title, const QString &icon, const QColor &colour)
{
    // The delegate hands in the list view's own painter, which goes on to draw other tiles, so
    // pen, brush, font and render hints are put back by the restore() at the end.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The 3 pixel inset leaves a gap between neighbouring cells. A cell of 93 x 90 gives a box of
    // 87 x 84.
    const QRectF box = QRectF(cell).adjusted(3, 3, -3, -3);
    painter.setPen(QPen(look::Outline, 1));
    painter.setBrush(look::Card);
    painter.drawRoundedRect(box, 10, 10);
    QColor tint = colour;
    tint.setAlphaF(0.18);
    const QRectF circle(box.center().x() - 16, box.top() + 8, 32, 32);
    painter.setPen(Qt::NoPen);
    painter.setBrush(tint);
    painter.drawEllipse(circle);
    painter.setPen(colour);
    painter.setFont(look::iconFont(20));
    const QString glyph = look::iconGlyph(icon);
    // Without a known code point the icon's name is drawn, and the icon font's ligature turns it
    // into the picture.
    painter.drawText(circle, Qt::AlignCenter, glyph.isEmpty() ? icon : glyph);
    // The text gets what the circle leaves. In a box 84 high the circle ends at 40, so the text
    // starts at 44 and has 84 - 40 - 6 = 38 pixels, with 2 left free at the bottom.
    const QRectF textBox(box.left() + 4, circle.bottom() + 4, box.width() - 8, box.bottom() - circle.bottom() - 6);
    painter.setPen(look::OnSurface);
    QFont font = look::font(11);
    // Tries seven sizes: 11, 10.5 and so on down to 8. Halves are exact in binary, so the
    // comparison does include 8. If no size fits, the loop ends with the 8 point font and
    // elideToLines() below cuts the title.
    for (qreal size = 11; size >= 8; size -= 0.5) {
        font = look::font(size);
        const QFontMetricsF metrics(font);
        const QRectF needed = metrics.boundingRect(textBox, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, title);
        // The wrapped height must stay within two lines and within the box, whichever is smaller;
        // the extra 0.5 absorbs rounding in the fractional metrics.
        if (needed.height() <= std::min(textBox.height(), 2 * metrics.lineSpacing()) + 0.5)
            break;
    }
    painter.setFont(font);
    painter.drawText(textBox, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
                     elideToLines(title, font, int(textBox.width()), 2));
    painter.restore();
}

/// One tile of the grid.
class Tile final : public PressCard {
public:
    // Keeps its own copy of the entry, because refresh() replaces m_shown while the old tiles are
    // still waiting to be deleted.
    Tile(const DestinationEntry &entry, QWidget *parent) : PressCard(parent), m_entry(entry)
    {
        setObjectName(u"DestinationTile"_s);
        setProperty("title", entry.title);
        setMinimumHeight(TileHeight);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        paintTile(painter, rect(), m_entry.title, iconOf(m_entry.place.kind), colourOf(m_entry.place.kind));
    }

private:
    DestinationEntry m_entry;
};

// Paints a row of DestinationModel just as Tile paints itself. The base class's paint() is not
// called, so no selection or hover state is drawn.
class TileDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // Reverses the int conversion in DestinationModel::data(); the two must agree on the role
        // and the type.
        const auto kind = DesignPlace::Kind(index.data(Qt::UserRole).toInt());
        paintTile(*painter, option.rect, index.data(Qt::DisplayRole).toString(), iconOf(kind), colourOf(kind));
    }
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        // A view may ask before it has given the option a rectangle; 90 then stands in for the
        // width.
        return QSize(option.rect.width() > 0 ? option.rect.width() : 90, TileHeight);
    }
};

} // namespace

/// The shown places as rows of a list model, so the view paints only those in sight.
class DestinationModel final : public QAbstractListModel {
public:
    explicit DestinationModel(QObject *parent) : QAbstractListModel(parent) {}
    // Keeps the pointer and not a copy, so the vector must outlive its use here. Call this again
    // after changing the vector, even with the same pointer: the reset is what makes an attached
    // view drop its old rows.
    void setEntries(const std::vector<DestinationEntry> *entries)
    {
        beginResetModel();
        m_entries = entries;
        endResetModel();
    }
    int rowCount(const QModelIndex &parent = {}) const override
    {
        // A valid parent has no rows because the list is flat; without entries the model is simply
        // empty.
        return parent.isValid() || !m_entries ? 0 : int(m_entries->size());
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        // Covers an index that a view still holds from before the entries shrank or were taken
        // away.
        if (!m_entries || !index.isValid() || index.row() >= int(m_entries->size()))
            return {};
        const DestinationEntry &entry = (*m_entries)[std::size_t(index.row())];
        if (role == Qt::DisplayRole)
            return entry.title;
        if (role == Qt::UserRole)
            return int(entry.place.kind);
        return {};
    }

private:
    const std::vector<DestinationEntry> *m_entries = nullptr;
};

// Reads the design just once, here, to fill m_all; later changes to the design do not show up in
// an open picker. The controls are built from top to bottom, and refresh() runs last because it
// needs m_clear, m_bodyLayout and m_model.
MoveDestinationPicker::MoveDestinationPicker(const CreateFarmServices &services, const FarmDesign &design,
                                             const QString &itemKind,
                                             std::function<void(const DestinationEntry &)> onSelected, QWidget *parent,
                                             const QString &instruction)
    : QWidget(parent), m_services(services), m_onSelected(std::move(onSelected)), m_itemKind(itemKind)
{
    setObjectName(u"MoveDestinationPicker"_s);
    const locale::Translations &t = *m_services.translations;
    std::shared_ptr<const locale::Translations> shared = m_services.translations;
    // The callback holds the translations by shared pointer, so it does not depend on this widget.
    // It repacks the name and value pairs into the parameter type that translate() takes.
    m_all = destinationEntries(design, itemKind, [shared](const QString &key, const std::vector<std::pair<QString, QString>> &names) {
        locale::TranslationParams params;
        for (const auto &[name, value] : names)
            params.append({name, value});
        return shared->translate(key, params);
    });

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 4, 12, 12);
    column->setSpacing(8);
    auto *searchRow = new QHBoxLayout;
    searchRow->addWidget(designIcon(u"search"_s, 20, look::Muted, this));
    m_search = new QLineEdit(this);
    m_search->setObjectName(u"destinationSearch"_s);
    m_search->setPlaceholderText(t.translate(u"farmCreation.scopeSelector.searchLocations"_s));
    m_search->setMinimumHeight(38);
    searchRow->addWidget(m_search, 1);
    m_clear = new QPushButton(look::icon(u"close"_s, 18, look::Muted), QString(), this);
    m_clear->setObjectName(u"destinationClear"_s);
    m_clear->setFlat(true);
    m_clear->setStyleSheet(look::textButtonStyle(look::Muted));
    searchRow->addWidget(m_clear);
    column->addLayout(searchRow);
    connect(m_search, &QLineEdit::textChanged, this, &MoveDestinationPicker::setQuery);
    // Clearing goes through the field: its textChanged signal calls setQuery() with an empty text,
    // so the field and m_query stay in step.
    connect(m_clear, &QPushButton::clicked, m_search, &QLineEdit::clear);

    m_filterBox = new QComboBox(this);
    m_filterBox->setObjectName(u"destinationFilter"_s);
    m_filterBox->setMinimumHeight(38);
    // Qt reads tooltips that look like markup as rich text, so the translated text is escaped.
    m_filterBox->setToolTip(t.translate(u"farmCreation.scopeSelector.filterByScope"_s).toHtmlEscaped());
    // Filled before the signal is connected. The first addItem() moves the current index to 0,
    // which would otherwise run refresh() while m_bodyLayout and m_model are still null.
    for (const QString &option : destinationFilterOptions(m_all))
        m_filterBox->addItem(filterLabel(option, t), option);
    connect(m_filterBox, &QComboBox::currentIndexChanged, this,
            [this](int index) { setScopeFilter(m_filterBox->itemData(index).toString()); });
    column->addWidget(m_filterBox);

    auto *banner = new QFrame(this);
    banner->setObjectName(u"InstructionBanner"_s);
    QColor tint = look::LightBlue200;
    tint.setAlphaF(0.15);
    banner->setStyleSheet(u"#InstructionBanner { background: %1; border-radius: 8px; }"_s.arg(tint.name(QColor::HexArgb)));
    auto *bannerRow = new QHBoxLayout(banner);
    bannerRow->addWidget(designIcon(u"info"_s, 18, look::LightBlue200, banner));
    // Any kind other than "section" gets the coop wording; a text passed by the caller replaces
    // either one.
    const QString added = t.translate(itemKind == u"section"_s ? u"farmCreation.scopeSelector.instructionSection"_s
                                                              : u"farmCreation.scopeSelector.instructionCoop"_s);
    m_instruction = look::textLabel(instruction.isEmpty() ? added : instruction, look::textFont(look::TextStyle::Caption),
                                    look::LightBlue200, banner);
    m_instruction->setObjectName(u"destinationInstruction"_s);
    m_instruction->setWordWrap(true);
    bannerRow->addWidget(m_instruction, 1);
    column->addWidget(banner);

    m_bodyLayout = new QVBoxLayout;
    column->addLayout(m_bodyLayout, 1);
    m_model = new DestinationModel(this);
    refresh();
}

QString MoveDestinationPicker::instructionText() const
{
    return m_instruction->text();
}

// The model is a child object and is destroyed by the base class, after the member m_shown is
// gone. Dropping the pointer first keeps the model and a view still attached to it from reading a
// dead vector.
MoveDestinationPicker::~MoveDestinationPicker()
{
    m_model->setEntries(nullptr);
}

QStringList MoveDestinationPicker::filterOptions() const
{
    // Derived from m_all and not from m_shown, so the choices do not shrink as the user narrows
    // the list.
    return destinationFilterOptions(m_all);
}

void MoveDestinationPicker::setQuery(const QString &query)
{
    m_query = query;
    refresh();
}

// An empty id counts as "All"; that is also what the combo box yields for an index without data.
// This does not move the combo box itself, since the call normally comes from there.
void MoveDestinationPicker::setScopeFilter(const QString &scopeType)
{
    m_filter = scopeType.isEmpty() ? u"All"_s : scopeType;
    refresh();
}

// The list view draws its rows without card widgets, so it counts as 0, as does the empty notice.
int MoveDestinationPicker::gridTiles() const
{
    return m_body && !m_list ? int(m_body->findChildren<PressCard *>().size()) : 0;
}

void MoveDestinationPicker::select(const DestinationEntry &entry)
{
    if (m_onSelected)
        m_onSelected(entry);
}

// Recomputes m_shown and picks the form to show it in. A list view already in use is kept and just
// reset; in other cases the old body is discarded and a new one built. Both filters work on m_all,
// so clearing a filter brings its places back.
void MoveDestinationPicker::refresh()
{
    m_shown = filterDestinations(m_all, m_filter, m_query);
    m_clear->setVisible(!m_query.isEmpty());
    const bool useList = m_shown.size() > std::size_t(PageSize);
    if (useList && m_list) {
        m_model->setEntries(&m_shown);
        m_list->scrollToTop();
        return;
    }
    if (m_body) {
        // Hidden at once so that it takes no room beside its successor, but deleted later, because
        // the call may have started in a signal from inside that body.
        m_body->hide();
        m_body->deleteLater();
    }
    m_list = nullptr;
    // The discarded list view may still be attached to the model until it is deleted; with no
    // entries it has nothing to show.
    m_model->setEntries(nullptr);
    const locale::Translations &t = *m_services.translations;
    if (m_shown.empty()) {
        m_body = new QWidget(this);
        m_body->setObjectName(u"DestinationsEmpty"_s);
        auto *column = new QVBoxLayout(m_body);
        column->addStretch(1);
        column->addWidget(designIcon(u"search_off"_s, 40, look::Grey, m_body), 0, Qt::AlignCenter);
        QFont bold = look::textFont(look::TextStyle::Body);
        bold.setBold(true);
        QLabel *title = look::textLabel(t.translate(u"farmCreation.scopeSelector.noLocationsFound"_s), bold, look::OnSurface, m_body);
        title->setAlignment(Qt::AlignCenter);
        column->addWidget(title);
        QLabel *text = look::textLabel(t.translate(u"farmCreation.scopeSelector.tryDifferentSearch"_s),
                                       look::textFont(look::TextStyle::Caption), look::Grey, m_body);
        text->setAlignment(Qt::AlignCenter);
        column->addWidget(text);
        column->addStretch(1);
    } else if (!useList) {
        m_body = new QWidget(this);
        m_body->setObjectName(u"DestinationsGrid"_s);
        auto *column = new QVBoxLayout(m_body);
        column->setContentsMargins(0, 0, 0, 0);
        auto *grid = new QGridLayout;
        grid->setSpacing(4);
        // Equal stretch on four columns holds the tile width at a quarter of the row even when
        // there are fewer than four tiles.
        for (int c = 0; c < 4; ++c)
            grid->setColumnStretch(c, 1);
        int cell = 0;
        for (const DestinationEntry &entry : m_shown) {
            auto *tile = new Tile(entry, m_body);
            // The entry is captured by value, as m_shown is replaced by the next refresh().
            connect(tile, &PressCard::tapped, this, [this, entry] { select(entry); });
            // Fills row by row: cell 5 goes to row 1, column 1.
            grid->addWidget(tile, cell / 4, cell % 4);
            ++cell;
        }
        column->addLayout(grid);
        column->addStretch(1);
    } else {
        m_list = new QListView(this);
        m_list->setObjectName(u"DestinationsList"_s);
        m_list->setViewMode(QListView::IconMode);
        m_list->setFlow(QListView::LeftToRight);
        m_list->setWrapping(true);
        m_list->setResizeMode(QListView::Adjust);
        m_list->setMovement(QListView::Static);
        m_list->setUniformItemSizes(true);
        // Lays the items out 48 at a time and returns to the event loop in between, so a long list
        // does not block the screen.
        m_list->setLayoutMode(QListView::Batched);
        m_list->setBatchSize(48);
        m_list->setSelectionMode(QAbstractItemView::NoSelection);
        m_list->setFrameShape(QFrame::NoFrame);
        m_list->setStyleSheet(u"QListView { background: transparent; }"_s);
        // setItemDelegate() does not take ownership; the list as parent is what frees the
        // delegate.
        m_list->setItemDelegate(new TileDelegate(m_list));
        m_list->setModel(m_model);
        m_model->setEntries(&m_shown);
        const int height = window() ? window()->height() : 900;
        // A fixed share of the window, taken when the list is built: 900 pixels give 360.
        m_list->setFixedHeight(int(0.4 * height));
        connect(m_list, &QListView::clicked, this, [this](const QModelIndex &index) {
            // The row is looked up in m_shown at the time of the click, so the range check guards
            // against an index from a longer, earlier list.
            if (index.row() < int(m_shown.size()))
                select(m_shown[std::size_t(index.row())]);
        });
        m_body = m_list;
        // Four to a row, whatever the width.
        m_list->setGridSize(QSize(std::max(60, (width() - 28) / 4), TileHeight));
    }
    m_bodyLayout->addWidget(m_body);
}

void MoveDestinationPicker::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Keeps four tiles to a row as the width changes. A viewport of 376 gives (376 - 2) / 4 = 93,
    // and four of those take 372; a cell wider than a quarter would wrap the fourth tile. Below 60
    // pixels a cell shrinks no further, so a very narrow view shows fewer to a row.
    if (m_list)
        m_list->setGridSize(QSize(std::max(60, (m_list->viewport()->width() - 2) / 4), TileHeight));
}

// The design is passed by reference and read just in the picker's constructor, before the first
// co_await, so it need not survive the wait. The other inputs that are needed are held by value.
QCoro::Task<std::optional<DestinationEntry>> pickDestination(QWidget *context, const FarmDesign &design, QString itemKind,
                                                             CreateFarmServices services, QString instruction)
{
    // The picker closes its own sheet with the chosen place.
    auto target = std::make_shared<QPointer<MoveDestinationPicker>>();
    // The callback is handed over before the picker's address is known, so it looks the picker up
    // through `target`, which is filled right after. The QPointer inside turns null if the picker
    // is destroyed, and a late tap then does nothing.
    auto *picker = new MoveDestinationPicker(
        services, design, itemKind,
        [target](const DestinationEntry &entry) {
            if (*target)
                ui::AppDialogs::close(*target, entry);
        },
        nullptr, instruction);
    *target = picker;
    const locale::Translations &t = *services.translations;
    auto *header = new QFrame;
    header->setObjectName(u"PickerHeader"_s);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(16, 4, 8, 4);
    row->setSpacing(10);
    // The header names what is being placed: a section (orange) or a coop (purple).
    const bool section = itemKind == u"section"_s;
    QLabel *kindIcon = designIcon(section ? SectionIcon : CoopIcon, 22, section ? SectionColour : CoopColour, header);
    kindIcon->setObjectName(u"pickerKindIcon"_s);
    row->addWidget(kindIcon);
    QFont bold = look::textFont(look::TextStyle::Subtitle);
    bold.setBold(true);
    QLabel *title = look::textLabel(t.translate(section ? u"farmCreation.scopeSelector.selectLocationForSection"_s
                                                        : u"farmCreation.scopeSelector.selectLocationForCoop"_s),
                                    bold, look::OnSurface, header);
    title->setObjectName(u"pickerTitle"_s);
    row->addWidget(title, 1);
    auto *close = new QPushButton(look::icon(u"close"_s, 20, look::Muted), QString(), header);
    close->setObjectName(u"pickerClose"_s);
    close->setFlat(true);
    close->setStyleSheet(look::textButtonStyle(look::Muted));
    // Closes the sheet without a value, which ends below as no choice.
    QObject::connect(close, &QPushButton::clicked, picker, [picker] { ui::AppDialogs::close(picker); });
    row->addWidget(close);
    ui::AppDialogOptions options;
    options.header = header;
    // The sheet starts 15 percent down the window; with the fallback height of 900 that is 135
    // pixels.
    const double top = 0.15 * (context && context->window() ? context->window()->height() : 900);
    std::shared_ptr<engine::Completion> completion = ui::AppDialogs::open(picker, context, top, std::move(options));
    if (!completion)
        co_return std::nullopt;
    const std::any value = co_await engine::Completion::wait(completion);
    // The type asked for must be the one the callback above gave to close(), since std::any
    // matches exact types.
    co_return engine::Navigator::valueAs<DestinationEntry>(value);
}

// Shows a number pad in a sheet and returns the confirmed count. An unacceptable number is
// answered with a warning and leaves the sheet open, so the caller receives either a count that
// additionQuantity() accepted or none.
QCoro::Task<std::optional<int>> askDesignQuantity(QWidget *context, QString title, QString placeName,
                                                  CreateFarmServices services)
{
    const locale::Translations &t = *services.translations;
    auto *holder = new QWidget;
    holder->setObjectName(u"DesignQuantityDialog"_s);
    auto *column = new QVBoxLayout(holder);
    column->setContentsMargins(8, 0, 8, 8);
    ui::NumericKeypadFields fields;
    fields.texts = ui::keypadTexts(t);
    fields.title = title;
    fields.label = t.translate(u"farmCreation.design.quantityLabel"_s);
    fields.subtitle = t.translate(u"farmCreation.design.selectedLocation"_s) + u": "_s + placeName;
    fields.allowDecimal = false;
    // Four digits are needed to type 1000, but they also allow up to 9999, so the range is checked
    // on confirming.
    fields.maxIntegerDigits = 4;
    fields.icon = u"add"_s;
    fields.onChanged = [](double) {};
    // The confirm callback is stored inside the keypad, itself a child of the holder; the guard
    // lets it notice that the holder is gone.
    QPointer<QWidget> guard(holder);
    fields.onConfirm = [guard, services](double value) {
        if (!guard)
            return;
        const std::optional<int> count = additionQuantity(value);
        if (!count) {
            look::showSnack(guard, services.translations->translate(u"farmCreation.design.invalidQuantity"_s),
                            look::SnackKind::Warning, look::SnackTimings{std::chrono::seconds(3), std::chrono::seconds(3)});
            return; // the dialog stays open for another number
        }
        ui::AppDialogs::close(guard, *count);
    };
    column->addWidget(new ui::NumericKeypad(std::move(fields), holder));
    const double top = 0.2 * (context && context->window() ? context->window()->height() : 900);
    std::shared_ptr<engine::Completion> completion = ui::AppDialogs::open(holder, context, top);
    if (!completion)
        co_return std::nullopt;
    const std::any value = co_await engine::Completion::wait(completion);
    co_return engine::Navigator::valueAs<int>(value);
}

} // namespace tolvane::farmdesign
