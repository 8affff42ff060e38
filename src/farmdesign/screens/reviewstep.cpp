/*
 * Builds the page that sums up a farm design before it is created, with the two buttons that leave
 * it. The constructor hands buildContent to gatedStep as a builder, and the builder copies texts
 * out of the design into labels, so later changes of the design do not show. setSubmitting alone
 * gives Create its text, icon and colours, and the flag it stores is read again by the click
 * handlers. The value labels carry their translation key in the object name, and valueOf finds
 * them by it.
 */
#include "farmdesign/screens/reviewstep.h"

#include "engine/widgets/look.h"
#include "farmdesign/farmdetails.h"
#include "farmdesign/screens/designwidgets.h"
#include "farmdesign/screens/introsteps.h"
#include "locale/textforms.h"
#include "locale/translations.h"

#include <QtWidgets/QGraphicsOpacityEffect>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tolvane::farmdesign {

namespace look = engine::look;

// `design` is captured by reference, so it must stay alive until the builder has run; `services`
// is copied into m_services, which buildContent reads.
FarmCreationReviewStep::FarmCreationReviewStep(const CreateFarmServices &services, const FarmDesign &design,
                                               std::function<void()> onCreate, std::function<void()> onBack,
                                               QWidget *parent)
    : QWidget(parent), m_services(services), m_onCreate(std::move(onCreate)), m_onBack(std::move(onBack))
{
    setObjectName(u"FarmCreationReviewStep"_s);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(gatedStep(services, 105, u"privy.features.farmReviewAndCreation"_s,
                               u"privy.messages.farmReviewAndCreationDesc"_s,
                               [this, &design] { return buildContent(design); }));
    // Has to come after gatedStep: buildContent leaves Create without text, icon or style, and
    // this call fills them in if the button has been built by now.
    setSubmitting(false);
}

