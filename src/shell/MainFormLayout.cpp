// The window's design-time controls: names, places, captions, hints and settings.

#include "Anchors.h"
#include "Controls.h"
#include "Fonts.h"
#include "MainUnit.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStatusBar>
#include <QTabWidget>

namespace shell {

namespace {

// A control's design rectangle in pixels, counted from the top left corner of its parent, so a
// control inside a group box is placed relative to that box and not to the window.
struct Place {
    int left, top, width, height;
};

// Shared by the factories below: creates the control under its parent, which then owns it, and
// gives it a name and a place. Pages and scroll box contents don't come through here, so they
// carry no designGeometry property.
template <typename Control> Control* make(QWidget* parent, const char* name, Place place) {
    auto* control = new Control(parent);
    control->setObjectName(QString::fromLatin1(name));
    control->setGeometry(place.left, place.top, place.width, place.height);
    // Keeps the design rectangle apart from the live one. When label() or checkBox() widens a
    // control to fit its caption, geometry() changes but this property still holds the design
    // width.
    control->setProperty("designGeometry", QRect(place.left, place.top, place.width, place.height));
    return control;
}

// Without a hint the status tip is set to an empty string, so the button has no hint text of its
// own.
QPushButton* button(QWidget* parent, const char* name, Place place, const QString& caption,
                    const QString& hint = {}) {
    auto* b = make<QPushButton>(parent, name, place);
    b->setText(caption);
    b->setStatusTip(hint);
    // In a dialog, Enter presses an auto-default button; with this off, that can't happen whatever
    // window the button ends up in.
    b->setAutoDefault(false);
    return b;
}

// Labels size themselves to their caption; the design width is the least they take.
QLabel* label(QWidget* parent, const char* name, Place place, const QString& caption,
              Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop, bool autoSize = true) {
    auto* l = make<QLabel>(parent, name, place);
    l->setText(caption);
    l->setAlignment(alignment);
    // Measured with the font the label has at this moment, so a font set on the label afterwards
    // doesn't widen it again. Only the width grows, to the right; the height stays as designed.
    if (autoSize && l->sizeHint().width() > place.width)
        l->resize(l->sizeHint().width(), place.height);
    return l;
}

// Bit flags, combined with |: upperCase | readOnly is 3, and testing 3 against either flag gives a
// nonzero result. plain has no bit and can't be tested for. The combined value is an integer,
// which is why edit() takes an unsigned.
enum EditStyle : unsigned { plain = 0, upperCase = 1, readOnly = 2 };

// Creates a single-line edit with its starting text. A read-only edit refuses typing, but code can
// still change it through setText.
QLineEdit* edit(QWidget* parent, const char* name, Place place, const QString& text,
                unsigned style = plain, const QString& hint = {}) {
    auto* e = make<QLineEdit>(parent, name, place);
    e->setText(text);
    e->setStatusTip(hint);
    // The edit is the validator's parent, so the validator is deleted together with it.
    if (style & upperCase)
        e->setValidator(new UpperCaseValidator(e));
    e->setReadOnly(style & readOnly);
    return e;
}

// Creates a check box that widens to its caption as a label does. The initial state is set before
// the box is returned, so no handler a caller connects later is called for it.
QCheckBox* checkBox(QWidget* parent, const char* name, Place place, const QString& caption,
                    bool checked = false) {
    auto* c = make<QCheckBox>(parent, name, place);
    c->setText(caption);
    c->setChecked(checked);
    if (c->sizeHint().width() > place.width)
        c->resize(c->sizeHint().width(), place.height);
    return c;
}

// Gives a memo that wraps at its own width and always shows the vertical bar. These are defaults
// only: callers change the bars afterwards, as docMemo and pwmDebugMemo do.
QPlainTextEdit* memo(QWidget* parent, const char* name, Place place) {
    auto* m = make<QPlainTextEdit>(parent, name, place);
    m->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    return m;
}

// The box sets no layout, so its children stay at the places they are given. Its title strip
// belongs to the same coordinates: a child at top 0 lies level with the caption.
QGroupBox* groupBox(QWidget* parent, const char* name, Place place, const QString& caption) {
    auto* g = make<QGroupBox>(parent, name, place);
    g->setTitle(caption);
    return g;
}

// A scroll box holds its rows in a content widget of its own.
QScrollArea* scrollBox(QWidget* parent, const char* name, Place place, bool border = true) {
    auto* s = make<QScrollArea>(parent, name, place);
    if (!border)
        s->setFrameShape(QFrame::NoFrame);
    // Created without a parent because setWidget hands it to the scroll area, which then owns it.
    // The area's widgetResizable stays off, so whoever adds rows must also resize the content, or
    // they stay out of view.
    auto* content = new QWidget;
    // The name follows from the box's own: pwmSB holds pwmSBContent.
    content->setObjectName(QString::fromLatin1(name) + "Content");
    // An explicit size, even zero, keeps setWidget from applying the content's size hint. The box
    // starts empty and has nothing to scroll.
    content->resize(0, 0);
    s->setWidget(content);
    return s;
}

// Adds a tab at the end, so the order of calls is the order of the tabs. addTab takes the page
// over and the tab widget sizes it, so a page needs no Place.
QWidget* page(QTabWidget* pages, const char* name, const QString& caption) {
    auto* p = new QWidget;
    p->setObjectName(QString::fromLatin1(name));
    pages->addTab(p, caption);
    return p;
}

// One entry per line of the memo; the lines are joined with '\n'. Neighbouring literals without a
// comma between them form a single entry, so a lost comma would silently merge two lines.
const QStringList welcomeText = {
    "Welcome to the Engineering Utility for the new \"Trevalon\" update for our USB Data "
    "Acquisition product line.",
    "",
    "The Trevalon update adds many features to virtually every USB DAQ board.  These features "
    "are known internally by TLAs (three letter acronyms) as follows:",
    "",
    "DEF: Power-on Defaults",
    "WDG: Watchdog Timer",
    "MAP: Digital Mapping Matrix",
    "CLN: Cleanup.  This unifies many firmware features in a new source library",
    "PNP: A new \"plug and play\" data struct",
    "PWR: update the firmwares to report 500mA power requirement",
    "PWM: Pulse Width Modifiable digital outputs",
    "DEB: digital I/O bits can configured for a \"debounced\" mode",
    "LATCH: Digital inputs can have configurable latches enabled",
    "",
    "",
    "This engineering utility will attempt to provide test and evaluation tools for these "
    "features.",
    " ",
};

} // namespace

// Creates the outer boxes first and their contents after them, since each factory needs its parent
// to exist. Creation order is also the default tab order and the stacking order among siblings, so
// moving a line can change both. anchors_ must already be set when this runs.
void TMainForm::createControls() {
    auto* client = new QWidget(this);
    client->setObjectName("client");
    // The design places below are laid out for this size. The vendor request box, for example,
    // starts at 655 and is 141 high, which ends exactly at 796, and it spans the full 1476.
    client->resize(1476, 796);
    setCentralWidget(client);
    QWidget* w = client;
    // For the headings in the vendor request box, which stand centred above their edits.
    const Qt::Alignment centred = Qt::AlignHCenter | Qt::AlignTop;

    ReadPNP = button(w, "ReadPNP", {13, 4, 164, 25}, "Read PNP+DEF",
                     "Click Once before anything else per card");
    ReadDEFRaw = button(w, "ReadDEFRaw", {191, 4, 162, 25}, "Read EEPROM DEF",
                        "Reads the DEF struct from EEPROM");
    ReadUSR = button(w, "ReadUSR", {363, 4, 75, 25}, "Read USR", "Read EEPROM from $1E00 to $1E1F");
    // Only the empty tab widget is made here; its three pages are added at the end of this method.
    PageControl1 = make<QTabWidget>(w, "PageControl1", {8, 32, 441, 489});
    pnpMemo = memo(w, "pnpMemo", {456, 8, 481, 81});
    pnpMemo->setStatusTip("Card Detection Status information");
    pnpMemo->setFont(consoleFont(16));
    docMemo = memo(w, "docMemo", {456, 96, 481, 225});
    docMemo->setFont(consoleFont(11));
    docMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    docMemo->setPlainText(welcomeText.join('\n'));
    GlobalTickPanel = groupBox(w, "GlobalTickPanel", {456, 328, 161, 73}, "Global Tick Config");
    DEBPanel = groupBox(w, "DEBPanel", {456, 408, 161, 113}, "DEBounce Config");
    LATCHPanel = groupBox(w, "LATCHPanel", {456, 528, 161, 73}, "LATCH Config");
    ctrPanel = groupBox(w, "ctrPanel", {8, 528, 441, 81}, "Counter Tools");
    // Disabling the box also disables the controls created in it further down. They become usable
    // together once the box is enabled, with no need to touch them one by one.
    ctrPanel->setEnabled(false);
    pwmPanel =
        groupBox(w, "pwmPanel", {656, 328, 281, 291}, "PWM Config ( all numbers decimal! ) ");
    dioBox = groupBox(w, "dioBox", {944, 8, 534, 145}, "DIO_ReadAll() ");
    ctrBox = groupBox(w, "ctrBox", {944, 160, 289, 161}, "CTR_8254ReadAll(I)");
    GroupBox2 = groupBox(w, "GroupBox2", {1240, 160, 233, 97}, "Generic EEPROM Tools ");
    mapPanel = groupBox(w, "mapPanel", {944, 328, 289, 323}, "MAP Config");
    dioVR = button(w, "dioVR", {1260, 322, 137, 25}, "Setup DIO VR");
    DIOConfigVR = button(w, "DIOConfigVR", {1260, 394, 137, 25}, "Setup DIOConfig VR");
    SetDefaults = button(w, "SetDefaults", {12, 626, 185, 25}, "Write Setup Into EEPROM (DEF)");
    RestoreDefaults =
        button(w, "RestoreDefaults", {204, 626, 185, 25}, "Restore Factory Defaults (DEF)");
    WatchdogVR = button(w, "WatchdogVR", {412, 626, 177, 25}, "Setup Watchdog VR");
    WatchdogEEPROMVR =
        button(w, "WatchdogEEPROMVR", {604, 626, 177, 25}, "Setup Watchdog VR with EEPROM");
    GroupBox1 = groupBox(w, "GroupBox1", {0, 655, 1476, 141}, "Generic Vendor Request Tool ");
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName("StatusBar1");
    setStatusBar(StatusBar1);

    anchors_->anchor(ctrPanel, akLeft | akBottom);
    anchors_->anchor(pwmPanel, akLeft | akTop | akBottom);
    anchors_->anchor(dioBox, akLeft | akTop | akRight);
    anchors_->anchor(mapPanel, akLeft | akTop | akBottom);
    // A braced list in a range-for must have a single element type, so each button is cast to
    // QWidget* first.
    for (QWidget* b : {static_cast<QWidget*>(dioVR), static_cast<QWidget*>(DIOConfigVR),
                       static_cast<QWidget*>(SetDefaults), static_cast<QWidget*>(RestoreDefaults),
                       static_cast<QWidget*>(WatchdogVR), static_cast<QWidget*>(WatchdogEEPROMVR)})
        anchors_->anchor(b, akLeft | akBottom);
    anchors_->anchor(GroupBox1, akLeft | akRight | akBottom);

    // Generic vendor request tool.
    QWidget* g = GroupBox1;
    // Auto-sizing is off for these headings because growing to the right would move their centre.
    // Request spans 8 to 57 and its edit 16 to 49, so both are centred at 32.5.
    Label3 = label(g, "Label3", {8, 16, 49, 17}, "Request", centred, false);
    Label4 = label(g, "Label4", {56, 16, 57, 17}, "Value", centred, false);
    Label5 = label(g, "Label5", {120, 16, 57, 17}, "Index", centred, false);
    Label6 = label(g, "Label6", {184, 16, 1057, 17}, "Write Data", centred, false);
    Label7 = label(g, "Label7", {1339, 16, 49, 17}, "Length", centred, false);
    ReqEdit = edit(g, "ReqEdit", {16, 32, 33, 25}, "00", upperCase);
    ValueEdit = edit(g, "ValueEdit", {56, 32, 57, 25}, "0000", upperCase);
    IndexEdit = edit(g, "IndexEdit", {120, 32, 57, 25}, "0000", upperCase);
    // Ends at 184 + 1146 = 1330, the same right edge as ReadDataEdit below with 16 + 1314. Both
    // are anchored left and right, so change their places and anchors as a pair.
    WriteDataEdit = edit(g, "WriteDataEdit", {184, 32, 1146, 25}, "", upperCase);
    WriteLenLabel = label(g, "WriteLenLabel", {1347, 32, 33, 25}, "0", Qt::AlignCenter, false);
    // The ampersand makes W the button's Alt shortcut; &Read does the same with R. A second
    // caption with the same letter in this window would make the shortcut ambiguous.
    WriteButton = button(g, "WriteButton", {1387, 32, 73, 25}, "&Write");
    // Takes no typing: its text can only be set from code.
    ReadDataEdit = edit(g, "ReadDataEdit", {16, 64, 1314, 25}, "", upperCase | readOnly);
    ReadLenEdit = edit(g, "ReadLenEdit", {1347, 64, 33, 25}, "0", upperCase);
    ReadButton = button(g, "ReadButton", {1387, 64, 73, 25}, "&Read");
    SaveButton = button(g, "SaveButton", {16, 88, 97, 25}, "Save As Defaults");
    AutosaveCheck = checkBox(g, "AutosaveCheck", {120, 88, 177, 25}, "Autosave As Defaults", true);
    // The line along the bottom of the box, 2 pixels from its edges: 2 + 1472 leaves 2 of 1476,
    // and 122 + 17 leaves 2 of 141. It starts empty, so its width is fixed and not taken from the
    // caption.
    SuccLabel =
        label(g, "SuccLabel", {2, 122, 1472, 17}, "", Qt::AlignLeft | Qt::AlignVCenter, false);
    // A label normally lets its parent show through. With this on it paints its palette's window
    // colour, so a background colour set on it becomes visible.
    SuccLabel->setAutoFillBackground(true);
    anchors_->anchor(Label6, akLeft | akTop | akRight);
    // The length column and the two buttons are anchored to the right edge and not to the left,
    // unlike the data edits beside them.
    anchors_->anchor(Label7, akTop | akRight);
    anchors_->anchor(WriteDataEdit, akLeft | akTop | akRight);
    anchors_->anchor(WriteLenLabel, akTop | akRight);
    anchors_->anchor(WriteButton, akTop | akRight);
    anchors_->anchor(ReadDataEdit, akLeft | akTop | akRight);
    anchors_->anchor(ReadLenEdit, akTop | akRight);
    anchors_->anchor(ReadButton, akTop | akRight);
    anchors_->anchor(SuccLabel, akLeft | akRight | akBottom);

    // Counter tools.
    QWidget* c = ctrPanel;
    StartOutputFrequency =
        button(c, "StartOutputFrequency", {16, 15, 177, 25}, "CTR StartOutputFrequency");
    // Top 0 puts this heading and the next one in the title strip of the box, to the right of its
    // caption.
    Label8 = label(c, "Label8", {240, 0, 55, 13}, "Target Freq");
    freqEdit = edit(c, "freqEdit", {240, 14, 81, 21}, "100000.0");
    Label9 = label(c, "Label9", {328, 0, 83, 13}, "Actual Frequency");
    actualFreqEdit = edit(c, "actualFreqEdit", {328, 14, 105, 21}, "10000.0", readOnly);
    ctrModeLost = button(c, "ctrModeLost", {16, 48, 105, 25}, "CTR Mode + Load");
    ctrModeOnly = button(c, "ctrModeOnly", {128, 48, 105, 25}, "Mode Only");
    Label10 = label(c, "Label10", {288, 40, 7, 13}, "B");
    // The four edits of this row start 32 pixels apart, at 280, 312, 344 and 376. The first three
    // are 25 wide, which leaves 7 between them; the last is wider and ends at 425 of the box's
    // 441.
    ctrBlockEdit = edit(c, "ctrBlockEdit", {280, 52, 25, 21}, "0", plain, "CTR Block Index");
    Label11 = label(c, "Label11", {320, 40, 7, 13}, "C");
    ctrEdit = edit(c, "ctrEdit", {312, 52, 25, 21}, "0", plain, "CTR Counter Index");
    Label12 = label(c, "Label12", {352, 40, 16, 13}, "M#");
    ctrModeEdit =
        edit(c, "ctrModeEdit", {344, 52, 25, 21}, "2", plain, "CTR Mode Number (not mode byte)");
    Label13 = label(c, "Label13", {392, 40, 24, 13}, "Load");
    ctrLoadEdit = edit(c, "ctrLoadEdit", {376, 52, 49, 21}, "0000", plain, "CTR Load Value");

    // Live monitor: the check boxes sit on the top edge of their group box.
    dioCB = checkBox(dioBox, "dioCB", {81, -1, 72, 17}, "Enabled");
    // Right-to-left layout puts the tick box to the right of its caption; ctrCB below does the
    // same.
    dioCB->setLayoutDirection(Qt::RightToLeft);
    ltchCB = checkBox(dioBox, "ltchCB", {200, -2, 73, 17}, "Latched");
    // Disabled on its own account, as is debCB, so the user can't click either. Code can still
    // tick them, and enabling the group box wouldn't enable them.
    ltchCB->setEnabled(false);
    debCB = checkBox(dioBox, "debCB", {280, -2, 81, 17}, "Debounced");
    debCB->setEnabled(false);
    // Fills the box inside its frame: 2 + 530 leaves 2 of 534, and 15 + 128 leaves 2 of 145.
    // ctrLabel is fitted the same way. The text is empty and the font comes a line later, so there
    // is nothing to size to yet.
    dioLabel = label(dioBox, "dioLabel", {2, 15, 530, 128}, "", Qt::AlignCenter, false);
    dioLabel->setFont(consoleFont(19, true));
    anchors_->anchor(dioLabel, akLeft | akTop | akRight | akBottom);
    ctrCB = checkBox(ctrBox, "ctrCB", {112, -1, 57, 17}, "Enabled");
    ctrCB->setLayoutDirection(Qt::RightToLeft);
    ctrLabel = label(ctrBox, "ctrLabel", {2, 15, 285, 144}, "", Qt::AlignCenter, false);
    ctrLabel->setFont(consoleFont(16, true));
    anchors_->anchor(ctrLabel, akLeft | akTop | akRight | akBottom);

    // LATCH, DEB and global tick.
    Label14 = label(LATCHPanel, "Label14", {11, 24, 112, 13}, "Tick Divisor (hex 00-FF)");
    latchEdit = edit(LATCHPanel, "latchEdit", {16, 40, 41, 21}, "0");
    latchBtn = button(LATCHPanel, "latchBtn", {64, 37, 75, 25}, "Config");
    Label15 = label(DEBPanel, "Label15", {11, 24, 112, 13}, "Tick Divisor (hex 00-FF)");
    debTickEdit = edit(DEBPanel, "debTickEdit", {16, 40, 41, 21}, "0");
    Label16 = label(DEBPanel, "Label16", {14, 64, 94, 13}, "Timeconstant 00-FF");
    debTimeEdit = edit(DEBPanel, "debTimeEdit", {16, 80, 41, 21}, "0");
    // This is the Config button of the DEBounce box, and Button2 is that of the global tick box.
    // Their names don't say so and the captions are alike; the parent tells them apart.
    Button1 = button(DEBPanel, "Button1", {64, 77, 75, 25}, "Config");
    Label17 = label(GlobalTickPanel, "Label17", {8, 16, 144, 13}, "Global Tick Divisor FB4F-0001");
    globalTickEdit = edit(GlobalTickPanel, "globalTickEdit", {3, 35, 65, 21}, "0");
    Button2 = button(GlobalTickPanel, "Button2", {80, 32, 75, 25}, "Config");

    // PWM and MAP.
    QWidget* p = pwmPanel;
    Label20 = label(p, "Label20", {16, 16, 86, 13}, "Tick Divisor 0-255");
    // Decimal, as the title of the box says, whereas the captions of the DEB and LATCH divisors
    // ask for hex. Keep the two apart when copying values or parsing code between boxes.
    pwmTickEdit = edit(p, "pwmTickEdit", {16, 28, 49, 21}, "200");
    Label18 = label(p, "Label18", {16, 50, 39, 13}, "bit index");
    Label19 = label(p, "Label19", {70, 50, 33, 13}, "Invert?");
    Label21 = label(p, "Label21", {116, 50, 48, 13}, "duty cycle");
    // Made without rows, and without a frame so that it runs on from the headings above. It ends
    // at 64 + 219 = 283, level with pwmDebugMemo at 128 + 155.
    pwmSB = scrollBox(p, "pwmSB", {8, 64, 177, 219}, false);
    pwmSetCountButton = button(p, "pwmSetCountButton", {190, 21, 83, 25}, "Set Tick Only");
    Label22 = label(p, "Label22", {190, 56, 46, 13}, "Count 0-8");
    pwmCountEdit = edit(p, "pwmCountEdit", {190, 68, 49, 21}, "8");
    pwmConfigButton = button(p, "pwmConfigButton", {190, 93, 83, 25}, "Config");
    pwmDebugMemo = memo(p, "pwmDebugMemo", {190, 128, 83, 155});
    // Overrides the always-visible bar that memo() has just switched on.
    pwmDebugMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    anchors_->anchor(pwmSB, akLeft | akTop | akBottom);
    anchors_->anchor(pwmDebugMemo, akLeft | akTop | akBottom);
    QWidget* m = mapPanel;
    Label27 = label(m, "Label27", {16, 16, 86, 13}, "Tick Divisor 0-255");
    mapTickEdit = edit(m, "mapTickEdit", {16, 30, 49, 21}, "200");
    Label23 = label(m, "Label23", {16, 50, 28, 13}, "src bit");
    Label24 = label(m, "Label24", {70, 50, 33, 13}, "Invert?");
    Label25 = label(m, "Label25", {132, 50, 28, 13}, "dst bit");
    mapSB = scrollBox(m, "mapSB", {8, 64, 177, 257}, false);
    mapSetCountButton = button(m, "mapSetCountButton", {190, 21, 83, 25}, "Set Tick  Only");
    Label26 = label(m, "Label26", {192, 56, 52, 13}, "Count 0-32");
    mapCountEdit = edit(m, "mapCountEdit", {192, 68, 41, 21}, "1");
    mapConfigButton = button(m, "mapConfigButton", {190, 93, 83, 25}, "Config");
    mapDebugMemo = memo(m, "mapDebugMemo", {190, 128, 96, 190});
    anchors_->anchor(mapSB, akLeft | akTop | akBottom);
    anchors_->anchor(mapDebugMemo, akLeft | akTop | akBottom);

    // EEPROM tools.
    QWidget* e = GroupBox2;
    Label1 = label(e, "Label1", {13, 21, 119, 13}, "EEprom Addr (0 to 1FFF):");
    // The starting address is the top of the range given in the hint. It is hex text, like the
    // data value below.
    addrEdit = edit(e, "addrEdit", {13, 37, 121, 21}, "1FFF", plain,
                    "Location in EEPROM to Read, or Write.  Must be in Hex, between 0 and 1FFF");
    readBtn = button(e, "readBtn", {143, 36, 79, 25}, "Read Byte", "READ BYTE from EEPROM");
    Label2 = label(e, "Label2", {13, 58, 74, 13}, "Data (00 to FF):");
    dataEdit = edit(e, "dataEdit", {13, 72, 121, 21}, "00", plain, "Value to Write to EEPROM");
    // Not to be confused with WriteButton and ReadButton in the vendor request box: readBtn and
    // writeBtn belong to the EEPROM box.
    writeBtn = button(e, "writeBtn", {141, 68, 81, 25}, "Write Byte", "WRITE BYTE to EEPROM");

    // The three pages.
    DEFtabsheet = page(PageControl1, "DEFtabsheet", "DEF IO");
    iostructGB = groupBox(DEFtabsheet, "iostructGB", {0, 4, 425, 465}, "IO_STRUCT");
    iostructDIOConLabel =
        label(iostructGB, "iostructDIOConLabel", {4, 16, 143, 13}, "DIO Control Bytes 0 through N");
    iostructDIOBytesLabel =
        label(iostructGB, "iostructDIOBytesLabel", {4, 56, 133, 13}, "DIO Data Bytes 0 through N");
    Label28 = label(iostructGB, "Label28", {16, 104, 55, 13}, "ADC Config");
    Label29 = label(iostructGB, "Label29", {96, 104, 57, 13}, "8254 Config");
    Label30 = label(iostructGB, "Label30", {312, 104, 55, 13}, "DAC Config");
    adcSB = scrollBox(iostructGB, "adcSB", {8, 120, 65, 337});
    // An identifier can't begin with a digit, hence the leading underscore; the object name
    // repeats it so that the two match.
    _8254SB = scrollBox(iostructGB, "_8254SB", {80, 120, 217, 337});
    dacSB = scrollBox(iostructGB, "dacSB", {304, 120, 113, 337});
    defButton = button(iostructGB, "defButton", {312, 16, 105, 25}, "Config RAM DEF");
    // Sits just above the DAC column and shares its right edge: 376 + 41 and 304 + 113 both give
    // 417.
    def_DACSetEdit = edit(iostructGB, "def_DACSetEdit", {376, 88, 41, 21}, "0");

    wdgtabsheet = page(PageControl1, "wdgtabsheet", "WDG IO");
    // Repeats the arrangement of the DEF page: the byte labels, the column headings and the three
    // scroll boxes have the same places there. Only the top right corner differs, with the timeout
    // and its button. Move shared parts on both pages together.
    WDG_GB = groupBox(wdgtabsheet, "WDG_GB", {0, 4, 425, 465}, "IO_STRUCT");
    WDGiostructdioconLabel =
        label(WDG_GB, "WDGiostructdioconLabel", {4, 16, 143, 13}, "DIO Control Bytes 0 through N");
    WDGiostructdiobytesLabel =
        label(WDG_GB, "WDGiostructdiobytesLabel", {4, 56, 133, 13}, "DIO Data Bytes 0 through N");
    Label31 = label(WDG_GB, "Label31", {320, 8, 91, 13}, "Watchdog Timeout");
    wdgSecondsEdit = edit(WDG_GB, "wdgSecondsEdit", {320, 24, 89, 21}, "0000");
    wdgButton = button(WDG_GB, "wdgButton", {304, 48, 107, 25}, "Config RAM WDG");
    wdg_DACSetEdit = edit(WDG_GB, "wdg_DACSetEdit", {376, 88, 41, 21}, "0");
    Label33 = label(WDG_GB, "Label33", {16, 104, 55, 13}, "ADC Config");
    Label34 = label(WDG_GB, "Label34", {96, 104, 57, 13}, "8254 Config");
    Label35 = label(WDG_GB, "Label35", {312, 104, 55, 13}, "DAC Config");
    WDGadcSB = scrollBox(WDG_GB, "WDGadcSB", {8, 120, 65, 337});
    WDG_8254SB = scrollBox(WDG_GB, "WDG_8254SB", {80, 120, 217, 337});
    WDGdacSB = scrollBox(WDG_GB, "WDGdacSB", {304, 120, 113, 337});

    TabSheet1 = page(PageControl1, "TabSheet1", "DEBUG TEXT");
    ListData = memo(TabSheet1, "ListData", {0, 0, 433, 461});
    ListData->setFont(consoleFont(11));
    anchors_->fill(ListData);
    // Lies on top of the memo. It ends at 409 of the memo's 433, which leaves 24 pixels on the
    // right, where the memo's vertical bar runs.
    ListClear = button(TabSheet1, "ListClear", {390, 4, 19, 25}, "X");
    // The button and the memo are overlapping siblings; the one lower in the stack would be
    // covered and couldn't be clicked.
    ListClear->raise();

    // Names the starting page outright, so that it doesn't depend on which tab was added first.
    PageControl1->setCurrentWidget(DEFtabsheet);
}

} // namespace shell
