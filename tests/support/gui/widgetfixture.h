#pragma once

#include <QtCore/QPointer>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QLabel>
#include <QtWidgets/QWidget>

#include <gtest/gtest.h>

namespace tolvane::test {

/// An offscreen top-level window of the main window's portrait size, for screen tests: put the screen in with
/// `show(widget)`, then find what a user would see and click it.
class WidgetFixture : public ::testing::Test {
protected:
    void TearDown() override { delete m_window; }

    /// Shows `content` (taking ownership) in a 430 x 900 window and lets it lay out.
    QWidget *show(QWidget *content);
    QWidget *window() const { return m_window; }

    /// The visible button whose text is `text` (after removing '&' mnemonics), or nullptr.
    QAbstractButton *button(const QString &text) const;
    /// Whether a visible label shows exactly `text`.
    bool showsText(const QString &text) const;
    /// Clicks the visible button with `text`; fails the test when there is none or it is disabled.
    void click(const QString &text);
    /// The texts of visible labels and buttons under `root` (the window when null) that the fonts cannot draw
    /// in full: some character would come out as the font's empty box. Fallback fonts count, as on screen.
    QStringList textsWithMissingGlyphs(const QWidget *root = nullptr) const;
    /// Saves what the window shows to a PNG (for looking at a screen while developing a test).
    bool grab(const QString &pngPath) const;

private:
    QPointer<QWidget> m_window;
};

} // namespace tolvane::test
