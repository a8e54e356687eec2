#pragma once

#include <QString>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QTabWidget;
class QWidget;

namespace tools {

// A control's design place in its container: left, top, width, height in pixels.
struct Place {
    int left, top, width, height;
};

// Every design-time control is made here: its object name, place, caption and settings.
// The design place is kept as the property "designGeometry", so that tests can compare
// what the window shows with what the design asks for.
void setDesignPlace(QWidget* control, const char* name, Place place);

QPushButton* button(QWidget* parent, const char* name, Place place, const QString& caption,
                    const QString& hint = {});

// Labels size themselves to their caption; the design width is the least they take.
QLabel* label(QWidget* parent, const char* name, Place place, const QString& caption,
              bool autoSize = true);
QLabel* centredLabel(QWidget* parent, const char* name, Place place, const QString& caption);

enum EditStyle : unsigned { plain = 0, upperCase = 1, readOnly = 2 };

QLineEdit* edit(QWidget* parent, const char* name, Place place, const QString& text,
                unsigned style = plain, const QString& hint = {});

QCheckBox* checkBox(QWidget* parent, const char* name, Place place, const QString& caption,
                    bool checked = false);

QPlainTextEdit* memo(QWidget* parent, const char* name, Place place);

QGroupBox* groupBox(QWidget* parent, const char* name, Place place, const QString& caption);

// A scroll box holds its rows in a content widget of its own, named after it + "Content".
QScrollArea* scrollBox(QWidget* parent, const char* name, Place place, bool border = true);

QWidget* page(QTabWidget* pages, const char* name, const QString& caption);

} // namespace tools
