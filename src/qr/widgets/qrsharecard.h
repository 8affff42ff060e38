#pragma once

#include "qr/savedqrcodes.h"
#include "qr/widgets/qrmanagementservices.h"

#include <QtWidgets/QWidget>

class QLabel;

namespace tolvane::qr {

/// Shows one saved code's PNG so that it can be zoomed (0.5 to 5 times) and panned.
class ZoomableImage final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ZoomableImage)
public:
    static constexpr double MinScale = 0.5;
    static constexpr double MaxScale = 5.0;

    explicit ZoomableImage(QImage image, QWidget *parent = nullptr);
    double scale() const { return m_scale; }
    void zoomBy(double factor, QPointF around);

protected:
    void paintEvent(QPaintEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    QRectF fittedRect() const;

    QImage m_image;
    double m_scale = 1.0;
    QPointF m_offset;
    QPointF m_lastDrag;
};

/// The full-screen view of one saved code on black: the zoomable picture, the entity's name, kind and id and
/// the creation time, and a share action.
class QrShareCard final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QrShareCard)
public:
    QrShareCard(QrManagementServicesPtr services, SavedQrCode code, QWidget *parent = nullptr);
    ~QrShareCard() override;
    const SavedQrCode &code() const { return m_code; }

private:
    QrManagementServicesPtr m_services;
    SavedQrCode m_code;
};

/// When a code was made, in local time, day first and without leading zeros, then the clock time
/// ("5/3/2025 09:07").
QString qrCreatedText(const QDateTime &time);

} // namespace tolvane::qr
