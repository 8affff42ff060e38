/*
 * Builds the QR label screen and runs its work as coroutines on the UI thread, with drawing and
 * writing of files sent to a background job. User actions change the selection, the tab or the
 * busy flag, and refresh() then derives the buttons, the visible pages and the saved list from
 * those fields, the store's codes and the farm state. Generating turns the selection into
 * payloads, then PNG files, then entries put at the front of the store. Each coroutine keeps its
 * own handle to the services and reaches the screen through a QPointer after a suspension, because
 * the screen may be closed by then.
 */
#include "qr/widgets/qrmanagementscreen.h"

#include "access/accesscontroller.h"
#include "access/screens/noaccesspanel.h"
#include "engine/background.h"
#include "engine/clock.h"
#include "engine/widgets/look.h"
#include "engine/widgets/navigator.h"
#include "locale/translations.h"
#include "qr/savedqrcodestore.h"
#include "qr/widgets/qrlabels.h"
#include "qr/widgets/qrsharecard.h"
#include "qr/widgets/savedqrcodesview.h"
#include "ui/screenpush.h"
#include "ui/selectors/entityicons.h"
#include "ui/selectors/entitypickers.h"

#include <optional>

#include <QtCore/QFile>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLayout>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStackedLayout>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tolvane::qr {

namespace look = engine::look;

namespace {

// Limits only the chips drawn in the selection panel; the count shown there and the generated
// batch use the whole selection.
constexpr int kShownChips = 10;

/// Lays its children out in rows, left to right, wrapping at the width it gets.
class ChipWrap final : public QWidget {
public:
    // Chips are child widgets placed by hand, without a QLayout. The height therefore depends on
    // the width, and the same routine, place(), both measures and positions, so the two cannot
    // disagree.
    explicit ChipWrap(QWidget *parent) : QWidget(parent) {}
    void add(QWidget *chip)
    {
        chip->setParent(this);
        m_chips.append(chip);
        // A further chip can add a row, so the surrounding layout has to ask for the size again.
        updateGeometry();
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return place(width, false); }
    // The 300 is only a width to measure the hint with; the real width arrives in resizeEvent(),
    // and heightForWidth() gives the height that goes with it.
    QSize sizeHint() const override { return QSize(300, place(300, false)); }

protected:
    void resizeEvent(QResizeEvent *) override { place(width(), true); }

private:
    // Walks the chips once and returns the height they need; `apply` also moves them. With a width
    // of 300 and three chips of 120 x 28, the first two start at x = 0 and 128. The third would
    // end at 256 + 120 = 376, so it goes to x = 0, y = 28 + 8 = 36, and the result is 36 + 28 =
    // 64. Without chips the result is 0.
    int place(int width, bool apply) const
    {
        int x = 0, y = 0, rowHeight = 0;
        for (QWidget *chip : m_chips) {
            const QSize size = chip->sizeHint();
            // A chip that is first in its row never wraps, even when it is wider than the row;
            // otherwise it would leave an empty row above it. It is narrowed to the available
            // width when placed.
            if (x > 0 && x + size.width() > width) {
                x = 0;
                y += rowHeight + kGap;
                rowHeight = 0;
            }
            if (apply)
                chip->setGeometry(QRect(QPoint(x, y), QSize(std::min(size.width(), width), size.height())));
            x += size.width() + kGap;
            rowHeight = std::max(rowHeight, size.height());
        }
        return y + rowHeight;
    }
    static constexpr int kGap = 8;
    QList<QWidget *> m_chips;
};

QWidget *entityChip(const ui::SelectableEntity &entity, QWidget *parent)
{
    auto *chip = new QWidget(parent);
    chip->setObjectName(u"qrSelectionChip"_s);
    chip->setAttribute(Qt::WA_StyledBackground);
    // The selector by object name keeps the background on the chip itself; a bare declaration
    // would also apply to the badge and the label inside it.
    chip->setStyleSheet(u"#qrSelectionChip { background: rgba(255,255,255,18); border-radius: 14px; }"_s);
    auto *row = new QHBoxLayout(chip);
    row->setContentsMargins(4, 3, 10, 3);
    row->setSpacing(6);
    auto *badge = ui::entityGlyphLabel(entity.icon, 13, look::OnSurface, chip);
    badge->setFixedSize(22, 22);
    badge->setAlignment(Qt::AlignCenter);
    // An entity without a valid colour gets the green of the screen. The badge is 22 pixels wide
    // with a radius of 11, which makes it a circle.
    const QColor colour = entity.colour.isValid() ? entity.colour : look::Green;
    badge->setStyleSheet(u"background:%1; color:#ffffff; border-radius:11px;"_s.arg(colour.name()));
    row->addWidget(badge);
    row->addWidget(look::textLabel(entity.name, look::textFont(look::TextStyle::Caption), look::OnSurface, chip));
    return chip;
}

QWidget *progressBox(QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *column = new QVBoxLayout(box);
    column->addStretch(1);
    auto *bar = new QProgressBar(box);
    // A range of 0 to 0 puts the bar in Qt's busy mode, which shows movement without a percentage.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedSize(160, 6);
    column->addWidget(bar, 0, Qt::AlignCenter);
    column->addStretch(1);
    return box;
}

/// What one entity's code is made of, handed to the background job.
struct PngJob {
    // The text to be encoded, built on the UI thread, so the job needs neither the farm state nor
    // the clock.
    QString payload;
    // Kind and id go into the file name; the name is used later for the saved entry.
    QrEntity entity;
};

} // namespace

