/*
 * Builds a two-by-two card of farm figures for one scope and keeps its rows in step with the
 * dashboard store. The constructor lays out the panels once, and requestData sends the scope and
 * date range to the store. render then decides which rows the member may see, rebuilds a panel
 * only when that choice changes, and fills the cells through valueOf. Values are read through
 * ownValue, so a figure of another scope or farm counts as missing. Heights are worked out by hand
 * in placeHint and layoutRows, from the card and the viewport, not from what the content asks for.
 */
#include "dashboard/screens/overviewquadrant.h"

#include "dashboard/data/dashboarddatastore.h"
#include "dashboard/data/overviewrequests.h"
#include "engine/widgets/look.h"
#include "engine/startuptrace.h"
#include "locale/translations.h"

#include <QtCore/QEvent>
#include <QtCore/QPropertyAnimation>
#include <QtCore/QTimer>
#include <QtGui/QPainter>
#include <QtWidgets/QGraphicsOpacityEffect>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;
namespace look = tolvane::engine::look;

namespace tolvane::dashboard {

namespace {

// The least height of a row in pixels. Ten rows make a list at least 140 px high, which scrolls in
// a shorter viewport.
constexpr int kMinRowHeight = 14;

/// A label on one line, cut with an ellipsis where the row is too narrow for it.
class ElidedLabel final : public QLabel {
public:
    using QLabel::QLabel;

protected:
    // Draws the text itself and elides it on every paint to the width at hand, so text() keeps the
    // full string that shownRows returns. The pen comes from the palette's foreground role, which
    // is why buildRows colours these labels through their palette.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setPen(palette().color(foregroundRole()));
        painter.setFont(font());
        painter.drawText(contentsRect(), Qt::AlignLeft | Qt::AlignVCenter,
                         fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width()));
    }
};

// An empty tone colour falls back to the normal text colour. A faint value is drawn at 10 px, any
// other at 11 px.
QString toneStyle(const ShownValue &shown)
{
    const QString colour = overviewToneColour(shown.colour);
    return u"color:%1; font-size:%2px;"_s.arg(colour.isEmpty() ? look::OnSurface.name() : colour)
        .arg(shown.faint ? 10 : 11);
}

} // namespace

