/*
 * Builds the scanner view once for the camera state it is given and places its parts by hand on
 * each resize. One widget fills the whole area, and the frame, back button and hint are siblings
 * laid over it. The view does not follow the camera later; its owner builds a new one and listens
 * to `backPressed`.
 */
#include "ui/selectors/scopescannerview.h"

#include "locale/translations.h"
#include "qr/widgets/qrcamera.h"
#include "engine/widgets/look.h"
#include "ui/selectors/locationoptions.h"
#include "ui/selectors/locationtile.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tolvane::ui {

namespace {
constexpr int kHeight = 400;
constexpr int kFrameSide = 200;
} // namespace

ScopeScannerView::ScopeScannerView(const locale::Translations &translations, bool cameraStarting,
                                   qr::CameraController *camera, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"ScopeScannerView"_s);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(u"#ScopeScannerView { background:#000000; }"_s);
    setFixedHeight(kHeight);

    // A starting camera wins over the other cases, so the notice cannot appear before the start
    // has ended, even though the controller is not initialised yet.
    if (cameraStarting) {
        auto *holder = new QWidget(this);
        auto *column = new QVBoxLayout(holder);
        column->addWidget(busyIndicator(engine::look::OnSurface, holder), 0, Qt::AlignCenter);
        m_centre = holder;
    } else if (!camera || !camera->isInitialised()) {
        auto *notice = engine::look::textLabel(translations.translate(u"scopeSelector.qrScanner.cameraNotAvailable"_s),
                                       engine::look::textFont(engine::look::TextStyle::Body), engine::look::OnSurface, this);
        notice->setObjectName(u"CameraNotAvailable"_s);
        notice->setAlignment(Qt::AlignCenter);
        m_centre = notice;
    } else {
        m_centre = camera->createPreview(this);
        m_preview = true;
    }

    m_frame = new QWidget(this);
    m_frame->setObjectName(u"AimFrame"_s);
    m_frame->setAttribute(Qt::WA_StyledBackground);
    // Mouse events over the frame pass through to what lies under it.
    m_frame->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_frame->setStyleSheet(u"#AimFrame { background:transparent; border:2px solid #ffffff; border-radius:12px; }"_s);
    m_frame->setFixedSize(kFrameSide, kFrameSide);

    m_back = new QToolButton(this);
    m_back->setObjectName(u"ScannerBack"_s);
    m_back->setFont(engine::look::iconFont(24));
    m_back->setText(engine::look::directedIconName(engine::look::iconNameForCodePoint(0xe092)));
    m_back->setCursor(Qt::PointingHandCursor);
    m_back->setFixedSize(40, 40);
    m_back->setStyleSheet(u"QToolButton { color:#ffffff; background:rgba(0,0,0,128); border:none; border-radius:20px; }"_s);
    connect(m_back, &QToolButton::clicked, this, &ScopeScannerView::backPressed);

    m_hint = engine::look::textLabel(translations.translate(u"scopeSelector.qrScanner.positionQrCode"_s),
                             engine::look::textFont(engine::look::TextStyle::Body), engine::look::OnSurface, this);
    m_hint->setObjectName(u"ScannerHint"_s);
    m_hint->setAlignment(Qt::AlignCenter);
    m_hint->setStyleSheet(u"color:#ffffff; background:rgba(0,0,0,153); border-radius:20px; padding:8px 16px;"_s);
}

void ScopeScannerView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_centre->setGeometry(rect());
    // Centres the frame: in a view 360 wide and 400 high it lands at x = 80, y = 100.
    m_frame->move((width() - kFrameSide) / 2, (height() - kFrameSide) / 2);
    m_back->move(16, 16);
    // Keeps at least 16 free on either side: at width 360 a hint wanting 400 gets min(328, 408) =
    // 328.
    const int hintWidth = std::min(width() - 32, m_hint->sizeHint().width() + 8);
    // A result of zero or less means the label has no height tied to its width, so its size hint
    // serves instead.
    const int hintHeight = m_hint->heightForWidth(hintWidth) > 0 ? m_hint->heightForWidth(hintWidth) : m_hint->sizeHint().height();
    m_hint->setGeometry((width() - hintWidth) / 2, height() - hintHeight - 24, hintWidth, hintHeight);
    // The overlays are raised after the centre is placed, the hint last, so the picture cannot
    // cover them.
    m_frame->raise();
    m_back->raise();
    m_hint->raise();
}

} // namespace tolvane::ui
