#include "qr/widgets/desktopqrscanner.h"

#include "engine/channels.h"
#include "qr/widgets/qrcamera.h"
#include "qr/widgets/qrscannerservice.h"
#include "ui/appdialogs.h"
#include "engine/widgets/look.h"
#include "ui/translateordefault.h"

#include <QtCore/QCborValue>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStackedLayout>
#include <QtWidgets/QVBoxLayout>

#include <exception>

using namespace Qt::StringLiterals;

namespace tolvane::qr {

namespace {

namespace look = engine::look;

constexpr int kViewportHeight = 400;
constexpr int kAimSide = 200;

/// The aiming square and the hint plate over the picture; clicks go through to the picture.
class AimingOverlay final : public QWidget {
public:
    AimingOverlay(QString hint, QWidget *parent) : QWidget(parent), m_hint(std::move(hint))
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setObjectName(u"AimingOverlay"_s);
    }

    QRect aimRect() const
    {
        return {(width() - kAimSide) / 2, (height() - kAimSide) / 2, kAimSide, kAimSide};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Qt::white, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(aimRect()).adjusted(1, 1, -1, -1), 12, 12);

        painter.setFont(engine::look::textFont(engine::look::TextStyle::Body));
        const QFontMetrics metrics = painter.fontMetrics();
        const int textWidth = std::min(metrics.horizontalAdvance(m_hint) + 2, width() - 64);
        const QRect plate((width() - textWidth) / 2 - 16, height() - 24 - metrics.height() - 16, textWidth + 32,
                          metrics.height() + 16);
        QPainterPath path;
        path.addRoundedRect(QRectF(plate), 20, 20);
        painter.fillPath(path, QColor(0, 0, 0, 153));
        painter.setPen(Qt::white);
        painter.drawText(plate, Qt::AlignCenter, metrics.elidedText(m_hint, Qt::ElideRight, textWidth));
    }

private:
    QString m_hint;
};

QString text(const locale::Translations *translations, const char16_t *key, const char16_t *english)
{
    return ui::translateOrDefault(translations, QString::fromUtf16(key), QString::fromUtf16(english));
}

} // namespace

QrScannerSheet::QrScannerSheet(const locale::Translations *translations, QWidget *parent)
    : QWidget(parent), m_startingText(text(translations, u"desktopScanner.startingCamera", u"Starting camera…")),
      m_unavailableText(text(translations, u"desktopScanner.cameraNotAvailable", u"Camera not available"))
{
    setObjectName(u"QrScannerSheet"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 0, 16, 16);
    layout->setSpacing(16);

    auto *title = engine::look::textLabel(text(translations, u"desktopScanner.title", u"Scan QR code"),
                                  engine::look::textFont(engine::look::TextStyle::Title), engine::look::OnSurface, this);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);

    m_viewport = new QWidget(this);
    m_viewport->setObjectName(u"ScannerViewport"_s);
    m_viewport->setFixedHeight(kViewportHeight);
    m_viewport->setAttribute(Qt::WA_StyledBackground);
    m_viewport->setStyleSheet(u"#ScannerViewport { background:black; border-radius:12px; }"_s);
    m_stack = new QStackedLayout(m_viewport);
    m_stack->setStackingMode(QStackedLayout::StackAll);
    m_status = new QLabel(m_viewport);
    m_status->setObjectName(u"ScannerStatus"_s);
    m_status->setTextFormat(Qt::PlainText);
    m_status->setAlignment(Qt::AlignCenter);
    m_status->setWordWrap(true);
    m_status->setFont(engine::look::textFont(engine::look::TextStyle::Body));
    m_status->setStyleSheet(u"color:white; background:transparent;"_s);
    auto *overlay = new AimingOverlay(text(translations, u"desktopScanner.positionQrCode",
                                           u"Position the QR code within the frame"),
                                      m_viewport);
    m_stack->addWidget(overlay);
    m_stack->addWidget(m_status);
    layout->addWidget(m_viewport);

    auto *cancel = new QPushButton(text(translations, u"desktopScanner.cancel", u"Cancel"), this);
    cancel->setObjectName(u"ScannerCancel"_s);
    cancel->setStyleSheet(engine::look::outlinedButtonStyle(engine::look::Primary));
    cancel->setMinimumHeight(44);
    layout->addWidget(cancel);
    layout->addStretch(1);
    connect(cancel, &QPushButton::clicked, this, &QrScannerSheet::cancelRequested);

    showStarting();
}

void QrScannerSheet::showStarting()
{
    m_status->setText(m_startingText);
    m_status->show();
}

void QrScannerSheet::showPreview(QWidget *preview)
{
    delete m_preview;
    m_preview = preview;
    m_status->clear();
    m_status->hide();
    // Under the overlay: the stack shows its widgets in reverse order of insertion, the last one on top.
    m_stack->insertWidget(0, preview);
    preview->lower();
    preview->show();
}