// `context` is moved into the base class here, so the body must go through this->context() and not
// read the parameter again.
OverviewQuadrant::OverviewQuadrant(ui::DashboardContextPtr context, QString scopeType, qint64 scopeId,
                                   QDateTime rangeStart, QDateTime rangeEnd, QWidget *visualPage, QWidget *parent,
                                   OverviewQuadrantTimings timings)
    : ui::DashboardCard(std::move(context), u"RequestOverviewData"_s, FarmHomeScreen, parent),
      m_type(std::move(scopeType)), m_id(scopeId), m_start(std::move(rangeStart)), m_end(std::move(rangeEnd)),
      m_timings(timings)
{
    setObjectName(u"OverviewQuadrant"_s);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(u"#OverviewQuadrant { background: transparent; }"_s);
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    // The loading state lies over the grid rather than in its place: the panels are laid out (and the Visual page
    // built) at their real size meanwhile, and come into view whole with the first figures.
    m_loading = look::textLabel(this->context().translations->translate(u"overview.quadrants.loadingData"_s),
                                look::font(11), look::Muted, this);
    m_loading->setAlignment(Qt::AlignCenter);
    // A label paints no background of its own by default. Filled with an opaque window colour, it
    // hides the grid that lies beneath it.
    m_loading->setAutoFillBackground(true);
    QPalette opaque = m_loading->palette();
    opaque.setColor(QPalette::Window, look::Background);
    m_loading->setPalette(opaque);

    // The card takes the height it is given, never the height its panels would like: they scroll instead.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    m_grid = new QWidget(this);
    m_grid->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    auto *grid = new QGridLayout(m_grid);
    // Keeps the layout from forcing a minimum size on the grid from its content, which would work
    // against the Ignored policy set above.
    grid->setSizeConstraint(QLayout::SetNoConstraint);
    grid->setContentsMargins(4, 4, 4, 4);
    grid->setSpacing(6);
    // Without a visual page an empty widget takes the cell, so the grid keeps its four places.
    QWidget *visual = visualPage ? visualPage : new QWidget;
    grid->addWidget(makePanel(u"overview.quadrants.visual"_s, visual), 0, 0);
    for (const auto &[kind, title, row, column] :
         std::vector<std::tuple<OverviewPanel, QString, int, int>>{
             {OverviewPanel::Statistics, u"overview.quadrants.statistics"_s, 0, 1},
             {OverviewPanel::Details, u"overview.quadrants.details"_s, 1, 0},
             {OverviewPanel::Info, u"overview.quadrants.info"_s, 1, 1}}) {
        // The panel starts with no rows: render builds them once the farm data is loaded and the
        // access to each row is known.
        Panel *panel = makeRowsPanel(kind);
        grid->addWidget(makePanel(title, panel->scroll), row, column);
    }
    grid->setRowStretch(0, 1);
    grid->setRowStretch(1, 1);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    stack->addWidget(m_grid, 1);

    // The hint lies over the grid's foot and leaves the card once it has faded.
    const QString swipeHint = this->context().translations->translate(u"overview.quadrants.swipeHint"_s);
    const QString swipeGlyph = look::iconGlyph(u"swipe"_s);
    m_hint = look::textLabel(swipeGlyph.isEmpty() ? swipeHint : swipeGlyph + u"  "_s + swipeHint, look::font(10),
                             look::OnSurface, this);
    m_hint->setObjectName(u"overviewSwipeHint"_s);
    m_hint->setStyleSheet(u"background: rgba(0,0,0,150); border-radius: 10px; padding: 3px 10px;"_s);
    // The hint covers part of the panels, so clicks and drags must pass through it to what lies
    // below.
    m_hint->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The hint is in no layout and has to be sized here, after its style sheet so that the padding
    // counts. placeHint centres it by this width.
    m_hint->adjustSize();
    auto *opacity = new QGraphicsOpacityEffect(m_hint);
    opacity->setOpacity(1.0);
    m_hint->setGraphicsEffect(opacity);
    // With the default timings the hint stands for 3000 ms, fades for 500 ms and is then deleted.
    // The timer is tied to the card and ends with it. The effect belongs to the hint, so checking
    // m_hint covers `opacity` as well.
    QTimer::singleShot(m_timings.hintMs, this, [this, opacity] {
        if (!m_hint)
            return;
        auto *fade = new QPropertyAnimation(opacity, "opacity", m_hint);
        fade->setDuration(m_timings.hintFadeMs);
        // No start value is set, so the fade begins at the opacity the effect has now.
        fade->setEndValue(0.0);
        connect(fade, &QPropertyAnimation::finished, this, [this] {
            if (m_hint)
                m_hint->deleteLater();
            // deleteLater leaves the label alive until the event loop runs again. Clearing the
            // pointer at once makes hintShown and placeHint treat it as gone from here on.
            m_hint = nullptr;
        });
        fade->start();
    });
    // Sets the first state from what the store already holds, so a scope whose figures are there
    // shows them without a loading state.
    render();
}

// Takes `content` over by making the new box its parent, which includes a visual page handed in
// from outside. The box is also kept in m_boxes, because placeHint fixes its height later.
QWidget *OverviewQuadrant::makePanel(const QString &titleKey, QWidget *content)
{
    auto *box = new QFrame(m_grid);
    box->setObjectName(u"overviewQuadrantPanel"_s);
    box->setAttribute(Qt::WA_StyledBackground);
    box->setStyleSheet(u"#overviewQuadrantPanel { background:#1e1e1e; border:1px solid #333333; border-radius:10px; }"_s);
    // The grid's two rows and columns share the card evenly whatever their content asks; each panel scrolls.
    box->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    m_boxes.push_back(box);
    auto *column = new QVBoxLayout(box);
    column->setSizeConstraint(QLayout::SetNoConstraint);
    column->setContentsMargins(6, 4, 6, 4);
    column->setSpacing(2);
    auto *title = look::textLabel(context().translations->translate(titleKey), look::font(10, QFont::Medium),
                                  look::Muted, box);
    title->setObjectName(u"overviewQuadrantTitle"_s);
    column->addWidget(title);
    content->setParent(box);
    column->addWidget(content, 1);
    return box;
}

