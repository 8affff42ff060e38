#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>

namespace tolvane::devserver {

/// A PNG image (8-bit grey, black modules on white, a quiet zone of four modules) of the QR code of `text`,
/// `moduleSize` pixels to a module; empty when the text cannot be encoded. Made without any image library,
/// so the server stays free of the display stack.
QByteArray qrPng(const QString &text, int moduleSize = 6);

/// A PNG image of 8-bit RGB pixels, `rgb` holding `width` * `height` * 3 bytes row by row; empty when the sizes
/// do not match.
QByteArray rgbPng(int width, int height, const QByteArray &rgb);

} // namespace tolvane::devserver
