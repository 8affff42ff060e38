/*
 * Builds the wizard's opening and closing pages, together with the access gate that decides
 * whether a step shows its real content or a no-access panel. The opening page builds everything,
 * including its two buttons, inside a callback handed to that gate, so none of it exists for a
 * user without access. The closing page has no gate: it reads the farm name once while it is
 * built, then drives its badge from an animation that starts at the end of the constructor.
 * Neither page changes the design; both report clicks through the callbacks they were given.
 */
#include "farmdesign/screens/introsteps.h"

#include "access/accesscontroller.h"
#include "access/screens/noaccesspanel.h"
#include "engine/widgets/look.h"
#include "farmdesign/screens/designwidgets.h"
#include "locale/translations.h"

#include <QtCore/QVariantAnimation>
#include <QtGui/QPainter>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tolvane::farmdesign {

namespace look = engine::look;

namespace {

/// A card on a diagonal gradient from `from` to `to`.
QFrame *gradientCard(const QString &objectName, const QColor &from, const QColor &to, QWidget *parent)
{
    auto *card = new QFrame(parent);
    card->setObjectName(objectName);
    // The object name serves as the style sheet selector too, which keeps the gradient and the
    // rounded corners off the labels inside the card. It therefore has to be usable as a selector,
    // without spaces. QColor::name() gives #rrggbb, so an alpha value in either colour is dropped.
    card->setStyleSheet(u"#%1 { border-radius: 16px; background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 %2, "
                        "stop:1 %3); }"_s.arg(objectName, from.name(), to.name()));
    return card;
}

// Hands back the label it was given, so the call can be wrapped around a new label right inside
// addWidget.
QLabel *centred(QLabel *label)
{
    label->setAlignment(Qt::AlignCenter);
    return label;
}

/// The white check badge that grows in.
class SuccessBadge final : public QWidget {
public:
    // The fixed 84 pixels leave a margin of 6 on each side of the full-size disc, whose diameter
    // is 72: (84 - 72) / 2 = 6.
    explicit SuccessBadge(QWidget *parent) : QWidget(parent) { setFixedSize(84, 84); }
    void setScale(double scale)
    {
        // The scale takes effect at the next paint, which update() schedules; nothing is drawn
        // here.
        m_scale = scale;
        update();
    }
    double scale() const { return m_scale; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The origin moves to the middle of the widget before scaling, so the badge grows from its
        // centre and not from the top left corner. At scale 0.5 the disc of radius 36 is drawn
        // with radius 18, and at 0 nothing shows.
        painter.translate(width() / 2.0, height() / 2.0);
        painter.scale(m_scale, m_scale);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawEllipse(QPointF(0, 0), 36, 36);
        painter.setFont(look::iconFont(48));
        painter.setPen(look::Green);
        // The text box spans -36 to 36, the same square that encloses the disc, so centring the
        // glyph in it centres it on the disc and both scale together.
        painter.drawText(QRectF(-36, -36, 72, 72), Qt::AlignCenter, look::iconGlyph(u"check"_s));
    }

private:
    double m_scale = 0;
};

} // namespace

// `content` is called at most once and before this returns, so it may capture the caller's locals
// by reference. Either way the caller has to put the result into a layout or give it a parent, as
// the panel made here has none.
QWidget *gatedStep(const CreateFarmServices &services, qint64 featureCode, const QString &titleKey,
                   const QString &messageKey, const std::function<QWidget *()> &content)
{
    // Without access `content` does not run at all. Member pointers that a step fills inside it
    // then keep their earlier values, which the step's other methods have to allow for.
    if (services.access.hasFeatureAccess(featureCode))
        return content();
    const locale::Translations &t = *services.translations;
    auto *panel = new access::NoAccessPanel(services.access, services.translations, featureCode, t.translate(titleKey),
                                            t.translate(messageKey));
    panel->setObjectName(u"noAccessPanel"_s);
    return panel;
}