// The returned pointer is not owning: m_panels keeps the Panel. Each one sits behind a unique_ptr,
// so its address holds when the vector grows.
OverviewQuadrant::Panel *OverviewQuadrant::makeRowsPanel(OverviewPanel kind)
{
    auto panel = std::make_unique<Panel>();
    panel->kind = kind;
    panel->scroll = new QScrollArea;
    panel->scroll->setFrameShape(QFrame::NoFrame);
    // The rows widget follows the viewport's size but not below its own minimum height, and that
    // minimum, set in layoutRows, is what makes the panel scroll.
    panel->scroll->setWidgetResizable(true);
    panel->scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    panel->scroll->setStyleSheet(
        u"QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"
        " QScrollBar:vertical { width: 4px; background: transparent; margin: 0; }"
        " QScrollBar::handle:vertical { background: #555555; border-radius: 2px; min-height: 12px; }"
        " QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
        " QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }"_s);
    panel->rows = new QWidget;
    panel->layout = new QVBoxLayout(panel->rows);
    panel->layout->setContentsMargins(0, 0, 0, 0);
    panel->layout->setSpacing(0);
    panel->scroll->setWidget(panel->rows);
    // The viewport's own resize tells how much height the rows really have, so eventFilter waits
    // for that and not for the card's resize.
    panel->scroll->viewport()->installEventFilter(this);
    m_panels.push_back(std::move(panel));
    return m_panels.back().get();
}

void OverviewQuadrant::resizeEvent(QResizeEvent *event)
{
    ui::DashboardCard::resizeEvent(event);
    placeHint();
}

// Besides the hint this sets the height of the boxes and the area of the loading label. Both are
// needed after the hint has gone, so the early return must stay below them.
void OverviewQuadrant::placeHint()
{
    // Two rows of equal height whatever the panels' content would ask.
    const int rowHeight = std::max(0, (height() - 8 - 6) / 2);
    // The height leaves out the grid's margins (4 + 4) and the spacing between its rows (6). A
    // card 314 px high gives (314 - 14) / 2 = 150 for each box, and one too small for that gives
    // 0, not a negative height.
    for (QWidget *box : m_boxes)
        box->setFixedHeight(rowHeight);
    m_loading->setGeometry(rect());
    if (!m_hint)
        return;
    // Centred, 8 px above the lower edge. On a card too short for that it stays at the top edge.
    m_hint->move((width() - m_hint->width()) / 2, std::max(0, height() - m_hint->height() - 8));
    m_hint->raise();
}

// Lays out only the panel whose viewport changed, then passes the event on to the base class.
bool OverviewQuadrant::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize) {
        for (const auto &panel : m_panels) {
            if (panel->scroll->viewport() == watched)
                layoutRows(*panel);
        }
    }
    return ui::DashboardCard::eventFilter(watched, event);
}

