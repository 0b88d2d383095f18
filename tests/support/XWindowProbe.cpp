/*
 * Finds another program's window by walking the display's window tree, then inspects it or sends
 * it events through Xlib. WaitForWindow() repeats Find() until a match appears, and the window id
 * it gives is what the other public methods take. That id can go stale at any time, so the queries
 * turn a failed request into an empty, zero or -1 result. All calls share the connection opened by
 * the constructor.
 */
#include "XWindowProbe.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <chrono>
#include <thread>

namespace
{

Display* AsDisplay(void* display)
{
    return static_cast<Display*>(display);
}

// The program under test may close or make again its window at any moment: a request on a window
// that has gone fails and reports nothing, instead of Xlib's default ending the test process.
int IgnoreXError(Display*, XErrorEvent*)
{
    return 0;
}

} // namespace

XWindowProbe::XWindowProbe(const std::string& display)
    : mDisplay(XOpenDisplay(display.empty() ? nullptr : display.c_str()))
{
    // Without a window manager the display has no Motif hints atom, and SDL then marks a borderless
    // window only as transient for the root. With the atom in place it writes the hints themselves.
    if (mDisplay)
        XInternAtom(AsDisplay(mDisplay), "_MOTIF_WM_HINTS", False);
    // Xlib keeps one error handler for the whole process, not one per display, so this also covers
    // other connections the test program opens.
    XSetErrorHandler(IgnoreXError);
}

XWindowProbe::~XWindowProbe()
{
    if (mDisplay)
        XCloseDisplay(AsDisplay(mDisplay));
}

// Needs an open connection, because DefaultRootWindow reads through the display pointer. The tree
// is searched at least once, even with a timeout of 0, and then every 100 ms or so.
XWindowProbe::WindowId XWindowProbe::WaitForWindow(const std::string& title, int timeoutMs, long pid)
{
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    do
    {
        WindowId found = Find(DefaultRootWindow(AsDisplay(mDisplay)), title, pid);
        if (found)
            return found;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    } while (std::chrono::steady_clock::now() < until);
    return 0;
}

std::vector<long> XWindowProbe::LongsOf(WindowId window, const char* property, long count, unsigned long type)
{
    Display* display = AsDisplay(mDisplay);
    // True means "only if it exists": an atom the display does not know cannot be a property of
    // any window, so the answer is empty.
    Atom atom = XInternAtom(display, property, True);
    if (atom == None)
        return {};
    Atom actualType;
    int format;
    unsigned long items, after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, atom, 0, count, False, type, &actualType, &format, &items, &after,
                           &data) != Success ||
        !data)
        return {};
    // Xlib delivers 32-bit format items as an array of C long, also where long has 64 bits. A
    // property of another type than asked for gives zero items, and its buffer must still be
    // freed.
    const long* values = reinterpret_cast<const long*>(data);
    std::vector<long> longs(values, values + items);
    XFree(data);
    return longs;
}

bool XWindowProbe::IsBorderless(WindowId window)
{
    // flags, functions, decorations, ...: the decorations flag set and no decoration asked for.
    const std::vector<long> values = LongsOf(window, "_MOTIF_WM_HINTS", 5, AnyPropertyType);
    // Bit 2 of the flags says that the decorations field counts. Values 2, 0, 0 are borderless; 2,
    // 0, 1 ask for decorations, and with flags 0 the third value means nothing. A missing property
    // gives false.
    return values.size() >= 3 && (values[0] & 2) != 0 && values[2] == 0;
}

void XWindowProbe::Size(WindowId window, int& width, int& height)
{
    XWindowAttributes attributes{};
    // A window that has gone yields a width and height of 0.
    if (!XGetWindowAttributes(AsDisplay(mDisplay), window, &attributes))
        attributes = XWindowAttributes{};
    width = attributes.width;
    height = attributes.height;
}

