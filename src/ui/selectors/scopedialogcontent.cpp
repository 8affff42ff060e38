/*
 * Shows either the location list or the scanner view in one column, depending on whether the
 * selector is scanning. The constructor and the selector both go through `rebuild`, which reads
 * all it needs from the selector; user actions travel back as signals, and the selector changes
 * its state and asks for another rebuild. An existing list is refreshed in place, while the
 * scanner view is replaced on each pass. Once `detach` has run, `rebuild` does nothing.
 */
#include "ui/selectors/scopedialogcontent.h"

#include "locale/translations.h"
#include "engine/stateholder.h"
#include "engine/widgets/look.h"
#include "ui/selectors/locationlistview.h"
#include "ui/selectors/scopescannerview.h"
#include "ui/selectors/scopeselector.h"

#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tolvane::ui {

namespace {

void drop(QWidget *widget)
{
    // The widget may be the sender of the signal being handled (a tile, the back button).
    if (widget) {
        // Deletion waits for the event loop, so the widget is hidden now to keep it from showing
        // beside its replacement.
        widget->hide();
        widget->deleteLater();
    }
}

} // namespace

ScopeDialogContent::ScopeDialogContent(ScopeSelector &selector, int screenHeight, QWidget *parent)
    : QWidget(parent), m_selector(selector), m_screenHeight(screenHeight)
{
    setObjectName(u"ScopeDialogContent"_s);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    rebuild();
}

LocationListView *ScopeDialogContent::list() const
{
    return m_list;
}

ScopeScannerView *ScopeDialogContent::scanner() const
{
    return m_scanner;
}

QToolButton *ScopeDialogContent::scanButton() const
{
    return m_scanButton;
}

// `takeAt` hands over the item, so it is deleted here. This also removes the stretch under the
// scanner view, which would otherwise pile up with each rebuild.
void ScopeDialogContent::clearLayout()
{
    // The widgets themselves are dropped on their own; only the layout's places go here.
    while (QLayoutItem *item = m_column->takeAt(0))
        delete item;
}

void ScopeDialogContent::detach()
{
    m_detached = true;
    if (m_list)
        QObject::disconnect(&m_selector.services().farmData, nullptr, m_list, nullptr);
}

void ScopeDialogContent::rebuild()
{
    if (m_detached)
        return;
    const locale::Translations &t = *m_selector.services().translations;
    if (m_selector.scanning()) {
        drop(m_list);
        // A QPointer clears itself only when the object is destroyed, which `drop` postpones.
        // Without this line a rebuild in the same turn could refresh a list that is about to be
        // deleted.
        m_list = nullptr;
        drop(m_scanner);
        clearLayout();
        // The view takes the camera's state only in its constructor, so a change of that state
        // needs a new view.
        m_scanner = new ScopeScannerView(t, m_selector.cameraStarting(), m_selector.camera(), this);
        connect(m_scanner, &ScopeScannerView::backPressed, &m_selector, &ScopeSelector::leaveScanner);
        m_column->addWidget(m_scanner);
        m_column->addStretch(1);
        return;
    }
    drop(m_scanner);
    m_scanner = nullptr;
    if (m_list) {
        m_list->rebuild();
        return;
    }
    clearLayout();
    auto *scan = new QToolButton;
    scan->setObjectName(u"QrScanButton"_s);
    scan->setFont(engine::look::iconFont(24));
    scan->setText(engine::look::iconNameForCodePoint(0xe4f7));
    scan->setCursor(Qt::PointingHandCursor);
    scan->setFixedSize(44, 44);
    scan->setEnabled(m_selector.services().cameras != nullptr);
    scan->setStyleSheet(u"QToolButton { color:%1; background:transparent; border:1px solid %2; border-radius:8px; }"
                        "QToolButton:disabled { color:#616161; }"_s.arg(engine::look::Primary.name(), engine::look::Outline.name()));
    // The returned task is discarded: a QCoro task starts at once and runs on without its handle.
    connect(scan, &QToolButton::clicked, &m_selector, [selector = &m_selector] { selector->startScopeQrScan(); });
    m_scanButton = scan;

    LocationListTexts texts;
    texts.searchHint = t.translate(u"scopeSelector.searchByNameOrId"_s);
    // The callbacks hold a reference to the translations, not a copy, so that object must outlive
    // the list.
    texts.resultsHeading = [&t](int count) {
        return t.translate(u"scopeSelector.searchResults"_s, {{u"count"_s, count}});
    };
    texts.noMatchesTitle = t.translate(u"scopeSelector.noMatchesFound"_s);
    texts.noMatchesHint = t.translate(u"scopeSelector.tryDifferentSearchTerm"_s);
    texts.emptyTitle = t.translate(u"scopeSelector.noItemsFound"_s);
    texts.emptyHint = t.translate(u"scopeSelector.tryDifferentSearch"_s);
    texts.levelLabel = [&t](const QString &level) { return t.translate(locations::levelLabelKey(level)); };
    texts.levelHint = t.translate(u"scopeSelector.selectScopeType"_s);
    ScopeSelector *selector = &m_selector;
    m_list = new LocationListView(
        m_selector.services(), m_selector.listState(), std::move(texts),
        [selector](const LocationOption &option) { return selector->isChosen(option); }, m_screenHeight, scan, this);
    connect(m_list, &LocationListView::levelPicked, &m_selector, &ScopeSelector::changeLevel);
    connect(m_list, &LocationListView::optionChosen, &m_selector,
            [selector](const LocationOption &option) { selector->selectOption(locations::scopeOption(option)); });
    m_column->addWidget(m_list, 1);
}

} // namespace tolvane::ui
