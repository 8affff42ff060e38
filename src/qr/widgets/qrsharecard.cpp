/*
 * Builds the full-screen view of one saved code and the picture widget inside it. The picture is
 * drawn from two pieces of state, a scale and an offset from the middle; wheel, drag and double
 * click change them and ask for a repaint, and the target rectangle is worked out afresh each
 * time. The card itself is laid out once in its constructor, with a bar on top, the picture in the
 * middle and a text panel below, and passes sharing on to the shared QR service function.
 */
#include "qr/widgets/qrsharecard.h"

#include "engine/widgets/look.h"
#include "engine/widgets/navigator.h"
#include "locale/translations.h"

#include <QtCore/QDir>
#include <QtGui/QImageReader>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QWheelEvent>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tolvane::qr {

namespace look = engine::look;

QString qrCreatedText(const QDateTime &time)
{
    return time.toLocalTime().toString(u"d/M/yyyy HH:mm"_s);
}

ZoomableImage::ZoomableImage(QImage image, QWidget *parent) : QWidget(parent), m_image(std::move(image))
{
    setObjectName(u"qrZoomView"_s);
    setMinimumSize(120, 120);
    setCursor(Qt::OpenHandCursor);
}

// The target is a square on the shorter side of the widget less 20 pixels all round, times the
// scale. A 400 x 300 widget leaves 360 x 260, so the side is 260 at scale 1 and 520 at scale 2. A
// null image gives an empty rectangle.
QRectF ZoomableImage::fittedRect() const
{
    if (m_image.isNull())
        return {};
    const QRectF area = QRectF(rect()).adjusted(20, 20, -20, -20);
    const double side = std::min(area.width(), area.height());
    QRectF fitted(0, 0, side * m_scale, side * m_scale);
    fitted.moveCenter(area.center() + m_offset);
    return fitted;
}

void ZoomableImage::paintEvent(QPaintEvent *)
{
    if (m_image.isNull())
        return; // a missing file leaves the middle empty
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF target = fittedRect();
    // The white ground keeps transparent parts of a picture from showing the card's black.
    painter.fillRect(target, Qt::white);
    painter.drawImage(target, m_image);
}

void ZoomableImage::zoomBy(double factor, QPointF around)
{
    // At a limit `next` equals the old scale, so the offset below gains nothing and the picture
    // stays still.
    const double next = std::clamp(m_scale * factor, MinScale, MaxScale);
    // This must be the same centre that fittedRect() uses; its margins are equal on all sides, so
    // the widget's centre serves.
    const QPointF centre = QRectF(rect()).center() + m_offset;
    // Keep the point under the cursor where it is.
    m_offset += (around - centre) * (1.0 - next / m_scale);
    // The scale is stored only after the offset, which needs the old one. With the centre at 200,
    // the cursor at 250 and a step from 1.0 to 1.2, the offset changes by 50 * (1 - 1.2) = -10;
    // the point once 50 from the centre is now 60 from 190, again at 250.
    m_scale = next;
    update();
}

void ZoomableImage::wheelEvent(QWheelEvent *event)
{
    // The two factors are inverses, so a step in and a step out restore the scale unless a limit
    // cut one short.
    zoomBy(event->angleDelta().y() > 0 ? 1.2 : 1 / 1.2, event->position());
    event->accept();
}

void ZoomableImage::mousePressEvent(QMouseEvent *event)
{
    m_lastDrag = event->position();
}

void ZoomableImage::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    // Each move adds only the distance since the last event, so the start point has to advance
    // with it. The offset has no bounds; a double click brings the picture back.
    m_offset += event->position() - m_lastDrag;
    m_lastDrag = event->position();
    update();
}

void ZoomableImage::mouseDoubleClickEvent(QMouseEvent *)
{
    m_scale = 1.0;
    m_offset = {};
    update();
}

QrShareCard::QrShareCard(QrManagementServicesPtr services, SavedQrCode code, QWidget *parent)
    : QWidget(parent), m_services(std::move(services)), m_code(std::move(code))
{
    setObjectName(u"QrShareCard"_s);
    // A QWidget subclass paints its style sheet background only with this attribute.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(u"#QrShareCard { background: #000000; }"_s);
    const auto t = m_services->selectors.translations ? m_services->selectors.translations : locale::Translations::identity();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(4, 6, 8, 6);
    auto *back = new QToolButton(this);
    back->setObjectName(u"shareCardBack"_s);
    back->setIcon(look::icon(u"arrow_back"_s, 24, Qt::white));
    back->setIconSize(QSize(24, 24));
    back->setAutoRaise(true);
    back->setToolTip(t->translate(u"common.back"_s).toHtmlEscaped());
    connect(back, &QToolButton::clicked, this, [this] {
        if (engine::Navigator *navigator = engine::Navigator::of(this))
            navigator->finish(this);
    });
    bar->addWidget(back);
    bar->addStretch(1);
    auto *share = new QToolButton(this);
    share->setObjectName(u"shareCardShare"_s);
    share->setIcon(look::icon(u"share"_s, 24, Qt::white));
    share->setIconSize(QSize(24, 24));
    share->setAutoRaise(true);
    share->setToolTip(t->translate(u"common.share"_s).toHtmlEscaped());
    connect(share, &QToolButton::clicked, this, [this, t] {
        // The task runs on after its handle is dropped. It takes its own copy of the code and
        // shares the translations, so neither depends on the card staying open, and it logs its
        // failures itself.
        QCoro::Task<> sharing = shareSavedQrCode(m_services->channels, m_code, t);
        Q_UNUSED(sharing);
    });
    bar->addWidget(share);
    column->addLayout(bar);

    // Only our own PNG is read; a path that points anywhere else shows nothing.
    QImage image;
    const QString folder = QFileInfo(m_code.filePath).absolutePath();
    if (isOwnQrFile(m_code.filePath, folder) && QFileInfo(folder).fileName() == u"qr_codes"_s)
        image = QImageReader(m_code.filePath).read();
    // The stretch gives the picture all the height that the bar and the panel leave.
    column->addWidget(new ZoomableImage(std::move(image), this), 1);

    auto *panel = new QWidget(this);
    panel->setObjectName(u"shareCardPanel"_s);
    panel->setAttribute(Qt::WA_StyledBackground);
    panel->setStyleSheet(u"#shareCardPanel { background: #111111; }"_s);
    auto *texts = new QVBoxLayout(panel);
    texts->setContentsMargins(20, 16, 20, 24);
    texts->setSpacing(0);
    QFont nameFont = look::font(18, QFont::Bold);
    nameFont.setPixelSize(18);
    QLabel *name = look::textLabel(m_code.entityName, nameFont, Qt::white, panel);
    name->setObjectName(u"shareCardName"_s);
    texts->addWidget(name);
    texts->addSpacing(4);
    texts->addWidget(look::textLabel(m_code.entityType + u" #"_s + QString::number(m_code.entityId),
                                     look::textFont(look::TextStyle::Body), look::Grey, panel));
    texts->addSpacing(8);
    QFont small = look::textFont(look::TextStyle::Caption);
    small.setPixelSize(12);
    QLabel *created = look::textLabel(t->translate(u"overviewOptions.qrManagement.created"_s) + u": "_s
                                          + qrCreatedText(m_code.createdAt),
                                      small, look::Grey, panel);
    created->setObjectName(u"shareCardCreated"_s);
    texts->addWidget(created);
    column->addWidget(panel);
}

QrShareCard::~QrShareCard() = default;

} // namespace tolvane::qr
