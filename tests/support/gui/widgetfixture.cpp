#include "support/gui/widgetfixture.h"

#include <QtGui/QGlyphRun>
#include <QtGui/QTextLayout>

#include <QtGui/QPixmap>
#include <QtWidgets/QApplication>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tolvane::test {

QWidget *WidgetFixture::show(QWidget *content)
{
    delete m_window;
    m_window = new QWidget;
    m_window->resize(430, 900);
    auto *layout = new QVBoxLayout(m_window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    m_window->show();
    QApplication::processEvents();
    return content;
}

QAbstractButton *WidgetFixture::button(const QString &text) const
{
    if (!m_window)
        return nullptr;
    QCoreApplication::sendPostedEvents(); // see showsText
    for (QAbstractButton *b : m_window->findChildren<QAbstractButton *>()) {
        if (b->isVisibleTo(m_window) && b->text().remove(u'&') == text)
            return b;
    }
    return nullptr;
}

bool WidgetFixture::showsText(const QString &text) const
{
    if (!m_window)
        return false;
    // A widget added to a layout that is already on screen is shown by a queued call: what the user would see
    // next is what counts.
    QCoreApplication::sendPostedEvents();
    for (const QLabel *label : m_window->findChildren<QLabel *>()) {
        if (label->isVisibleTo(m_window) && label->text() == text)
            return true;
    }
    return false;
}

namespace {

/// Whether laying `text` out in `font` (with its fallbacks) gives a real glyph for every character: the glyph
/// index 0 is the font's "missing" box.
bool drawsEveryCharacter(const QString &text, const QFont &font)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    while (layout.createLine().isValid()) {
    }
    layout.endLayout();
    for (const QGlyphRun &run : layout.glyphRuns())
        for (const quint32 glyph : run.glyphIndexes())
            if (glyph == 0)
                return false;
    return true;
}

} // namespace

QStringList WidgetFixture::textsWithMissingGlyphs(const QWidget *root) const
{
    QStringList missing;
    const QWidget *top = root ? root : m_window.data();
    if (!top)
        return missing;
    const auto check = [&](const QWidget *widget, const QString &text) {
        QString plain = text;
        plain.remove(u'&');
        if (widget->isVisibleTo(top) && !plain.trimmed().isEmpty() && !drawsEveryCharacter(plain, widget->font()))
            missing.append(plain);
    };
    for (const QLabel *label : top->findChildren<QLabel *>())
        if (label->textFormat() != Qt::RichText)
            check(label, label->text());
    for (const QAbstractButton *b : top->findChildren<QAbstractButton *>())
        check(b, b->text());
    return missing;
}

void WidgetFixture::click(const QString &text)
{
    QAbstractButton *b = button(text);
    ASSERT_TRUE(b) << "no visible button \"" << text.toStdString() << "\"";
    ASSERT_TRUE(b->isEnabled()) << "button \"" << text.toStdString() << "\" is disabled";
    QTest::mouseClick(b, Qt::LeftButton);
    QApplication::processEvents();
}

bool WidgetFixture::grab(const QString &pngPath) const
{
    return m_window && m_window->grab().save(pngPath, "PNG");
}

} // namespace tolvane::test