FarmCreationWelcomeStep::FarmCreationWelcomeStep(const CreateFarmServices &services, std::function<void()> onNext,
                                                 std::function<void()> onClose, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"FarmCreationWelcomeStep"_s);
    const locale::Translations &t = *services.translations;
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The lambda captures by reference because gatedStep runs it during this call. The click
    // handlers inside it live as long as the page, so they copy onNext and onClose instead; a
    // reference to these parameters would dangle once the constructor returns.
    QWidget *page = gatedStep(services, 101, u"privy.features.farmBasicInfoSetup"_s,
                              u"privy.messages.farmBasicInfoSetupDesc"_s, [&]() -> QWidget * {
        auto *host = new QWidget;
        QWidget *content = look::scrollContent(host);
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(16, 16, 16, 16);
        column->setSpacing(12);

        QFrame *header = gradientCard(u"WelcomeHeader"_s, look::Primary, look::Secondary, content);
        auto *headerLayout = new QVBoxLayout(header);
        headerLayout->setContentsMargins(16, 20, 16, 16);
        QFont titleFont = look::textFont(look::TextStyle::Headline);
        titleFont.setBold(true);
        headerLayout->addWidget(centred(look::textLabel(t.translate(u"farmCreation.intro.title"_s), titleFont, Qt::white, header)));
        headerLayout->addWidget(centred(look::textLabel(t.translate(u"farmCreation.intro.subtitle"_s),
                                                        look::textFont(look::TextStyle::Body), Qt::white, header)));
        auto *marks = new QHBoxLayout;
        const std::pair<const char16_t *, const char16_t *> features[] = {
            {u"insights", u"farmCreation.intro.smartAnalytics"},
            {u"trending_up", u"farmCreation.intro.growthTracking"},
            {u"analytics", u"farmCreation.intro.dataInsights"},
        };
        for (const auto &[icon, key] : features) {
            auto *mark = new QVBoxLayout;
            mark->addWidget(tintedIconBox(QString::fromUtf16(icon), 22, Qt::white, header), 0, Qt::AlignCenter);
            mark->addWidget(centred(look::textLabel(t.translate(QString::fromUtf16(key)),
                                                    look::textFont(look::TextStyle::Caption), Qt::white, header)));
            // Equal stretch factors share the row evenly between the marks, whatever the length of
            // their captions.
            marks->addLayout(mark, 1);
        }
        headerLayout->addLayout(marks);
        column->addWidget(header);

        QFont heading = look::textFont(look::TextStyle::Subtitle);
        heading.setBold(true);
        column->addWidget(look::textLabel(t.translate(u"farmCreation.intro.understandingStructure"_s), heading,
                                          look::OnSurface, content));
        const struct {
            const char16_t *icon;
            QColor colour;
            const char16_t *title;
            const char16_t *description;
        } parts[] = {
            {u"landscape", look::Green, u"farmCreation.intro.farm", u"farmCreation.intro.farmDescription"},
            {u"domain", BuildingColour, u"farmCreation.intro.buildings", u"farmCreation.intro.buildingsDescription"},
            {u"view_quilt", SectionColour, u"farmCreation.intro.sections", u"farmCreation.intro.sectionsDescription"},
            {u"grid_view", CoopColour, u"farmCreation.intro.coops", u"farmCreation.intro.coopsDescription"},
        };
        for (const auto &part : parts) {
            QFrame *card = designCard(u"StructureCard"_s, content);
            auto *cardLayout = new QVBoxLayout(card);
            cardLayout->setContentsMargins(12, 8, 12, 8);
            cardLayout->addWidget(iconRow(QString::fromUtf16(part.icon), part.colour, t.translate(QString::fromUtf16(part.title)),
                                          t.translate(QString::fromUtf16(part.description)), card));
            column->addWidget(card);
        }

        column->addWidget(look::textLabel(t.translate(u"farmCreation.intro.whyAccurateDesign"_s), heading,
                                          look::OnSurface, content));
        // The translation keys are built from the counter, so n = 3 looks up
        // farmCreation.intro.benefit3. The upper bound and the translated texts have to change
        // together.
        for (int n = 1; n <= 6; ++n) {
            auto *row = new QHBoxLayout;
            row->addWidget(designIcon(u"check_circle"_s, 18, look::Primary, content), 0, Qt::AlignTop);
            row->addWidget(look::textLabel(t.translate(u"farmCreation.intro.benefit%1"_s.arg(n)),
                                           look::textFont(look::TextStyle::Body), look::OnSurface, content),
                           1);
            column->addLayout(row);
        }
        column->addSpacing(8);
        auto *start = new QPushButton(t.translate(u"farmCreation.intro.getStarted"_s), content);
        start->setObjectName(u"welcomeContinue"_s);
        start->setStyleSheet(look::filledButtonStyle(look::Primary));
        start->setMinimumHeight(44);
        QObject::connect(start, &QPushButton::clicked, content, [onNext] { onNext(); });
        column->addWidget(start);
        auto *close = new QPushButton(t.translate(u"common.close"_s), content);
        close->setObjectName(u"welcomeClose"_s);
        close->setStyleSheet(look::textButtonStyle(look::Muted));
        QObject::connect(close, &QPushButton::clicked, content, [onClose] { onClose(); });
        column->addWidget(close);
        return host;
    });
    // Adding the page to the layout makes this step its parent, which settles the ownership of the
    // parentless widget that gatedStep returned.
    outer->addWidget(page);
}

