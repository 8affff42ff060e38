/*
 * Keeps the id of the screen in front and announces it, and holds the two lookups around such ids:
 * from id to display name and from tab position to id. The names serve the debug log here, while
 * listeners receive the bare number. Tab positions are not ids, since the same position means
 * another screen when the number of tabs changes.
 */
#include "app/screentracker.h"

#include <QtCore/QLoggingCategory>

#include <array>
#include <utility>

using namespace Qt::StringLiterals;

namespace tolvane::app {

namespace {

Q_LOGGING_CATEGORY(lcScreens, "tolvane.app.screens")

constexpr std::pair<int, const char16_t *> ScreenNames[] = {
    {0, u"Finance Screen"},
    {1, u"Analytics Screen"},
    {2, u"Farm Screen"},
    {3, u"Activity Screen"},
    {4, u"Discover Screen"},
    {5, u"Profile Screen"},
    {100, u"Health Analytics Screen"},
    {101, u"Feed Analytics Screen"},
    {102, u"Produce Analytics Screen"},
    {103, u"Staff Analytics Screen"},
    {104, u"Efficiency Analytics Screen"},
    {200, u"Transaction Screen"},
    {201, u"Category Screen"},
    {202, u"Account Screen"},
    {203, u"Finance Settings Screen"},
    {204, u"Label Template Contact Screen"},
    {205, u"Record Transaction Dialog"},
    {300, u"Activity Schedule Screen"},
    {301, u"Activity Completion Chart Dialog"},
    {302, u"Staff Completion Chart Dialog"},
    {303, u"Staff Completion Time Chart Dialog"},
    {304, u"Activity Details Dialog"},
    {305, u"Activity Edit Dialog"},
    {306, u"Quick Activity Flow Dialog"},
    {400, u"Data Reporting Screen"},
    {401, u"Flock Overview Screen"},
    {402, u"Farm Dashboard Screen"},
    {500, u"Farm Settings Screen"},
    {501, u"Activity Settings Screen"},
    {502, u"Analytics Settings Screen"},
    {503, u"Create Farm Screen"},
    {504, u"Add Flock Screen"},
    {505, u"Flock View Settings Screen"},
    {506, u"Switch Farm Dialog"},
    {600, u"Sign In Screen"},
    {601, u"Sign Up Screen"},
    {602, u"Confirm Email Screen"},
    {603, u"Forget Password Screen"},
    {604, u"Reset Password Screen"},
    {605, u"Initial Sign Up Screen"},
    {606, u"Loading Screen"},
    {800, u"Dialog Screen"},
    {801, u"Switch Farm Screen"},
};

} // namespace

void ScreenTracker::setScreen(int screenId)
{
    // Stored before the signal goes out, so a listener that asks for the current id already gets
    // the new one. Setting the same id again is announced again.
    m_current = screenId;
    qCDebug(lcScreens) << "screen" << screenNameFor(screenId);
    Q_EMIT screenChanged(screenId);
}

QString screenNameFor(int screenId)
{
    for (const auto &[id, name] : ScreenNames) {
        if (id == screenId)
            return QString::fromUtf16(name);
    }
    // An id outside the table still gives a readable name: 700 becomes "Unknown Screen (700)".
    return u"Unknown Screen ("_s + QString::number(screenId) + u')';
}

int screenIdForTab(int index, int tabCount)
{
    // The position in the array is the tab index and the value its screen id. Index 3 gives 3 with
    // five tabs but 5 with four, and no tab gives 4.
    static constexpr std::array<int, 5> five{0, 1, 2, 3, 5};
    static constexpr std::array<int, 4> four{1, 2, 3, 5};
    // The count picks the array and the index is checked against that array's size, so a negative
    // or too large index never reaches the lookup.
    if (tabCount == 5 && index >= 0 && index < 5)
        return five[static_cast<std::size_t>(index)];
    if (tabCount == 4 && index >= 0 && index < 4)
        return four[static_cast<std::size_t>(index)];
    // Reached, for example, by index 4 with four tabs or by any index with three.
    return 2;
}

} // namespace tolvane::app
