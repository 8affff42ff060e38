/*
 * Shows outbreak markers on a world picture requested once, when the view is built, and hands the
 * outbreak under a mouse release to the callback. The reply's handler ends the loading state and
 * either fills m_picture or leaves it null and moves the view to its offline mode; paintEvent
 * picks its background from those two fields. Painting and hit testing both go through
 * markerTopLeft, so what is drawn and what can be tapped stay in step.
 */
#include "maps/screens/offlinemapview.h"

#include "engine/widgets/look.h"
#include "maps/screens/outbreakwidgets.h"
#include "ui/painters.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <QtWidgets/QLabel>

using namespace Qt::StringLiterals;

namespace tolvane::maps {

namespace {
constexpr double kMarker = 20;
}

QString OfflineMapView::picturePath()
{
    return u"/wikipedia/commons/thumb/8/83/Equirectangular_projection_SW.jpg/1280px-Equirectangular_projection_SW.jpg"_s;
}

OfflineMapView::OfflineMapView(QUrl pictureBase, QNetworkAccessManager *network,
                               std::function<void(const DiseaseOutbreak &)> onTap, QString staticLabel,
                               QString offlineLabel, QWidget *parent)
    : QWidget(parent), m_onTap(std::move(onTap)), m_offlineLabel(std::move(offlineLabel))
{
    setObjectName(u"offlineMapView"_s);
    m_modeLabel = new QLabel(staticLabel, this);
    m_modeLabel->setObjectName(u"offlineMapMode"_s);
    QFont font = engine::look::font(8);
    font.setPixelSize(10);
    m_modeLabel->setFont(font);
    m_modeLabel->setStyleSheet(u"color:#212121; background: rgba(255,255,255,230); border-radius:4px; padding:3px 6px;"_s);

    // The picture's path begins with a slash and is appended to the base's own path, so that path
    // must not end in one: "/mirror" works, "/mirror/" would give a double slash.
    QUrl url = pictureBase;
    url.setPath(pictureBase.path() + picturePath());
    QNetworkRequest request(url);
    request.setTransferTimeout(15000);
    QNetworkReply *reply = network->get(request);
    m_reply = reply;
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        reply->deleteLater();
        m_loading = false;
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // Bytes that are no readable image leave m_picture null, so a bad body takes the same way
        // out as a failed request or another status.
        if (reply->error() == QNetworkReply::NoError && status == 200)
            m_picture.loadFromData(reply->readAll());
        if (m_picture.isNull()) {
            // The drawn world stands in at once; the mode changes after this frame, while the view is shown.
            QPointer<OfflineMapView> guarded(this);
            QTimer::singleShot(0, this, [guarded] {
                if (guarded) {
                    guarded->m_offline = true;
                    guarded->m_modeLabel->setText(guarded->m_offlineLabel);
                    guarded->m_modeLabel->adjustSize();
                    guarded->update();
                }
            });
        }
        update();
    });
}

OfflineMapView::~OfflineMapView()
{
    // Aborting emits the reply's finished at once; its handler must not run on this view while it is being
    // torn down, so the reply is cut loose first.
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
    }
}

void OfflineMapView::setOutbreaks(std::vector<DiseaseOutbreak> outbreaks)
{
    m_outbreaks = std::move(outbreaks);
    update();
}

// On a view of 720 by 360, longitude 90 and latitude 45 give x = 270 / 360 * 720 = 540 and y = 45
// / 180 * 360 = 90. The result is the place itself; outbreakAt and paintEvent take off half of
// kMarker.
QPointF OfflineMapView::markerTopLeft(const GeoPoint &point) const
{
    // The view's own rectangle, so the markers sit on the picture wherever the view is and however large.
    return {(point.longitude + 180.0) / 360.0 * width(), (90.0 - point.latitude) / 180.0 * height()};
}

int OfflineMapView::outbreakAt(QPointF position) const
{
    // Runs backwards because paintEvent draws in list order: where markers overlap, the later one
    // lies on top and gets the tap.
    for (int i = static_cast<int>(m_outbreaks.size()) - 1; i >= 0; --i) {
        const QPointF at = markerTopLeft(m_outbreaks[static_cast<std::size_t>(i)].location) - QPointF(kMarker / 2, kMarker / 2);
        if (QRectF(at, QSizeF(kMarker, kMarker)).contains(position))
            return i;
    }
    return -1;
}

void OfflineMapView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(0, 0, width(), height());
    gradient.setColorAt(0, QColor(0xe3, 0xf2, 0xfd));
    gradient.setColorAt(1, QColor(0xbb, 0xde, 0xfb));
    painter.fillRect(rect(), gradient);
    if (!m_picture.isNull()) {
        painter.drawImage(QRectF(rect()), m_picture);
        painter.fillRect(rect(), QColor(0xbb, 0xde, 0xfb, 51));
    } else if (m_loading) {
        painter.fillRect(rect(), QColor(0xe3, 0xf2, 0xfd));
        painter.setPen(QColor(0x21, 0x96, 0xf3));
        painter.drawText(rect(), Qt::AlignCenter, u"…"_s);
    } else {
        ui::OfflineMapPainter{}.paint(painter, QSizeF(size()));
    }
    for (const DiseaseOutbreak &outbreak : m_outbreaks) {
        // Centred on the place: the marker's middle stands on its coordinates.
        const QPointF at = markerTopLeft(outbreak.location) - QPointF(kMarker / 2, kMarker / 2);
        // Border 2 gives the badge a shadow margin of 3, so it is 26 wide around a circle of 20.
        // For a place at (100, 50), `at` is (90, 40) and the pixmap goes to (87, 37), which puts
        // the circle back on (90, 40).
        const QPixmap badge = outbreakBadge(outbreak.severity, int(kMarker), 12, 2);
        const QSizeF size = badge.deviceIndependentSize();
        painter.drawPixmap(at - QPointF((size.width() - kMarker) / 2, (size.height() - kMarker) / 2), badge);
    }
    // Placed anew at each paint, so the label keeps its distance from the corner after a resize or
    // a change of text.
    m_modeLabel->adjustSize();
    m_modeLabel->move(width() - m_modeLabel->width() - 16, height() - m_modeLabel->height() - 16);
}

void OfflineMapView::mouseReleaseEvent(QMouseEvent *event)
{
    const int index = outbreakAt(event->position());
    // The callback receives a reference into m_outbreaks, which holds only until setOutbreaks
    // replaces the list.
    if (index >= 0 && m_onTap)
        m_onTap(m_outbreaks[static_cast<std::size_t>(index)]);
}

} // namespace tolvane::maps
