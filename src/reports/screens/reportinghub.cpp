/*
 * Shows the selected farm's report kinds as a grid of tiles and starts a report from the one
 * tapped. The constructor reads the farm once and then builds the content; each change of access
 * builds it again and renews the stored button pointers. A tap runs `openKind`, which asks for
 * access at that moment and shows the no-access sheet on a denial. Otherwise it starts the
 * location selector and gives it a hook that opens the wizard. Without a farm there is only a
 * message and a close button.
 */
#include "reports/screens/reportinghub.h"

#include "access/accesscontroller.h"
#include "engine/stateholder.h"
#include "engine/widgets/look.h"
#include "farm/farmdatastates.h"
#include "locale/translations.h"
#include "reports/screens/allreportssheet.h"
#include "reports/screens/listviewparts.h"
#include "reports/screens/reportwizard.h"
#include "ui/adaptivelabel.h"
#include "ui/appdialogs.h"
#include "ui/noaccesssheet.h"
#include "ui/selectors/entityentries.h"
#include "ui/selectors/entitypickers.h"

#include <QtCore/QPointer>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;
namespace look = tolvane::engine::look;

namespace tolvane::reports {

namespace {

// The order here is the order on screen, four tiles to a row. The kind text serves as identity
// throughout: it names the tile, finds it again, selects the wizard kind and goes to the location
// selector. The feature codes do not follow the order (Product has 304, Weight 302), so they
// cannot be derived from the position. Colours are ARGB with full alpha.
constexpr HubKind Kinds[] = {
    {u"FeedReport", u"dataReporting.buttons.feed", u"dataReporting.subtitles.feedWater", u"restaurant", 301, 0xffff9800},
    {u"ProductReport", u"dataReporting.buttons.product", u"dataReporting.subtitles.product", u"shopping_basket", 304,
     0xffffc107},
    {u"WeightReport", u"dataReporting.buttons.weight", u"dataReporting.subtitles.animalWeight", u"fitness_center", 302,
     0xff2196f3},
    {u"HealthReport", u"dataReporting.buttons.health", u"dataReporting.subtitles.illnessDeath", u"healing", 303,
     0xfff44336},
    {u"SanitationReport", u"dataReporting.buttons.clean", u"dataReporting.subtitles.sanitation", u"cleaning_services",
     305, 0xff4caf50},
    {u"InventoryReport", u"dataReporting.buttons.stock", u"dataReporting.subtitles.inventoryRecord", u"inventory_2", 307,
     0xff9c27b0},
    {u"VisitationReport", u"dataReporting.buttons.visit", u"dataReporting.subtitles.farmVisit", u"people", 308,
     0xff00bcd4},
    {u"MiscellaneousReport", u"dataReporting.buttons.other", u"dataReporting.subtitles.customReport", u"more_horiz", 309,
     0xff9e9e9e},
};

constexpr double HubTopOffset = 80;

QString rgba(const QColor &colour, double alpha)
{
    // Style sheets take the alpha as 0 to 255, and the conversion cuts off the fraction: 0.30
    // gives 76.5 and so 76.
    return u"rgba(%1,%2,%3,%4)"_s.arg(colour.red()).arg(colour.green()).arg(colour.blue()).arg(int(alpha * 255));
}

/// The wizard kind a hub kind text opens ("SanitationReport" opens a cleaning report).
WizardKind wizardKindOfHub(const QString &kindText)
{
    return wizardKindOf(ui::reportCategory(kindText));
}

} // namespace

std::span<const HubKind> hubKinds()
{
    // The span views a static array, so it stays valid for the whole run and callers need no copy.
    return Kinds;
}

DataReportHub::DataReportHub(ReportScreenServices services, QWidget *parent)
    : QWidget(parent), m_services(std::move(services))
{
    setObjectName(u"DataReportHub"_s);
    // The layout has to exist before `build`, which adds the body to `layout()`.
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The farm comes before the first `build`, because `build` chooses between the tiles and the
    // no-farm panel by `m_farmId`.
    loadCurrentFarm();
    build();
    // A tile asks for its feature when it is built: new access maps build the tiles (and their locks) again.
    connect(&m_services.access, &engine::StateHolderBase::stateChanged, this, &DataReportHub::build);
}

void DataReportHub::loadCurrentFarm()
{
    // When the farm data is not loaded or no farm is selected, the id stays unset, and that is
    // what brings up the no-farm panel.
    const farm::FarmDataLoadedState *loaded = farm::loadedFarmData(m_services.farmData.state());
    if (!loaded || !loaded->selectedFarmId)
        return;
    m_farmId = loaded->selectedFarmId;
    // A missing farm record or an empty name does not block reporting: the id is kept and a
    // general translated text takes the place of the name.
    const bool named = loaded->farm && !loaded->farm->farmName.isEmpty();
    m_farmName = named ? loaded->farm->farmName : m_services.translations->translate(u"qrScanner.currentFarm"_s);
}

QAbstractButton *DataReportHub::tile(const QString &kindText) const
{
    // Compares the property that `buildTile` sets. The list is empty without a farm, so the search
    // then ends with nullptr.
    for (QAbstractButton *button : m_tiles) {
        if (button->property("kindText").toString() == kindText)
            return button;
    }
    return nullptr;
}

void DataReportHub::build()
{
    const locale::Translations &t = *m_services.translations;
    if (m_body) {
        // Later, not now: the tap that led here may come from one of its buttons.
        m_body->hide();
        // The old body remains in the layout until the event loop deletes it. Being hidden, it
        // takes no room there, so the new body appears in its place.
        m_body->deleteLater();
    }
    // These pointers lead to children of the old body. They are reset before any early return, so
    // the accessors give nullptr for whatever this build does not make, not a button that is about
    // to be deleted.
    m_tiles.clear();
    m_record = nullptr;
    m_recent = nullptr;
    m_body = new QWidget(this);
    layout()->addWidget(m_body);
    auto *column = new QVBoxLayout(look::scrollContent(m_body));
    column->setContentsMargins(16, 0, 16, 16);
    column->setSpacing(14);

    if (!m_farmId) {
        column->addStretch(1);
        auto *icon = look::iconLabel(u"error_outline"_s, 56, look::Red);
        icon->setAlignment(Qt::AlignCenter);
        column->addWidget(icon);
        auto *title = look::textLabel(t.translate(u"dataReporting.noFarmAvailable"_s),
                                      look::textFont(look::TextStyle::Title), look::OnSurface);
        title->setObjectName(u"noFarmTitle"_s);
        title->setAlignment(Qt::AlignCenter);
        column->addWidget(title);
        auto *line = look::textLabel(t.translate(u"dataReporting.selectFarmFirst"_s),
                                     look::textFont(look::TextStyle::Body), look::Muted);
        line->setAlignment(Qt::AlignCenter);
        column->addWidget(line);
        auto *close = new QPushButton(t.translate(u"common.close"_s));
        close->setObjectName(u"closeHub"_s);
        close->setStyleSheet(look::filledButtonStyle(look::Primary));
        connect(close, &QPushButton::clicked, this, [this] { ui::AppDialogs::close(this); });
        column->addWidget(close, 0, Qt::AlignCenter);
        // Together with the stretch of 1 at the top, this divides the spare height 1 to 2: of 300
        // free pixels, about 100 go above the message and 200 below.
        column->addStretch(2);
        return;
    }

    auto *header = new QHBoxLayout;
    header->setSpacing(12);
    header->addWidget(look::iconLabel(u"assignment"_s, 32, look::Primary));
    auto *titles = new QVBoxLayout;
    auto *title = look::textLabel(t.translate(u"dataReporting.quickReports"_s), look::textFont(look::TextStyle::Headline),
                                  look::OnSurface);
    title->setObjectName(u"hubTitle"_s);
    titles->addWidget(title);
    titles->addWidget(look::textLabel(t.translate(u"dataReporting.fastReportingDescription"_s),
                                      look::textFont(look::TextStyle::Body), look::Muted));
    header->addLayout(titles, 1);
    column->addLayout(header);

    auto *line = new QHBoxLayout;
    line->addWidget(look::iconLabel(u"bolt"_s, 18, look::Orange));
    line->addWidget(look::textLabel(t.translate(u"dataReporting.quickReportsTitle"_s),
                                    look::textFont(look::TextStyle::Subtitle), look::OnSurface),
                    1);
    column->addLayout(line);

    auto *grid = new QGridLayout;
    grid->setSpacing(10);
    int index = 0;
    for (const HubKind &kind : Kinds) {
        // Four columns, filled row by row: Stock has index 5 and lands in row 1, column 1, counted
        // from 0.
        grid->addWidget(buildTile(kind), index / 4, index % 4);
        ++index;
    }
    // The grid belonged to no widget until now. Adding it to the column makes the tiles children
    // of the body's content, so they are deleted along with the body at the next build.
    column->addLayout(grid);

    // The entry depends on the callback: where the host supplies none, there is no button and
    // `m_record` stays null.
    if (m_services.openRecordTransaction) {
        // Access changes just the colour and the lock here; the button stays enabled.
        const bool allowed = m_services.access.hasFeatureAccess(310);
        const QColor colour = allowed ? look::Green : look::Grey;
        auto *record = new QPushButton;
        record->setObjectName(u"recordTransaction"_s);
        // A push button takes its size hint from its own text and icon, not from a layout placed
        // on it, so the height is given by hand.
        record->setMinimumHeight(52);
        record->setCursor(Qt::PointingHandCursor);
        record->setStyleSheet(look::outlinedButtonStyle(colour));
        auto *row = new QHBoxLayout(record);
        row->setContentsMargins(16, 0, 16, 0);
        row->addStretch(1);
        row->addWidget(passive(look::iconLabel(u"point_of_sale"_s, 22, colour)));
        if (!allowed)
            row->addWidget(passive(look::iconLabel(u"lock"_s, 16, colour)));
        row->addWidget(passive(look::textLabel(t.translate(u"financeDashboard.transaction"_s),
                                               look::textFont(look::TextStyle::Subtitle), colour)));
        row->addStretch(1);
        // The screen answers a denied user itself, so the button leads there either way.
        connect(record, &QPushButton::clicked, this, [this] { m_services.openRecordTransaction(this); });
        m_record = record;
        column->addWidget(record);
    }
    // The recent reports need the dashboard; without it the divider, the button and its caption
    // are all left out.
    if (m_services.dashboard) {
        auto *divider = new QFrame;
        divider->setFrameShape(QFrame::HLine);
        divider->setStyleSheet(u"color: %1;"_s.arg(rgba(look::Muted, 0.3)));
        column->addWidget(divider);
        auto *recent = new QPushButton(look::icon(u"history"_s, 20, look::Primary), t.translate(u"dataReporting.viewRecentReports"_s));
        recent->setObjectName(u"recentReports"_s);
        recent->setMinimumHeight(46);
        recent->setCursor(Qt::PointingHandCursor);
        recent->setStyleSheet(look::outlinedButtonStyle(look::Primary));
        connect(recent, &QPushButton::clicked, this, [this] {
            // A QCoro task starts at once and runs on when its task object is destroyed, so the
            // sheet stays open although `showing` ends with this lambda.
            QCoro::Task<> showing = showAllReportsSheet(this, m_services);
            Q_UNUSED(showing);
        });
        m_recent = recent;
        column->addWidget(recent);
        auto *caption = look::textLabel(t.translate(u"dataReporting.recentReportsCaption"_s), look::font(11), look::Muted);
        caption->setAlignment(Qt::AlignCenter);
        column->addWidget(caption);
    }
    column->addStretch(1);
}

QWidget *DataReportHub::buildTile(const HubKind &kind)
{
    const locale::Translations &t = *m_services.translations;
    const QString kindText = QString::fromUtf16(kind.kindText);
    const bool allowed = m_services.access.hasFeatureAccess(kind.featureCode);
    // A tile without a step registry counts as not built, just like a kind that lacks one of its
    // pages.
    const bool built = m_services.steps && m_services.steps->offers(wizardKindOfHub(kindText));
    const QColor colour = QColor::fromRgba(kind.colour);
    // The two flags act separately. A denied kind whose pages exist is faded and locked but can
    // still be tapped, which leads to the no-access sheet. A kind without its pages is disabled,
    // whatever the access.
    const bool bright = allowed && built;

    auto *tile = new QPushButton;
    tile->setObjectName(u"tile_"_s + kindText);
    // `tile()` searches by this property, so it must hold the unchanged kind text.
    tile->setProperty("kindText", kindText);
    tile->setProperty("locked", !allowed);
    // The labels sit in a layout that the button's size hint ignores. The minimum height together
    // with the fixed vertical policy gives the tiles one common height, while their width grows
    // with the grid.
    tile->setMinimumSize(84, 104);
    tile->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    tile->setCursor(built ? Qt::PointingHandCursor : Qt::ArrowCursor);
    tile->setEnabled(built);
    // For the bright Feed tile the border becomes rgba(255,152,0,76); a faded one uses 0.10 and
    // gets an alpha of 25.
    tile->setStyleSheet(u"QPushButton { border: 1px solid %1; border-radius: 14px;"
                        u" background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 %2, stop:1 %3); }"
                        u"QPushButton:hover { border: 1px solid %4; }"_s.arg(
                            rgba(colour, bright ? 0.30 : 0.10), rgba(colour, bright ? 0.15 : 0.05),
                            rgba(colour, bright ? 0.05 : 0.02), rgba(colour, bright ? 0.6 : 0.10)));
    if (!built)
        tile->setToolTip(t.translate(u"dataReporting.messages.kindNotAvailable"_s).toHtmlEscaped());
    auto *column = new QVBoxLayout(tile);
    column->setContentsMargins(6, 4, 6, 8);
    column->setSpacing(2);
    // The corner row holds the lock of a denied kind; every tile has it, so the rows stay aligned.
    auto *corner = new QHBoxLayout;
    corner->addStretch(1);
    auto *lock = passive(look::iconLabel(u"lock"_s, 14, look::Muted, tile));
    lock->setObjectName(u"tileLock"_s);
    lock->setFixedHeight(14);
    QSizePolicy keep = lock->sizePolicy();
    // A hidden widget normally gives up its place in a layout. Keeping its size holds the corner
    // row at 14 pixels on tiles without a lock.
    keep.setRetainSizeWhenHidden(true);
    lock->setSizePolicy(keep);
    lock->setVisible(!allowed);
    corner->addWidget(lock);
    column->addLayout(corner);
    const QColor ink = bright ? colour : QColor(colour.red(), colour.green(), colour.blue(), 128);
    auto *icon = passive(look::iconLabel(QString::fromUtf16(kind.icon), 30, ink));
    icon->setAlignment(Qt::AlignCenter);
    column->addWidget(icon);
    const QColor text = bright ? look::OnSurface : QColor(255, 255, 255, 128);
    auto *label = passive(look::textLabel(t.translate(QString::fromUtf16(kind.labelKey)),
                                          look::font(10.5, QFont::DemiBold), text));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(false);
    column->addWidget(label);
    // A subtitle longer than its tile ("Sammeln & verkaufen" in a narrow window) shrinks a little and then loses
    // its end: centred and cut on both sides it read as "ammeln & verkauf".
    auto *subtitle = passive(new ui::AdaptiveLabel(t.translate(QString::fromUtf16(kind.subtitleKey)), look::font(8),
                                                   Qt::AlignCenter, 7, ui::LabelOverflow::AutoSize, tile));
    subtitle->setObjectName(u"tileSubtitle"_s);
    // The plain colour name would drop the alpha. With HexArgb the faded grey is written as
    // #80b3b3b3 and stays half transparent.
    subtitle->setStyleSheet(u"color:%1; background:transparent;"_s.arg(
        (bright ? look::Muted : QColor(179, 179, 179, 128)).name(QColor::HexArgb)));
    column->addWidget(subtitle);
    // The kind text is captured by value because the click comes long after this method has
    // returned.
    connect(tile, &QPushButton::clicked, this, [this, kindText] {
        QCoro::Task<> opening = openKind(kindText);
        Q_UNUSED(opening);
    });
    m_tiles.append(tile);
    return tile;
}

// The text is taken by value: the coroutine keeps its own copy, which lasts across the waits,
// where a reference could outlive its string.
QCoro::Task<> DataReportHub::openKind(QString kindText)
{
    const HubKind *kind = nullptr;
    for (const HubKind &candidate : Kinds) {
        if (QString::fromUtf16(candidate.kindText) == kindText)
            kind = &candidate;
    }
    // An unknown kind text ends here without a message.
    if (!kind)
        co_return;
    // Access is asked for again and not read from the tile, since this method is public and can be
    // called without any tap.
    if (!m_services.access.hasFeatureAccess(kind->featureCode)) {
        co_await ui::showNoAccessSheet(this, m_services.access, m_services.translations,
                                       m_services.translations->translate(QString::fromUtf16(kind->labelKey)),
                                       kind->featureCode);
        co_return;
    }
    ui::QuickPickHooks hooks;
    const ReportScreenServices services = m_services;
    // The hook carries its own copy of the services and does not capture the hub, so it does not
    // depend on the hub still being there when a location has been picked.
    hooks.openReportWizard = [services](QWidget *context, const ui::ReportWizardPreset &preset) {
        openReportWizard(context, services, preset);
    };
    hooks.clock = m_services.clock;
    QPointer<DataReportHub> self(this);
    ui::SelectorServices selectors = m_services.selectors;
    // The result is not needed, because the hook opens the wizard. No member is used after this
    // wait, during which the hub may be closed; code added below would have to check `self` first.
    const std::optional<QVariantMap> picked =
        co_await ui::selectLocationForActivity(this, std::move(selectors), kindText, std::move(hooks));
    Q_UNUSED(picked);
    Q_UNUSED(self);
}

QCoro::Task<> showReportingHubSheet(QWidget *context, ReportScreenServices services)
{
    auto *hub = new DataReportHub(std::move(services));
    // The task ends when the sheet's own task does, so a caller can wait for the hub to close.
    co_await ui::AppDialogs::show<bool>(hub, context, HubTopOffset);
}

} // namespace tolvane::reports
