#pragma once
// Looks at another program's window on an X display (Xvfb under scripts/test): finds
// it by title, reads its decoration hints and its pixels, and sends it key presses and the close
// request of a window manager. Key names are X key symbols ("F10", "Escape").

#include <functional>
#include <string>
#include <vector>

class XWindowProbe
{
public:
    using WindowId = unsigned long;

    // Opens that display (":N"), or the one of $DISPLAY when the name is empty. Construct it before the
    // program under test makes its window.
    explicit XWindowProbe(const std::string& display = std::string());
    ~XWindowProbe();
    XWindowProbe(const XWindowProbe&) = delete;
    XWindowProbe& operator=(const XWindowProbe&) = delete;

    bool Connected() const { return mDisplay != nullptr; }

    // Waits (real time) for a mapped window of that title, made by the process pid when one is given
    // (several programs may show windows of one title on a shared display); 0 when none appears.
    WindowId WaitForWindow(const std::string& title, int timeoutMs, long pid = 0);
    // The window asks the window manager for no decorations (the Motif hints).
    bool IsBorderless(WindowId window);
    void Size(WindowId window, int& width, int& height);
    // The number of pixels in the rectangle whose colour (red, green, blue) passes the test; -1 when
    // the window is gone.
    int CountPixels(WindowId window, int x, int y, int w, int h, const std::function<bool(int, int, int)>& wanted);
    // A key press and release, with Control held when asked.
    void PressKey(WindowId window, const std::string& key, bool control = false);
    // What a window manager sends when the window's close button is pressed.
    void RequestClose(WindowId window);

private:
    WindowId Find(WindowId parent, const std::string& title, long pid);
    // Up to `count` values of 32-bit format of the window's property (of that type, or AnyPropertyType);
    // none when it has no such property.
    std::vector<long> LongsOf(WindowId window, const char* property, long count, unsigned long type);
    // The process that made the window (_NET_WM_PID); 0 when it does not say.
    long WindowPid(WindowId window);
    void SendKey(WindowId window, unsigned long keySym, int type, unsigned state);

    void* mDisplay;
};
