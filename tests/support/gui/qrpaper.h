#pragma once

#include <QtGui/QImage>
#include <QtGui/QPainter>

namespace tolvane::test {

/// A QR label as printed: its transparent picture on white paper with a 40-pixel margin, which a decoder reads.
inline QImage onPaper(const QImage &image)
{
    QImage paper(image.width() + 80, image.height() + 80, QImage::Format_RGB32);
    paper.fill(Qt::white);
    QPainter painter(&paper);
    painter.drawImage(40, 40, image);
    return paper;
}

} // namespace tolvane::test
