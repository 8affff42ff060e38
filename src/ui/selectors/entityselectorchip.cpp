/*
 * Draws a pill-shaped button that names the current place and, when clicked, opens the full
 * selector and keeps the first entry picked there. Construction lays out icon, name and arrow and
 * shows a provisional label, while a zero-delay timer reads the farm data afterwards and works the
 * label out again. Changes of the shown place end in `updateLabel()`, which takes the text from
 * `label()` and the icon from `iconCodePoint()` and then cuts the text to the chip's width. The
 * size hints use the same uncut text, so the parent layout can offer room for the whole name. The
 * factory at the end chooses between this chip and the full selector.
 */
#include "ui/selectors/entityselectorchip.h"

#include "locale/textforms.h"
#include "locale/translations.h"
#include "engine/stateholder.h"
#include "engine/widgets/fittedlines.h"
#include "engine/widgets/look.h"
#include "ui/selectors/entityentries.h"
#include "ui/selectors/entityicons.h"
#include "ui/selectors/entitypickers.h"
#include "ui/selectors/entityselector.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>

using namespace Qt::StringLiterals;

namespace tolvane::ui {

namespace {
/// The widest a chip's name is shown, however much room it has.
constexpr int LabelCap = 240;
} // namespace


namespace {

constexpr char32_t kDropDownIcon = 0xE098;

/// The chip's icon table: the farm-data types only; "AllAssigned" and anything else get the unknown icon.
char32_t chipIconFor(const std::optional<QString> &type)
{
    // The empty case is tested first, so the dereferences here and below always have a value.
    if (!type || *type == u"AllAssigned"_s)
        return kUnknownEntityIcon;
    return entityTypeLook(*type).icon;
}

// Reads a bare number such as 12 or "12"; a text like "Barn:12" does not convert and gives no id.
std::optional<qint64> bareId(const QVariant &value)
{
    bool ok = false;
    const qint64 id = value.toLongLong(&ok);
    return ok ? std::optional<qint64>(id) : std::nullopt;
}

} // namespace

// `m_farmData` is set from `m_services`, not from the parameter, which has been moved from by
// then. This relies on `m_services` being declared before it in the class.
EntitySelectorChip::EntitySelectorChip(SelectorServices services, EntitySelectorOptions options,
                                       QVariantList initialSelection, QWidget *parent)
    : QPushButton(parent), m_services(std::move(services)), m_farmData(&m_services.farmData),
      m_options(std::move(options)), m_initialSelection(std::move(initialSelection))
{
    setObjectName(u"entitySelectorChip"_s);
    setCursor(Qt::PointingHandCursor);
    setStyleSheet(u"#entitySelectorChip { background: rgba(255, 255, 255, 12); border: 1px solid rgba(255, 255, 255, 70);"
                  " border-radius: 20px; }"
                  "#entitySelectorChip:hover { border-color: rgba(255, 255, 255, 120); }"_s);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 5, 6, 5);
    row->setSpacing(4);
    m_icon = entityGlyphLabel(kUnknownEntityIcon, 12, engine::look::OnSurface, this);
    m_label = new QLabel(this);
    m_label->setObjectName(u"entityChipLabel"_s);
    m_label->setTextFormat(Qt::PlainText);
    m_label->setMaximumWidth(LabelCap);
    // The label takes what the chip is given: a chip narrower than the name cuts it with an ellipsis instead
    // of overflowing its pill (and, right to left, its window's edge).
    m_label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_label->setFont(engine::look::font(10, QFont::Medium));
    m_label->setStyleSheet(u"color:#ffffff; background:transparent;"_s);
    row->addWidget(m_icon);
    row->addWidget(m_label, 1);
    m_dropDown = entityGlyphLabel(kDropDownIcon, 16, engine::look::OnSurface, this);
    row->addWidget(m_dropDown);
    // The labels cover the button, so they let mouse events through; otherwise they could take the
    // clicks meant for the chip.
    for (QLabel *part : findChildren<QLabel *>())
        part->setAttribute(Qt::WA_TransparentForMouseEvents);
    updateLabel();
    connect(this, &QPushButton::clicked, this, [this] { openFullSelector(); });
    // The chip is the timer's context object, so the call is dropped if the chip is destroyed
    // before the event loop gets to it.
    QTimer::singleShot(0, this, &EntitySelectorChip::loadEntries);
}

