#include "ProgramStyle.h"

#include <QCommonStyle>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <QWidget>

namespace tools {

namespace {

// Fusion draws a group box's frame below its title and tints its inside, while the design
// places the first controls just below mid-title height. Group boxes here take the classic
// arrangement of the common style: an etched frame whose top line runs at mid-title height,
// broken behind the title.
class ProgramStyle final : public QProxyStyle {
public:
    ProgramStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returned) const override {
        if (hint == SH_GroupBox_TextLabelVerticalAlignment)
            return classic_.styleHint(hint, option, widget, returned);
        return QProxyStyle::styleHint(hint, option, widget, returned);
    }

    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl part,
                         const QWidget* widget) const override {
        if (classicGroupBox(control, option))
            return classic_.subControlRect(control, option, part, widget);
        return QProxyStyle::subControlRect(control, option, part, widget);
    }

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                            QPainter* painter, const QWidget* widget) const override {
        if (const auto* box = classicGroupBox(control, option))
            drawGroupBox(*box, painter, widget);
        else
            QProxyStyle::drawComplexControl(control, option, painter, widget);
    }

private:
    // Group boxes with a check box of their own keep Fusion's indicator and arrangement.
    static const QStyleOptionGroupBox* classicGroupBox(ComplexControl control,
                                                       const QStyleOptionComplex* option) {
        const auto* box = qstyleoption_cast<const QStyleOptionGroupBox*>(option);
        if (control != CC_GroupBox || !box || (box->subControls & SC_GroupBoxCheckBox))
            return nullptr;
        return box;
    }

    void drawGroupBox(const QStyleOptionGroupBox& box, QPainter* painter,
                      const QWidget* widget) const {
        const QRect title = classic_.subControlRect(CC_GroupBox, &box, SC_GroupBoxLabel, widget);
        QStyleOptionFrame frame;
        frame.QStyleOption::operator=(box);
        frame.features = box.features;
        frame.lineWidth = box.lineWidth;
        frame.midLineWidth = box.midLineWidth;
        frame.rect = classic_.subControlRect(CC_GroupBox, &box, SC_GroupBoxFrame, widget);

        // The frame is not drawn behind the title, nor behind the box's own controls: the
        // design sets some of them across the top line, which they hide as opaque controls
        // of the classic look do.
        QRegion drawn(box.rect);
        if (!box.text.isEmpty())
            drawn -= title;
        if (widget)
            for (const QWidget* child : widget->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                if (child->isVisibleTo(widget))
                    drawn -= child->geometry();
        painter->save();
        painter->setClipRegion(drawn);
        classic_.drawPrimitive(PE_FrameGroupBox, &frame, painter, widget);
        painter->restore();

        if (!box.text.isEmpty()) {
            int alignment = int(box.textAlignment) | Qt::TextShowMnemonic | Qt::AlignHCenter;
            if (!proxy()->styleHint(SH_UnderlineShortcut, &box, widget))
                alignment |= Qt::TextHideMnemonic;
            proxy()->drawItemText(painter, title, alignment, box.palette, box.state & State_Enabled,
                                  box.text, QPalette::WindowText);
        }
    }

    QCommonStyle classic_;
};

} // namespace

QStyle* MakeProgramStyle() {
    return new ProgramStyle;
}

} // namespace tools
