/*
 * Runs a private X server as a child process for as long as one object lives, and looks at its
 * display from outside over short Xlib connections. The constructor leaves either a display name
 * such as ":99" or a failure text. The functions that list and close windows take that name, open
 * a connection of their own and shut it before they return, so window ids are all that passes from
 * one to the other.
 */
#include "XvfbServer.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

XvfbServer::XvfbServer() {
    // -displayfd lets the server pick a free display and tell its number on standard output;
    // -noreset keeps it from resetting, and refusing clients meanwhile, whenever its last
    // client goes.
    server_.start(
        "Xvfb", {"-displayfd", "1", "-screen", "0", "1600x900x24", "-nolisten", "tcp", "-noreset"});
    if (!server_.waitForStarted(10000)) {
        failure_ = "Xvfb does not start (scripts/setup installs it): " + server_.errorString();
        return;
    }
    QByteArray number;
    // The number may arrive in pieces, so only the newline proves it complete. The 20 seconds
    // bound each wait, not the whole loop, and a server that exits ends the wait early.
    while (!number.contains('\n') && server_.waitForReadyRead(20000))
        number += server_.readAllStandardOutput();
    if (!number.contains('\n')) {
        failure_ =
            "Xvfb named no display: " + QString::fromLocal8Bit(server_.readAllStandardError());
        return;
    }
    display_ = ":" + QString::fromLatin1(number.trimmed());
}

// Terminating first gives the server the chance to remove its lock file and socket; it is killed
// only after ten seconds without an exit.
XvfbServer::~XvfbServer() {
    server_.terminate();
    if (!server_.waitForFinished(10000)) {
        server_.kill();
        server_.waitForFinished(10000);
    }
}

namespace {

// Windows come and go while the tree is read; an error about one that went is no failure.
int IgnoreError(Display*, XErrorEvent*) {
    // Xlib ignores this value. What counts is returning at all, since its default handler ends the
    // process.
    return 0;
}

std::string NameOf(Display* display, Window window) {
    const Atom netWmName = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* value = nullptr;
    std::string name;
    // Success alone does not mean a name: a missing property, or one of another type, also returns
    // it, hence the checks on type and format. The length 4096 counts 32-bit units, so up to 16384
    // bytes are read.
    if (XGetWindowProperty(display, window, netWmName, 0, 4096, False, utf8, &type, &format, &count,
                           &remaining, &value) == Success &&
        value && type == utf8 && format == 8)
        name.assign(reinterpret_cast<const char*>(value), count);
    if (value)
        XFree(value);
    if (name.empty()) {
        char* plain = nullptr;
        if (XFetchName(display, window, &plain) && plain) {
            name = plain;
            XFree(plain);
        }
    }
    return name;
}

// Lists a parent before its children and descends even below unnamed or unmapped windows, as a
// named one may sit under an unnamed one. A window that has gone makes its query return 0 and is
// passed over.
void Collect(Display* display, Window window, std::vector<ShownWindow>& shown) {
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count))
        return;
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(display, children[i], &attributes) &&
            attributes.map_state == IsViewable) {
            const std::string name = NameOf(display, children[i]);
            if (!name.empty())
                shown.push_back({children[i], name});
        }
        Collect(display, children[i], shown);
    }
    if (children)
        XFree(children);
}

} // namespace

std::vector<ShownWindow> ShownWindows(const QString& displayName) {
    std::vector<ShownWindow> shown;
    // The handler belongs to the process, not to a connection, and stays in place after the
    // return.
    XSetErrorHandler(IgnoreError);
    Display* display = XOpenDisplay(displayName.toLocal8Bit().constData());
    if (!display)
        return shown;
    Collect(display, DefaultRootWindow(display), shown);
    XCloseDisplay(display);
    return shown;
}

void CloseShownWindow(const QString& displayName, unsigned long window) {
    Display* display = XOpenDisplay(displayName.toLocal8Bit().constData());
    if (!display)
        return;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the event to the client that created the
    // window, which decides itself whether to close.
    XSendEvent(display, window, False, NoEventMask, &event);
    // Closing the connection also flushes it; until then the event may still sit in Xlib's output
    // buffer.
    XCloseDisplay(display);
}
