/*
 * Builds the tick, debounce, latch, PWM and MAP controls and sends their settings to the board.
 * Plain settings go through sendFeature, which turns edits into the values of one command; the PWM
 * and MAP Config buttons build a whole table from their rows, list it in a memo and send it. The
 * same edits also serve the DEF record: the configuration panel sizes the rows with resizeRows,
 * fills them with showSettings and collects them with readSettings. Texts stay as typed until a
 * command or an image is built from them.
 */
#include "FeaturePanel.h"

#include "Anchors.h"
#include "ControlFactory.h"
#include "EditorKit.h"
#include "Memo.h"
#include "ToolContext.h"
#include "Wiring.h"

#include "board/BoardOperations.h"
#include "config/FeatureCommands.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>

namespace tools {

namespace {

// Appends one by one, in order, to what the memo already holds; the callers clear it first.
void showLines(QPlainTextEdit* memo, const std::vector<std::string>& lines) {
    for (const std::string& line : lines)
        appendMemoLine(memo, QString::fromStdString(line));
}

} // namespace

// The order matters: the row tables are given pwmSB and mapSB, which createControls makes, and
// wireEvents needs the buttons and edits to exist.
FeaturePanel::FeaturePanel(ToolContext& context, QWidget* client, QObject* parent)
    : QObject(parent), context_(context), anchors_(new Anchors(this)) {
    setObjectName("FeaturePanel");
    createControls(client);
    pwmTable = std::make_unique<BitRowTable>(context_, pwmSB, QStringLiteral("PwmRows"));
    mapTable = std::make_unique<BitRowTable>(context_, mapSB, QStringLiteral("MapRows"));
    wireEvents();
}

FeaturePanel::~FeaturePanel() = default;

void FeaturePanel::createControls(QWidget* client) {
    GlobalTickPanel =
        groupBox(client, "GlobalTickPanel", {456, 328, 161, 73}, "Global Tick Config");
    DEBPanel = groupBox(client, "DEBPanel", {456, 408, 161, 113}, "DEBounce Config");
    LATCHPanel = groupBox(client, "LATCHPanel", {456, 528, 161, 73}, "LATCH Config");
    pwmPanel =
        groupBox(client, "pwmPanel", {656, 328, 281, 291}, "PWM Config ( all numbers decimal! ) ");
    mapPanel = groupBox(client, "mapPanel", {944, 328, 289, 323}, "MAP Config");
    SetDefaults =
        button(client, "SetDefaults", {12, 626, 185, 25}, "Write Setup Into EEPROM (DEF)");
    RestoreDefaults =
        button(client, "RestoreDefaults", {204, 626, 185, 25}, "Restore Factory Defaults (DEF)");
    // The two table boxes are tied to top and bottom, so they stretch with the client's height.
    // The two buttons have no akTop and so move with the bottom edge instead. The scroll boxes and
    // memos inside the table boxes are tied like the boxes, to use the added height.
    anchors_->anchor(pwmPanel, akLeft | akTop | akBottom);
    anchors_->anchor(mapPanel, akLeft | akTop | akBottom);
    anchors_->anchor(SetDefaults, akLeft | akBottom);
    anchors_->anchor(RestoreDefaults, akLeft | akBottom);

    Label14 = label(LATCHPanel, "Label14", {11, 24, 112, 13}, "Tick Divisor (hex 00-FF)");
    latchEdit = edit(LATCHPanel, "latchEdit", {16, 40, 41, 21}, "0");
    latchBtn = button(LATCHPanel, "latchBtn", {64, 37, 75, 25}, "Config");
    Label15 = label(DEBPanel, "Label15", {11, 24, 112, 13}, "Tick Divisor (hex 00-FF)");
    debTickEdit = edit(DEBPanel, "debTickEdit", {16, 40, 41, 21}, "0");
    Label16 = label(DEBPanel, "Label16", {14, 64, 94, 13}, "Timeconstant 00-FF");
    debTimeEdit = edit(DEBPanel, "debTimeEdit", {16, 80, 41, 21}, "0");
    Button1 = button(DEBPanel, "Button1", {64, 77, 75, 25}, "Config");
    Label17 = label(GlobalTickPanel, "Label17", {8, 16, 144, 13}, "Global Tick Divisor FB4F-0001");
    globalTickEdit = edit(GlobalTickPanel, "globalTickEdit", {3, 35, 65, 21}, "0");
    Button2 = button(GlobalTickPanel, "Button2", {80, 32, 75, 25}, "Config");

    QWidget* p = pwmPanel;
    Label20 = label(p, "Label20", {16, 16, 86, 13}, "Tick Divisor 0-255");
    pwmTickEdit = edit(p, "pwmTickEdit", {16, 28, 49, 21}, "200");
    Label18 = label(p, "Label18", {16, 50, 39, 13}, "bit index");
    Label19 = label(p, "Label19", {70, 50, 33, 13}, "Invert?");
    Label21 = label(p, "Label21", {116, 50, 48, 13}, "duty cycle");
    pwmSB = scrollBox(p, "pwmSB", {8, 64, 177, 219}, false);
    pwmSetCountButton = button(p, "pwmSetCountButton", {190, 21, 83, 25}, "Set Tick Only");
    Label22 = label(p, "Label22", {190, 56, 46, 13}, "Count 0-8");
    pwmCountEdit = edit(p, "pwmCountEdit", {190, 68, 49, 21}, "8");
    pwmConfigButton = button(p, "pwmConfigButton", {190, 93, 83, 25}, "Config");
    pwmDebugMemo = memo(p, "pwmDebugMemo", {190, 128, 83, 155});
    // A scroll bar would take part of the memo's 83 pixels of width. The text can still be
    // scrolled with the wheel or the caret.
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
    // The boxes are narrower than a row: its right margin is cut, as for a row aligned to
    // the box's top, rather than scrolled sideways.
    for (QScrollArea* box : {pwmSB, mapSB})
        box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

// Both results are stored before they are combined; calling resize inside the || would leave the
// MAP rows unresized whenever a PWM row was made.
bool FeaturePanel::resizeRows(std::size_t pwmChannels, std::size_t mapOperations) {
    const bool pwmMade = pwmTable->resize(pwmChannels);
    const bool mapMade = mapTable->resize(mapOperations);
    return pwmMade || mapMade;
}

void FeaturePanel::addRowsToTabChain() const {
    for (const BitRowTable* table : {pwmTable.get(), mapTable.get()}) {
        // Each table has a chain of its own that starts at its scroll box. With two PWM rows the
        // order becomes pwmSB, the three controls of row one, those of row two, then whatever
        // followed pwmSB before. A single chain over both tables would pull the MAP rows away from
        // their box.
        TabChain chain(table == pwmTable.get() ? pwmSB : mapSB);
        for (const BitRow& row : table->rows) {
            // Left to right as the captions stand: bit index, invert, duty cycle for PWM; source
            // bit, invert, destination bit for MAP.
            chain.add(row.LeftEdit);
            chain.add(row.InvertCheck);
            chain.add(row.RightEdit);
        }
    }
}

// The rows have to be resized for the board before this is called, as the texts go into rows that
// already exist. Edits that already hold their text are not set again.
void FeaturePanel::showSettings(const config::DefEditorTexts& texts) {
    showText(globalTickEdit, texts.globalTick);
    showText(debTickEdit, texts.debTick);
    showText(debTimeEdit, texts.debTime);
    showText(latchEdit, texts.latchTick);
    showText(pwmTickEdit, texts.pwmTick);
    pwmTable->show(texts.pwm);
    showText(pwmCountEdit, texts.pwmCount);
    showText(mapTickEdit, texts.mapTick);
    mapTable->show(texts.map);
    showText(mapCountEdit, texts.mapCount);
}

// Copies the texts without checking them; the number check comes when the image is built. The
// count edits are read apart from the rows, so a count need not equal the number of rows. The
// caller fills in the watchdog and IO fields itself.
void FeaturePanel::readSettings(config::DefEditorTexts& texts) const {
    texts.globalTick = textOf(globalTickEdit);
    texts.debTick = textOf(debTickEdit);
    texts.debTime = textOf(debTimeEdit);
    texts.latchTick = textOf(latchEdit);
    texts.pwmTick = textOf(pwmTickEdit);
    texts.pwm = pwmTable->texts();
    texts.pwmCount = textOf(pwmCountEdit);
    texts.mapTick = textOf(mapTickEdit);
    texts.map = mapTable->texts();
    texts.mapCount = textOf(mapCountEdit);
}

void FeaturePanel::wireEvents() {
    onClick(context_, SetDefaults, this, &FeaturePanel::SetDefaultsClick);
    onClick(context_, RestoreDefaults, this, &FeaturePanel::RestoreDefaultsClick);
    onClick(context_, latchBtn, this, &FeaturePanel::latchBtnClick);
    onClick(context_, Button1, this, &FeaturePanel::Button1Click);
    onClick(context_, Button2, this, &FeaturePanel::Button2Click);
    onClick(context_, pwmSetCountButton, this, &FeaturePanel::pwmSetCountButtonClick);
    onClick(context_, pwmConfigButton, this, &FeaturePanel::pwmConfigButtonCick);
    onClick(context_, mapSetCountButton, this, &FeaturePanel::mapSetCountButtonClick);
    onClick(context_, mapConfigButton, this, &FeaturePanel::mapConfigButtonClick);
    for (QLineEdit* e :
         {latchEdit, debTickEdit, debTimeEdit, globalTickEdit, pwmTickEdit, pwmCountEdit})
        context_.useEditKeyPress(e);
}

device::DeviceLibrary& FeaturePanel::library() {
    return context_.library();
}

// Only the library is handed over, so texts standing in the editors take no part in this.
void FeaturePanel::SetDefaultsClick(QObject*) {
    context_.ShowResult(board::WriteSetupIntoEeprom(library()));
}

// The editors are not refreshed afterwards: they show their former texts until the DEF record is
// read again.
void FeaturePanel::RestoreDefaultsClick(QObject*) {
    context_.ShowResult(board::RestoreFactoryDefaults(library()));
}

// Texts are matched to the command's fields by position, so the list must follow the command's
// field order and have one edit for each field. For the debounce command, the first value comes
// from debTickEdit and the second from debTimeEdit.
void FeaturePanel::sendFeature(const config::FeatureCommand& command,
                               std::initializer_list<const QLineEdit*> edits) {
    std::vector<std::string> texts;
    for (const QLineEdit* edit : edits)
        texts.push_back(textOf(edit));
    // A text that is not a number ends the handler here, before anything is sent.
    const std::vector<std::uint32_t> values = config::FieldValuesFromTexts(command, texts);
    context_.ShowResult(board::SendFeatureCommand(library(), command, values));
}

void FeaturePanel::latchBtnClick(QObject*) {
    sendFeature(config::LatchCommand, {latchEdit});
}

void FeaturePanel::Button1Click(QObject*) {
    sendFeature(config::DebCommand, {debTickEdit, debTimeEdit});
}

void FeaturePanel::Button2Click(QObject*) {
    sendFeature(config::GlobalTickCommand, {globalTickEdit});
}

// Sends the tick divisor alone; the rows and the count edit are not read, unlike in
// pwmConfigButtonCick.
void FeaturePanel::pwmSetCountButtonClick(QObject*) {
    sendFeature(config::PwmTickCommand, {pwmTickEdit});
}

void FeaturePanel::mapSetCountButtonClick(QObject*) {
    sendFeature(config::MapTickCommand, {mapTickEdit});
}

// The memo is cleared before the texts are converted, so if the conversion ends the handler the
// memo stays empty instead of showing an earlier table.
void FeaturePanel::pwmConfigButtonCick(QObject*) {
    clearMemo(pwmDebugMemo);
    const std::vector<config::BitRowTexts> rows = pwmTable->texts();
    const config::PwmTable table =
        config::PwmTableFrom(textOf(pwmTickEdit), rows, textOf(pwmCountEdit));
    // The number of rows goes along because it can differ from the typed count: pwmCountEdit
    // starts at 8, while a board may have four channels. Listing comes before sending, so the memo
    // shows the table even when the board refuses it.
    showLines(pwmDebugMemo, config::PwmTableLines(table, rows.size()));
    context_.ShowResult(board::ConfigurePwm(library(), table));
}

// Works like the PWM handler, with the MAP rows and memo: clear, read the rows, build the table,
// list it, send it. The table is built once, so the memo and the board get the same values.
void FeaturePanel::mapConfigButtonClick(QObject*) {
    clearMemo(mapDebugMemo);
    const std::vector<config::BitRowTexts> rows = mapTable->texts();
    const config::MapTable table =
        config::MapTableFrom(textOf(mapTickEdit), rows, textOf(mapCountEdit));
    showLines(mapDebugMemo, config::MapTableLines(table, rows.size()));
    context_.ShowResult(board::ConfigureMap(library(), table));
}

} // namespace tools