// The two cards go into a scrolling area that takes the spare height. The button bar belongs to
// the page's own layout and not to the scrolled column, so Back and Create stay in sight however
// long the cards get.
QWidget *FarmCreationReviewStep::buildContent(const FarmDesign &design)
{
    const locale::Translations &t = *m_services.translations;
    auto *page = new QWidget;
    auto *pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    auto *host = new QWidget(page);
    QWidget *content = look::scrollContent(host);
    pageLayout->addWidget(host, 1);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(12);
    addStepHeading(column, t.translate(u"farmCreation.review.title"_s), t.translate(u"farmCreation.review.subtitle"_s), content);

    QFont bold = look::textFont(look::TextStyle::Subtitle);
    bold.setBold(true);
    QFrame *basics = designCard(u"BasicsCard"_s, content);
    auto *basicsLayout = new QVBoxLayout(basics);
    basicsLayout->setContentsMargins(12, 12, 12, 12);
    basicsLayout->addWidget(look::textLabel(t.translate(u"farmCreation.review.basicInformation"_s), bold, look::OnSurface, basics));
    auto *grid = new QGridLayout;
    grid->setSpacing(8);
    const Translate translate = [&t](const QString &key) { return t.translate(key); };
    // The first member is both the caption's translation key and the id that valueOf looks up, so
    // a key may appear only once on this page. A design without a time zone shows UTC; value_or
    // replaces a missing value, not an empty string.
    const std::pair<QString, QString> facts[] = {
        {u"farmCreation.review.farmName"_s, design.farmName},
        {u"farmCreation.review.farmType"_s, farmTypeDisplayName(design.farmType, translate)},
        {u"farmCreation.review.location"_s, design.displayLocation()},
        {u"farmCreation.review.timezone"_s, design.timezone.value_or(u"UTC"_s)},
        {u"farmCreation.review.structureTypes"_s, tickedSystemsText(design.structuralSystems, t)},
    };
    int index = 0;
    for (const auto &[key, value] : facts) {
        auto *box = new QFrame(basics);
        box->setObjectName(u"FactBox"_s);
        box->setStyleSheet(u"#FactBox { background: %1; border-radius: 8px; }"_s.arg(look::Surface.name()));
        auto *boxLayout = new QVBoxLayout(box);
        boxLayout->setContentsMargins(10, 8, 10, 8);
        boxLayout->addWidget(look::textLabel(t.translate(key), look::textFont(look::TextStyle::Caption), look::Muted, box));
        QFont valueFont = look::textFont(look::TextStyle::Body);
        valueFont.setBold(true);
        QLabel *valueLabel = look::textLabel(value, valueFont, look::OnSurface, box);
        valueLabel->setObjectName(u"value_"_s + key);
        boxLayout->addWidget(valueLabel);
        // Two boxes to a row: the five facts have index 0 to 4, and index 4 lands in row 2, column
        // 0.
        grid->addWidget(box, index / 2, index % 2);
        ++index;
    }
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    basicsLayout->addLayout(grid);
    column->addWidget(basics);

    const StructureTotals totals = structureTotals(design);
    QFrame *overview = designCard(u"OverviewCard"_s, content);
    auto *overviewLayout = new QVBoxLayout(overview);
    overviewLayout->setContentsMargins(12, 12, 12, 12);
    overviewLayout->addWidget(look::textLabel(t.translate(u"farmCreation.review.structureOverview"_s), bold, look::OnSurface, overview));
    auto *tiles = new QHBoxLayout;
    const struct {
        const char16_t *key;
        const char16_t *icon;
        QColor colour;
        int count;
    } counts[] = {
        {u"farmCreation.review.buildings", u"domain", BuildingColour, totals.buildings},
        {u"farmCreation.review.sections", u"view_quilt", SectionColour, totals.sections},
        {u"farmCreation.review.coops", u"grid_view", CoopColour, totals.coops},
    };
    for (const auto &count : counts) {
        const QString key = QString::fromUtf16(count.key);
        auto *tile = new QFrame(overview);
        tile->setObjectName(u"CountTile"_s);
        // A copy is thinned for the background, as the icon and the number still need the full
        // colour. HexArgb keeps the alpha in the style sheet; plain name() would drop it and paint
        // the tile solid.
        QColor tint = count.colour;
        tint.setAlphaF(0.12);
        tile->setStyleSheet(u"#CountTile { background: %1; border-radius: 10px; }"_s.arg(tint.name(QColor::HexArgb)));
        auto *tileLayout = new QVBoxLayout(tile);
        tileLayout->addWidget(designIcon(QString::fromUtf16(count.icon), 24, count.colour, tile), 0, Qt::AlignCenter);
        QFont number = look::textFont(look::TextStyle::Headline);
        number.setBold(true);
        QLabel *value = look::textLabel(QString::number(count.count), number, count.colour, tile);
        value->setObjectName(u"value_"_s + key);
        value->setAlignment(Qt::AlignCenter);
        tileLayout->addWidget(value);
        QLabel *label = look::textLabel(locale::translateCount(t, key, count.count), look::textFont(look::TextStyle::Caption),
                                        look::Muted, tile);
        label->setObjectName(u"label_"_s + key);
        label->setAlignment(Qt::AlignCenter);
        tileLayout->addWidget(label);
        tiles->addWidget(tile, 1);
    }
    overviewLayout->addLayout(tiles);
    column->addWidget(overview);
    column->addStretch(1);

    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(16, 8, 16, 12);
    m_back = new QPushButton(look::icon(u"arrow_back"_s, 18, look::OnSurface), t.translate(u"farmCreation.review.backToDesign"_s), page);
    m_back->setObjectName(u"reviewBack"_s);
    m_back->setStyleSheet(look::outlinedButtonStyle(look::Muted));
    m_back->setMinimumHeight(44);
    // The button takes ownership of the effect. setSubmitting casts graphicsEffect() to this class
    // without a check, so another kind of effect must not be put here.
    m_back->setGraphicsEffect(new QGraphicsOpacityEffect(m_back));
    connect(m_back, &QPushButton::clicked, this, [this] {
        if (!m_submitting)
            m_onBack();
    });
    m_create = new QPushButton(page);
    m_create->setObjectName(u"reviewCreate"_s);
    m_create->setMinimumHeight(44);
    // A click does not set m_submitting itself. The owner has to call setSubmitting(true) when the
    // creation starts, or a second click would run m_onCreate again.
    connect(m_create, &QPushButton::clicked, this, [this] {
        if (!m_submitting)
            m_onCreate();
    });
    bar->addWidget(m_back, 1);
    bar->addWidget(m_create, 1);
    pageLayout->addLayout(bar);
    return page;
}

// Stores the flag first, so it holds even when the buttons have not been built. buildContent makes
// m_back before m_create, so the one null test covers both.
void FarmCreationReviewStep::setSubmitting(bool submitting)
{
    m_submitting = submitting;
    if (!m_create)
        return;
    const locale::Translations &t = *m_services.translations;
    m_back->setEnabled(!submitting);
    static_cast<QGraphicsOpacityEffect *>(m_back->graphicsEffect())->setOpacity(submitting ? 0.5 : 1.0);
    m_create->setEnabled(!submitting);
    if (submitting) {
        QColor dimmed = look::Green;
        dimmed.setAlphaF(0.7);
        m_create->setIcon(look::icon(u"hourglass_empty"_s, 18, Qt::white));
        m_create->setText(t.translate(u"farmCreation.review.creatingFarm"_s));
        m_create->setStyleSheet(look::filledButtonStyle(dimmed));
    } else {
        m_create->setIcon(look::icon(u"check"_s, 18, Qt::white));
        m_create->setText(t.translate(u"farmCreation.review.createFarm"_s));
        m_create->setStyleSheet(look::filledButtonStyle(look::Green));
    }
}

// Searches the step's whole widget tree for the object name, for example
// "value_farmCreation.review.coops", so it answers for the count tiles as well as the facts. The
// tile captions are named "label_" and are not matched.
QString FarmCreationReviewStep::valueOf(const QString &labelKey) const
{
    if (const auto *label = findChild<QLabel *>(u"value_"_s + labelKey))
        return label->text();
    return {};
}

} // namespace tolvane::farmdesign