QrManagementScreen::QrManagementScreen(QrManagementServicesPtr services, std::function<void()> onClose, QWidget *parent)
    : QWidget(parent), m_services(std::move(services)), m_onClose(std::move(onClose))
{
    setObjectName(u"QrManagementScreen"_s);
    // A QWidget subclass does not paint a style sheet background by itself; without this attribute
    // the colour set below would not show.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(u"#QrManagementScreen { background: %1; }"_s.arg(look::Background.name()));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // Without the feature the screen holds only the panel. The early return leaves `m_tabs` null,
    // which is what refresh() tests, and neither the farm data connection nor the loading of saved
    // codes is set up.
    if (!m_services->access.hasFeatureAccess(kQrManagementFeature)) {
        QPointer<QrManagementScreen> self(this);
        auto *panel = new access::NoAccessPanel(m_services->access, m_services->selectors.translations, kQrManagementFeature,
                                                text(u"privy.features.qrCodeManagement"_s),
                                                text(u"privy.messages.qrCodeManagementDesc"_s), [self] {
                                                    if (self && self->m_onClose)
                                                        self->m_onClose();
                                                });
        panel->setObjectName(u"noAccessPanel"_s);
        outer->addWidget(panel);
        return;
    }

    auto *header = new QWidget(this);
    auto *bar = new QHBoxLayout(header);
    bar->setContentsMargins(4, 6, 8, 6);
    bar->setSpacing(8);
    auto *back = new QToolButton(header);
    back->setObjectName(u"qrBack"_s);
    back->setIcon(look::icon(u"arrow_back"_s, 24, look::OnSurface));
    back->setIconSize(QSize(24, 24));
    back->setAutoRaise(true);
    back->setToolTip(text(u"common.back"_s).toHtmlEscaped());
    connect(back, &QToolButton::clicked, this, [this] {
        if (m_onClose)
            m_onClose();
    });
    bar->addWidget(back);
    auto *badge = look::iconLabel(u"qr_code_2"_s, 20, look::Green, header);
    badge->setFixedSize(34, 34);
    badge->setAlignment(Qt::AlignCenter);
    badge->setStyleSheet(u"color:%1; background: rgba(76,175,80,45); border-radius:8px;"_s.arg(look::Green.name()));
    bar->addWidget(badge);
    QFont titleFont = look::textFont(look::TextStyle::Title);
    titleFont.setBold(true);
    bar->addWidget(look::textLabel(text(u"overviewOptions.qrManagement.title"_s), titleFont, look::OnSurface, header), 1);
    m_exportButton = new QToolButton(header);
    m_exportButton->setObjectName(u"exportPdf"_s);
    m_exportButton->setIcon(look::icon(u"picture_as_pdf"_s, 24, look::OnSurface));
    m_exportButton->setIconSize(QSize(24, 24));
    m_exportButton->setAutoRaise(true);
    m_exportButton->setToolTip(text(u"overviewOptions.qrManagement.exportAllToPDF"_s).toHtmlEscaped());
    connect(m_exportButton, &QToolButton::clicked, this, [this] {
        // A QCoro task starts at once and goes on after its handle is dropped, so the slot can
        // return while the export runs. The named variable and Q_UNUSED only mark the result as
        // deliberately ignored; the other buttons start their coroutines in the same way.
        QCoro::Task<> exporting = exportSavedQrCodesPdf();
        Q_UNUSED(exporting);
    });
    bar->addWidget(m_exportButton);
    outer->addWidget(header);

    buildTabBar(outer);
    // Pages must be added in the order of the Tab enum, since refresh() uses `m_tab` as the page
    // index. From here until `m_savedView` is set nothing may call refresh(): its null test on
    // `m_tabs` would pass while the widgets it goes on to use do not exist yet.
    m_tabs = new QStackedLayout;
    m_tabs->addWidget(buildGenerateTab());
    SavedQrCodesView::Actions actions;
    // The callbacks are handed to the list view and hold the screen weakly, so a call after the
    // screen is gone does nothing.
    QPointer<QrManagementScreen> self(this);
    actions.open = [self](const SavedQrCode &code) {
        if (self)
            self->openFullScreen(code);
    };
    actions.share = [self](const SavedQrCode &code) {
        if (self) {
            // Sharing gets the channels, the code and the translations as arguments and needs
            // nothing from the screen itself.
            QCoro::Task<> sharing = shareSavedQrCode(self->m_services->channels, code,
                                                     self->m_services->selectors.translations
                                                         ? self->m_services->selectors.translations
                                                         : locale::Translations::identity());
            Q_UNUSED(sharing);
        }
    };
    actions.remove = [self](const SavedQrCode &code) {
        if (self) {
            QCoro::Task<> deleting = self->deleteSavedQrCode(code);
            Q_UNUSED(deleting);
        }
    };
    actions.generateFirst = [self] {
        if (self)
            self->setCurrentTab(GenerateTab);
    };
    m_savedView = new SavedQrCodesView(m_services->selectors.translations, std::move(actions), m_services->timings.pageSlide, this);
    m_tabs->addWidget(m_savedView);
    outer->addLayout(m_tabs, 1);

    // Connected after the widgets exist, because refresh() touches them all. A change of farm
    // state is what swaps the progress page for the content of the generate tab.
    connect(&m_services->selectors.farmData, &engine::StateHolderBase::stateChanged, this, &QrManagementScreen::refresh);
    refresh();
    // Starts last: loadSaved() sets the busy flag before its first suspension, and that already
    // calls refresh().
    QCoro::Task<> loading = loadSaved();
    Q_UNUSED(loading);
}