// `access` must hold one entry for each row of overviewRows for this panel and scope type, in the
// same order, because both lists are read with the same index. render builds it that way.
void OverviewQuadrant::buildRows(Panel &panel, const QList<RowAccess> &access)
{
    // Stretches are items without a widget, and deleting null does nothing. The Row entries point
    // to the deleted labels, so `built` has to be cleared along with them.
    while (QLayoutItem *item = panel.layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    panel.built.clear();
    panel.access = access;
    const locale::Translations &t = *context().translations;
    const std::vector<OverviewRow> &defs = overviewRows(panel.kind, m_type);
    // Each label is translated once per build.
    for (std::size_t i = 0; i < defs.size(); ++i) {
        if (access[qsizetype(i)] == RowAccess::Hidden)
            continue;
        // A stretch goes before each row but the first, so spare height is shared out between the
        // rows and not left at the foot.
        if (!panel.built.empty())
            panel.layout->addStretch(1);
        auto *line = new QWidget(panel.rows);
        auto *h = new QHBoxLayout(line);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(6);
        auto *label = new ElidedLabel(t.translate(QString::fromLatin1(defs[i].labelKey)), line);
        label->setFont(look::font(8.5));
        QPalette muted = label->palette();
        muted.setColor(QPalette::WindowText, look::Muted);
        label->setPalette(muted);
        label->setTextFormat(Qt::PlainText);
        label->setMinimumWidth(10);
        // Ignored lets the label become narrower than its text, which is when it elides. The value
        // beside it keeps the width it needs.
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        h->addWidget(label, 1);
        QLabel *value = nullptr;
        // A row that is neither hidden nor shown keeps its label only. Its null value is the mark
        // by which render and shownRows know it.
        if (access[qsizetype(i)] == RowAccess::Shown) {
            value = new QLabel(line);
            value->setTextFormat(Qt::PlainText);
            value->setObjectName(u"overviewValue_"_s + QString::fromLatin1(defs[i].dataKey));
            value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            h->addWidget(value, 0);
        }
        panel.layout->addWidget(line);
        // The starting value is a control character, so the first comparison in render finds a
        // difference and fills the cell even if the real text is empty. `def` points into the list
        // from overviewRows, which must outlive the row.
        panel.built.push_back({&defs[i], label, value, ShownValue{u"\x01"_s}, QString::fromLatin1(defs[i].labelKey)});
    }
    if (panel.built.empty()) {
        auto *none = look::textLabel(t.translate(u"overview.messages.no_data_available"_s), look::font(9), look::Muted,
                                     panel.rows);
        none->setAlignment(Qt::AlignCenter);
        panel.layout->addWidget(none, 1);
    }
    layoutRows(panel);
}

// Gives the rows of one panel the same fixed height. A panel that is not built yet, or holds just
// the no-data message, has no entries in `built` and is left alone.
void OverviewQuadrant::layoutRows(Panel &panel)
{
    const int n = int(panel.built.size());
    if (n == 0)
        return;
    const int h = overviewRowBoxHeight(panel.scroll->viewport()->height(), n);
    // Rows that do not fit at the smallest height scroll.
    panel.rows->setMinimumHeight(n * kMinRowHeight);
    // A quarter of the height above the minimum goes over the cells and a quarter under them. For
    // h = 30 that is (30 - 14) / 4 = 4 px each, which leaves 22 px for the text.
    const int inner = (h - kMinRowHeight) / 4;
    for (const Row &row : panel.built) {
        // Row does not store its line widget; it is the parent that buildRows gave the label.
        QWidget *line = row.label->parentWidget();
        line->setFixedHeight(h);
        line->layout()->setContentsMargins(0, inner, 0, inner);
    }
}

// Gives null unless the entry has a value, a farm is selected, and farm, scope and scope id all
// match. A card for id 7 thus treats a figure computed for id 8 as not there yet. Callers use the
// pointer at once and do not keep it.
const nlohmann::json *OverviewQuadrant::ownValue(const QString &key) const
{
    const DashboardDataState &state = context().dashboard.state();
    const std::optional<qint64> farm = farm::farmData(context().farmData.state()).selectedFarmId;
    const auto entry = state.entries.constFind(key);
    // A value left from another scope or farm is not this one's.
    if (entry == state.entries.cend() || !entry->hasValue || !farm || entry->farmId != *farm ||
        entry->inputs.value(u"scope") != nlohmann::json(m_type.toStdString()) || entry->inputs.integer(u"scopeId") != m_id)
        return nullptr;
    return readComputedData(state, key);
}

// Standard is the one kind that leaves the switch and goes on to the general formatter below. The
// value is null when ownValue finds none, and the formatters are handed that null.
ShownValue OverviewQuadrant::valueOf(const OverviewRow &row) const
{
    const QString key = QString::fromLatin1(row.dataKey);
    const nlohmann::json *value = ownValue(key);
    switch (row.cell) {
    case OverviewCell::Completion:
        return overviewCompletionValue(value);
    case OverviewCell::Actions:
        return overviewActionsValue(value, *context().translations);
    case OverviewCell::SignedPercent:
        return overviewSignedPercentValue(value);
    case OverviewCell::Trend:
        return overviewTrendValue(value);
    case OverviewCell::Weather:
        // No weather source yet: nothing is shown as if it were measured.
        return overviewNotAvailable(*context().translations);
    case OverviewCell::Standard:
        break;
    }
    const farm::FarmDataState &data = context().farmData.state();
    const farm::FarmDataLoadedState *loaded = farm::loadedFarmData(data);
    // Until the farm data is loaded the formatter gets an empty list of types and a null farm.
    const std::span<const db::TypeRow> types =
        loaded ? std::span<const db::TypeRow>(*loaded->types) : std::span<const db::TypeRow>();
    const db::Farm *farmRow = loaded && loaded->farm ? &*loaded->farm : nullptr;
    return formatOverviewValue(value, key, row.kind, farmRow, types, *context().translations);
}

// The answer is not taken from this call: the figures come in through the store's state, which
// render reads. The empty callback is there because nothing is left to do when the action ends.
void OverviewQuadrant::requestData()
{
    QCoro::connect(context().dashboard.add(RequestOverviewData{m_type, m_id, m_start, m_end, u"overview_card_widget"_s}),
                   this, [] {});
}

// Several rows may share a data key, so each key is listed once. Rows the member may not see are
// included, since access is decided in render.
QStringList OverviewQuadrant::watchedKeys() const
{
    QStringList keys;
    for (const OverviewPanel panel : {OverviewPanel::Statistics, OverviewPanel::Details, OverviewPanel::Info}) {
        for (const OverviewRow &row : overviewRows(panel, m_type)) {
            if (!keys.contains(QLatin1String(row.dataKey)))
                keys << QString::fromLatin1(row.dataKey);
        }
    }
    return keys;
}

// One figure is enough, and so is one failed computation for this scope: otherwise a failure of
// all of them would keep the loading label up.
bool OverviewQuadrant::firstResultIn() const
{
    // A member who may see none of the figures waits for none.
    bool anyGranted = false;
    for (const OverviewPanel panel : {OverviewPanel::Statistics, OverviewPanel::Details, OverviewPanel::Info}) {
        // A context without a hasFeature callback counts as granting every feature.
        for (const OverviewRow &row : overviewRows(panel, m_type))
            anyGranted = anyGranted || !context().hasFeature || context().hasFeature(row.feature);
    }
    if (!anyGranted)
        return true;
    const DashboardDataState &state = context().dashboard.state();
    const nlohmann::json scope(m_type.toStdString());
    for (const QString &key : watchedKeys()) {
        if (ownValue(key))
            return true;
        // A failure is matched by the inputs recorded with the status. The entry's other inputs go
        // with its value, which may stem from an earlier scope.
        const auto entry = state.entries.constFind(key);
        if (entry != state.entries.cend() && entry->status == ComputationStatus::error &&
            entry->statusInputs.value(u"scope") == scope && entry->statusInputs.integer(u"scopeId") == m_id)
            return true;
    }
    return false;
}

// Can run at any time and as often as needed, since it changes only what differs. m_resultIn goes
// from false to true and never back, so the loading label does not return when a figure drops out
// later. It does return if the farm data is no longer loaded.
void OverviewQuadrant::render()
{
    // The first figures of the scope end the loading state; later ones fill their rows one by one.
    if (!m_resultIn)
        m_resultIn = firstResultIn();
    const bool loaded = farm::loadedFarmData(context().farmData.state()) != nullptr;
    const bool waiting = !loaded || !m_resultIn;
    m_loading->setVisible(waiting);
    m_grid->setVisible(loaded);
    if (m_hint)
        m_hint->setVisible(!waiting);
    placeHint();
    // The grid was created after the label and would lie above it, so the label has to be raised
    // while it is needed.
    if (waiting)
        m_loading->raise();
    if (!loaded)
        return;
    // Without a financeRight callback the right counts as given.
    const bool finance = context().financeRight ? context().financeRight() : true;
    for (const auto &panel : m_panels) {
        QList<RowAccess> access;
        for (const OverviewRow &row : overviewRows(panel->kind, m_type))
            access << overviewRowAccess(row, !context().hasFeature || context().hasFeature(row.feature), finance);
        // The second test is for a panel with no rows defined: its access list is empty from the
        // start and shows no difference, yet the no-data message must still be built. After that
        // the layout holds an item and the panel is not built again.
        if (access != panel->access || (panel->built.empty() && panel->layout->count() == 0))
            buildRows(*panel, access);
        // Only a cell whose value changed is touched.
        for (Row &row : panel->built) {
            if (!row.value)
                continue;
            // The label may depend on the value, so it is checked before the comparison below,
            // which skips the rest when the shown text has stayed the same.
            const QString labelKey = overviewRowLabelKey(*row.def, ownValue(QString::fromLatin1(row.def->dataKey)));
            if (labelKey != row.labelKey) {
                row.labelKey = labelKey;
                row.label->setText(context().translations->translate(labelKey));
            }
            const ShownValue shown = valueOf(*row.def);
            if (shown == row.shown)
                continue;
            row.shown = shown;
            row.value->setText(shown.text);
            row.value->setStyleSheet(toneStyle(shown));
            // A figure painted under the loading label is not on view yet, so the mark is set only
            // once the label is gone.
            if (panel->kind == OverviewPanel::Statistics && !waiting)
                engine::startup::markAfterPaint(row.value, "overview statistics painted");
        }
    }
}

QList<std::pair<QString, QString>> OverviewQuadrant::shownRows(OverviewPanel kind) const
{
    QList<std::pair<QString, QString>> out;
    for (const auto &panel : m_panels) {
        if (panel->kind != kind)
            continue;
        for (const Row &row : panel->built)
            out.append({row.label->text(), row.value ? row.value->text() : QString()});
    }
    return out;
}

// isHidden tells whether the label itself was hidden. isVisible would also be false while the card
// or a parent of it is not on screen.
bool OverviewQuadrant::loadingShown() const
{
    return !m_loading->isHidden();
}

// True for as long as the hint exists, which includes its fade and the time it is hidden during
// loading.
bool OverviewQuadrant::hintShown() const
{
    return !m_hint.isNull();
}

} // namespace tolvane::dashboard
