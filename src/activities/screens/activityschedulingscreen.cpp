/*
 * Builds the hub widget from which scheduling starts: a grid of activity tiles, a banner and an
 * edit entry, or a notice when no farm is selected. The farm is read once, in the constructor, and
 * the tiles come from the static table in scheduleTiles(). Access is looked up while building, for
 * a tile's look, and again at the tap, for what then happens. A permitted tap closes the hub and
 * hands over to scheduleActivity() or the openSchedules callback, so the navigator and the
 * services are fetched before close().
 */
#include "activities/screens/activityschedulingscreen.h"

#include "access/accesscontroller.h"
#include "activities/screens/activityschedulingwizard.h"
#include "activities/screens/schedulinglook.h"
#include "engine/clock.h"
#include "engine/widgets/look.h"
#include "engine/widgets/navigator.h"
#include "engine/widgets/tapframe.h"
#include "locale/translations.h"
#include "ui/appdialogs.h"
#include "ui/noaccesssheet.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tolvane::activities {

// The order here is the grid order, and activityType is the key that tapTile() looks up and passes
// on to the wizard. The size 8 also stands in the header: a shorter list would still compile and
// leave entries with null strings, while a longer one is rejected. Colours are 0xAARRGGBB and
// opaque, since tile() applies its own alpha.
const std::array<ScheduleTile, 8> &scheduleTiles()
{
    static const std::array<ScheduleTile, 8> tiles{{
        {u"Feeding", u"activityScheduling.buttons.feed", u"activityScheduling.subtitles.feedWater", 0xffff9800,
         u"restaurant", 401},
        {u"Cleaning", u"activityScheduling.buttons.clean", u"activityScheduling.subtitles.sanitize", 0xff4caf50,
         u"cleaning_services", 402},
        {u"HealthCheck", u"activityScheduling.buttons.health", u"activityScheduling.subtitles.checkWeight", 0xfff44336,
         u"favorite", 403},
        {u"Medication", u"activityScheduling.buttons.meds", u"activityScheduling.subtitles.medsVaccine", 0xff9c27b0,
         u"healing", 404},
        {u"ProductionCollection", u"activityScheduling.buttons.produce",
         u"activityScheduling.subtitles.collectionSchedule", 0xff009688, u"shopping_basket", 405},
        {u"Visitation", u"activityScheduling.buttons.visit", u"activityScheduling.subtitles.visitor", 0xff00bcd4,
         u"person_pin_circle", 406},
        {u"Transfer", u"activityScheduling.buttons.move", u"activityScheduling.subtitles.transfer", 0xffffa000,
         u"local_shipping", 407},
        {u"Miscellaneous", u"activityScheduling.buttons.other", u"activityScheduling.subtitles.custom", 0xff9e9e9e,
         u"more_horiz", 408},
    }};
    return tiles;
}

namespace {

// Returns #AARRGGBB, a form Qt style sheets read with the alpha first. An alpha of 0.2 is 51 of
// 255, so #ff9800 becomes #33ff9800.
QString rgba(QColor colour, double alpha)
{
    colour.setAlphaF(alpha);
    return colour.name(QColor::HexArgb);
}

// An exact, case-sensitive search. The pointer goes into the static table, so it stays valid after
// the call; a type without a tile gives null.
const ScheduleTile *tileOf(const QString &activityType)
{
    for (const ScheduleTile &tile : scheduleTiles())
        if (activityType == QStringView(tile.activityType))
            return &tile;
    return nullptr;
}

} // namespace

