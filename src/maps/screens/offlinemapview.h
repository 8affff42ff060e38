#pragma once

#include "maps/outbreaks.h"

#include <QtCore/QPointer>
#include <QtCore/QUrl>
#include <QtGui/QImage>
#include <QtWidgets/QWidget>

#include <functional>
#include <vector>

class QLabel;
class QNetworkAccessManager;
class QNetworkReply;

namespace tolvane::maps {

/// The outbreak map's simple mode: the outbreaks on one world picture (equirectangular) without pan or zoom.
/// While the picture loads a pale area with a progress line stands in; when it cannot be loaded a drawn
/// schematic world takes its place for as long as the view lives.
class OfflineMapView final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OfflineMapView)
public:
    static QString picturePath();

    /// `staticLabel` and `offlineLabel` name the view's two modes in the screen's language.
    OfflineMapView(QUrl pictureBase, QNetworkAccessManager *network, std::function<void(const DiseaseOutbreak &)> onTap,
                   QString staticLabel, QString offlineLabel, QWidget *parent = nullptr);
    ~OfflineMapView() override;

    void setOutbreaks(std::vector<DiseaseOutbreak> outbreaks);
    bool offlineMode() const { return m_offline; }
    bool pictureLoaded() const { return !m_picture.isNull(); }
    /// The top-left corner of an outbreak's marker, in the view's own rectangle.
    QPointF markerTopLeft(const GeoPoint &point) const;
    /// The outbreak whose marker is under `position`, or -1.
    int outbreakAt(QPointF position) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    std::vector<DiseaseOutbreak> m_outbreaks;
    std::function<void(const DiseaseOutbreak &)> m_onTap;
    QString m_offlineLabel;
    QImage m_picture;
    bool m_loading = true;
    bool m_offline = false;
    QLabel *m_modeLabel;
    QPointer<QNetworkReply> m_reply;
};

} // namespace tolvane::maps
