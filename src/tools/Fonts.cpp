/*
 * Builds the two fonts by preferred face name, after registering substitute families for systems
 * that lack those faces.
 */
#include "Fonts.h"

#include <QStringList>

namespace tools {

namespace {
void registerSubstitutes() {
    // The static's initialiser runs once, on the first call, so later font requests skip the
    // registration.
    static const bool done = [] {
        QFont::insertSubstitutions("MS Sans Serif",
                                   QStringList{"Liberation Sans", "Arial", "DejaVu Sans"});
        QFont::insertSubstitutions(
            "Lucida Console", QStringList{"Liberation Mono", "DejaVu Sans Mono", "Courier New"});
        return true;
    }();
    (void)done;
}
} // namespace

QFont windowFont() {
    registerSubstitutes();
    QFont font("MS Sans Serif");
    // A pixel size, unlike a point size, does not grow with the screen's DPI, so text keeps
    // fitting controls laid out in pixels.
    font.setPixelSize(11);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

QFont consoleFont(int pixels, bool bold) {
    registerSubstitutes();
    QFont font("Lucida Console");
    font.setPixelSize(pixels);
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setBold(bold);
    return font;
}

} // namespace tools