ActivitySchedulingScreen::ActivitySchedulingScreen(SchedulingServicesPtr services, QWidget *parent)
    : QWidget(parent), m_services(std::move(services))
{
    setObjectName(u"activitySchedulingScreen"_s);
    const locale::Translations &t = *m_services->translations;
    const farm::FarmDataState state = m_services->farmData.state();
    // m_farmId stays empty unless farm data is loaded and a farm is selected in it. A selected
    // farm whose details are absent still counts, with an empty name.
    if (const farm::FarmDataLoadedState *loaded = farm::loadedFarmData(state); loaded && loaded->selectedFarmId) {
        m_farmId = loaded->selectedFarmId;
        m_farmName = loaded->farm ? loaded->farm->farmName : QString();
    }
    QWidget *content = engine::look::scrollContent(this);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 8, 16, 16);
    column->setSpacing(14);
    // Without a farm the constructor ends in this branch, so no tile is built and no feature is
    // checked. The stretches above and below keep the notice in the middle.
    if (!m_farmId) {
        column->addStretch(1);
        QWidget *empty = emptyView(u"agriculture"_s, t.translate(u"activityScheduling.noFarmAvailable"_s),
                                   t.translate(u"activityScheduling.selectFarmFirst"_s));
        empty->setObjectName(u"noFarmView"_s);
        column->addWidget(empty);
        auto *closeButton = filledButton(t.translate(u"common.close"_s), engine::look::Primary);
        connect(closeButton, &QPushButton::clicked, this, [this] { close(); });
        column->addWidget(closeButton);
        column->addStretch(1);
        return;
    }

    auto *header = new QHBoxLayout;
    QLabel *badge = iconLabel(u"event"_s, 26, engine::look::Primary);
    badge->setFixedSize(48, 48);
    badge->setStyleSheet(u"color: %1; background: %2; border-radius: 12px;"_s.arg(engine::look::Primary.name(),
                                                                                  rgba(engine::look::Primary, 0.2)));
    header->addWidget(badge);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(engine::look::textLabel(t.translate(u"activityScheduling.scheduleActivities"_s),
                                              engine::look::font(19, QFont::Bold), engine::look::OnSurface));
    titles->addWidget(engine::look::textLabel(t.translate(u"activityScheduling.createTaskSchedules"_s),
                                              engine::look::font(13), engine::look::Muted));
    header->addLayout(titles, 1);
    column->addLayout(header);

    auto *quick = new QHBoxLayout;
    quick->addWidget(iconLabel(u"bolt"_s, 18, engine::look::Amber));
    quick->addWidget(engine::look::textLabel(t.translate(u"activityScheduling.quickSchedule"_s),
                                             engine::look::font(15, QFont::Bold), engine::look::OnSurface), 1);
    column->addLayout(quick);

    auto *grid = new QGridLayout;
    grid->setSpacing(8);
    const auto &tiles = scheduleTiles();
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        // This decides the tile's look and nothing more. tapTile() asks again, so a right that
        // changes while the hub is open counts at the tap, although the lock stays as drawn.
        const bool allowed = m_services->access.hasFeatureAccess(tiles[i].featureCode);
        // Fills row by row: index 5 goes to row 5 / 4 = 1 and column 5 % 4 = 1, so "Visitation" is
        // the second tile of the second row.
        grid->addWidget(tile(tiles[i], allowed), int(i / 4), int(i % 4));
    }
    for (int c = 0; c < 4; ++c)
        grid->setColumnStretch(c, 1);
    column->addLayout(grid);

    auto *banner = new QWidget;
    banner->setObjectName(u"schedulingBanner"_s);
    banner->setAttribute(Qt::WA_StyledBackground);
    // The id selector keeps the gradient on the banner itself; a rule without a selector would
    // reach the labels inside as well.
    banner->setStyleSheet(u"#schedulingBanner { border-radius: 12px; background: qlineargradient(x1:0, y1:0, x2:1, y2:1,"
                          u" stop:0 #FFB300, stop:1 #FB8C00); }"_s);
    auto *bannerColumn = new QVBoxLayout(banner);
    bannerColumn->setContentsMargins(16, 12, 16, 12);
    bannerColumn->addWidget(engine::look::textLabel(t.translate(u"activityScheduling.bannerTitle"_s),
                                                    engine::look::font(15, QFont::Bold), Qt::white));
    bannerColumn->addWidget(engine::look::textLabel(t.translate(u"activityScheduling.bannerSubtitle"_s),
                                                    engine::look::font(12), Qt::white));
    column->addWidget(banner);
    // tapEditTile() checks the same code 410, so the two must be changed together or the lock and
    // the tap would disagree.
    column->addWidget(editTile(m_services->access.hasFeatureAccess(410)));
    column->addStretch(1);
}