void QrScannerSheet::showUnavailable()
{
    delete m_preview;
    m_preview = nullptr;
    m_status->setText(m_unavailableText);
    m_status->show();
}

QString QrScannerSheet::statusText() const
{
    return m_status->isVisible() ? m_status->text() : QString();
}

namespace {

struct ScanContext {
    ScannerContextProvider context;
    ScannerTranslationsProvider translations;
    CameraService *cameras = nullptr;
    bool scanning = false;
};

/// Clears the running mark however the scan ends.
struct ScanMark {
    explicit ScanMark(std::shared_ptr<ScanContext> scan) : m_scan(std::move(scan)) { m_scan->scanning = true; }
    ~ScanMark() { m_scan->scanning = false; }
    Q_DISABLE_COPY_MOVE(ScanMark)

private:
    std::shared_ptr<ScanContext> m_scan;
};

QCoro::Task<QCborValue> scan(std::shared_ptr<ScanContext> scan)
{
    if (scan->scanning)
        throw engine::ChannelError(u"busy"_s, u"A scan is already open"_s);
    const ScanMark mark(scan);

    const QList<CameraDescription> cameras = co_await scan->cameras->cameras();
    const std::optional<CameraDescription> camera = chooseScanCamera(cameras);
    if (!camera)
        throw engine::ChannelError(u"no_camera"_s, u"No camera available"_s);
    CameraPermission permission = co_await scan->cameras->permissionStatus();
    if (permission != CameraPermission::Granted)
        permission = co_await scan->cameras->requestPermission();
    if (permission != CameraPermission::Granted)
        throw engine::ChannelError(u"PERMISSION_DENIED"_s, u"Camera permission denied"_s);

    QWidget *context = scan->context ? scan->context() : nullptr;
    if (!context)
        throw engine::ChannelError(u"no_window"_s, u"No window to show the scanner in"_s);

    const std::shared_ptr<const locale::Translations> translations =
        scan->translations ? scan->translations() : nullptr;
    auto *sheetWidget = new QrScannerSheet(translations.get());
    const QPointer<QrScannerSheet> sheet(sheetWidget);
    std::shared_ptr<engine::Completion> completion = ui::AppDialogs::open(sheetWidget, context, 100);
    if (!completion)
        throw engine::ChannelError(u"no_window"_s, u"No window to show the scanner in"_s);
    QObject::connect(sheetWidget, &QrScannerSheet::cancelRequested, sheetWidget,
                     [sheetWidget] { ui::AppDialogs::close(sheetWidget); });

    bool failed = false;
    QString failure;
    std::unique_ptr<CameraController> controller;
    try {
        controller = scan->cameras->createController(*camera);
        co_await controller->initialise();
    } catch (const std::exception &error) {
        failed = true;
        failure = QString::fromUtf8(error.what());
    }
    if (failed) {
        if (completion->isDone())
            co_return QCborValue(nullptr); // the user left before the camera failed
        if (sheet)
            ui::AppDialogs::close(sheet);
        if (failure.isEmpty())
            failure = u"The camera failed"_s;
        throw engine::ChannelError(u"camera_failed"_s, failure);
    }
    if (!completion->isDone() && sheet) {
        // The first text read closes the sheet with it; the user's cancel closes it without one.
        QObject::connect(controller.get(), &CameraController::codeRead, sheet.data(),
                         [sheetWidget](const QString &text) { ui::AppDialogs::close(sheetWidget, text); });
        sheet->showPreview(controller->createPreview(nullptr));
    }
    const std::any value = co_await engine::Completion::wait(completion);
    // The code that closed the sheet may still be on its way out of the controller's signal.
    controller.release()->deleteLater();
    if (const QString *text = std::any_cast<QString>(&value))
        co_return QCborValue(*text);
    co_return QCborValue(nullptr);
}

} // namespace

void registerDesktopQrScanner(engine::Channels &channels, ScannerContextProvider context, CameraService &cameras,
                              ScannerTranslationsProvider translations)
{
    auto shared = std::make_shared<ScanContext>();
    shared->context = std::move(context);
    shared->translations = std::move(translations);
    shared->cameras = &cameras;
    channels.registerChannel(QString::fromUtf16(kScannerChannel),
                             [shared](const QString &method, const QCborValue &) -> QCoro::Task<QCborValue> {
                                 if (method != QString::fromUtf16(kScanMethod))
                                     throw engine::ChannelError(u"not_implemented"_s,
                                                                u"Unknown scanner method "_s + method);
                                 co_return co_await scan(shared);
                             });
}

} // namespace tolvane::qr
