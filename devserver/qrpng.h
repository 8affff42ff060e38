#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>

namespace tolvane::devserver {

/// A PNG image (8-bit grey, black modules on white, a quiet zone of four modules) of the QR code of `text`,
/// `moduleSize` pixels to a module; empty when the text cannot be encoded. Made without any image library,
/// so the server stays free of the display stack.
QByteArray qrPng(const QString &text, int moduleSize = 6);

} // namespace tolvane::devserver