// Builds one tile as a tappable frame. A refused tile is drawn fainter but stays tappable, because
// its tap is what brings up the explanation.
QWidget *ActivitySchedulingScreen::tile(const ScheduleTile &tile, bool allowed)
{
    const locale::Translations &t = *m_services->translations;
    const QColor colour = QColor::fromRgba(tile.colour);
    auto *frame = new engine::TapFrame;
    // The object name doubles as the style sheet's id selector, for example #tile_Feeding, so an
    // activity type has to be usable in a selector: a space in it would break the rule.
    const QString name = u"tile_"_s + QString::fromUtf16(tile.activityType);
    frame->setObjectName(name);
    frame->setProperty("allowed", allowed);
    frame->setCursor(Qt::PointingHandCursor);
    frame->setMinimumHeight(112);
    frame->setStyleSheet(u"#%1 { border-radius: 14px; border: 1.5px solid %2; background: qlineargradient(x1:0, y1:0,"
                         u" x2:1, y2:1, stop:0 %3, stop:1 %4); }"_s.arg(name, rgba(colour, allowed ? 0.3 : 0.1),
                                                                         rgba(colour, allowed ? 0.15 : 0.05),
                                                                         rgba(colour, allowed ? 0.05 : 0.02)));
    auto *column = new QVBoxLayout(frame);
    column->setContentsMargins(6, 10, 6, 8);
    column->setSpacing(4);
    // Scales the icon and both texts together. For a refused tile the icon's background gets 0.2 *
    // 0.5 = 0.1 alpha.
    const double fade = allowed ? 1.0 : 0.5;
    QLabel *icon = iconLabel(QString::fromUtf16(tile.icon), 22, colour);
    icon->setFixedSize(38, 38);
    icon->setStyleSheet(u"color: %1; background: %2; border-radius: 10px;"_s.arg(rgba(colour, fade),
                                                                                 rgba(colour, 0.2 * fade)));
    auto *top = new QHBoxLayout;
    top->addStretch(1);
    top->addWidget(icon);
    top->addStretch(1);
    column->addLayout(top);
    QColor text = engine::look::OnSurface;
    text.setAlphaF(fade);
    QLabel *label = engine::look::textLabel(t.translate(QString::fromUtf16(tile.labelKey)), engine::look::font(12, QFont::Bold), text);
    label->setAlignment(Qt::AlignCenter);
    // Leaves room for two lines, so a long translation cannot stretch its grid row: a line spacing
    // of 15 gives 32 pixels. The subtitle below is limited in the same way.
    label->setMaximumHeight(label->fontMetrics().lineSpacing() * 2 + 2);
    column->addWidget(label);
    QColor muted = engine::look::Muted;
    muted.setAlphaF(fade);
    QLabel *subtitle = engine::look::textLabel(t.translate(QString::fromUtf16(tile.subtitleKey)), engine::look::font(9), muted);
    subtitle->setAlignment(Qt::AlignCenter);
    subtitle->setMaximumHeight(subtitle->fontMetrics().lineSpacing() * 2 + 2);
    column->addWidget(subtitle);
    column->addStretch(1);
    if (!allowed) {
        QLabel *lock = iconLabel(u"lock"_s, 12, Qt::white);
        lock->setObjectName(u"tileLock"_s);
        // Made a child of the frame without going into the layout, so the lock lies over the top
        // left corner and takes no room from the icon and the texts.
        lock->setParent(frame);
        lock->setFixedSize(18, 18);
        lock->setStyleSheet(u"color: white; background: %1; border-radius: 9px;"_s.arg(engine::look::Grey.name()));
        lock->move(4, 4);
    }
    const QString type = QString::fromUtf16(tile.activityType);
    connect(frame, &engine::TapFrame::tapped, this, [this, type] { tapTile(type); });
    return frame;
}

// Builds the wide entry under the banner. Like a refused tile it stays tappable without the right:
// text and icon drop to half opacity and a lock takes the arrow's place.
QWidget *ActivitySchedulingScreen::editTile(bool allowed)
{
    const locale::Translations &t = *m_services->translations;
    auto *frame = new engine::TapFrame;
    frame->setObjectName(u"editSchedulesTile"_s);
    frame->setProperty("allowed", allowed);
    frame->setCursor(Qt::PointingHandCursor);
    frame->setStyleSheet(engine::look::cardStyle(u"editSchedulesTile"_s));
    auto *row = new QHBoxLayout(frame);
    row->setContentsMargins(14, 12, 14, 12);
    QColor text = engine::look::OnSurface;
    text.setAlphaF(allowed ? 1.0 : 0.5);
    QColor iconColour = engine::look::Primary;
    iconColour.setAlphaF(allowed ? 1.0 : 0.5);
    row->addWidget(iconLabel(u"edit_calendar"_s, 22, iconColour));
    row->addWidget(engine::look::textLabel(t.translate(u"activityScheduling.editExistingSchedules"_s),
                                           engine::look::font(14, QFont::Medium), text), 1);
    if (allowed) {
        row->addWidget(iconLabel(u"arrow_forward"_s, 16, engine::look::Muted));
    } else {
        QLabel *lock = iconLabel(u"lock"_s, 16, engine::look::Grey);
        lock->setObjectName(u"tileLock"_s);
        row->addWidget(lock);
    }
    connect(frame, &engine::TapFrame::tapped, this, [this] { tapEditTile(); });
    return frame;
}

