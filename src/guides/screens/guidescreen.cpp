/*
 * Shows one of three bodies, a loading spinner, a refusal panel or the guide itself, chosen by
 * whether the progress is still loading and whether the access map grants the feature. Signals
 * from the progress and from the access state lead to redraw(), which swaps the body when the
 * choice changes, or to refreshFigures(), which rewrites bars and texts in place. guideView()
 * stores pointers to those widgets, so redraw() must forget them whenever it discards the body
 * that owns them. From the guide view the user opens a category's topic screen or the overview
 * dialog, and topics report completions back to the progress held here.
 */
#include "guides/screens/guidescreen.h"

#include "access/accesscontroller.h"
#include "access/screens/noaccesspanel.h"
#include "engine/widgets/look.h"
#include "engine/widgets/navigator.h"
#include "engine/widgets/tapframe.h"
#include "guides/guideprogress.h"
#include "guides/screens/guideoverview.h"
#include "guides/screens/guidetopicscreen.h"
#include "locale/numberforms.h"
#include "locale/translations.h"
#include "ui/appdialogs.h"
#include "ui/screenpush.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;
namespace look = tolvane::engine::look;

namespace tolvane::guides {

namespace {


QString overallLine(const GuideFigures &figures, const locale::Translations &t)
{
    return frameText(t, u"topicsCompleted"_s,
                     {{u"completed"_s, locale::integerText(figures.completed)}, {u"total"_s, locale::integerText(figures.total)}});
}

} // namespace

// The progress object reads m_services rather than the parameter, which has already been moved
// from by then. This relies on m_services being declared before m_progress in the class, because
// members are initialised in declaration order.
GuideScreen::GuideScreen(GuideServicesPtr services, std::function<void()> back, QWidget *parent)
    : QWidget(parent), m_services(std::move(services)), m_back(std::move(back)),
      m_progress(new GuideProgress(m_services->preferences, m_services->userId, this)), m_layout(new QVBoxLayout(this))
{
    setObjectName(u"GuideScreen"_s);
    // A QWidget subclass does not paint its style sheet background by itself; this attribute makes
    // it do so.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(u"#GuideScreen { background:%1; }"_s.arg(look::Background.name()));
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    // While loading is under way or its view is still on show, the view itself may have to change,
    // so redraw() decides. Afterwards only numbers can differ, and updating them in place keeps
    // the list and its scroll position.
    connect(m_progress, &GuideProgress::changed, this, [this] {
        if (m_view == View::Loading || m_progress->isLoading())
            redraw();
        else
            refreshFigures();
    });
    // The guide's feature may be granted or withdrawn when a new access map arrives.
    connect(&m_services->access, &engine::StateHolderBase::stateChanged, this, [this] {
        // During loading the answer would be the loading view whatever the access map says. Access
        // is asked again by the redraw that follows loading.
        if (!m_progress->isLoading())
            redraw();
    });
    // Puts a first body in place before loading starts, so a change signalled during load() finds
    // a complete screen. The coroutine starts running at the call, and letting the task go at the
    // end of the constructor does not cancel it. The screen follows the progress through the
    // changed signal, not through the task.
    redraw();
    QCoro::Task<> loading = m_progress->load();
    Q_UNUSED(loading);
}

GuideScreen::~GuideScreen() = default;

// Works out the wanted view first and rebuilds only if it differs from the one on show. Loading
// takes precedence over access, so a refusal does not appear before the progress is ready.
void GuideScreen::redraw()
{
    View wanted = View::Loading;
    if (!m_progress->isLoading())
        wanted = m_services->access.hasFeatureAccess(FeatureCode) ? View::Guide : View::Denied;
    // The test of m_body matters on the first call: m_view already starts as Loading, and without
    // it the loading view would not be built.
    if (m_body && wanted == m_view)
        return;
    m_view = wanted;
    if (m_body) {
        m_layout->removeWidget(m_body);
        // Deletion waits for the event loop, because the call may come from a signal or event that
        // a widget in the old body is still handling.
        m_body->deleteLater();
    }
    // These pointers lead into the body just discarded. Clearing them also tells refreshFigures()
    // that there is nothing to fill until guideView() sets them again.
    m_categoryFigures.clear();
    m_overallText = nullptr;
    m_overallBar = nullptr;

    auto *body = new QWidget(this);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    switch (m_view) {
    case View::Loading: {
        body->setObjectName(u"guideLoading"_s);
        column->addWidget(appBar(false));
        column->addStretch(1);
        auto *spinner = new QProgressBar(body);
        spinner->setObjectName(u"guideSpinner"_s);
        // Equal minimum and maximum put a QProgressBar into its busy state, with movement but no
        // amount.
        spinner->setRange(0, 0);
        spinner->setTextVisible(false);
        spinner->setFixedSize(120, 4);
        column->addWidget(spinner, 0, Qt::AlignCenter);
        column->addStretch(1);
        break;
    }
    case View::Denied: {
        body->setObjectName(u"guideDenied"_s);
        const locale::Translations &t = *m_services->translations;
        // The panel keeps this callback, so it holds a guarded pointer that turns null if the
        // screen is destroyed first.
        QPointer<GuideScreen> self(this);
        column->addWidget(new access::NoAccessPanel(
            m_services->access, m_services->translations, FeatureCode, t.translate(u"privy.features.tolvaneGuide"_s),
            t.translate(u"privy.messages.tolvaneGuideDesc"_s),
            [self] {
                if (self)
                    self->goBack();
            },
            {}, body));
        break;
    }
    case View::Guide:
        body->setObjectName(u"guideView"_s);
        column->addWidget(appBar(true));
        column->addWidget(guideView(), 1);
        break;
    }
    m_body = body;
    m_layout->addWidget(body);
    // guideView() leaves its bars and percentage labels unfilled, and this gives them their first
    // values. For the other two views it returns at once.
    refreshFigures();
}

// Builds the teal bar without a parent; adding it to the body's layout gives it one. The flag
// governs both buttons, not just the overview one: the loading view passes false and gets neither.
QWidget *GuideScreen::appBar(bool withOverview)
{
    auto *bar = new QWidget;
    bar->setObjectName(u"guideAppBar"_s);
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setStyleSheet(u"#guideAppBar { background:%1; }"_s.arg(GuideTeal.name()));
    bar->setFixedHeight(56);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(4, 0, 4, 0);
    if (withOverview) {
        QPushButton *back = guideIconButton({u"arrow_back"_s, true}, u"guideBack"_s, 48, bar);
        connect(back, &QPushButton::clicked, this, &GuideScreen::goBack);
        row->addWidget(back);
    } else {
        // Together with the row's left margin of 4 this starts the title 16 pixels in, where the
        // back button would otherwise stand.
        row->addSpacing(12);
    }
    auto *title = look::textLabel(m_services->translations->translate(u"tolvaneGuide.title"_s), guidePixelFont(20, QFont::Medium), Qt::white, bar);
    title->setObjectName(u"guideTitle"_s);
    title->setWordWrap(false);
    row->addWidget(title, 1);
    if (withOverview) {
        QPushButton *overview = guideIconButton({u"info_outline"_s}, u"guideOverviewButton"_s, 48, bar);
        overview->setToolTip(frameText(*m_services->translations, u"overviewTitle"_s));
        connect(overview, &QPushButton::clicked, this, &GuideScreen::openOverview);
        row->addWidget(overview);
    }
    return bar;
}

// Builds the header and the category cards, and records the widgets whose values change. Texts
// that depend on progress are created empty here and filled by refreshFigures().
QWidget *GuideScreen::guideView()
{
    auto *view = new QWidget;
    auto *column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QWidget(view);
    header->setObjectName(u"guideHeader"_s);
    header->setAttribute(Qt::WA_StyledBackground);
    header->setStyleSheet(u"#guideHeader { background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 %1, stop:1 %2); }"_s
                              .arg(GuideTeal.name(), GuideDarkTeal.name()));
    auto *headerColumn = new QVBoxLayout(header);
    headerColumn->setContentsMargins(20, 20, 20, 20);
    headerColumn->setSpacing(6);
    headerColumn->addWidget(look::textLabel(frameText(*m_services->translations, u"learningJourney"_s), guidePixelFont(22, QFont::Bold), Qt::white, header));
    headerColumn->addWidget(
        look::textLabel(frameText(*m_services->translations, u"journeySubtitle"_s), guidePixelFont(14), tint(Qt::white, 0.85), header));
    headerColumn->addSpacing(10);
    m_overallBar = new GuideProgressBar(Qt::white, tint(Qt::white, 0.3), header);
    m_overallBar->setObjectName(u"guideOverallBar"_s);
    headerColumn->addWidget(m_overallBar);
    m_overallText = look::textLabel(QString(), guidePixelFont(13, QFont::Medium), Qt::white, header);
    m_overallText->setObjectName(u"guideOverallText"_s);
    headerColumn->addWidget(m_overallText);
    column->addWidget(header);

    auto *host = new QWidget(view);
    QWidget *content = look::scrollContent(host);
    auto *list = new QVBoxLayout(content);
    list->setContentsMargins(16, 16, 16, 16);
    list->setSpacing(12);
    const auto &categories = guideCategories();
    for (int i = 0; i < int(categories.size()); ++i) {
        const GuideCategory &category = categories[std::size_t(i)];
        const QColor colour = categoryColour(category);
        auto *card = new engine::TapFrame(content);
        card->setObjectName(u"guideCategory_%1"_s.arg(i));
        card->setCursor(Qt::PointingHandCursor);
        card->setAttribute(Qt::WA_StyledBackground);
        // The first card stands out whatever the progress: it is where the guide begins.
        const bool highlighted = i == 0;
        // Each card has a 2 pixel border, transparent unless it is highlighted, so the first
        // card's coloured frame does not make its contents sit differently from the rest.
        card->setStyleSheet(u"#%1 { background:%2; border:2px solid %3; border-radius:12px; }"_s.arg(
            card->objectName(), highlighted ? tint(colour, 0.1).name(QColor::HexArgb) : look::Card.name(),
            highlighted ? colour.name() : u"transparent"_s));
        auto *row = new QHBoxLayout(card);
        row->setContentsMargins(14, 14, 14, 14);
        row->setSpacing(14);
        row->addWidget(iconTile(category.icon, 24, 44, colour, tint(colour, 0.1), 10, card), 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(4);
        auto *title = look::textLabel(category.title, guidePixelFont(16, highlighted ? QFont::Bold : QFont::Medium),
                                      look::OnSurface, card);
        title->setObjectName(u"categoryTitle"_s);
        texts->addWidget(title);
        texts->addWidget(look::textLabel(category.description, guidePixelFont(13), look::Muted, card));
        texts->addSpacing(4);
        auto *bar = new GuideProgressBar(colour, QColor(0x42, 0x42, 0x42), card);
        texts->addWidget(bar);
        auto *percent = look::textLabel(QString(), guidePixelFont(12, QFont::Medium), colour, card);
        percent->setObjectName(u"categoryPercent"_s);
        texts->addWidget(percent);
        row->addLayout(texts, 1);
        // Pairs are appended in category order, because refreshFigures() matches entry i with
        // category i.
        m_categoryFigures.emplace_back(bar, percent);
        // The index is captured by value, so each card keeps its own number after the loop has
        // moved on.
        connect(card, &engine::TapFrame::tapped, this, [this, i] { openCategory(i); });
        list->addWidget(card);
    }
    list->addStretch(1);
    column->addWidget(host, 1);
    return view;
}

// Recomputes the overall and per-category figures and writes them into the existing widgets. A
// null m_overallText means the guide view is not built, and then the other pointers are not
// touched.
void GuideScreen::refreshFigures()
{
    if (!m_overallText)
        return;
    const auto &categories = guideCategories();
    const GuideFigures overall = m_progress->overall(categories);
    m_overallBar->setFraction(overall.fraction());
    m_overallText->setText(overallLine(overall, *m_services->translations));
    for (std::size_t i = 0; i < m_categoryFigures.size() && i < categories.size(); ++i) {
        const GuideFigures figures = m_progress->of(categories[i]);
        m_categoryFigures[i].first->setFraction(figures.fraction());
        m_categoryFigures[i].second->setText(frameText(*m_services->translations, u"percentComplete"_s,
                                                       {{u"percent"_s, percentText(figures.percent(), *m_services->translations)}}));
    }
}

// The method is public, so the index is checked here: with seven categories 0 to 6 pass, while -1
// and 7 do nothing. The view check keeps a caller from opening a topic during loading or after a
// refusal.
void GuideScreen::openCategory(int index)
{
    const auto &categories = guideCategories();
    if (index < 0 || index >= int(categories.size()) || m_view != View::Guide)
        return;
    // The progress is a child of this screen and dies with it. The guarded pointer makes a
    // completion reported after that do nothing.
    QPointer<GuideProgress> progress(m_progress);
    auto *topic = new GuideTopicScreen(m_services, categories[std::size_t(index)], m_progress, [progress](const QString &id) {
        if (progress)
            progress->markCompleted(id);
    });
    // The push is started without waiting for the topic screen's result; completions arrive
    // through the callback above instead.
    QCoro::Task<std::any> pushed = ui::pushScreenDynamic(this, topic);
    Q_UNUSED(pushed);
}

void GuideScreen::openOverview()
{
    if (m_view != View::Guide)
        return;
    // The overview caps itself at four fifths of this value, so the fallback of 900 allows it 720
    // pixels.
    const int windowHeight = window() ? window()->height() : 900;
    ui::AppDialogs::open(new GuideOverview(guideCategories(), *m_progress, *m_services->translations, windowHeight), this, 60);
}

// A callback given at construction takes full charge of closing. Without one, the navigator found
// for this widget finishes the page, and if there is none nothing happens.
void GuideScreen::goBack()
{
    if (m_back) {
        m_back();
        return;
    }
    if (engine::Navigator *navigator = engine::Navigator::of(this))
        navigator->finish(this);
}

} // namespace tolvane::guides
