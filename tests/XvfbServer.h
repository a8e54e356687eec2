#pragma once

// An X server of the test's own (Xvfb on a free display) and what it shows.

#include <QByteArray>
#include <QProcess>
#include <QString>

#include <string>
#include <vector>

class XvfbServer {
public:
    // Starts Xvfb on a display it picks itself; display() is empty when that failed.
    XvfbServer();
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    QString display() const { return display_; }
    // Why the server is missing, when it is.
    QString failure() const { return failure_; }

private:
    QProcess server_;
    QString display_;
    QString failure_;
};

// A window as the X server has it: its id and the name the platform gave it.
struct ShownWindow {
    unsigned long id;
    std::string name;
};

// Every mapped window of the display with a name (_NET_WM_NAME, else WM_NAME).
std::vector<ShownWindow> ShownWindows(const QString& display);
// Asks the window to close, as a window manager's close button does (WM_DELETE_WINDOW).
void CloseShownWindow(const QString& display, unsigned long window);