void EntitySelectorChip::loadEntries()
{
    if (!m_farmData)
        return; // the session that owned the farm data has ended
    const farm::FarmDataLoadedState *state = farm::loadedFarmData(m_services.farmData.state());
    // Without loaded data the entries stay empty, and `label()` then skips its lookup by id.
    if (!state)
        return;
    const std::optional<farm::StaffScope> scope = heldScopeFor(m_options, m_services.farmData.state());
    const auto t = m_services.translations ? m_services.translations : locale::Translations::identity();
    m_allEntries = buildEntries(*state, EntryInputs{m_options, scope, true, *t});
    updateLabel();
}

/// The chip's word for a type, or "Select" without one, in the language.
QString EntitySelectorChip::typeWord(const std::optional<QString> &type) const
{
    const auto t = m_services.translations ? m_services.translations : locale::Translations::english();
    if (!type || type->isEmpty())
        return t->translate(u"common.select"_s);
    // The key is built in lower case: "Barn" looks up "entityTypes.barn", with "Barn" itself
    // passed as the text to fall back on.
    return locale::translateOr(*t, u"entityTypes."_s + type->toLower(), *type);
}

SelectableEntity EntitySelectorChip::placeholderEntry(qint64 id) const
{
    const QString name = typeWord(m_options.preselectedType);
    return SelectableEntity{id, name, name, kUnknownEntityIcon, engine::look::Grey,
                            m_options.preselectedType.value_or(entityTypeCodes::Farm), {}};
}

// Tries its sources in order: the entry with the initial id, the stored pick's name, then the type
// word. An id can be turned into a name only once there are entries, so with none the first step
// is passed over.
QString EntitySelectorChip::label() const
{
    if (!m_initialSelection.isEmpty() && !m_allEntries.isEmpty()) {
        const std::optional<qint64> id = bareId(m_initialSelection.first());
        // An initial value that is no number gives an empty `id`, which matches no entry.
        const auto it = std::find_if(m_allEntries.begin(), m_allEntries.end(),
                                     [&](const SelectableEntity &e) { return id && e.id == *id; });
        // The 0 merely fills the placeholder's id; its name depends on the preselected type alone.
        const QString name = it != m_allEntries.end() ? it->name : placeholderEntry(id.value_or(0)).name;
        if (!name.isEmpty())
            return name;
    }
    if (m_pickedName && !m_pickedName->isEmpty())
        return *m_pickedName;
    return typeWord(m_options.preselectedType);
}

// A preselected type goes before the picked one; with neither, the chip gets the unknown icon.
char32_t EntitySelectorChip::iconCodePoint() const
{
    return chipIconFor(m_options.preselectedType ? m_options.preselectedType : m_pickedType);
}

// The uncut name is kept in `m_fullText`, because the label's own text may already be shortened.
// The icon is set before the name is cut, since its width is part of that sum, and
// `updateGeometry()` makes the parent layout ask for the size hint again.
void EntitySelectorChip::updateLabel()
{
    m_fullText = label();
    m_label->setToolTip(m_fullText.toHtmlEscaped());
    m_icon->setText(entityGlyph(iconCodePoint()));
    elideLabel();
    updateGeometry();
}

void EntitySelectorChip::elideLabel()
{
    // Long names are cut rather than wrapped, so the chip keeps its pill shape; in the middle, so the end that
    // tells namesakes apart ("A wing · Barn 2") stays.
    // The room comes from the chip's own width: on a resize the label still has its old width until the layout
    // runs, and a name fitted to that overflows the narrower label without its ellipsis.
    const QMargins margins = layout()->contentsMargins();
    const int fixed = margins.left() + m_icon->sizeHint().width() + 2 * layout()->spacing()
                      + m_dropDown->sizeHint().width() + margins.right();
    // If the icon measures 12 and the arrow 16, the fixed part is 10 + 12 + 2 * 4 + 16 + 6 = 52: a
    // chip 200 wide leaves 148 for the name, and one 400 wide is held to the cap of 240.
    const int room = std::min(width() > fixed ? width() - fixed : LabelCap, LabelCap);
    m_label->setText(engine::look::fittedLines(m_fullText, m_label->fontMetrics(), room, 1));
}

