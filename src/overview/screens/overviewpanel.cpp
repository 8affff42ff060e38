/*
 * Keeps a header and one card in step with the shared farm-data state and with the scope and date
 * range held in m_model. Each state change enters through follow(), which corrects the scope, then
 * refreshes the chip and then the card; that order matters because the chip compares against the
 * assignment the last card build recorded. Moves from the chip, a swipe, a tile or a scanned code
 * go to the model first, and the chip and card follow when it reports a change. Scanning and date
 * picking are coroutines, so they check that the panel still exists once their wait is over.
 * Replaced cards are deleted later, or with the panel at the latest.
 */
#include "overview/screens/overviewpanel.h"

#include "engine/stateholder.h"
#include "locale/dateforms.h"
#include "locale/translations.h"
#include "overview/screens/overviewcardframe.h"
#include "overview/screens/overviewlook.h"
#include "overview/screens/overviewoptionsbutton.h"
#include "overview/screens/visualpage.h"
#include "overview/visualgroups.h"
#include "qr/widgets/qrscannerservice.h"
#include "engine/widgets/look.h"
#include "ui/pickers/datepicker.h"
#include "ui/selectors/entityselectorchip.h"
#include "ui/selectors/scopescancheck.h"

#include <QtCore/QPointer>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>

using namespace Qt::StringLiterals;

