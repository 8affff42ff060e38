/*
 * Answers the scanner channel's scan method by showing a sheet over the app until a code is read
 * or the person leaves. Registration packs the providers and the camera service into one
 * `ScanContext`, shared by its calls, and `scan` runs the camera path or hands over to
 * `scanFromPicture` when no camera is chosen. Both paths open a `QrScannerSheet` and wait on its
 * completion: a sheet closed with a text returns that text, one closed without it returns null.
 * The sheet only displays states and emits signals; the scan functions decide what follows from
 * them.
 */
#include "qr/widgets/desktopqrscanner.h"

#include "engine/channels.h"
#include "engine/background.h"
#include "qr/qrpayload.h"
#include "qr/widgets/qrcamera.h"
#include "qr/widgets/qrimage.h"
#include "qr/widgets/qrscannerservice.h"
#include "ui/appdialogs.h"
#include "engine/widgets/look.h"
#include "ui/translateordefault.h"

#include <QtCore/QCborValue>
#include <QtGui/QImageReader>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QFileDialog>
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
        // Centred in the overlay: at 600 by 400 the square starts at x = 200, y = 100.
        return {(width() - kAimSide) / 2, (height() - kAimSide) / 2, kAimSide, kAimSide};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Qt::white, 2));
        painter.setBrush(Qt::NoBrush);
        // The pen is 2 wide and centred on the path, so the inset of 1 keeps the whole stroke
        // inside the aiming square.
        painter.drawRoundedRect(QRectF(aimRect()).adjusted(1, 1, -1, -1), 12, 12);

        painter.setFont(engine::look::textFont(engine::look::TextStyle::Body));
        const QFontMetrics metrics = painter.fontMetrics();
        // The 64 leaves 16 of padding and 16 of outer margin on each side. At a width of 400 the
        // text gets at most 336 and the plate 368, starting at x = 16; a longer hint is elided
        // below.
        const int textWidth = std::min(metrics.horizontalAdvance(m_hint) + 2, width() - 64);
        // The plate ends 24 above the lower edge: with a font height of 20 in an overlay 400 high
        // it runs from 340 to 376.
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

/// The sheet's text in the language; without a table (a scan started before one is in force) the English
/// table's.
QString text(const locale::Translations *translations, const char16_t *key)
{
    return ui::translateOrEnglish(translations, QString::fromUtf16(key));
}

} // namespace

// The status texts are looked up here and kept, so later state changes do not need the table,
// which may be gone by then.
QrScannerSheet::QrScannerSheet(const locale::Translations *translations, QWidget *parent)
    : QWidget(parent), m_startingText(text(translations, u"desktopScanner.startingCamera")),
      m_unavailableText(text(translations, u"desktopScanner.cameraNotAvailable")),
      m_noCameraText(text(translations, u"desktopScanner.noCameraFound")),
      m_noCodeText(text(translations, u"desktopScanner.noCodeInPicture"))
{
    setObjectName(u"QrScannerSheet"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 0, 16, 16);
    layout->setSpacing(16);

    auto *title = engine::look::textLabel(text(translations, u"desktopScanner.title"),
                                  engine::look::textFont(engine::look::TextStyle::Title), engine::look::OnSurface, this);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);

    m_viewport = new QWidget(this);
    m_viewport->setObjectName(u"ScannerViewport"_s);
    m_viewport->setFixedHeight(kViewportHeight);
    m_viewport->setAttribute(Qt::WA_StyledBackground);
    // The name selector limits the black background to the viewport; without it the rule would
    // also reach the child widgets.
    m_viewport->setStyleSheet(u"#ScannerViewport { background:black; border-radius:12px; }"_s);
    m_stack = new QStackedLayout(m_viewport);
    // The default mode shows one widget at a time; this one keeps picture, overlay and status
    // visible together.
    m_stack->setStackingMode(QStackedLayout::StackAll);
    m_status = new QLabel(m_viewport);
    m_status->setObjectName(u"ScannerStatus"_s);
    // A text with angle brackets is shown as written and not read as markup.
    m_status->setTextFormat(Qt::PlainText);
    m_status->setAlignment(Qt::AlignCenter);
    m_status->setWordWrap(true);
    m_status->setContentsMargins(24, 0, 24, 0);
    m_status->setFont(engine::look::textFont(engine::look::TextStyle::Body));
    m_status->setStyleSheet(u"color:white; background:transparent;"_s);
    auto *overlay = new AimingOverlay(text(translations, u"desktopScanner.positionQrCode"),
                                      m_viewport);
    m_overlay = overlay;
    m_stack->addWidget(overlay);
    m_stack->addWidget(m_status);
    layout->addWidget(m_viewport);

    auto *fromPicture = new QPushButton(text(translations, u"desktopScanner.fromPicture"),
                                        this);
    fromPicture->setObjectName(u"ScannerFromPicture"_s);
    fromPicture->setStyleSheet(engine::look::filledButtonStyle(engine::look::Primary));
    fromPicture->setMinimumHeight(44);
    // Stays hidden while a camera is in play; `showNoCamera` reveals it.
    fromPicture->hide();
    m_fromPicture = fromPicture;
    layout->addWidget(fromPicture);
    connect(fromPicture, &QPushButton::clicked, this, &QrScannerSheet::pictureRequested);

    auto *cancel = new QPushButton(text(translations, u"desktopScanner.cancel"), this);
    cancel->setObjectName(u"ScannerCancel"_s);
    cancel->setStyleSheet(engine::look::outlinedButtonStyle(engine::look::Primary));
    cancel->setMinimumHeight(44);
    layout->addWidget(cancel);
    layout->addStretch(1);
    connect(cancel, &QPushButton::clicked, this, &QrScannerSheet::cancelRequested);

    // Comes last because it uses both the overlay and the status label created above.
    showStarting();
}

