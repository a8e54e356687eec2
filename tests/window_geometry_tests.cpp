// What the window shows of its arrangement: group-box frames and titles, controls inside their
// boxes, siblings apart, captions within the widths of the design. Read from what the controls
// paint, so that it holds whatever class owns them.

#include "WindowFixture.h"

#include "config/PnpDescriptor.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QStyleOptionButton>

#include <set>
#include <string>

using shell::TMainForm;

namespace {

// Set by the layout on every design-time control: its place in the design.
QRect DesignGeometry(const QWidget* control) {
    return control->property("designGeometry").toRect();
}

std::vector<QWidget*> DesignControls(QWidget& window) {
    std::vector<QWidget*> controls;
    for (QWidget* control : window.findChildren<QWidget*>())
        if (DesignGeometry(control).isValid())
            controls.push_back(control);
    return controls;
}

std::string NameOf(const QWidget* control) {
    return control->objectName().toStdString();
}

// The pixels a control paints over its container's background, without that background.
QImage Painting(QWidget* control, QWidget::RenderFlags flags) {
    QImage image(control->size(), QImage::Format_ARGB32);
    image.fill(control->palette().color(QPalette::Window));
    control->render(&image, QPoint(), QRegion(), flags);
    return image;
}

bool Painted(const QImage& image, const QWidget* control, int x, int y) {
    return image.pixel(x, y) != control->palette().color(QPalette::Window).rgba();
}

QRect PaintedBounds(const QImage& image, const QWidget* control, const QRect& within) {
    QRect bounds;
    for (int y = within.top(); y <= within.bottom(); ++y)
        for (int x = within.left(); x <= within.right(); ++x)
            if (Painted(image, control, x, y))
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

// Where a control shows, in its container: what it paints, or its whole place for those that
// hold content still to come (a label without text yet, a scroll box for editor rows).
QRect ShownExtent(QWidget* control) {
    const auto* label = qobject_cast<QLabel*>(control);
    if ((label && label->text().isEmpty()) || qobject_cast<QScrollArea*>(control))
        return control->geometry();
    const QImage image = Painting(control, QWidget::DrawChildren);
    return PaintedBounds(image, control, image.rect()).translated(control->pos());
}

// A group box as it draws itself: the bands of its frame lines and its title.
struct BoxDrawing {
    QImage image;
    QRgb inside = 0; // what the box paints over its interior, if anything
    int topLineFirst = -1, topLineLast = -1;
    QRect interior; // inside the four frame lines
    QRect title;    // the title's pixels

    // A pixel of a line or of the title: neither the window's background nor the interior's.
    bool drawn(const QGroupBox* box, int x, int y) const {
        return Painted(image, box, x, y) && image.pixel(x, y) != inside;
    }
};

// The run of drawn pixels met first from an edge inwards, along a row or a column: its first
// and last place, or the far end twice when there is none.
template <typename DrawnAt> std::pair<int, int> BandFrom(int from, int step, int end, DrawnAt at) {
    int first = from;
    while (first != end && !at(first))
        first += step;
    if (first == end)
        return {end, end};
    int last = first;
    while (last + step != end && at(last + step))
        last += step;
    return {first, last};
}

BoxDrawing DrawingOf(QGroupBox* box) {
    BoxDrawing drawing;
    drawing.image = Painting(box, {});
    const int w = box->width(), h = box->height();
    drawing.inside = drawing.image.pixel(w / 2, h / 2);
    // A column near the right edge and the row at half height cross only the frame.
    const int column = w - 12, row = h / 2;
    auto inColumn = [&](int y) { return drawing.drawn(box, column, y); };
    auto inRow = [&](int x) { return drawing.drawn(box, x, row); };
    const auto top = BandFrom(0, 1, h, inColumn);
    const auto bottom = BandFrom(h - 1, -1, -1, inColumn);
    const auto left = BandFrom(0, 1, w, inRow);
    const auto right = BandFrom(w - 1, -1, -1, inRow);
    drawing.topLineFirst = top.first;
    drawing.topLineLast = top.second;
    drawing.interior =
        QRect(QPoint(left.second + 1, top.second + 1), QPoint(right.second - 1, bottom.second - 1));
    for (int y = 0; y < bottom.second; ++y) {
        if (y >= top.first && y <= top.second)
            continue;
        for (int x = left.second + 1; x < right.second; ++x)
            if (drawing.drawn(box, x, y))
                drawing.title |= QRect(x, y, 1, 1);
    }
    return drawing;
}

// Controls the design sets across the top line of their group box: the live monitor's check
// boxes (at y = -1 and -2) and the counter tools' two frequency captions (at y = 0).
const std::set<std::string> onTheTopEdge = {"dioCB", "ltchCB", "debCB",
                                            "ctrCB", "Label8", "Label9"};

// Whether the control's caption fits in the given width.
bool CaptionFits(QWidget* control, int width) {
    if (auto* label = qobject_cast<QLabel*>(control))
        return label->fontMetrics().horizontalAdvance(label->text()) <= width;
    if (auto* check = qobject_cast<QCheckBox*>(control))
        return check->sizeHint().width() <= width;
    if (auto* button = qobject_cast<QPushButton*>(control)) {
        QStyleOptionButton option;
        option.initFrom(button);
        option.rect = QRect(0, 0, width, button->height());
        const QRect contents =
            button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
        return button->fontMetrics().horizontalAdvance(button->text().remove('&')) <=
               contents.width();
    }
    if (auto* box = qobject_cast<QGroupBox*>(control))
        return box->fontMetrics().horizontalAdvance(box->title()) + 16 <= width;
    return true;
}

// The boards whose editors the arrangement must hold: none read yet, a typical board, and
// one whose DIO rows are far wider than their group box.
config::PnpDescriptor TypicalBoard() {
    config::PnpDescriptor typical;
    typical.ADCBytes = 2;
    typical.DIOConBytes = 1;
    typical.DIOBytes = 4;
    typical.CTRBlocks = 1;
    typical.DACWords = 2;
    typical.PWMMaxChannels = 8;
    typical.MAPMaxOps = 32;
    return typical;
}

std::vector<std::pair<const char*, config::PnpDescriptor>> Boards() {
    config::PnpDescriptor wide = TypicalBoard();
    wide.DIOConBytes = wide.DIOBytes = 255;
    return {{"no board", {}}, {"typical board", TypicalBoard()}, {"255 DIO bytes", wide}};
}

config::PnpDescriptor EveryCountAt255() {
    config::PnpDescriptor d;
    d.ADCBytes = d.DIOConBytes = d.DIOBytes = d.CTRBlocks = d.DACWords = 255;
    d.PWMMaxChannels = d.MAPMaxOps = 255;
    return d;
}

void BuildEditorsFor(TMainForm& form, const config::PnpDescriptor& board) {
    form.PNPStruct = board;
    form.deviceConfigPanel->BuildConfigEditors();
}

} // namespace

TEST_F(WindowTest, GroupBoxTitlesAreSetIntoTheirFrameLineAtMidTitle) {
    TMainForm& form = window();
    form.show();
    const auto boxes = form.findChildren<QGroupBox*>();
    ASSERT_EQ(boxes.size(), 12);
    for (QGroupBox* box : boxes) {
        SCOPED_TRACE(NameOf(box));
        const BoxDrawing drawing = DrawingOf(box);
        ASSERT_LT(drawing.topLineFirst, box->height()) << "no frame line";
        ASSERT_FALSE(drawing.title.isEmpty());
        // The line runs between the title's top and bottom...
        EXPECT_LT(drawing.title.top(), drawing.topLineFirst);
        EXPECT_GT(drawing.title.bottom(), drawing.topLineLast);
        // ...and stops behind it: no row of the line is drawn through the whole title.
        for (int y = drawing.topLineFirst; y <= drawing.topLineLast; ++y) {
            int painted = 0;
            for (int x = drawing.title.left(); x <= drawing.title.right(); ++x)
                painted += drawing.drawn(box, x, y);
            EXPECT_LT(painted, drawing.title.width()) << "row " << y;
        }
    }
}

TEST_F(WindowTest, NoControlCrossesTheFrameOrTheTitleOfItsGroupBox) {
    TMainForm& form = window();
    form.show();
    for (const auto& [name, board] : Boards()) {
        SCOPED_TRACE(name);
        BuildEditorsFor(form, board);
        int checked = 0;
        for (QGroupBox* box : form.findChildren<QGroupBox*>()) {
            const BoxDrawing drawing = DrawingOf(box);
            for (QWidget* control : DesignControls(form)) {
                if (control->parentWidget() != box)
                    continue;
                SCOPED_TRACE(NameOf(box) + " / " + NameOf(control));
                ++checked;
                const QRect shown = ShownExtent(control);
                EXPECT_FALSE(shown.intersects(drawing.title))
                    << "title " << drawing.title.top() << ".." << drawing.title.bottom();
                QRect allowed = drawing.interior;
                if (onTheTopEdge.count(NameOf(control)))
                    allowed.setTop(shown.top());
                EXPECT_TRUE(allowed.contains(shown))
                    << "shown at " << shown.left() << "," << shown.top() << " to " << shown.right()
                    << "," << shown.bottom() << "; inside the frame: " << allowed.left() << ","
                    << allowed.top() << " to " << allowed.right() << "," << allowed.bottom();
            }
        }
        EXPECT_GE(checked, 80);
    }
}

TEST_F(WindowTest, NoTwoSiblingControlsOverlap) {
    TMainForm& form = window();
    form.show();
    // The log's clear button lies over the log's top right corner; the design lays the save
    // button's top row on the read data field's bottom row.
    const std::set<std::pair<std::string, std::string>> meantToOverlap = {
        {"ListData", "ListClear"}, {"ReadDataEdit", "SaveButton"}};
    for (const auto& [name, board] : Boards()) {
        SCOPED_TRACE(name);
        BuildEditorsFor(form, board);
        const std::vector<QWidget*> controls = DesignControls(form);
        ASSERT_GE(controls.size(), 120u);
        std::vector<QRect> shown;
        for (QWidget* control : controls)
            shown.push_back(ShownExtent(control));
        for (std::size_t a = 0; a < controls.size(); ++a)
            for (std::size_t b = a + 1; b < controls.size(); ++b) {
                if (controls[a]->parentWidget() != controls[b]->parentWidget() ||
                    !shown[a].intersects(shown[b]))
                    continue;
                const std::string first = NameOf(controls[a]), second = NameOf(controls[b]);
                if (!meantToOverlap.count({first, second}) &&
                    !meantToOverlap.count({second, first}))
                    ADD_FAILURE() << first << " overlaps " << second;
            }
    }
}

// However many editors the board calls for, each can be brought into sight in its box: the DIO
// rows' box scrolls sideways and the others scroll down, so none lies out of reach. The
// captions above the DIO rows show whole.
TEST_F(WindowTest, EveryRunTimeEditorCanBeScrolledIntoSightWhole) {
    TMainForm& form = window();
    form.show();
    BuildEditorsFor(form, EveryCountAt255());
    tools::DeviceConfigPanel& config = *form.deviceConfigPanel;
    for (QWidget* page : {config.iostructGB->parentWidget(), config.WDG_GB->parentWidget()}) {
        form.PageControl1->setCurrentWidget(page);
        QApplication::processEvents();
        for (QScrollArea* box : page->findChildren<QScrollArea*>()) {
            SCOPED_TRACE(NameOf(box));
            int editors = 0;
            for (QWidget* editor : box->widget()->findChildren<QWidget*>()) {
                if (!qobject_cast<QLineEdit*>(editor) && !qobject_cast<QComboBox*>(editor))
                    continue;
                ++editors;
                box->ensureWidgetVisible(editor);
                const QRect shown(editor->mapTo(box->viewport(), QPoint(0, 0)), editor->size());
                if (!box->viewport()->rect().contains(shown))
                    ADD_FAILURE() << NameOf(editor) << " stays out of sight";
            }
            EXPECT_GE(editors, 255);
        }
    }
    EXPECT_EQ(config.iostructDIOConLabel->text(), "DIO Control Bytes 0 through 254");
    for (QLabel* caption : {config.iostructDIOConLabel, config.iostructDIOBytesLabel,
                            config.WDGiostructdioconLabel, config.WDGiostructdiobytesLabel})
        EXPECT_TRUE(CaptionFits(caption, caption->width())) << NameOf(caption);
}

TEST_F(WindowTest, CaptionsFitTheirDesignWidthOrTheControlGrewToFit) {
    TMainForm& form = window();
    form.show();
    // Under the fonts that stand in for the design's, these captions are wider than the
    // design made room for; their controls grow to the right. By container: the counter tools
    // and the live monitor, LATCH, DEB and global tick, PWM, MAP, EEPROM tools, DEF IO, WDG IO.
    QStringList grown = QStringLiteral("ctrCB debCB Label8 Label9 Label11 "
                                       "Label14 Label15 Label16 Label17 "
                                       "Label18 Label19 Label20 Label21 Label22 "
                                       "Label23 Label24 Label25 Label26 Label27 "
                                       "Label1 Label2 "
                                       "iostructDIOConLabel iostructDIOBytesLabel "
                                       "Label28 Label29 Label30 "
                                       "WDGiostructdioconLabel WDGiostructdiobytesLabel "
                                       "Label33 Label34 Label35")
                            .split(' ');
    grown.sort();
    QStringList tooNarrow;
    for (QWidget* control : DesignControls(form)) {
        SCOPED_TRACE(NameOf(control));
        if (!CaptionFits(control, DesignGeometry(control).width()))
            tooNarrow << control->objectName();
        EXPECT_TRUE(CaptionFits(control, control->width()));
    }
    tooNarrow.sort();
    EXPECT_EQ(tooNarrow, grown);
}
