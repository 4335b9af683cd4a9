#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace veltrane::testing
{
// True once a window titled `title` is mapped and viewable on the X display `display`; false when `bound` ran out.
bool waitForViewableWindow(const std::string& display, const std::string& title, std::chrono::milliseconds bound);

// Presses and releases the left mouse button at (`x`, `y`) inside the viewable window titled `title`, through the
// X test extension as a user's click would arrive. Then waits until one more top-level window is viewable than
// before the click (a menu or dialog it opened). False when the window is missing or nothing opened within `bound`.
bool clickOpensWindow(const std::string& display, const std::string& title, int x, int y,
                      std::chrono::milliseconds bound);

// A viewable window's place on the screen, its frame included.
struct WindowBox
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// The place of the viewable window titled `title`, once there is one; empty when `bound` ran out.
std::optional<WindowBox> waitForWindowBox(const std::string& display, const std::string& title,
                                          std::chrono::milliseconds bound);

// Clicks at a place on the screen the way a hand does: the pointer rests there a moment, the button is held a
// moment. (A menu follows the pointer by polling and ignores a click it never saw land.) Repeats the click until a
// window titled `title` is viewable; false when `bound` ran out first.
bool clickOpensTitledWindow(const std::string& display, int x, int y, const std::string& title,
                            std::chrono::milliseconds bound);

// From now on, X errors in this process are ignored. The framework installs such a handler only inside an
// application; on a bare server without a window manager some atoms it sets are missing, and Xlib's default
// handler would end the process for that.
void ignoreXErrors();
} // namespace veltrane::testing
