#include "Fonts.h"

#include <QStringList>

namespace tools {

namespace {
void registerSubstitutes() {
    static const bool done = [] {
#ifdef _WIN32
        // MS Sans Serif is a bitmap font, which Qt does not draw: Windows' TrueType twin first.
        QFont::insertSubstitutions(
            "MS Sans Serif",
            QStringList{"Microsoft Sans Serif", "Liberation Sans", "Arial", "DejaVu Sans"});
#else
        QFont::insertSubstitutions("MS Sans Serif",
                                   QStringList{"Liberation Sans", "Arial", "DejaVu Sans"});
#endif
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
    font.setPixelSize(11);
    font.setStyleHint(QFont::SansSerif);
#ifdef _WIN32
    // Fully hinted at 11 px, Liberation Sans (Wine's choice here) loses its one-pixel stems: the
    // capital I vanished ("D O_ReadAll()").
    font.setHintingPreference(QFont::PreferVerticalHinting);
#endif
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