QrManagementScreen::~QrManagementScreen() = default;

QString QrManagementScreen::text(const QString &key, const QList<std::pair<QString, QVariant>> &params) const
{
    const auto &t = m_services->selectors.translations;
    // Without translations the key itself is shown, and `params` are not used.
    return t ? t->translate(key, params) : key;
}

const std::vector<SavedQrCode> &QrManagementScreen::savedCodes() const
{
    // Hands on the store's list by reference, so the content follows later changes of the store.
    // Code that suspends should take a copy first, as the export does.
    return m_services->store->codes();
}

void QrManagementScreen::buildTabBar(QVBoxLayout *outer)
{
    auto *tabs = new QWidget(this);
    tabs->setObjectName(u"qrTabBar"_s);
    auto *row = new QHBoxLayout(tabs);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(0);
    // The lambda captures by reference and is used only within this method; the click handler
    // inside it outlives the method and so captures `index` by value.
    auto makeTab = [&](const QString &icon, const QString &name, int index) {
        auto *tab = new QToolButton(tabs);
        tab->setObjectName(name);
        tab->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        tab->setIcon(look::icon(icon, 22, look::OnSurface));
        tab->setIconSize(QSize(22, 22));
        tab->setCheckable(true);
        tab->setAutoRaise(true);
        tab->setCursor(Qt::PointingHandCursor);
        tab->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        tab->setFont(look::textFont(look::TextStyle::Label));
        tab->setStyleSheet(u"QToolButton { color:#b3b3b3; border:none; border-bottom:2px solid transparent; padding:6px; }"
                           " QToolButton:checked { color:#ffffff; border-bottom:2px solid #4caf50; }"_s);
        // Qt toggles a checkable button before `clicked` is sent, so a click on the active tab
        // would uncheck it. setCurrentTab() ends in refresh(), which sets both buttons again from
        // `m_tab`.
        connect(tab, &QToolButton::clicked, this, [this, index] { setCurrentTab(index); });
        row->addWidget(tab);
        return tab;
    };
    m_generateTabButton = makeTab(u"qr_code_2"_s, u"generateTab"_s, GenerateTab);
    m_generateTabButton->setText(text(u"overviewOptions.qrManagement.viewGenerate"_s));
    // No text is set here, because the label carries the number of saved codes and is written by
    // refresh().
    m_savedTabButton = makeTab(u"collections"_s, u"savedTab"_s, SavedTab);
    outer->addWidget(tabs);
}