// Ignores a type that has no tile. When the right is missing the hub stays open and the
// explanation is shown; otherwise the hub closes and the selector follows.
void ActivitySchedulingScreen::tapTile(const QString &activityType)
{
    const ScheduleTile *tile = tileOf(activityType);
    if (!tile)
        return;
    const locale::Translations &t = *m_services->translations;
    if (!m_services->access.hasFeatureAccess(tile->featureCode)) {
        // A QCoro coroutine starts at once and goes on after its Task object is dropped, so the
        // tap does not wait for the sheet to be closed.
        QCoro::Task<> explaining = ui::showNoAccessSheet(this, m_services->access, m_services->translations,
                                                         t.translate(QString::fromUtf16(tile->labelKey)), tile->featureCode);
        Q_UNUSED(explaining);
        return;
    }
    // The hub closes first; the selector and the wizard open over what was under it.
    engine::Navigator *navigator = engine::Navigator::of(this);
    // A reference of its own, because close() may end the hub and m_services with it before
    // scheduleActivity() needs them.
    const SchedulingServicesPtr services = m_services;
    close();
    // The current page is asked for after close(), so that a hub shown as a page of its own is not
    // taken as the context.
    if (navigator)
        scheduleActivity(navigator->currentPage(), services, activityType);
}

// Has three outcomes: without the right an explanation, with an openSchedules callback the list in
// place of the hub, and without a callback a snack bar while the hub stays open.
void ActivitySchedulingScreen::tapEditTile()
{
    const locale::Translations &t = *m_services->translations;
    const QString label = t.translate(u"activityScheduling.editExistingSchedules"_s);
    if (!m_services->access.hasFeatureAccess(410)) {
        QCoro::Task<> explaining = ui::showNoAccessSheet(this, m_services->access, m_services->translations, label, 410);
        Q_UNUSED(explaining);
        return;
    }
    if (m_services->openSchedules) {
        engine::Navigator *navigator = engine::Navigator::of(this);
        // Keeps the callback alive while it runs, even if the closed hub was the last other holder
        // of the services.
        const SchedulingServicesPtr services = m_services;
        close();
        if (navigator)
            services->openSchedules(navigator->currentPage());
        return;
    }
    if (engine::Navigator *navigator = engine::Navigator::of(this))
        navigator->showSnackBar(t.translate(u"activityScheduling.schedulesListLater"_s), m_services->timings.snack);
}

// Takes the focus from a field inside the hub, then counts quick taps. The time is measured from
// the previous tap, not from the first of the series.
void ActivitySchedulingScreen::backgroundTap()
{
    if (QWidget *focused = QApplication::focusWidget(); focused && isAncestorOf(focused))
        focused->clearFocus();
    const QDateTime now = m_services->clock.now();
    const qint64 window = std::chrono::duration_cast<std::chrono::milliseconds>(m_services->timings.hubTapWindow).count();
    // With a window of 500 ms, taps at 0, 300 and 600 ms close the hub, since both gaps are 300. A
    // gap of exactly 500 starts again at one, as does the very first tap.
    if (!m_lastTapAt || m_lastTapAt->msecsTo(now) >= window) {
        m_tapCount = 1;
    } else if (++m_tapCount >= 3) {
        close();
        return;
    }
    m_lastTapAt = now;
}

// backgroundTap() comes last because it may close the hub; nothing here touches the widget
// afterwards.
void ActivitySchedulingScreen::mousePressEvent(QMouseEvent *event)
{
    QWidget::mousePressEvent(event);
    backgroundTap();
}

// Hides QWidget::close(), which is not virtual: calls inside this class land here, while a call
// through a QWidget pointer would not. A hub in a dialog frame closes that frame, one shown as a
// page is finished by its navigator, and with neither nothing happens.
void ActivitySchedulingScreen::close()
{
    if (ui::AppDialogFrame::of(this)) {
        ui::AppDialogs::close(this);
        return;
    }
    if (engine::Navigator *navigator = engine::Navigator::of(this))
        navigator->finish(this);
}

// The gradient sits on a holder around the hub. Its middle stop is written without alpha, while
// the ends are translucent: 0x33 is 20 % and 0x26 about 15 %. The holder's upper corners repeat
// the frame's radius of 16, so a change to one needs the other.
void showHelpSheet(QWidget *context, SchedulingServicesPtr services)
{
    auto *holder = new QWidget;
    holder->setObjectName(u"schedulingHubSheet"_s);
    holder->setAttribute(Qt::WA_StyledBackground);
    holder->setStyleSheet(u"#schedulingHubSheet { border-top-left-radius: 16px; border-top-right-radius: 16px;"
                          u" background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 #33FFC107, stop:0.5 %1,"
                          u" stop:1 #26FF9800); }"_s.arg(engine::look::Surface.name()));
    auto *layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new ActivitySchedulingScreen(std::move(services)));
    ui::AppDialogOptions options;
    options.cornerRadius = 16;
    ui::AppDialogs::open(holder, context, 160, std::move(options));
}

} // namespace tolvane::activities
