/*
 * Turns the settings into what a frame looks like: a mode and locale, the mode's name, and whether
 * that mode is dark given the desktop's scheme. themePalette builds the colours for such a dark
 * flag, and paletteIsDark goes the other way, from a palette back to the flag.
 */
#include "app/widgets/themes.h"

using namespace Qt::StringLiterals;

namespace tolvane::app {

FrameSettings frameSettingsFor(const settings::SettingsState &state)
{
    // Loaded settings with an empty locale also fall back to "en"; otherwise the struct's own
    // defaults apply.
    if (const auto *loaded = std::get_if<settings::SettingsLoaded>(&state))
        return FrameSettings{loaded->themeMode, loaded->locale.isEmpty() ? u"en"_s : loaded->locale};
    return FrameSettings{};
}

QString themeModeName(settings::ThemeMode mode)
{
    // There is no default case, so compilers that check enum switches can point out a new mode.
    // Dark shares the last return with values outside the enum.
    switch (mode) {
    case settings::ThemeMode::Light:
        return u"light"_s;
    case settings::ThemeMode::System:
        return u"system"_s;
    case settings::ThemeMode::Dark:
        break;
    }
    return u"dark"_s;
}

bool isDarkTheme(settings::ThemeMode mode, bool desktopDark)
{
    if (mode == settings::ThemeMode::System)
        return desktopDark;
    return mode == settings::ThemeMode::Dark;
}

bool paletteIsDark(const QPalette &palette)
{
    // The dark theme compares a lightness of about 11 with 255 and gives true; the light one
    // compares 244 with 0 and gives false. Equal values count as light.
    return palette.color(QPalette::Window).lightness() < palette.color(QPalette::WindowText).lightness();
}

QPalette themePalette(bool dark)
{
    const QColor background = dark ? theme::DarkBackground : theme::LightBackground;
    const QColor foreground = dark ? Qt::white : Qt::black;
    const QColor surface = dark ? QColor(0x1e, 0x1e, 0x1e) : QColor(Qt::white);
    QPalette p;
    p.setColor(QPalette::Window, background);
    p.setColor(QPalette::WindowText, foreground);
    p.setColor(QPalette::Base, surface);
    p.setColor(QPalette::AlternateBase, background);
    p.setColor(QPalette::Text, foreground);
    p.setColor(QPalette::Button, surface);
    p.setColor(QPalette::ButtonText, foreground);
    p.setColor(QPalette::Highlight, theme::Primary);
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::ToolTipBase, surface);
    p.setColor(QPalette::ToolTipText, foreground);
    p.setColor(QPalette::PlaceholderText, dark ? QColor(0x9e, 0x9e, 0x9e) : QColor(0x75, 0x75, 0x75));
    return p;
}

} // namespace tolvane::app