QWidget *QrManagementScreen::buildGenerateTab()
{
    auto *tab = new QWidget(this);
    tab->setObjectName(u"generateTabPage"_s);
    m_generateStack = new QStackedLayout(tab);
    // The progress box must stay page 0 and the content page 1; refresh() picks between them by
    // number, depending on whether the farm data is loaded.
    m_generateStack->addWidget(progressBox(tab));

    auto *content = new QWidget(tab);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    m_selectionHost = new QWidget(content);
    auto *hostLayout = new QVBoxLayout(m_selectionHost);
    hostLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_selectionHost, 1);

    auto *select = new QPushButton(look::icon(u"playlist_add_check"_s, 20, look::Green),
                                   text(u"overviewOptions.qrManagement.selectEntities"_s), content);
    select->setObjectName(u"selectEntities"_s);
    select->setCursor(Qt::PointingHandCursor);
    select->setMinimumHeight(46);
    select->setStyleSheet(look::outlinedButtonStyle(look::Green));
    connect(select, &QPushButton::clicked, this, [this] {
        QCoro::Task<> selecting = selectQrEntities();
        Q_UNUSED(selecting);
    });
    column->addWidget(select);
    // Created without text, icon or enabled state. These depend on the selection and the busy
    // flag, and refresh() sets them at the end of the constructor.
    m_generateButton = new QPushButton(content);
    m_generateButton->setObjectName(u"generateCodes"_s);
    m_generateButton->setCursor(Qt::PointingHandCursor);
    m_generateButton->setMinimumHeight(46);
    m_generateButton->setStyleSheet(look::filledButtonStyle(look::Green));
    connect(m_generateButton, &QPushButton::clicked, this, [this] {
        QCoro::Task<> generating = generateSelectedQrCodes();
        Q_UNUSED(generating);
    });
    column->addWidget(m_generateButton);
    m_generateStack->addWidget(content);
    // Needs `m_selectionHost` and its layout, and fills it with the empty state, as nothing is
    // selected at this point.
    rebuildSelectionPanel();
    return tab;
}

