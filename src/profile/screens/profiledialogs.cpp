/*
 * Draws the avatar images and builds the contents of two profile dialogs. The picker lays the
 * built-in avatars out as tiles and only reports a tap through its signal; storing the choice is
 * left to whoever is connected. The QR card decodes the claim once in its constructor and shows
 * either the image or a message in its place.
 */
#include "profile/screens/profiledialogs.h"

#include "locale/translations.h"
#include "engine/widgets/navigator.h"
#include "engine/widgets/look.h"
#include "engine/widgets/tapframe.h"

#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtSvg/QSvgRenderer>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tolvane::profile {

namespace look = engine::look;

QPixmap avatarPixmap(const QString &storedPath, int size)
{
    // Starts fully transparent, so the corners outside the clip let the background through. The
    // radius is a fifth of the size: 16 at 80 pixels, 12 at 60.
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, size, size), size * 0.2, size * 0.2);
    painter.setClipPath(clip);
    QSvgRenderer renderer(ProfileIdentity::avatarResource(storedPath));
    renderer.render(&painter, QRectF(0, 0, size, size));
    // Painting has to be finished before the image is converted to a pixmap.
    painter.end();
    return QPixmap::fromImage(image);
}

AvatarPicker::AvatarPicker(const locale::Translations &t, QWidget *parent) : QWidget(parent)
{
    setObjectName(u"AvatarPicker"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 20, 16, 12);
    layout->setSpacing(16);
    auto *grid = new QGridLayout;
    grid->setSpacing(10);
    const QStringList &avatars = ProfileIdentity::builtInAvatars();
    for (int i = 0; i < avatars.size(); ++i) {
        const QString path = avatars.at(i);
        auto *tile = new engine::TapFrame(this);
        tile->setObjectName(u"AvatarChoice"_s + QString::number(i + 1));
        tile->setCursor(Qt::PointingHandCursor);
        auto *image = new QLabel(tile);
        image->setPixmap(avatarPixmap(path, 80));
        image->setFixedSize(80, 80);
        auto *box = new QVBoxLayout(tile);
        box->setContentsMargins(0, 0, 0, 0);
        box->addWidget(image);
        // Captures the path by value, since the loop's copy is gone by the time of a tap.
        connect(tile, &engine::TapFrame::tapped, this, [this, path] { Q_EMIT picked(path); });
        // Three tiles to a row: index 4 lands in row 1, column 1.
        grid->addWidget(tile, i / 3, i % 3, Qt::AlignCenter);
    }
    layout->addLayout(grid);
    auto *close = new QPushButton(t.translate(u"common.close"_s), this);
    close->setStyleSheet(engine::look::textButtonStyle(engine::look::Primary));
    connect(close, &QPushButton::clicked, this, [this] {
        // Finishes without a result, as the choices have already been reported one by one.
        if (auto *navigator = engine::Navigator::of(this))
            navigator->finish(this);
    });
    layout->addWidget(close, 0, Qt::AlignRight);
}

UserIdQrCard::UserIdQrCard(const ProfileIdentity &identity, QWidget *parent) : QWidget(parent)
{
    setObjectName(u"UserIdQrCard"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(16);

    auto *frame = new QLabel(this);
    frame->setObjectName(u"QrImage"_s);
    frame->setAlignment(Qt::AlignCenter);
    frame->setMinimumSize(220, 220);
    // The red text colour shows only when the message replaces the image.
    frame->setStyleSheet(u"background: white; border: 2px solid %1; border-radius: 12px; padding: 8px;"
                         " color: #c62828;"_s.arg(engine::look::Outline.name()));
    // Stays null when the claim is empty, is not base64 or holds bytes that Qt cannot read as an
    // image, so one check covers all three cases.
    QImage image;
    if (const std::optional<QByteArray> bytes = ProfileIdentity::qrImageBytes(identity.qrImage))
        image.loadFromData(*bytes);
    if (!image.isNull()) {
        // Nearest-neighbour keeps the modules of a small QR image sharp.
        frame->setPixmap(QPixmap::fromImage(image.scaled(200, 200, Qt::KeepAspectRatio, Qt::FastTransformation)));
        m_showsImage = true;
    } else {
        frame->setTextFormat(Qt::PlainText);
        frame->setText(u"QR code URL is invalid"_s);
    }
    layout->addWidget(frame, 0, Qt::AlignHCenter);
    auto *alias = engine::look::textLabel(identity.alias, engine::look::font(18, QFont::Bold), engine::look::OnSurface, this);
    alias->setObjectName(u"QrAlias"_s);
    alias->setAlignment(Qt::AlignCenter);
    layout->addWidget(alias);
}

} // namespace tolvane::profile
