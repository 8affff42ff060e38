#pragma once

#include <QtCore/QString>

#include <array>
#include <optional>

// Account colours as the "color" column keeps them: the 32-bit ARGB value as hexadecimal text.
namespace tolvane::finance {

/// An ARGB colour value, alpha in the top byte (the form of QRgb, kept free of the display library).
using Argb = quint32;

/// What an account without a readable colour shows: Material grey 500, opaque.
inline constexpr Argb UnreadableColour = 0xff9e9e9e;

/// The colours the create-account screen offers, in order: the Material 500 shades of red, pink, purple, deep
/// purple, indigo, blue, light blue, cyan, teal, green, light green, lime, yellow, amber, orange, deep orange,
/// brown, grey and blue grey, then black. All opaque.
inline constexpr std::array<Argb, 20> AccountPalette{
    0xfff44336, 0xffe91e63, 0xff9c27b0, 0xff673ab7, 0xff3f51b5, 0xff2196f3, 0xff03a9f4, 0xff00bcd4, 0xff009688, 0xff4caf50,
    0xff8bc34a, 0xffcddc39, 0xffffeb3b, 0xffffc107, 0xffff9800, 0xffff5722, 0xff795548, 0xff9e9e9e, 0xff607d8b, 0xff000000};
/// The colour a new account starts with: the palette's blue.
inline constexpr Argb DefaultAccountColour = 0xff2196f3;

/// Reads a stored colour text: an optional "#" or "0x", then six hex digits (an opaque colour) or eight (ARGB,
/// alpha first). Anything else, an absent text included, reads as `UnreadableColour`. Every screen that shows
/// an account's colour reads it here, so a colour never looks different from one screen to the next.
Argb readAccountColour(const std::optional<QString> &text);
/// The text stored for `colour`: eight lowercase hex digits, alpha first ("ff2196f3").
QString accountColourText(Argb colour);

} // namespace tolvane::finance
