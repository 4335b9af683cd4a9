#include "X11Windows.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace veltrane::testing
{
namespace
{
// A window can vanish between listing and asking about it; that is no reason to end the test process.
int ignoreXError(::Display*, XErrorEvent*) { return 0; }

bool isViewableWindowTitled(::Display* display, ::Window window, const std::string& title)
{
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, window, &attributes) == 0 || attributes.map_state != IsViewable)
        return false;
    // The framework stores the title as UTF-8 text, which XFetchName does not hand out; the raw bytes compare fine.
    XTextProperty name {};
    if (XGetWMName(display, window, &name) == 0 || name.value == nullptr)
        return false;
    const bool matches = name.format == 8
                      && title == std::string(reinterpret_cast<const char*>(name.value), name.nitems);
    XFree(name.value);
    return matches;
}

::Window findWindow(::Display* display, ::Window window, const std::string& title)
{
    if (isViewableWindowTitled(display, window, title))
        return window;
    ::Window root = 0, parent = 0;
    ::Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, window, &root, &parent, &children, &count) == 0)
        return 0;
    ::Window found = 0;
    for (unsigned int i = 0; i < count && found == 0; ++i)
        found = findWindow(display, children[i], title);
    if (children != nullptr)
        XFree(children);
    return found;
}

int viewableTopLevelWindows(::Display* display)
{
    ::Window root = 0, parent = 0;
    ::Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0)
        return 0;
    int viewable = 0;
    for (unsigned int i = 0; i < count; ++i)
    {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display, children[i], &attributes) != 0 && attributes.map_state == IsViewable)
            ++viewable;
    }
    if (children != nullptr)
        XFree(children);
    return viewable;
}

using DisplayHandle = std::unique_ptr<::Display, int (*)(::Display*)>;

DisplayHandle openDisplay(const std::string& name)
{
    DisplayHandle display(XOpenDisplay(name.c_str()), XCloseDisplay);
    if (display != nullptr)
        XSetErrorHandler(ignoreXError);
    return display;
}

template <typename Condition>
bool waitFor(std::chrono::milliseconds bound, Condition condition)
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (std::chrono::steady_clock::now() < deadline)
    {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}
} // namespace

void ignoreXErrors() { XSetErrorHandler(ignoreXError); }

bool waitForViewableWindow(const std::string& displayName, const std::string& title, std::chrono::milliseconds bound)
{
    const auto display = openDisplay(displayName);
    if (display == nullptr)
        return false;
    return waitFor(bound, [&] { return findWindow(display.get(), DefaultRootWindow(display.get()), title) != 0; });
}

bool clickOpensWindow(const std::string& displayName, const std::string& title, int x, int y,
                      std::chrono::milliseconds bound)
{
    const auto display = openDisplay(displayName);
    if (display == nullptr)
        return false;
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display.get(), &eventBase, &errorBase, &major, &minor))
        return false;
    const auto root = DefaultRootWindow(display.get());
    const int before = viewableTopLevelWindows(display.get());

    // A window that has just been mapped may still be placed or laid out, and a click then goes astray: try again,
    // from the window's current place, until something opens.
    constexpr auto attemptWait = std::chrono::milliseconds(1000);
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (std::chrono::steady_clock::now() < deadline)
    {
        const auto window = findWindow(display.get(), root, title);
        if (window == 0)
            return false;
        int rootX = 0, rootY = 0;
        ::Window child = 0;
        XTranslateCoordinates(display.get(), window, root, x, y, &rootX, &rootY, &child);
        XTestFakeMotionEvent(display.get(), DefaultScreen(display.get()), rootX, rootY, CurrentTime);
        XTestFakeButtonEvent(display.get(), Button1, True, CurrentTime);
        XTestFakeButtonEvent(display.get(), Button1, False, CurrentTime);
        XFlush(display.get());
        if (waitFor(attemptWait, [&] { return viewableTopLevelWindows(display.get()) > before; }))
            return true;
    }
    return false;
}

std::optional<WindowBox> waitForWindowBox(const std::string& displayName, const std::string& title,
                                          std::chrono::milliseconds bound)
{
    const auto display = openDisplay(displayName);
    if (display == nullptr)
        return std::nullopt;
    const auto root = DefaultRootWindow(display.get());
    std::optional<WindowBox> box;
    waitFor(bound, [&] {
        const auto window = findWindow(display.get(), root, title);
        XWindowAttributes attributes;
        if (window == 0 || XGetWindowAttributes(display.get(), window, &attributes) == 0)
            return false;
        WindowBox found;
        ::Window child = 0;
        XTranslateCoordinates(display.get(), window, root, 0, 0, &found.x, &found.y, &child);
        found.width = attributes.width;
        found.height = attributes.height;
        box = found;
        return true;
    });
    return box;
}

bool clickOpensTitledWindow(const std::string& displayName, int x, int y, const std::string& title,
                            std::chrono::milliseconds bound)
{
    const auto display = openDisplay(displayName);
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (display == nullptr || !XTestQueryExtension(display.get(), &eventBase, &errorBase, &major, &minor))
        return false;
    const auto root = DefaultRootWindow(display.get());
    constexpr auto restAndHold = std::chrono::milliseconds(120);
    constexpr auto attemptWait = std::chrono::milliseconds(1000);
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (std::chrono::steady_clock::now() < deadline)
    {
        XTestFakeMotionEvent(display.get(), DefaultScreen(display.get()), x, y, CurrentTime);
        XSync(display.get(), False);
        std::this_thread::sleep_for(restAndHold);
        XTestFakeButtonEvent(display.get(), Button1, True, CurrentTime);
        XSync(display.get(), False);
        std::this_thread::sleep_for(restAndHold);
        XTestFakeButtonEvent(display.get(), Button1, False, CurrentTime);
        XSync(display.get(), False);
        if (waitFor(attemptWait, [&] { return findWindow(display.get(), root, title) != 0; }))
            return true;
    }
    return false;
}
} // namespace veltrane::testing
