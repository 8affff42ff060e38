/*
 * Shows a searchable list of flocks in a bottom sheet and hands the chosen one to a callback. The
 * constructor stores the given list; rebuild filters it by the query into m_visible, and buildMore
 * turns that into entries batch by batch as the list scrolls. Farm data changes only switch
 * between the progress and the list and rewrite the counts of entries already built. A tap ends in
 * pick, which works once, closes the sheet and then runs the callback.
 */
#include "flocks/screens/flockpickersheet.h"

#include "locale/textforms.h"
#include "flocks/flockpickersearch.h"
#include "flocks/screens/flockmanagementwidgets.h"
#include "engine/widgets/look.h"
#include "engine/widgets/tapframe.h"
#include "locale/translations.h"
#include "ui/appdialogs.h"

#include <QtCore/QPointer>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tolvane::flocks {

namespace look = engine::look;

namespace {

/// Entries are built this many at a time, as the list nears its end.
constexpr int EntryBatch = 40;

// Gives 0 both while the farm data is not loaded and for a flock without an entry in the map. The
// first case is not seen by the user, as the progress hides the list then.
qsizetype animalsOf(const farm::FarmDataState &state, qint64 flockId)
{
    const farm::FarmDataLoadedState *loaded = farm::loadedFarmData(state);
    if (!loaded)
        return 0;
    const auto it = loaded->animalsByFlock->constFind(flockId);
    return it == loaded->animalsByFlock->constEnd() ? 0 : qsizetype(it->size());
}

} // namespace

FlockPicker::FlockPicker(FlockManagementServicesPtr services, std::vector<farm::FlockSummary> flocks,
                         FlockSelected onSelected, QWidget *parent)
    : QWidget(parent), m_services(std::move(services)), m_flocks(std::move(flocks)), m_onSelected(std::move(onSelected))
{
    setObjectName(u"FlockPicker"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 0, 16, 12);
    layout->setSpacing(10);
    m_progress = widgets::progress(this);
    layout->addWidget(m_progress);

    m_loadedView = new QWidget(this);
    auto *column = new QVBoxLayout(m_loadedView);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    m_search = widgets::searchField(tr(u"flockManagement.selection.searchHint"_s), m_loadedView);
    // Every edit rebuilds the list from the full set of flocks, so shortening the query brings
    // earlier entries back.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_query = text;
        rebuild();
    });
    column->addWidget(m_search);
    m_scroll = new QScrollArea(m_loadedView);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setStyleSheet(u"QScrollArea, QScrollArea > QWidget > QWidget { background:transparent; }"_s);
    // Made without a parent because setWidget below gives it to the scroll area.
    auto *content = new QWidget;
    m_rows = new QVBoxLayout(content);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(8);
    m_scroll->setWidget(content);
    // Builds the next batch once the position is within 200 of the end: with a maximum of 2000,
    // from 1800 on. The new entries raise the maximum, so the next batch waits for further
    // scrolling.
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (value >= m_scroll->verticalScrollBar()->maximum() - 200)
            buildMore();
    });
    column->addWidget(m_scroll, 1);
    layout->addWidget(m_loadedView, 1);

    connect(&m_services->farmData, &engine::StateHolderBase::stateChanged, this, [this] {
        const farm::FarmDataState &state = m_services->farmData.state();
        const bool loaded = farm::isFarmDataLoaded(state);
        m_progress->setVisible(!loaded);
        m_loadedView->setVisible(loaded);
        // The list stays the one given; only the counts follow the farm data.
        for (QLabel *count : m_loadedView->findChildren<QLabel *>(u"FlockAnimalCount"_s)) {
            // Only entries built so far are found here. Those built later read the count afresh in
            // buildEntry, so neither kind shows an old number.
            const qint64 id = count->property("flockId").toLongLong();
            count->setText(locale::translateCount(*m_services->translations, u"flockManagement.selection.animalCount"_s,
                                                  animalsOf(state, id)));
        }
    });
    // Applies the present state at once, without waiting for a change. The rows are built even
    // while hidden, ready for when the data loads.
    const bool loaded = farm::isFarmDataLoaded(m_services->farmData.state());
    m_progress->setVisible(!loaded);
    m_loadedView->setVisible(loaded);
    rebuild();
}

QString FlockPicker::tr(const QString &key) const
{
    return m_services->translations->translate(key);
}

// Covers all matches, including those whose entries are not built yet, so it can be longer than
// builtEntries.
std::vector<qint64> FlockPicker::visibleIds() const
{
    std::vector<qint64> ids;
    for (const farm::FlockSummary &flock : m_visible)
        ids.push_back(flock.id);
    return ids;
}