void QrManagementScreen::rebuildSelectionPanel()
{
    QLayout *host = m_selectionHost->layout();
    // takeAt() only detaches an item, so both the widget and the item have to be deleted here. For
    // the stretch added below a filled panel widget() is null, and deleting null does nothing.
    while (QLayoutItem *item = host->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (m_selection.isEmpty()) {
        auto *empty = new QWidget(m_selectionHost);
        empty->setObjectName(u"noEntitiesSelected"_s);
        auto *column = new QVBoxLayout(empty);
        column->addStretch(1);
        column->addWidget(look::iconLabel(u"qr_code_scanner"_s, 80, look::Muted, empty), 0, Qt::AlignCenter);
        QFont bold = look::textFont(look::TextStyle::Subtitle);
        bold.setBold(true);
        QLabel *title = look::textLabel(text(u"overviewOptions.qrManagement.noEntitiesSelected"_s), bold, look::OnSurface, empty);
        title->setAlignment(Qt::AlignCenter);
        column->addWidget(title);
        QLabel *hint = look::textLabel(text(u"overviewOptions.qrManagement.selectEntitiesHint"_s),
                                       look::textFont(look::TextStyle::Body), look::Muted, empty);
        hint->setAlignment(Qt::AlignCenter);
        column->addWidget(hint);
        column->addStretch(1);
        host->addWidget(empty);
        return;
    }
    auto *panel = new QWidget(m_selectionHost);
    panel->setObjectName(u"qrSelectionPanel"_s);
    panel->setAttribute(Qt::WA_StyledBackground);
    panel->setStyleSheet(look::cardStyle(u"qrSelectionPanel"_s));
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(14, 10, 10, 14);
    column->setSpacing(8);
    auto *top = new QHBoxLayout;
    top->addWidget(look::iconLabel(u"check_circle"_s, 20, look::Green, panel));
    QFont bold = look::textFont(look::TextStyle::Body);
    bold.setBold(true);
    // Counts the whole selection, including entities for which no chip is drawn.
    QLabel *count = look::textLabel(text(u"overviewOptions.qrManagement.selectedEntities"_s, {{u"count"_s, m_selection.size()}}),
                                    bold, look::OnSurface, panel);
    count->setObjectName(u"selectedCount"_s);
    top->addWidget(count, 1);
    auto *clear = new QPushButton(text(u"overviewOptions.qrManagement.clear"_s), panel);
    clear->setObjectName(u"clearSelection"_s);
    clear->setCursor(Qt::PointingHandCursor);
    clear->setStyleSheet(look::textButtonStyle(look::Red));
    connect(clear, &QPushButton::clicked, this, [this] { setSelection({}); });
    top->addWidget(clear);
    column->addLayout(top);
    auto *chips = new ChipWrap(panel);
    for (int i = 0; i < std::min<int>(kShownChips, static_cast<int>(m_selection.size())); ++i)
        chips->add(entityChip(m_selection[i], chips));
    column->addWidget(chips);
    // With 13 entities selected, 10 chips are drawn and this line reports 13 - 10 = 3 more; with
    // exactly 10 it is left out.
    if (m_selection.size() > kShownChips) {
        QFont italic = look::textFont(look::TextStyle::Caption);
        italic.setItalic(true);
        QLabel *more = look::textLabel(
            text(u"overviewOptions.qrManagement.andMore"_s, {{u"count"_s, m_selection.size() - kShownChips}}), italic,
            look::Muted, panel);
        more->setObjectName(u"andMore"_s);
        column->addWidget(more);
    }
    host->addWidget(panel);
    // The cast relies on buildGenerateTab() giving the host a QVBoxLayout, since QLayout has no
    // addStretch(). The stretch holds the panel at the top; the empty state centres itself with
    // stretches of its own.
    static_cast<QVBoxLayout *>(host)->addStretch(1);
}

void QrManagementScreen::setCurrentTab(int tab)
{
    // Any value other than SavedTab falls back to GenerateTab, so `m_tab` is always a valid page
    // index: a call with 5 gives 0.
    m_tab = tab == SavedTab ? SavedTab : GenerateTab;
    refresh();
}

void QrManagementScreen::setSelection(QList<ui::SelectableEntity> selection)
{
    // The field is set first because both calls below read it: the panel is rebuilt from it, and
    // refresh() enables the generate button by it.
    m_selection = std::move(selection);
    rebuildSelectionPanel();
    refresh();
}

void QrManagementScreen::setBusy(bool busy)
{
    // Generating and exporting return at once while this is set, and their buttons are disabled.
    // Loading the saved codes sets it too, so neither can begin until the load has ended.
    m_busy = busy;
    refresh();
}

void QrManagementScreen::refresh()
{
    // Null when access was refused; none of the widgets used below exist then.
    if (!m_tabs)
        return;
    const std::vector<SavedQrCode> &codes = savedCodes();
    m_tabs->setCurrentIndex(m_tab);
    m_generateTabButton->setChecked(m_tab == GenerateTab);
    m_savedTabButton->setChecked(m_tab == SavedTab);
    m_savedTabButton->setText(text(u"overviewOptions.qrManagement.viewSaved"_s) + u" ("_s + QString::number(codes.size()) + u")"_s);
    // Follows the same condition as the guard in exportSavedQrCodesPdf(): there is nothing to
    // export from an empty list.
    m_exportButton->setVisible(m_tab == SavedTab && !codes.empty());
    m_exportButton->setEnabled(!m_busy);
    const bool loaded = farm::isFarmDataLoaded(m_services->selectors.farmData.state());
    m_generateStack->setCurrentIndex(loaded ? 1 : 0);
    m_generateButton->setEnabled(!m_selection.isEmpty() && !m_busy);
    // The busy flag alone is not enough, because loading and exporting set it as well. Asking for
    // a selection keeps the first load, when nothing is chosen yet, from being shown as
    // generating.
    if (m_busy && m_tab == GenerateTab && !m_selection.isEmpty()) {
        m_generateButton->setIcon(look::icon(u"hourglass_top"_s, 20, look::OnSurface));
        m_generateButton->setText(text(u"overviewOptions.qrManagement.generatingQRCodes"_s));
    } else {
        m_generateButton->setIcon(look::icon(u"qr_code_2"_s, 20, look::OnSurface));
        m_generateButton->setText(text(u"overviewOptions.qrManagement.generateQRCodes"_s));
    }
    // The view is handed the codes here, so a change of the store has to be followed by refresh()
    // or setBusy() to become visible.
    m_savedView->display(codes, m_busy);
}

void QrManagementScreen::notify(const QString &message, const QColor &colour)
{
    // When no navigator is found for this widget the message is dropped silently.
    if (engine::Navigator *navigator = engine::Navigator::of(this))
        navigator->showSnackBar(message, m_services->timings.notice, colour);
}

QCoro::Task<> QrManagementScreen::loadSaved()
{
    QPointer<QrManagementScreen> self(this);
    const QrManagementServicesPtr services = m_services;
    setBusy(true);
    QString folder;
    try {
        folder = qrCodesFolder(co_await documentsFolder(services->channels));
    } catch (const std::exception &) {
        // A failed folder lookup does not stop the load; it goes on with an empty folder. The load
        // stands after the handler because C++ does not allow co_await inside a catch block.
        folder.clear();
    }
    co_await services->store->load(folder);
    if (self)
        self->setBusy(false);
}

QCoro::Task<> QrManagementScreen::selectQrEntities()
{
    QPointer<QrManagementScreen> self(this);
    ui::EntitySelectorOptions options;
    options.multiSelect = true;
    options.allowedTypes = {u"Farm"_s, u"Building"_s, u"Section"_s, u"Coop"_s, u"Flock"_s, u"Animal"_s};
    options.preselectedType = u"All"_s;
    options.maxItems = 50;
    options.context = u"qr_generation"_s;
    options.includePathIds = false;
    QVariantList preselected;
    for (const ui::SelectableEntity &entity : std::as_const(m_selection))
        preselected.append(QString(entity.type + u":"_s + QString::number(entity.id)));
    const std::optional<QList<ui::SelectableEntity>> picked = co_await ui::showEntitySelector(
        this, m_services->selectors, text(u"overviewOptions.qrManagement.selectQRCodeEntity"_s), std::move(options),
        std::move(preselected));
    // A cancelled selector and an empty pick both leave the current selection as it was; emptying
    // it is the job of the clear button.
    if (!self || !picked || picked->isEmpty())
        co_return;
    self->setSelection(*picked);
}

QCoro::Task<> QrManagementScreen::generateSelectedQrCodes()
{
    // From here to the first co_await the coroutine runs without interruption, so members can be
    // read directly. All that the batch needs from the selection and the farm state is copied in
    // that stretch; later changes to either do not affect it.
    if (m_selection.isEmpty() || m_busy)
        co_return;
    QPointer<QrManagementScreen> self(this);
    // The session's own pieces, so a batch that ends after the screen closed is still saved.
    const QrManagementServicesPtr services = m_services;
    const auto t = services->selectors.translations ? services->selectors.translations : locale::Translations::identity();
    m_generated.clear();
    setBusy(true);
    try {
        const farm::FarmDataLoadedState *data = farm::loadedFarmData(services->selectors.farmData.state());
        // Without loaded data or a selected farm no code is made and no message is shown; only the
        // busy flag is reset at the end.
        if (data && data->selectedFarmId) {
            const qint64 farmId = *data->selectedFarmId;
            QString farmName = data->farm ? data->farm->farmName : QString();
            if (farmName.isEmpty())
                farmName = t->translate(u"farm.farm"_s);
            // One time is taken for the whole batch: the payloads, the milliseconds in the file
            // names and the saved entries all carry the same moment.
            const QDateTime now = services->clock.now().toLocalTime();
            std::vector<PngJob> jobs;
            for (const ui::SelectableEntity &entity : std::as_const(m_selection)) {
                QrEntity named{entity.type, entity.id, entity.name, entity.extra};
                // Elements of a braced list are evaluated from left to right, so the payload is
                // built from `named` before it is moved. As function arguments in parentheses the
                // order would not be guaranteed.
                jobs.push_back({buildQrPayload(farmId, farmName, named, now), std::move(named)});
            }
            const QString folder = qrCodesFolder(co_await documentsFolder(services->channels));
            const qint64 msecs = now.toMSecsSinceEpoch();
            // One job for the batch: the pictures are drawn and written off the UI thread.
            // The job is a named value, not a temporary inside the co_await: GCC 12 destroys such a temporary
            // (and the jobs it holds) twice.
            auto writeAll = [jobs, folder, msecs] {
                std::vector<QString> written;
                // Adds one path per job, an empty one on failure, so that the result lines up with
                // `jobs` by index. The try block is inside the loop so that one failure does not
                // end the batch.
                for (const PngJob &job : jobs) {
                    try {
                        written.push_back(writeQrCodePng(job.payload, folder, job.entity.kind, job.entity.id, msecs));
                    } catch (const std::exception &) {
                        written.emplace_back(); // this entity is skipped
                    }
                }
                return written;
            };
            QCoro::Task<std::vector<QString>> writing = engine::runInBackground(std::move(writeAll));
            const std::vector<QString> paths = co_await std::move(writing);
            std::vector<SavedQrCode> batch;
            // If the second of three jobs failed, the paths are {a, empty, c}, and entries are
            // made from jobs 0 and 2. `jobs` is still intact here because the background job
            // captured a copy.
            for (std::size_t i = 0; i < jobs.size(); ++i) {
                if (paths[i].isEmpty())
                    continue;
                batch.push_back(SavedQrCode{jobs[i].payload, jobs[i].entity.kind, jobs[i].entity.id, jobs[i].entity.name,
                                            farmName, paths[i], now});
            }
            if (self)
                self->m_generated = batch;
            // A partly failed batch counts as a success and reports the number of codes written;
            // the failure message appears only when no file was written.
            if (!batch.empty()) {
                // Taken before the move below, after which the size of `batch` can no longer be
                // relied on.
                const auto count = static_cast<qint64>(batch.size());
                co_await services->store->prepend(std::move(batch));
                if (self) {
                    self->notify(t->translate(u"overviewOptions.qrManagement.generatedSuccess"_s, {{u"count"_s, count}}),
                                 look::Secondary);
                    // Sets only the field; the setBusy(false) at the end calls refresh(), which
                    // then shows the tab together with the new entries.
                    self->m_tab = SavedTab;
                }
            } else if (self) {
                self->notify(t->translate(u"overviewOptions.qrManagement.failedToGenerate"_s), look::Red);
            }
        }
    } catch (const std::exception &error) {
        if (self)
            self->notify(t->translate(u"overviewOptions.qrManagement.errorGenerating"_s,
                                      {{u"error"_s, labelFailureText(error, *t)}}),
                         look::Red);
    }
    if (self)
        self->setBusy(false);
}

QCoro::Task<> QrManagementScreen::deleteSavedQrCode(SavedQrCode code)
{
    // `code` is taken by value, so it lives in the coroutine and stays valid across the
    // suspensions, whatever happens to the caller's object.
    QPointer<QrManagementScreen> self(this);
    const QrManagementServicesPtr services = m_services;
    const auto t = services->selectors.translations ? services->selectors.translations : locale::Translations::identity();
    try {
        const QString folder = qrCodesFolder(co_await documentsFolder(services->channels));
        // Only our own PNG is deleted; an entry naming anything else just leaves the list.
        if (isOwnQrFile(code.filePath, folder)) {
            QFile file(code.filePath);
            // The file goes first and the entry second. If the removal fails, the throw skips the
            // store, so the entry stays in the list and the user sees the system's reason.
            if (!file.remove())
                throw QrLabelError(file.errorString());
        }
        co_await services->store->remove(code);
        if (self) {
            // Deleting does not use the busy flag, so no later setBusy() would update the list and
            // the count on the tab.
            self->refresh();
            self->notify(t->translate(u"overviewOptions.qrManagement.qrDeleted"_s), look::Orange);
        }
    } catch (const std::exception &error) {
        if (self)
            self->notify(t->translate(u"overviewOptions.qrManagement.errorDeleting"_s,
                                      {{u"error"_s, labelFailureText(error, *t)}}),
                         look::Red);
    }
}

QCoro::Task<> QrManagementScreen::exportSavedQrCodesPdf()
{
    if (savedCodes().empty() || m_busy)
        co_return;
    QPointer<QrManagementScreen> self(this);
    const QrManagementServicesPtr services = m_services;
    const auto t = services->selectors.translations ? services->selectors.translations : locale::Translations::identity();
    setBusy(true);
    try {
        const farm::FarmDataLoadedState *data = farm::loadedFarmData(services->selectors.farmData.state());
        // When the farm data is not loaded, the export ends without a message and only resets the
        // busy flag.
        if (data) {
            QString farmName = data->farm ? data->farm->farmName : QString();
            if (farmName.isEmpty())
                farmName = t->translate(u"farm.farm"_s);
            // A copy made before the first suspension: the sheet shows the codes as they were when
            // the export began, and the job does not read the store from another thread.
            const std::vector<SavedQrCode> codes = services->store->codes();
            const QString documents = co_await documentsFolder(services->channels);
            const QDateTime now = services->clock.now().toLocalTime();
            // The job reports its failure as a value: an exception would cross the thread without its message.
            // A named job, not a temporary inside the co_await (GCC 12 destroys such a temporary twice).
            auto buildSheet = [codes, farmName, documents, now, texts = qrSheetTexts(*t, farmName, now)] {
                using Built = std::pair<QString, std::optional<QrLabelError>>;
                // The more specific handler has to come first. QrLabelError is itself a
                // std::exception, and caught by the second handler it would be wrapped anew and
                // lose its text key, and with it the wording in the user's language.
                try {
                    return Built(buildQrPdf(codes, farmName, documents, now, texts), std::nullopt);
                } catch (const QrLabelError &error) {
                    return Built(QString(), error);
                } catch (const std::exception &error) {
                    return Built(QString(), QrLabelError(QString::fromUtf8(error.what())));
                }
            };
            QCoro::Task<std::pair<QString, std::optional<QrLabelError>>> building =
                engine::runInBackground(std::move(buildSheet));
            const std::pair<QString, std::optional<QrLabelError>> built = co_await std::move(building);
            // Thrown again on this side of the job, so a failed sheet reaches the same handler as
            // a failed folder lookup or share.
            if (built.second)
                throw *built.second;
            const QString path = built.first;
            locale::TranslationParams params;
            params.append({u"farmName"_s, farmName});
            const QString shareText = t->translate(u"overviewOptions.qrManagement.qrCollectionFor"_s, params);
            // The success message waits until sharing has returned; an exception from it is
            // reported as an export error, although the PDF has been written by then.
            co_await shareFiles(services->channels, QStringList(path), shareText, shareFolderTitle(*t));
            if (self)
                self->notify(t->translate(u"overviewOptions.qrManagement.pdfExported"_s), look::Secondary);
        }
    } catch (const std::exception &error) {
        if (self)
            self->notify(t->translate(u"overviewOptions.qrManagement.errorExporting"_s,
                                      {{u"error"_s, labelFailureText(error, *t)}}),
                         look::Red);
    }
    // Stands after the handler, so the buttons are released after a success as well as after a
    // reported error.
    if (self)
        self->setBusy(false);
}

void QrManagementScreen::openFullScreen(const SavedQrCode &code)
{
    // The result of the pushed screen is not awaited, so this returns at once and the list behind
    // it is left unchanged.
    QCoro::Task<std::any> pushed = ui::pushScreenDynamic(this, new QrShareCard(m_services, code));
    Q_UNUSED(pushed);
}

} // namespace tolvane::qr