QSize EntitySelectorChip::sizeHint() const
{
    // A push button sizes itself by its own text; the chip's parts are in its layout.
    const QMargins margins = layout()->contentsMargins();
    const int spacing = layout()->spacing();
    // Two spare pixels keep a name from being cut at the very width asked for here: a name of 100
    // asks for 102, and `elideLabel()` then finds 102 of room.
    const int name = std::min(m_label->fontMetrics().horizontalAdvance(m_fullText) + 2, LabelCap);
    const int width = margins.left() + m_icon->sizeHint().width() + spacing + name + spacing
                      + m_dropDown->sizeHint().width() + margins.right();
    return QSize(width, std::max(40, layout()->sizeHint().height()));
}

// Leaves room for one wide letter and the ellipsis, so a tight layout can shrink the chip well
// below its size hint.
QSize EntitySelectorChip::minimumSizeHint() const
{
    const QMargins margins = layout()->contentsMargins();
    const int width = margins.left() + m_icon->sizeHint().width() + m_dropDown->sizeHint().width() + margins.right()
                      + 2 * layout()->spacing() + m_label->fontMetrics().horizontalAdvance(u"W\u2026"_s);
    return QSize(width, 40);
}

void EntitySelectorChip::resizeEvent(QResizeEvent *event)
{
    QPushButton::resizeEvent(event);
    elideLabel();
}

void EntitySelectorChip::showCurrent(std::optional<QString> preselectedType, const QString &type, qint64 id,
                                     const QString &name)
{
    m_options.preselectedType = std::move(preselectedType);
    // `label()` looks at the initial selection before the picked name, so it has to be emptied for
    // the new name to show. `onPicked` is not called from here.
    m_initialSelection.clear();
    m_pickedType = type;
    m_pickedId = id;
    m_pickedName = name;
    updateLabel();
}

QCoro::Task<> EntitySelectorChip::openFullSelector()
{
    if (!m_farmData)
        co_return;
    // The chip may be destroyed while the sheet is open, so after the `co_await` this pointer is
    // tested before any member is touched.
    QPointer<EntitySelectorChip> self(this);
    QVariantList initial;
    if (m_pickedId)
        initial << QVariant::fromValue(*m_pickedId);
    const QString title = m_services.translations
        ? m_services.translations->translate(u"entitySelector.selectLocation"_s)
        : u"entitySelector.selectLocation"_s;
    const std::optional<QList<SelectableEntity>> picked =
        co_await showEntitySelector(this, m_services, title, m_options.forFullView(), std::move(initial));
    // Closing without a result and confirming an empty list both leave the earlier pick as it was.
    if (!self || !picked || picked->isEmpty())
        co_return;
    const SelectableEntity first = picked->first();
    m_pickedType = first.type;
    m_pickedId = first.id;
    m_pickedName = first.name;
    updateLabel();
    // Called last, so a callback that reads the picked id or calls `showCurrent()` finds the new
    // pick already stored.
    if (m_options.onPicked)
        m_options.onPicked(first.type, first.id, first.name);
}

// With `compact` set, both callbacks and the hooks are dropped, and the caller hears of picks
// through `options.onPicked`.
QWidget *createEntitySelector(SelectorServices services, EntitySelectorOptions options, QVariantList initialSelection,
                              std::function<void(const QList<SelectableEntity> &)> onSelectionChanged,
                              std::function<void(const SelectableEntity &)> onEntitySelected, QuickPickHooks hooks,
                              QWidget *parent)
{
    if (options.compact)
        return new EntitySelectorChip(std::move(services), std::move(options), std::move(initialSelection), parent);
    return new EntitySelector(std::move(services), std::move(options), std::move(initialSelection),
                              std::move(onSelectionChanged), std::move(onEntitySelected), std::move(hooks), parent);
}

} // namespace tolvane::ui
