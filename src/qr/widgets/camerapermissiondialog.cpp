/*
 * Builds the dialog that explains the camera request and hands the person's choice to the
 * navigator that shows it. Everything happens in the constructor: it lays out the icon and title,
 * the message and the two buttons, then connects both buttons to one answer function. The dialog
 * neither opens the settings nor asks for the permission; whoever receives the answer acts on it.
 */
#include "qr/widgets/camerapermissiondialog.h"

#include "engine/widgets/navigator.h"
#include "engine/widgets/look.h"
#include "ui/translateordefault.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tolvane::qr {

namespace {
// "camera_alt" of the Material Icons font.
constexpr char16_t kCameraGlyph = 0xe3b0;
}

CameraPermissionDialog::CameraPermissionDialog(const locale::Translations *translations, QWidget *parent) : QWidget(parent)
{
    // `text(u"title")` reads the key "cameraPermission.title". The table is used only while the
    // constructor runs, so it need not outlive it.
    const auto text = [translations](const char16_t *key) {
        return ui::translateOrEnglish(translations, u"cameraPermission."_s + QString::fromUtf16(key));
    };
    namespace look = engine::look;
    setObjectName(u"CameraPermissionDialog"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 16);
    layout->setSpacing(16);

    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    auto *icon = new QLabel(QString(QChar(kCameraGlyph)), this);
    icon->setObjectName(u"CameraPermissionIcon"_s);
    // The glyph lies in the private use range, where a text font has no agreed sign for it; only
    // the icon font draws the camera.
    icon->setFont(engine::look::iconFont(24));
    icon->setStyleSheet(u"color:%1; background:transparent;"_s.arg(engine::look::Orange.name()));
    titleRow->addWidget(icon);
    auto *title = engine::look::textLabel(text(u"title"), engine::look::textFont(engine::look::TextStyle::Title), engine::look::OnSurface,
                                  this);
    title->setObjectName(u"CameraPermissionTitle"_s);
    // The stretch gives the title the rest of the row and leaves the icon its own width.
    titleRow->addWidget(title, 1);
    layout->addLayout(titleRow);

    auto *message = engine::look::textLabel(text(u"message"), engine::look::textFont(engine::look::TextStyle::Body), engine::look::Muted,
                                    this);
    message->setObjectName(u"CameraPermissionMessage"_s);
    layout->addWidget(message);

    auto *buttons = new QHBoxLayout;
    // Pushes both buttons to the end of the row.
    buttons->addStretch(1);
    auto *cancel = new QPushButton(text(u"cancel"), this);
    cancel->setObjectName(u"CameraPermissionCancel"_s);
    cancel->setStyleSheet(engine::look::textButtonStyle(engine::look::Primary));
    auto *settings = new QPushButton(text(u"openSettings"), this);
    settings->setObjectName(u"CameraPermissionOpenSettings"_s);
    settings->setStyleSheet(engine::look::filledButtonStyle(engine::look::Primary));
    buttons->addWidget(cancel);
    buttons->addWidget(settings);
    layout->addLayout(buttons);

    const auto answer = [this](bool value) {
        // The navigator is looked up at the click, since the dialog need not be inside one while
        // it is being built. Without a navigator the click does nothing. The answer travels as a
        // bool, which the waiting side has to expect.
        if (engine::Navigator *navigator = engine::Navigator::of(this))
            navigator->finish(this, value);
    };
    connect(cancel, &QPushButton::clicked, this, [answer] { answer(false); });
    connect(settings, &QPushButton::clicked, this, [answer] { answer(true); });
}

} // namespace tolvane::qr
