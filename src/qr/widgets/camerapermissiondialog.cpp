#include "qr/widgets/camerapermissiondialog.h"

#include "engine/widgets/navigator.h"
#include "ui/look.h"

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

CameraPermissionDialog::CameraPermissionDialog(QWidget *parent) : QWidget(parent)
{
    namespace look = ui::look;
    setObjectName(u"CameraPermissionDialog"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 16);
    layout->setSpacing(16);

    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    auto *icon = new QLabel(QString(QChar(kCameraGlyph)), this);
    icon->setObjectName(u"CameraPermissionIcon"_s);
    icon->setFont(look::iconFont(24));
    icon->setStyleSheet(u"color:%1; background:transparent;"_s.arg(look::Orange.name()));
    titleRow->addWidget(icon);
    auto *title = look::textLabel(QString::fromUtf16(Title), look::textFont(look::TextStyle::Title), look::OnSurface,
                                  this);
    title->setObjectName(u"CameraPermissionTitle"_s);
    titleRow->addWidget(title, 1);
    layout->addLayout(titleRow);

    auto *message = look::textLabel(QString::fromUtf16(Message), look::textFont(look::TextStyle::Body), look::Muted,
                                    this);
    message->setObjectName(u"CameraPermissionMessage"_s);
    layout->addWidget(message);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancel = new QPushButton(QString::fromUtf16(CancelLabel), this);
    cancel->setObjectName(u"CameraPermissionCancel"_s);
    cancel->setStyleSheet(look::textButtonStyle(look::Primary));
    auto *settings = new QPushButton(QString::fromUtf16(OpenSettingsLabel), this);
    settings->setObjectName(u"CameraPermissionOpenSettings"_s);
    settings->setStyleSheet(look::filledButtonStyle(look::Primary));
    buttons->addWidget(cancel);
    buttons->addWidget(settings);
    layout->addLayout(buttons);

    const auto answer = [this](bool value) {
        if (engine::Navigator *navigator = engine::Navigator::of(this))
            navigator->finish(this, value);
    };
    connect(cancel, &QPushButton::clicked, this, [answer] { answer(false); });
    connect(settings, &QPushButton::clicked, this, [answer] { answer(true); });
}

} // namespace tolvane::qr
