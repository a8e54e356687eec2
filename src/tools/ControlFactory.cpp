/*
 * Builds the window's Qt widgets with a name, a pixel place and the settings their kind needs. The
 * functions for placed controls go through make, which creates the control under its parent and
 * hands it to setDesignPlace, and then apply caption, hint or style. Each widget belongs to its Qt
 * parent, which deletes it. Labels and check boxes may end up wider than their place, while the
 * designGeometry property keeps the place as given.
 */
#include "ControlFactory.h"

#include "Controls.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>

namespace tools {

namespace {
template <typename Control> Control* make(QWidget* parent, const char* name, Place place) {
    auto* control = new Control(parent);
    setDesignPlace(control, name, place);
    return control;
}
} // namespace

void setDesignPlace(QWidget* control, const char* name, Place place) {
    control->setObjectName(QString::fromLatin1(name));
    const QRect design(place.left, place.top, place.width, place.height);
    control->setGeometry(design);
    control->setProperty("designGeometry", design);
}

QPushButton* button(QWidget* parent, const char* name, Place place, const QString& caption,
                    const QString& hint) {
    auto* b = make<QPushButton>(parent, name, place);
    b->setText(caption);
    b->setStatusTip(hint);
    // In a dialog, an auto-default button could be pressed by an Enter typed in another control.
    b->setAutoDefault(false);
    return b;
}

QLabel* label(QWidget* parent, const char* name, Place place, const QString& caption,
              bool autoSize) {
    auto* l = make<QLabel>(parent, name, place);
    l->setText(caption);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Measured after the caption is set: a label placed 55 wide whose caption needs 70 becomes 70
    // wide, and one that needs 40 stays at 55. The height does not change.
    if (autoSize && l->sizeHint().width() > place.width)
        l->resize(l->sizeHint().width(), place.height);
    return l;
}

QLabel* centredLabel(QWidget* parent, const char* name, Place place, const QString& caption) {
    // Auto-sizing stays off, as a label widened to the right would shift the centre its text is
    // aligned to.
    QLabel* l = label(parent, name, place, caption, false);
    l->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    return l;
}

QLineEdit* edit(QWidget* parent, const char* name, Place place, const QString& text, unsigned style,
                const QString& hint) {
    auto* e = make<QLineEdit>(parent, name, place);
    e->setText(text);
    e->setStatusTip(hint);
    // The validator is a child of the edit and is deleted with it.
    if (style & upperCase)
        e->setValidator(new UpperCaseValidator(e));
    e->setReadOnly(style & readOnly);
    return e;
}

QCheckBox* checkBox(QWidget* parent, const char* name, Place place, const QString& caption,
                    bool checked) {
    auto* c = make<QCheckBox>(parent, name, place);
    c->setText(caption);
    c->setChecked(checked);
    if (c->sizeHint().width() > place.width)
        c->resize(c->sizeHint().width(), place.height);
    return c;
}

QPlainTextEdit* memo(QWidget* parent, const char* name, Place place) {
    auto* m = make<QPlainTextEdit>(parent, name, place);
    m->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    return m;
}

QGroupBox* groupBox(QWidget* parent, const char* name, Place place, const QString& caption) {
    auto* g = make<QGroupBox>(parent, name, place);
    g->setTitle(caption);
    return g;
}

QScrollArea* scrollBox(QWidget* parent, const char* name, Place place, bool border) {
    auto* s = make<QScrollArea>(parent, name, place);
    // Its editors take the focus; the box itself would only show an invisible one.
    s->setFocusPolicy(Qt::NoFocus);
    if (!border)
        s->setFrameShape(QFrame::NoFrame);
    // Made without a parent because setWidget takes ownership. The scroll area does not resize its
    // widget by default, so the content stays at 0 by 0 until the code that adds rows sizes it.
    auto* content = new QWidget;
    content->setObjectName(QString::fromLatin1(name) + "Content");
    content->resize(0, 0);
    s->setWidget(content);
    return s;
}

QWidget* page(QTabWidget* pages, const char* name, const QString& caption) {
    // The tab widget takes the page over and sets its geometry, so a page gets no design place.
    auto* p = new QWidget;
    p->setObjectName(QString::fromLatin1(name));
    pages->addTab(p, caption);
    return p;
}

} // namespace tools