FarmCreationSuccessStep::FarmCreationSuccessStep(const CreateFarmServices &services, const FarmDesign &design,
                                                 std::function<void()> onFinish, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"FarmCreationSuccessStep"_s);
    const locale::Translations &t = *services.translations;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 24, 16, 16);
    column->setSpacing(16);

    QFrame *header = gradientCard(u"SuccessHeader"_s, look::Green, look::Primary, this);
    auto *headerLayout = new QVBoxLayout(header);
    headerLayout->setContentsMargins(16, 24, 16, 24);
    headerLayout->setSpacing(10);
    auto *badge = new SuccessBadge(header);
    headerLayout->addWidget(badge, 0, Qt::AlignCenter);
    QFont titleFont = look::textFont(look::TextStyle::Headline);
    titleFont.setBold(true);
    QLabel *title = centred(look::textLabel(t.translate(u"farmCreation.success.title"_s), titleFont, Qt::white, header));
    title->setObjectName(u"successTitle"_s);
    headerLayout->addWidget(title);
    // The name is filled in before the translated text is appended, so a percent sign in the
    // translation is not taken for a placeholder.
    QLabel *ready = centred(look::textLabel(u"\"%1\" "_s.arg(design.farmName) + t.translate(u"farmCreation.success.isReady"_s),
                                            look::textFont(look::TextStyle::Subtitle), Qt::white, header));
    ready->setObjectName(u"successReady"_s);
    // At most two lines: a long name is cut rather than pushing the button away.
    ready->setMaximumHeight(ready->fontMetrics().lineSpacing() * 2 + 2);
    headerLayout->addWidget(ready);
    column->addWidget(header);
    // The journey panel is optional twice over: the callback may be unset, and it may return null.
    // Both cases leave `journey` null and the page is laid out without it.
    QWidget *journey = services.journeyPanel ? services.journeyPanel(this) : nullptr;
    if (journey)
        column->addWidget(journey, 1);

    QFrame *card = designCard(u"SuccessActions"_s, this);
    auto *cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(12, 12, 12, 12);
    m_finish = new QPushButton(look::icon(u"arrow_forward"_s, 18, Qt::white), t.translate(u"farmCreation.success.initializeFarm"_s), card);
    m_finish->setObjectName(u"initializeFarm"_s);
    m_finish->setStyleSheet(look::filledButtonStyle(look::Green));
    m_finish->setMinimumHeight(48);
    connect(m_finish, &QPushButton::clicked, this, [this, onFinish] {
        // The button is disabled before the callback runs, so nothing here touches the page after
        // onFinish, which may take it down.
        m_finish->setEnabled(false); // leaving the wizard once is enough
        onFinish();
    });
    cardLayout->addWidget(m_finish);
    column->addWidget(card);
    // With a journey panel, the panel takes the spare height and pushes the action card to the
    // bottom. Without one this stretch takes it, so the header and the card stay together at the
    // top.
    if (!journey)
        column->addStretch(1);

    m_badge = new QVariantAnimation(this);
    m_badge->setStartValue(0.0);
    m_badge->setEndValue(1.0);
    m_badge->setDuration(engine::toTimerMs(services.timings.badge));
    // An elastic curve swings past its end value before it settles, so values on the way can lie
    // above 1.
    m_badge->setEasingCurve(QEasingCurve::OutElastic);
    // The badge is the context object of both connections, so they end with it and the lambdas
    // cannot run on a deleted badge.
    connect(m_badge, &QVariantAnimation::valueChanged, badge, [badge](const QVariant &value) { badge->setScale(value.toDouble()); });
    // Sets exactly 1 at the end, so the resting size does not depend on the last step of the
    // curve.
    connect(m_badge, &QVariantAnimation::finished, badge, [badge] { badge->setScale(1.0); });
    // Started after both connections are made, so no value and no finish goes by unheard, however
    // short the duration is.
    m_badge->start();
}

double FarmCreationSuccessStep::badgeScale() const
{
    // Reads the animation's current value, not the scale stored in the badge.
    return m_badge->currentValue().toDouble();
}

} // namespace tolvane::farmdesign
