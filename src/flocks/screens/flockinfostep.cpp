/*
 * Builds the wizard page completely in the constructor and keeps nothing in members afterwards.
 * The access check comes first and may end the construction early. Otherwise a scroll area is
 * filled from top to bottom with a gradient header, explanation cards and a list of benefits, and
 * two buttons are placed below it. Control leaves the page through the two callbacks, which live
 * on inside the button connections.
 */
#include "flocks/screens/flockinfostep.h"

#include "engine/widgets/look.h"
#include "flocks/screens/flocktypepresentation.h"
#include "flocks/screens/flockwidgets.h"
#include "locale/translations.h"

#include <QtGui/QLinearGradient>
#include <QtGui/QPainter>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tolvane::flocks {

namespace look = engine::look;

namespace {

/// The header card: a purple to indigo gradient.
class GradientCard final : public QWidget {
public:
    explicit GradientCard(QWidget *parent) : QWidget(parent) {}

protected:
    // Fills the card on each paint event from the current size, so the colours stretch with the
    // card when it is resized. The labels on the card are child widgets, which Qt paints after
    // their parent, so they stay on top.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Running from corner to corner makes the angle follow the card's shape: a wide, low card
        // gets an almost horizontal change of colour.
        QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
        gradient.setColorAt(0, QColor(0x7b, 0x1f, 0xa2));
        gradient.setColorAt(1, QColor(0x30, 0x3f, 0x9f));
        p.setBrush(gradient);
        // Without this the painter's default pen would draw a thin outline around the rounded
        // shape.
        p.setPen(Qt::NoPen);
        p.drawRoundedRect(rect(), 16, 16);
    }
};

} // namespace

FlockInfoStep::FlockInfoStep(FlockServicesPtr services, std::function<void()> onNext, std::function<void()> onClose,
                             QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"FlockInfoStep"_s);
    // Both pointers are dereferenced unchecked, so they must be set. The reference is used during
    // construction alone; no button handler captures it.
    const locale::Translations &t = *services->translations;
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    // When the denied panel has been put into the layout, nothing else may follow. In that case
    // the page has no ContinueButton and no CloseButton, so a lookup by those names finds nothing.
    if (widgets::showDeniedPanel(*services, layout, 202, u"privy.features.flockInformation"_s,
                                 u"privy.messages.flockInformationDesc"_s))
        return;
    // The stretch of 1 gives this area the spare height, while the buttons added to the outer
    // layout later keep their own height.
    auto *scroll = new QWidget(this);
    QWidget *content = look::scrollContent(scroll);
    layout->addWidget(scroll, 1);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto *header = new GradientCard(content);
    auto *headerColumn = new QVBoxLayout(header);
    headerColumn->setContentsMargins(20, 20, 20, 20);
    headerColumn->setSpacing(8);
    headerColumn->addWidget(look::textLabel(t.translate(u"flock.add_new_flock"_s), look::font(22, QFont::Bold),
                                            look::OnSurface, header));
    headerColumn->addWidget(look::textLabel(t.translate(u"flock.match_digital_flock_to_real_animals"_s),
                                            look::font(13), QColor(255, 255, 255, 220), header));
    auto *features = new QHBoxLayout();
    // The pairs hold translation keys, not texts; translation happens inside the loop.
    for (const auto &[icon, key] : {std::pair{u"pets"_s, u"flock.animal_tracking"_s},
                                    std::pair{u"insights"_s, u"flock.performance_analytics"_s},
                                    std::pair{u"medical_services"_s, u"flock.health_monitoring"_s}}) {
        auto *feature = new QVBoxLayout();
        feature->addWidget(iconLabel(icon, 26, look::OnSurface, header), 0, Qt::AlignHCenter);
        QLabel *label = look::textLabel(t.translate(key), look::font(11), look::OnSurface, header);
        label->setAlignment(Qt::AlignCenter);
        // The three share the card's width: a longer text wraps in its own third instead of widening the page.
        label->setWordWrap(true);
        // Ignored drops the text's own width hint, so the equal stretch of 1 for the three columns
        // decides their widths.
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        feature->addWidget(label);
        features->addLayout(feature, 1);
    }
    headerColumn->addLayout(features);
    column->addWidget(header);

    // Appends to the column at the moment of the call, so the calls must stand where the heading
    // should appear.
    const auto sectionHeading = [&](const QString &key) {
        column->addWidget(look::textLabel(t.translate(key), look::font(16, QFont::Bold), look::OnSurface, content));
    };
    sectionHeading(u"flock.understanding_flock_management"_s);
    const struct {
        QString icon;
        QString title;
        QString description;
        QColor accent;
    } cards[] = {
        {u"home_work"_s, u"flock.exact_structure_matching"_s, u"flock.exact_structure_matching_desc"_s, look::Green},
        {u"calculate"_s, u"flock.accurate_animal_count"_s, u"flock.accurate_animal_count_desc"_s, look::Blue},
        {u"category"_s, u"flock.proper_categorization"_s, u"flock.proper_categorization_desc"_s, look::Orange},
        {u"insights"_s, u"flock.realistic_data"_s, u"flock.realistic_data_desc"_s, QColor(0x9c, 0x27, 0xb0)},
    };
    for (const auto &card : cards) {
        auto *box = new widgets::Card(content, 2);
        auto *row = new QHBoxLayout();
        // Keeps the icon level with the title when the texts beside it are taller than the icon.
        row->addWidget(iconLabel(card.icon, 26, card.accent, box), 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout();
        texts->addWidget(look::textLabel(t.translate(card.title), look::font(14, QFont::Bold), look::OnSurface, box));
        texts->addWidget(look::textLabel(t.translate(card.description), look::font(12), look::Muted, box));
        row->addLayout(texts, 1);
        box->column()->addLayout(row);
        column->addWidget(box);
    }
    sectionHeading(u"flock.why_accurate_flock_data_matters"_s);
    for (const QString &key :
         {u"flock.benefit_feed_tracking"_s, u"flock.benefit_production_monitoring"_s, u"flock.benefit_health_analysis"_s,
          u"flock.benefit_vaccination_scheduling"_s, u"flock.benefit_performance_comparison"_s,
          u"flock.benefit_breeding_management"_s}) {
        auto *row = new QHBoxLayout();
        row->addWidget(iconLabel(u"check"_s, 16, look::Green, content));
        row->addWidget(look::textLabel(t.translate(key), look::font(13), look::OnSurface, content), 1);
        column->addLayout(row);
    }
    // Takes up leftover height, so the rows stay together at the top on a tall window.
    column->addStretch(1);

    auto *next = widgets::filledButton(t.translate(u"common.continue"_s), look::Primary, this, u"arrow_forward"_s);
    next->setObjectName(u"ContinueButton"_s);
    // The lambda owns a copy of the callback, which therefore outlives the constructor's
    // parameter. Calling an empty std::function throws, hence the check.
    connect(next, &QPushButton::clicked, this, [onNext] {
        if (onNext)
            onNext();
    });
    layout->addWidget(next);
    auto *close = widgets::textButton(t.translate(u"common.close"_s), look::Muted, this);
    close->setObjectName(u"CloseButton"_s);
    // With an empty callback the button is still shown, but a click does nothing.
    connect(close, &QPushButton::clicked, this, [onClose] {
        if (onClose)
            onClose();
    });
    layout->addWidget(close);
}

} // namespace tolvane::flocks