namespace tolvane::overview {

namespace {

/// The scanner icon of the design's code point, drawn by name from the installed icon font; qr_code where the
/// font lacks the scanner.
QString scanGlyph()
{
    const QString glyph = engine::look::iconGlyph(engine::look::iconNameForCodePoint(0xE4F7));
    return glyph.isEmpty() ? engine::look::iconGlyph(u"qr_code"_s) : glyph;
}

} // namespace

// The model's first date range comes from m_services.clock, not from the parameter, which has been
// moved from by then. This relies on m_services being declared before m_model, since members are
// initialised in declaration order.
OverviewPanel::OverviewPanel(OverviewServices services, QWidget *parent)
    : QWidget(parent), m_services(std::move(services)), m_model(m_services.clock.now()),
      m_layout(new QVBoxLayout(this)), m_header(new QHBoxLayout)
{
    setObjectName(u"overviewPanel"_s);
    m_layout->setContentsMargins(8, 8, 8, 0);
    m_layout->setSpacing(8);

    auto *headerBox = new QWidget(this);
    headerBox->setObjectName(u"overviewHeader"_s);
    // setLayout hands m_header to headerBox, so the layout and the widgets added to it are freed
    // with the box.
    headerBox->setLayout(m_header);
    m_header->setContentsMargins(4, 0, 4, 0);
    m_header->setSpacing(6);
    m_scan = new QPushButton(scanGlyph(), headerBox);
    m_scan->setObjectName(u"overviewScanButton"_s);
    m_scan->setFont(engine::look::iconFont(22));
    m_scan->setFixedSize(40, 40);
    m_scan->setToolTip(translated(u"flockOverview.scanQR"_s).toHtmlEscaped());
    m_scan->setStyleSheet(u"QPushButton { color:#ffffff; background:transparent; border:none; border-radius:20px; }"
                          " QPushButton:hover { background: rgba(255,255,255,20); }"_s);
    // The returned task is dropped here; the coroutine runs on by itself and guards its own use of
    // the panel after the wait.
    connect(m_scan, &QPushButton::clicked, this, [this] { scanQr(); });
    m_options = new OverviewOptionsButton(translated(u"flockOverview.options"_s), m_services.timings, headerBox);
    connect(m_options, &QAbstractButton::clicked, this, [this] {
        // The scope is read at the moment of the click, so the menu gets the current one and not
        // the one the button was built with. A scope without a name is passed as an empty string.
        if (m_services.links.optionsMenu)
            m_services.links.optionsMenu(this, m_model.scope().type, m_model.scope().id,
                                         m_model.scope().name.value_or(QString()));
    });
    m_date = new QPushButton(headerBox);
    m_date->setObjectName(u"overviewDateChip"_s);
    m_date->setCursor(Qt::PointingHandCursor);
    m_date->setIcon(engine::look::icon(u"schedule"_s, 16, engine::look::OnSurface));
    m_date->setFont(engine::look::font(9.5, QFont::Medium));
    m_date->setMinimumHeight(36);
    m_date->setStyleSheet(u"QPushButton { color:#ffffff; background: rgba(255,255,255,12); border:1px solid rgba(255,255,255,70);"
                          " border-radius:18px; padding: 0 10px; }"_s);
    connect(m_date, &QPushButton::clicked, this, [this] { pickDate(); });
    // The stretch comes first and the chip is later inserted at index 0, in front of it. That
    // keeps the chip at the left and the three buttons at the right.
    m_header->addStretch(1);
    m_header->addWidget(m_scan);
    m_header->addWidget(m_options);
    m_header->addWidget(m_date);
    m_layout->addWidget(headerBox);
    updateDateChip();

    // The signal reports changes only, so follow() is also called once by hand to build the chip
    // and card for the state that is already there.
    connect(&m_services.selectors.farmData, &engine::StateHolderBase::stateChanged, this, &OverviewPanel::follow);
    follow();
}

OverviewPanel::~OverviewPanel()
{
    // A QPointer becomes null when its widget is deleted, so cards the event loop has already
    // removed are skipped by deleting null, and those still waiting are deleted here exactly once.
    for (const QPointer<QWidget> &retired : m_retired)
        delete retired.data();
}

QString OverviewPanel::translated(const QString &key) const
{
    // Without a translations object the key itself is shown.
    return m_services.selectors.translations ? m_services.selectors.translations->translate(key) : key;
}

void OverviewPanel::showSnack(const QString &text)
{
    engine::look::showSnack(this, text, engine::look::SnackKind::Warning);
}

// Runs for each farm-data change. While no farm data is loaded the model is left untouched, so the
// scope the user was on survives a reload and is checked again when the data is back.
void OverviewPanel::follow()
{
    const farm::FarmDataState &state = m_services.selectors.farmData.state();
    const farm::FarmDataLoadedState *loaded = farm::loadedFarmData(state);
    if (loaded) {
        // The assignment has to be picked up before the checks below, because assignmentCovers
        // tests the scope against it. The name is refreshed last, once the scope is settled.
        m_model.initialiseFrom(state);
        m_model.pickUpAssignedScope(state);
        // A scope the reload no longer holds (deleted, or moved out of reach) or that a narrowed assignment no
        // longer covers falls back to the farm.
        const OverviewScope &scope = m_model.scope();
        // Take a panel on coop 7: if the new data has no coop 7, or the assignment leaves it out,
        // the scope moves to "Farm" with no id given. The second branch handles a farm switch,
        // such as a "Farm" scope with id 3 while farm 5 is now selected.
        if (scope.id && (!scopeEntityLoaded(*loaded, scope.type, *scope.id)
                         || !assignmentCovers(loaded, m_model.assignedScope(), scope.type, *scope.id)))
            m_model.navigateToScope(state, u"Farm"_s, std::nullopt, std::nullopt, translated(u"entitySelector.allAssigned"_s));
        else if (scope.type == u"Farm"_s && scope.id != loaded->selectedFarmId)
            m_model.navigateToScope(state, u"Farm"_s, std::nullopt, std::nullopt, QString());
        m_model.refreshName(state);
    }
    rebuildChip();
    rebuildCard();
}

// Must run before rebuildCard(): it detects a changed assignment by comparing with m_cardAssigned,
// which rebuildCard() overwrites. In the other order a new assignment would look unchanged and the
// chip would keep its old options.
void OverviewPanel::rebuildChip()
{
    const farm::FarmDataLoadedState *loaded = farm::loadedFarmData(m_services.selectors.farmData.state());
    // Stands for "no data loaded", so a chip built before loading is replaced as soon as the first
    // generation arrives.
    const qint64 generation = loaded ? loaded->generation : -1;
    // The chip lists every entity of the farm: it is built again only for new data or a new assignment,
    // never for a scope move, which only relabels it.
    if (m_chip && generation == m_chipGeneration && m_cardAssigned == m_model.assignedScope()) {
        scopeMoved();
        return;
    }
    m_chipGeneration = generation;
    if (m_chip) {
        m_header->removeWidget(m_chip);
        // Hidden at once because deletion waits for the event loop, and the old chip would
        // otherwise remain visible beside the new one until then.
        m_chip->hide();
        // It stays the panel's child until it goes: an orphan could outlive the session whose data it reads.
        m_chip->deleteLater();
        m_chip = nullptr;
    }
    // The selection callback is stored in the chip's options, so it holds a guarded pointer and
    // does nothing once the panel is gone.
    QPointer<OverviewPanel> self(this);
    auto options = ui::EntitySelectorOptions::scopeFilter(
        m_model.scope().type,
        [self](const QString &type, qint64 id, const QString &name) {
            if (self)
                self->navigateToScope(type, id, name);
        },
        m_model.assignedScope());
    QVariantList initial;
    if (m_model.scope().id)
        initial << QVariant::fromValue(*m_model.scope().id);
    m_chip = new ui::EntitySelectorChip(m_services.selectors, std::move(options), initial, this);
    // A phone-wide header shrinks it to what the buttons leave; a wide window shows the whole name.
    m_chip->setMaximumWidth(260);
    m_header->insertWidget(0, m_chip);
    // A new chip is labelled straight away through the same path a scope move uses.
    scopeMoved();
}

// Relabels the chip for the model's current scope without building it again. A scope without an id
// leaves the chip as it is.
void OverviewPanel::scopeMoved()
{
    if (!m_chip)
        return;
    const OverviewScope &scope = m_model.scope();
    if (!scope.id)
        return;
    const std::optional<farm::StaffScope> &assigned = m_model.assignedScope();
    // An assignment to the whole farm counts as no limit, so such a worker gets the same
    // preselection as a viewer without an assignment.
    const bool limited = assigned && !assigned->isWholeFarmAssigned;
    std::optional<QString> preselected;
    if (limited)
        preselected = u"AllAssigned"_s;
    else
        preselected = scope.type == u"Farm"_s ? u"All"_s : scope.type;
    // A missing or empty name falls back to the translated type, so a "Coop" scope without a name
    // is labelled from the key "entityTypes.coop".
    const QString shownName = scope.name && !scope.name->isEmpty()
                                  ? *scope.name
                                  : translated(u"entityTypes."_s + scope.type.toLower());
    m_chip->showCurrent(preselected, scope.type, *scope.id, shownName);
}

// Builds the card again only if its key, the assignment or the viewer's role differs from what the
// last build recorded; otherwise it returns early. This makes it cheap to call after each state
// change and each move.
void OverviewPanel::rebuildCard()
{
    const farm::FarmDataLoadedState *loaded = farm::loadedFarmData(m_services.selectors.farmData.state());
    // Stays empty while nothing is loaded, so an empty m_cardKey also marks the progress view.
    QString key;
    if (loaded)
        key = m_model.cardKey(loaded->selectedFarmId.value_or(0));
    // The role decides what an empty farm offers: a changed role builds the card again.
    const QString role = m_services.viewerRole ? m_services.viewerRole() : QString();
    if (m_card && key == m_cardKey && m_cardAssigned == m_model.assignedScope() && role == m_cardRole)
        return;
    // Catches what the test above lets through, such as a role change during loading: the progress
    // view depends on neither role nor assignment, so it stays.
    if (!loaded && m_card && m_cardKey.isEmpty())
        return; // already the progress view
    // The call may come from a tap or swipe that is still running inside this card, so the card is
    // taken out of the layout and hidden now but deleted later. Once it has no parent, m_retired
    // is what lets the destructor delete it if the panel goes first.
    if (m_card) {
        // The old page must not rebuild itself for the state that replaces it.
        if (m_page)
            disconnect(&m_services.selectors.farmData, nullptr, m_page, nullptr);
        m_layout->removeWidget(m_card);
        m_card->hide();
        m_card->setParent(nullptr);
        m_card->deleteLater();
        m_retired.emplace_back(m_card);
        m_card = nullptr;
        m_page = nullptr;
    }
    // These three are the values the early return compares with next time, so they are set
    // together with each build.
    m_cardKey = key;
    m_cardRole = role;
    m_cardAssigned = m_model.assignedScope();
    ++m_cardBuilds;
    QPointer<OverviewPanel> self(this);
    OverviewCardFrame::Options frameOptions{true, m_model.assignedScope()};
    auto *frame = new OverviewCardFrame(
        m_services.selectors.farmData, m_services.selectors.translations, std::move(frameOptions), m_model.scope().type,
        m_model.scope().id,
        [self](const QString &type, qint64 id, const QString &name) {
            if (self)
                self->navigateToScope(type, id, name.isEmpty() ? std::nullopt : std::optional<QString>(name));
        },
        CardFrameTimings{m_services.timings.toast}, this);
    // A custom QWidget subclass needs this attribute to paint a style sheet background. The id
    // selector keeps the border and radius from cascading to the widgets inside the card.
    frame->setAttribute(Qt::WA_StyledBackground);
    frame->setStyleSheet(u"#overviewCard { background:#1e1e1e; border:1px solid #333333; border-radius:16px; }"_s);
    auto *column = new QVBoxLayout(frame);
    column->setContentsMargins(2, 6, 2, 2);
    if (!loaded) {
        column->addWidget(progressArea(frame), 1);
    } else {
        const OverviewScope &scope = m_model.scope();
        m_page = new VisualPage(
            m_services, scope.type, scope.id.value_or(loaded->selectedFarmId.value_or(0)), m_model.assignedScope(),
            [self](const QString &type, qint64 id) {
                if (self)
                    self->showOverviewScope(type, id);
            },
            frame);
        QWidget *content = nullptr;
        // The content is built around m_page and is expected to place it itself. If there is no
        // builder, or it returns null, the page fills the card directly.
        if (m_services.cardContent) {
            // For "Farm" the selected farm's id is used even if the scope carries one; other types
            // use their own id and fall back to the farm's. The signal at the end works out its id
            // the same way, so listeners and content agree.
            const qint64 id = scope.type == u"Farm"_s ? loaded->selectedFarmId.value_or(0)
                                                      : scope.id.value_or(loaded->selectedFarmId.value_or(0));
            content = m_services.cardContent(scope.type, id, m_model.rangeStart(), m_model.rangeEnd(), m_page, frame);
        }
        column->addWidget(content ? content : m_page, 1);
    }
    m_card = frame;
    m_layout->addWidget(m_card, 1);
    // Emitted after m_card is in place, so a listener that looks at the panel finds the finished
    // card. The progress view emits nothing.
    if (loaded) {
        const OverviewScope &scope = m_model.scope();
        const qint64 id = scope.type == u"Farm"_s ? loaded->selectedFarmId.value_or(0)
                                                  : scope.id.value_or(loaded->selectedFarmId.value_or(0));
        Q_EMIT scopeShown(scope.type, id, m_model.rangeStart(), m_model.rangeEnd());
    }
}

// The model decides whether this is a move; when it returns false neither chip nor card is
// touched. A changed scope gives a new card key, which makes rebuildCard() build.
void OverviewPanel::navigateToScope(const QString &type, std::optional<qint64> id, const std::optional<QString> &name)
{
    if (!m_model.navigateToScope(m_services.selectors.farmData.state(), type, id, name,
                                 translated(u"entitySelector.allAssigned"_s)))
        return;
    scopeMoved();
    rebuildCard();
}

void OverviewPanel::showOverviewScope(const QString &type, qint64 id)
{
    if (!m_model.showOverviewScope(m_services.selectors.farmData.state(), type, id))
        return;
    scopeMoved();
    rebuildCard();
}

// Each outcome ends in one notice, except a cancelled or missing result, which ends silently. The
// farm id is copied out before the wait because the loaded state it comes from may be replaced
// meanwhile.
QCoro::Task<> OverviewPanel::scanQr()
{
    if (!m_services.selectors.scanner)
        co_return;
    QPointer<OverviewPanel> self(this);
    const farm::FarmDataLoadedState *loaded = farm::loadedFarmData(m_services.selectors.farmData.state());
    const std::optional<qint64> farmId = loaded ? loaded->selectedFarmId : std::nullopt;
    const std::optional<qr::QrScanResult> result =
        co_await m_services.selectors.scanner->scanAndValidateQr(QPointer<QWidget>(this), farmId);
    // self is tested first: after the wait the panel may be gone, and no member may be touched
    // before this line.
    if (!self || !result || result->status == qr::QrScanStatus::Cancelled)
        co_return;
    const auto t = m_services.selectors.translations ? m_services.selectors.translations : locale::Translations::identity();
    engine::Navigator *navigator = engine::Navigator::of(this);
    auto notice = [navigator](const QString &text, std::chrono::milliseconds duration, const QColor &colour) {
        if (navigator)
            navigator->showSnackBar(text, duration, colour);
    };
    if (result->status == qr::QrScanStatus::WrongFarm) {
        // The state as it is now: the one read before the scan may have been replaced meanwhile.
        const farm::FarmDataLoadedState *now = farm::loadedFarmData(m_services.selectors.farmData.state());
        const QString current = now && now->farm && !now->farm->farmName.isEmpty()
                                    ? now->farm->farmName
                                    : t->translate(u"qrScanner.currentFarm"_s);
        notice(t->translate(u"qrScanner.wrongFarm"_s, {{u"scannedFarm"_s, qr::scannedFarmName(*result, t.get())},
                                                        {u"currentFarm"_s, current}}),
               std::chrono::seconds(4), engine::look::Orange);
        co_return;
    }
    // Has to come before the payload is read below, which happens without a further check.
    if (!result->isSuccess()) {
        notice(t->translate(qr::scanFailureKey(*result)), std::chrono::seconds(2), engine::look::Red);
        co_return;
    }
    // The code is only a claim: the entity must be loaded and inside the viewer's assignment.
    const ui::ScannedScope scanned =
        ui::checkScannedScope(result->payload->rawText, m_services.selectors.farmData.state(), *t);
    if (!scanned.option) {
        const bool notAssigned = scanned.refusalKey == u"scopeSelector.qrScanner.notAssigned"_s;
        notice(t->translate(scanned.refusalKey), notAssigned ? std::chrono::seconds(3) : std::chrono::seconds(4),
               engine::look::Orange);
        co_return;
    }
    navigateToScope(scanned.option->scopeType, scanned.option->id, scanned.option->name);
    notice(u"✓ "_s + scanned.option->scopeType + u": "_s + scanned.option->name, std::chrono::seconds(2),
           engine::look::Secondary);
}

// The picked days become local date-times: the start is the first moment of its day and the end
// the last moment of its day, unless the end is today.
QCoro::Task<> OverviewPanel::pickDate()
{
    QPointer<OverviewPanel> self(this);
    const auto t = m_services.selectors.translations ? m_services.selectors.translations : locale::Translations::identity();
    const QDate today = m_services.clock.now().toLocalTime().date();
    ui::DatePickerOptions options;
    options.range = true;
    options.first = QDate(2020, 1, 1);
    options.last = today;
    options.initial = m_model.rangeStart().toLocalTime().date();
    options.initialEnd = m_model.rangeEnd().toLocalTime().date();
    const std::optional<ui::DateRange> picked = co_await ui::showDateRangePicker(this, *t, options);
    if (!self || !picked)
        co_return;
    const QDateTime start = picked->start.startOfDay();
    // With today 10 May at 14:00, a range ending 10 May ends at 14:00, while one ending 9 May ends
    // at the close of that day. No range reaches into the future.
    const QDateTime end = picked->end == today ? m_services.clock.now().toLocalTime() : picked->end.endOfDay();
    // Compared by day and not by time, because an end of "now" is a little later with each pick
    // and would make the same days look like a new range.
    if (picked->start == m_model.rangeStart().toLocalTime().date() && picked->end == m_model.rangeEnd().toLocalTime().date())
        co_return; // the same days: nothing changes
    if (m_model.setDateRange(start, end))
        updateDateChip();
}

// The range is converted to local time before its dates are taken, so the chip shows the days the
// user picked and not their UTC dates.
void OverviewPanel::updateDateChip()
{
    const auto t = m_services.selectors.translations ? m_services.selectors.translations : locale::Translations::identity();
    m_date->setText(locale::dateRangeText(m_model.rangeStart().toLocalTime().date(),
                                          m_model.rangeEnd().toLocalTime().date(), *t));
}

} // namespace tolvane::overview