int XWindowProbe::CountPixels(WindowId window, int x, int y, int w, int h,
                              const std::function<bool(int, int, int)>& wanted)
{
    // The request also fails, giving -1, when the rectangle reaches outside the window.
    XImage* image = XGetImage(AsDisplay(mDisplay), window, x, y, static_cast<unsigned>(w), static_cast<unsigned>(h),
                              AllPlanes, ZPixmap);
    if (!image)
        return -1;
    int count = 0;
    for (int row = 0; row < h; ++row)
        for (int column = 0; column < w; ++column)
        {
            unsigned long pixel = XGetPixel(image, column, row);
            // The shifts fit a visual with 8 bits per colour, red highest and blue lowest: pixel
            // 0x204060 gives 32, 64, 96.
            int r = static_cast<int>((pixel & image->red_mask) >> 16);
            int g = static_cast<int>((pixel & image->green_mask) >> 8);
            int b = static_cast<int>(pixel & image->blue_mask);
            if (wanted(r, g, b))
                ++count;
        }
    XDestroyImage(image);
    return count;
}

void XWindowProbe::PressKey(WindowId window, const std::string& key, bool control)
{
    Display* display = AsDisplay(mDisplay);
    const KeySym symbol = XStringToKeysym(key.c_str());
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
    // The state of an X key event holds the modifiers from just before it. Control's own press
    // therefore carries 0, while the key's events and Control's release carry ControlMask.
    if (control)
        SendKey(window, XK_Control_L, KeyPress, 0);
    const unsigned state = control ? ControlMask : 0;
    SendKey(window, symbol, KeyPress, state);
    SendKey(window, symbol, KeyRelease, state);
    if (control)
        SendKey(window, XK_Control_L, KeyRelease, ControlMask);
    // Xlib buffers requests; without the flush the events could wait here until a later call.
    XFlush(display);
}

void XWindowProbe::RequestClose(WindowId window)
{
    Display* display = AsDisplay(mDisplay);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the message goes to the client that created the window. That
    // program decides whether to close it.
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
}

long XWindowProbe::WindowPid(WindowId window)
{
    const std::vector<long> pid = LongsOf(window, "_NET_WM_PID", 1, XA_CARDINAL);
    return pid.size() == 1 ? pid[0] : 0;
}

// Searches depth first and stops at the first match. It descends into children because a window
// manager may put a program's window inside a frame of its own. The parent itself is not compared.
XWindowProbe::WindowId XWindowProbe::Find(WindowId parent, const std::string& title, long pid)
{
    Display* display = AsDisplay(mDisplay);
    Window root, ancestor;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, parent, &root, &ancestor, &children, &count))
        return 0;
    WindowId found = 0;
    for (unsigned i = 0; i < count && !found; ++i)
    {
        char* name = nullptr;
        if (XFetchName(display, children[i], &name) && name)
        {
            // Zeroed attributes read as unmapped, so a window that vanishes before the next
            // request cannot match.
            XWindowAttributes attributes{};
            XGetWindowAttributes(display, children[i], &attributes);
            if (title == name && attributes.map_state == IsViewable && (pid == 0 || WindowPid(children[i]) == pid))
                found = children[i];
            XFree(name);
        }
        if (!found)
            found = Find(children[i], title, pid);
    }
    if (children)
        XFree(children);
    return found;
}

void XWindowProbe::SendKey(WindowId window, unsigned long keySym, int type, unsigned state)
{
    Display* display = AsDisplay(mDisplay);
    XEvent event{};
    event.xkey.type = type;
    event.xkey.display = display;
    event.xkey.window = window;
    event.xkey.root = DefaultRootWindow(display);
    event.xkey.subwindow = None;
    event.xkey.time = CurrentTime;
    event.xkey.same_screen = True;
    event.xkey.state = state;
    event.xkey.keycode = XKeysymToKeycode(display, keySym);
    // Propagation is on: if the window does not select this kind of key event, the event passes to
    // the nearest ancestor that does.
    XSendEvent(display, window, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, &event);
}