void QrScannerSheet::showStarting()
{
    m_overlay->show();
    m_status->setText(m_startingText);
    m_status->show();
}

void QrScannerSheet::showPreview(QWidget *preview)
{
    // The old preview is deleted first, so `preview` must not be the widget already shown. The
    // stack makes the viewport its parent, and it then goes away with the sheet.
    delete m_preview;
    m_preview = preview;
    m_status->clear();
    m_status->hide();
    // Under the overlay: the stack shows its widgets in reverse order of insertion, the last one on top.
    m_overlay->show();
    m_stack->insertWidget(0, preview);
    // Moves the picture to the bottom of the viewport's children so that the aiming square is
    // painted over it.
    preview->lower();
    preview->show();
}

void QrScannerSheet::showUnavailable()
{
    delete m_preview;
    // Cleared so that the next change of state does not delete the same widget again.
    m_preview = nullptr;
    // Nothing to aim at without a picture.
    m_overlay->hide();
    m_status->setText(m_unavailableText);
    m_status->show();
}

void QrScannerSheet::showNoCamera()
{
    delete m_preview;
    m_preview = nullptr;
    m_overlay->hide();
    m_status->setText(m_noCameraText);
    m_status->show();
    // The picture button is the only way to a code from this state.
    m_fromPicture->show();
}

// Changes only the message: the picture button stays as it was, and another file can be chosen.
void QrScannerSheet::showPictureWithoutCode()
{
    m_status->setText(m_noCodeText);
    m_status->show();
}

// A widget counts as visible only when its parents are, so this is empty until the sheet itself is
// on screen, even though a text is already set.
QString QrScannerSheet::statusText() const
{
    return m_status->isVisible() ? m_status->text() : QString();
}