// The name pattern must stay the same as in buildEntry. Entries of an earlier search are not
// found, since clearLayout detaches them at once.
QWidget *FlockPicker::entry(qint64 id) const
{
    return m_loadedView->findChild<QWidget *>(u"FlockEntry:%1"_s.arg(id));
}

// The rows, m_visible and m_built change together: m_built is the index of the next flock in
// m_visible to build, so it has to return to 0 whenever that list is replaced.
void FlockPicker::rebuild()
{
    widgets::clearLayout(m_rows);
    m_visible = visibleFlocks(m_flocks, m_query);
    m_built = 0;
    if (m_visible.empty()) {
        auto *none = new QWidget(m_rows->parentWidget());
        none->setObjectName(u"NoFlocksFound"_s);
        auto *column = new QVBoxLayout(none);
        column->setContentsMargins(0, 24, 0, 24);
        column->addWidget(widgets::materialIconLabel(u"search_off"_s, 48, look::Grey, none), 0, Qt::AlignHCenter);
        auto *title = look::textLabel(tr(u"flockManagement.selection.noFlocksFound"_s), look::font(15, QFont::Bold),
                                      look::OnSurface, none);
        title->setAlignment(Qt::AlignCenter);
        column->addWidget(title);
        auto *hint = look::textLabel(tr(u"flockManagement.selection.tryDifferentSearch"_s), look::font(13), look::Muted,
                                     none);
        hint->setAlignment(Qt::AlignCenter);
        column->addWidget(hint);
        m_rows->addWidget(none);
        m_rows->addStretch(1);
        return;
    }
    // Keeps a short list at the top. It has to be there before buildMore, which inserts each entry
    // just ahead of the last item; the previous stretch went with clearLayout.
    m_rows->addStretch(1);
    buildMore();
}

// With 95 matches the calls build up to 40, 80 and then 95, and later calls do nothing. With no
// matches the end is 0, so scrolling cannot add a row under the empty message. Inserting at
// count() - 1 keeps the order: with three entries and the stretch, the next goes to index 3.
void FlockPicker::buildMore()
{
    const int end = std::min<int>(int(m_visible.size()), m_built + EntryBatch);
    for (; m_built < end; ++m_built)
        m_rows->insertWidget(m_rows->count() - 1, buildEntry(m_visible[std::size_t(m_built)]));
}

QWidget *FlockPicker::buildEntry(const farm::FlockSummary &flock)
{
    const locale::Translations &t = *m_services->translations;
    // A missing name and an empty one are treated alike, and both show the default name with the
    // id filled in.
    const QString name = flock.name && !flock.name->isEmpty()
                             ? *flock.name
                             : t.translate(u"flockManagement.selection.defaultFlockName"_s,
                                           {{u"id"_s, QString::number(flock.id)}});
    const QString count = locale::translateCount(t, u"flockManagement.selection.animalCount"_s,
                                                 animalsOf(m_services->farmData.state(), flock.id));
    engine::TapFrame *entry = widgets::flockEntry(m_rows->parentWidget(), u"FlockEntry:%1"_s.arg(flock.id), u"pets"_s,
                                                  look::Blue, name, count, flock.id);
    // The flock is captured by copy, because the next search replaces m_visible and a reference
    // into it would dangle.
    connect(entry, &engine::TapFrame::tapped, this, [this, flock] { pick(flock); });
    return entry;
}

void FlockPicker::pick(const farm::FlockSummary &flock)
{
    // A second tap while the sheet is closing must not run the action again. The flag is never
    // reset, so a picker serves one pick.
    if (m_picked)
        return;
    m_picked = true;
    // The sheet goes first; the action may open a screen in its place, and this picker is gone by then.
    FlockSelected action = m_onSelected;
    // The argument may refer to the copy inside the entry's tap handler, which goes with the
    // picker, so it is copied before the close. No member may be used after that.
    const farm::FlockSummary picked = flock;
    ui::AppDialogs::close(this);
    if (action)
        action(picked);
}

// The services are copied into the picker rather than moved, as the options still read them. The
// sheet starts a quarter of the way down the window, and its bool result is ignored: the choice
// arrives through the callback.
QCoro::Task<> showFlockPickerSheet(QWidget *context, FlockManagementServicesPtr services,
                                   std::vector<farm::FlockSummary> flocks, FlockSelected onSelected, QString title)
{
    auto *picker = new FlockPicker(services, std::move(flocks), std::move(onSelected));
    ui::AppDialogOptions options = widgets::sheetOptions(*services, widgets::sheetHeader(u"pets"_s, look::Blue, title));
    co_await ui::AppDialogs::show<bool>(picker, context, widgets::sheetTop(context, 0.25), std::move(options));
}

} // namespace tolvane::flocks