namespace {

// Held through shared pointers by the channel handler and by each running scan. `cameras` is
// borrowed and must outlive them. `scanning` belongs to the whole registration, not to one call.
struct ScanContext {
    ScannerContextProvider context;
    ScannerTranslationsProvider translations;
    ScannerPictureSource pictures;
    CameraService *cameras = nullptr;
    bool scanning = false;
};

// Returns an empty string when the person cancels, which the caller treats as no choice. The call
// returns only once the dialog is closed.
QString askForPicture(QWidget *parent, const QString &title, const QString &filter)
{
    return QFileDialog::getOpenFileName(parent, title, {}, filter);
}

/// The text of the code in the picture at `path`, none when the file is no picture or holds no code.
std::optional<QString> readPicture(const QString &path)
{
    QImageReader reader(path);
    reader.setAutoTransform(true); // a phone photo stands as it was taken
    const QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    try {
        std::optional<QString> text = decodeQrImage(image);
        // Applies the limit of `parseQrText` early: 4096 characters pass, 4097 count as no code.
        // The sheet then stays open for another picture instead of closing with a text that would
        // be refused.
        if (text && (text->isEmpty() || text->size() > kMaxQrTextLength))
            return std::nullopt;
        return text;
    } catch (...) {
        // A failure in the decoder counts as a picture without a code, so the person can try
        // another file.
        return std::nullopt;
    }
}

/// The channel's answer to a method it does not have, for the engine that called it.
engine::ChannelError unknownMethod(const QString &method)
{
    return engine::ChannelError(u"not_implemented"_s, u"Unknown scanner method "_s + method);
}

/// Without a camera: the sheet offers a picture file instead, read off the UI thread; the first code found
/// closes the sheet with it, as a camera's would.
QCoro::Task<QCborValue> scanFromPicture(std::shared_ptr<ScanContext> scan, QWidget *context,
                                        const locale::Translations *translations)
{
    auto *sheetWidget = new QrScannerSheet(translations);
    std::shared_ptr<engine::Completion> completion = ui::AppDialogs::open(sheetWidget, context, 100);
    // Reported as a missing camera, since that is why the picture sheet was needed.
    if (!completion)
        throw engine::ChannelError(u"no_camera"_s, u"No camera available"_s);
    sheetWidget->showNoCamera();
    // Closing without a value makes the wait below return something other than a QString, and the
    // scan's result becomes null.
    QObject::connect(sheetWidget, &QrScannerSheet::cancelRequested, sheetWidget,
                     [sheetWidget] { ui::AppDialogs::close(sheetWidget); });
    const QString title = text(translations, u"desktopScanner.choosePicture");
    // The file dialog expects a name followed by the patterns in parentheses; only the name is
    // translated.
    const QString filter = text(translations, u"desktopScanner.pictureFiles") + u" (*.png *.jpg *.jpeg *.bmp *.gif *.webp)"_s;
    // A picture source given at registration replaces the file dialog.
    ScannerPictureSource pictures = scan->pictures ? scan->pictures : ScannerPictureSource(askForPicture);
    // Shared so that the press handler and the later continuation see the same flag; a bool
    // captured by value would give each its own copy.
    auto reading = std::make_shared<bool>(false);
    QObject::connect(sheetWidget, &QrScannerSheet::pictureRequested, sheetWidget,
                     [sheetWidget, title, filter, pictures, reading] {
                         if (*reading)
                             return; // a second press while the first picture is read
                         const QString path = pictures(sheetWidget, title, filter);
                         // The flag is set only after this check, so backing out of the file
                         // choice leaves the button usable.
                         if (path.isEmpty())
                             return;
                         *reading = true;
                         // Only a copy of the path goes to the background; the widgets are touched
                         // in the continuation. The sheet is its context object, so the
                         // continuation does not run if the sheet has been destroyed during the
                         // reading.
                         QCoro::connect(engine::runInBackground([path] { return readPicture(path); }), sheetWidget,
                                        [sheetWidget, reading](const std::optional<QString> &found) {
                                            *reading = false;
                                            if (found)
                                                ui::AppDialogs::close(sheetWidget, *found);
                                            else
                                                sheetWidget->showPictureWithoutCode();
                                        });
                     });
    const std::any value = co_await engine::Completion::wait(completion);
    // The pointer form of the cast gives null for an empty or different value, where the reference
    // form would throw.
    if (const QString *found = std::any_cast<QString>(&value))
        co_return QCborValue(*found);
    co_return QCborValue(nullptr);
}

/// Clears the running mark however the scan ends.
struct ScanMark {
    // Holds its own reference to the context, so the flag still exists when the destructor clears
    // it.
    explicit ScanMark(std::shared_ptr<ScanContext> scan) : m_scan(std::move(scan)) { m_scan->scanning = true; }
    ~ScanMark() { m_scan->scanning = false; }
    Q_DISABLE_COPY_MOVE(ScanMark)

private:
    std::shared_ptr<ScanContext> m_scan;
};

QCoro::Task<QCborValue> scan(std::shared_ptr<ScanContext> scan)
{
    // No wait lies between this test and the mark below, so on one thread two calls cannot both
    // pass. A call that arrives while the first is waiting gets "busy".
    if (scan->scanning)
        throw engine::ChannelError(u"busy"_s, u"A scan is already open"_s);
    // Lives in the coroutine's frame: it spans the waits below and ends with each return or throw.
    const ScanMark mark(scan);

    const QList<CameraDescription> cameras = co_await scan->cameras->cameras();
    const std::optional<CameraDescription> camera = chooseScanCamera(cameras);
    // Decided before the permission is looked at, so nobody is asked to allow a camera when none
    // can be used.
    if (!camera) {
        QWidget *context = scan->context ? scan->context() : nullptr;
        if (!context)
            throw engine::ChannelError(u"no_camera"_s, u"No camera available"_s);
        // The shared pointer stays in this frame during the wait, which keeps the raw pointer
        // passed on valid.
        const std::shared_ptr<const locale::Translations> translations =
            scan->translations ? scan->translations() : nullptr;
        co_return co_await scanFromPicture(scan, context, translations.get());
    }
    // The person is asked only if permission is not already granted, and the answer to that
    // request is final for this scan.
    CameraPermission permission = co_await scan->cameras->permissionStatus();
    if (permission != CameraPermission::Granted)
        permission = co_await scan->cameras->requestPermission();
    if (permission != CameraPermission::Granted)
        throw engine::ChannelError(u"PERMISSION_DENIED"_s, u"Camera permission denied"_s);

    // Fetched after the waits above, so it is the window of the moment in which the sheet opens.
    QWidget *context = scan->context ? scan->context() : nullptr;
    if (!context)
        throw engine::ChannelError(u"no_window"_s, u"No window to show the scanner in"_s);

    const std::shared_ptr<const locale::Translations> translations =
        scan->translations ? scan->translations() : nullptr;
    auto *sheetWidget = new QrScannerSheet(translations.get());
    // Turns null once the sheet is deleted, which can happen during the waits below. The raw
    // pointer is used later only in connections whose context is the sheet, and they end with it.
    const QPointer<QrScannerSheet> sheet(sheetWidget);
    std::shared_ptr<engine::Completion> completion = ui::AppDialogs::open(sheetWidget, context, 100);
    if (!completion)
        throw engine::ChannelError(u"no_window"_s, u"No window to show the scanner in"_s);
    QObject::connect(sheetWidget, &QrScannerSheet::cancelRequested, sheetWidget,
                     [sheetWidget] { ui::AppDialogs::close(sheetWidget); });

    bool failed = false;
    QString failure;
    std::unique_ptr<CameraController> controller;
    // The sheet is already open with its starting text while the camera starts, so the person can
    // cancel during the wait.
    try {
        controller = scan->cameras->createController(*camera);
        co_await controller->initialise();
    } catch (const std::exception &error) {
        // The flag marks the failure because the error's own text may be empty; a fixed message
        // then stands in for it.
        failed = true;
        failure = QString::fromUtf8(error.what());
    }
    if (failed) {
        if (completion->isDone())
            co_return QCborValue(nullptr); // the user left before the camera failed
        // Closed before the error leaves, or the sheet would remain on its starting text with no
        // scan behind it.
        if (sheet)
            ui::AppDialogs::close(sheet);
        throw engine::ChannelError(u"camera_failed"_s, failure.isEmpty() ? u"The camera failed"_s : failure);
    }
    // If the person cancelled while the camera was starting, no preview is created and the
    // completed sheet decides the result below.
    if (!completion->isDone() && sheet) {
        // The first text read closes the sheet with it; the user's cancel closes it without one.
        QObject::connect(controller.get(), &CameraController::codeRead, sheet.data(),
                         [sheetWidget](const QString &text) { ui::AppDialogs::close(sheetWidget, text); });
        // Created without a parent, because `showPreview` places it in the viewport's stack.
        sheet->showPreview(controller->createPreview(nullptr));
    }
    // The controller stays in this frame until the sheet is closed, so codes can keep arriving
    // during the wait.
    const std::any value = co_await engine::Completion::wait(completion);
    // The code that closed the sheet may still be on its way out of the controller's signal.
    controller.release()->deleteLater();
    if (const QString *text = std::any_cast<QString>(&value))
        co_return QCborValue(*text);
    // Null tells the caller that the sheet was closed without a code, which is not an error.
    co_return QCborValue(nullptr);
}

} // namespace

// `cameras` is kept by address and must outlive the registered handler; the providers are moved
// into the shared context.
void registerDesktopQrScanner(engine::Channels &channels, ScannerContextProvider context, CameraService &cameras,
                              ScannerTranslationsProvider translations, ScannerPictureSource pictures)
{
    auto shared = std::make_shared<ScanContext>();
    shared->context = std::move(context);
    shared->translations = std::move(translations);
    shared->pictures = std::move(pictures);
    shared->cameras = &cameras;
    channels.registerChannel(QString::fromUtf16(kScannerChannel),
                             [shared](const QString &method, const QCborValue &) -> QCoro::Task<QCborValue> {
                                 if (method != QString::fromUtf16(kScanMethod))
                                     throw unknownMethod(method);
                                 // Passing the shared pointer by value gives the scan its own hold
                                 // on the context for as long as it runs.
                                 co_return co_await scan(shared);
                             });
}

} // namespace tolvane::qr
