/*
 * Builds the DEF and WDG pages and moves a board's configuration between the board and their
 * editors. ReadPNPClick fetches the descriptor into the context's shared RuntimeFields, sizes the
 * editors by its counts, then loads the DEF record into them. The two config buttons go the other
 * way: they check the image size, gather the editors' texts, build an image from them and
 * PNPStruct, log it and send it. Both directions rely on PNPStruct, so the descriptor has to be
 * read before the editors match the board. The feature rows belong to another panel, reached
 * through DefFeatureEditors.
 */
#include "DeviceConfigPanel.h"

#include "ControlFactory.h"
#include "DebugLog.h"
#include "DefFeatureEditors.h"
#include "EditorKit.h"
#include "RuntimeFields.h"
#include "ToolContext.h"
#include "Wiring.h"

#include "board/BoardOperations.h"
#include "codec/HexCodec.h"
#include "config/DefImages.h"
#include "config/DefLayout.h"
#include "config/DefRecord.h"
#include "config/PnpDescriptor.h"
#include "device/ResultCodes.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QScrollArea>
#include <QStringList>

namespace tools {

namespace {

// The two DIO rows and their captions lie in a scroll box of their own, so that a wide
// board's rows scroll sideways instead of running under the controls to their right. Up to
// nine editors a row it does not scroll, and they stand where the design puts them.
QScrollArea* dioRowsBox(QGroupBox* group, const char* name) {
    QScrollArea* box = scrollBox(group, name, {2, 14, 299, 90}, false);
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Drawn as part of the group box, as the rows were.
    box->viewport()->setAutoFillBackground(false);
    // QScrollArea switches its content to filling its own background when the content is set, so
    // this has to come after the box is made.
    box->widget()->setAutoFillBackground(false);
    return box;
}

// A caption in the DIO rows' box, at its design place in the group box.
QLabel* dioCaption(QScrollArea* box, const char* name, Place place, const QString& caption) {
    // Captions are designed in group box coordinates but live in the scrolled content. If the
    // viewport starts at (2, 14), a caption designed at (4, 16) goes to (2, 2) and still appears
    // at its design place.
    const QPoint origin = box->viewport()->mapTo(box->parentWidget(), QPoint(0, 0));
    place.left -= origin.x();
    place.top -= origin.y();
    return label(box->widget(), name, place, caption);
}

} // namespace

// The containers come first because both IoStructEditors take pointers to them. The buttons are
// wired last, when all that their handlers use exists.
DeviceConfigPanel::DeviceConfigPanel(ToolContext& context, QWidget* client, QWidget* defPage,
                                     QWidget* wdgPage, DefFeatureEditors& features, QObject* parent)
    : QObject(parent), context_(context), features_(features) {
    setObjectName("DeviceConfigPanel");
    ReadPNP = button(client, "ReadPNP", {13, 4, 164, 25}, "Read PNP+DEF",
                     "Click Once before anything else per card");

    iostructGB = groupBox(defPage, "iostructGB", {0, 4, 425, 465}, "IO_STRUCT");
    dioSB = dioRowsBox(iostructGB, "dioSB");
    iostructDIOConLabel =
        dioCaption(dioSB, "iostructDIOConLabel", {4, 16, 143, 13}, "DIO Control Bytes 0 through N");
    iostructDIOBytesLabel =
        dioCaption(dioSB, "iostructDIOBytesLabel", {4, 56, 133, 13}, "DIO Data Bytes 0 through N");
    Label28 = label(iostructGB, "Label28", {16, 104, 55, 13}, "ADC Config");
    Label29 = label(iostructGB, "Label29", {96, 104, 57, 13}, "8254 Config");
    Label30 = label(iostructGB, "Label30", {312, 104, 55, 13}, "DAC Config");
    adcSB = scrollBox(iostructGB, "adcSB", {8, 120, 65, 337});
    _8254SB = scrollBox(iostructGB, "_8254SB", {80, 120, 217, 337});
    dacSB = scrollBox(iostructGB, "dacSB", {304, 120, 113, 337});
    defButton = button(iostructGB, "defButton", {312, 16, 105, 25}, "Config RAM DEF");
    def_DACSetEdit = edit(iostructGB, "def_DACSetEdit", {376, 88, 41, 21}, "0");

    WDG_GB = groupBox(wdgPage, "WDG_GB", {0, 4, 425, 465}, "IO_STRUCT");
    WDGdioSB = dioRowsBox(WDG_GB, "WDGdioSB");
    WDGiostructdioconLabel = dioCaption(WDGdioSB, "WDGiostructdioconLabel", {4, 16, 143, 13},
                                        "DIO Control Bytes 0 through N");
    WDGiostructdiobytesLabel = dioCaption(WDGdioSB, "WDGiostructdiobytesLabel", {4, 56, 133, 13},
                                          "DIO Data Bytes 0 through N");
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

    defEditors = std::make_unique<IoStructEditors>(
        context_,
        IoStructPlaces{iostructGB, dioSB, iostructDIOConLabel, iostructDIOBytesLabel, adcSB,
                       _8254SB, dacSB, def_DACSetEdit},
        QStringLiteral("Def"), IoStructEditors::UpperCase::everyEdit);
    wdgEditors = std::make_unique<IoStructEditors>(
        context_,
        IoStructPlaces{WDG_GB, WDGdioSB, WDGiostructdioconLabel, WDGiostructdiobytesLabel, WDGadcSB,
                       WDG_8254SB, WDGdacSB, wdg_DACSetEdit},
        QStringLiteral("Wdg"), IoStructEditors::UpperCase::notAdcNorDioCon);

    onClick(context_, ReadPNP, this, &DeviceConfigPanel::ReadPNPClick);
    onClick(context_, defButton, this, &DeviceConfigPanel::defButtonClick);
    onClick(context_, wdgButton, this, &DeviceConfigPanel::wdgButtonClick);
}

DeviceConfigPanel::~DeviceConfigPanel() = default;

namespace {

QString text(const std::string& value) {
    return QString::fromStdString(value);
}

// The user's decimal separator, for the numbers of the DEF description.
char decimalSeparator() {
    // The result is a single char, so a separator outside ASCII falls back to a point: ',' stays
    // ',', while U+066B becomes '.'.
    const QString point = QLocale::system().decimalPoint();
    const QChar first = point.isEmpty() ? QChar('.') : point.front();
    return first.unicode() < 0x80 ? static_cast<char>(first.unicode()) : '.';
}

// Hands a table read's outcome to the result line. Returns whether the read succeeded.
bool showTableResult(ToolContext& context, const board::TableReply& reply) {
    return context.ShowResult(reply.code()) == 0;
}

// Joins the lines into one text, which the log splits again at the breaks, so three lines cost one
// append. An empty list still appends an empty text.
void appendLines(DebugLog& log, const std::vector<std::string>& lines) {
    QStringList joined;
    for (const std::string& line : lines)
        joined << text(line);
    log.append(joined.join(QStringLiteral("\r\n")));
}

} // namespace

void DeviceConfigPanel::ReadPNPClick(QObject*) {
    RuntimeFields& f = context_.fields();
    DebugLog& log = context_.debugLog();
    // Invalidated before the read, so a failed read returns without the earlier descriptor still
    // passing for the current one.
    f.invalidateDescriptor();
    log.separate();
    const board::DescriptorReply reply = board::ReadDescriptor(context_.library());
    if (!showTableResult(context_, reply.table))
        return;
    // An empty table is a successful read, so the handler goes on: the editors are sized by the
    // counts PNPStruct then holds, and LoadDEFIntoEditors decides by PNPValid whether to read on.
    if (reply.table.empty()) {
        log.append(QStringLiteral("The pnp table is empty"));
    } else {
        f.setDescriptor(reply.descriptor);
        appendLines(log, config::PnpDescriptionLines(f.PNPStruct));
    }
    log.separate();
    // The rows must exist before the record's texts are shown in them.
    BuildConfigEditors();
    LoadDEFIntoEditors();
}

// The two pages are joined with | and not ||, which would skip the WDG page whenever the DEF page
// had made editors. The feature rows are likewise resized before either result is tested.
void DeviceConfigPanel::BuildConfigEditors() {
    const config::PnpDescriptor& counts = context_.fields().PNPStruct;
    // Each owner holds the drawing of its own containers, and only while it changes them.
    const bool pagesMade = defEditors->resize(counts) | wdgEditors->resize(counts);
    const bool rowsMade = features_.resizeRows(counts.PWMMaxChannels, counts.MAPMaxOps);
    // If any owner made an editor, all three redo their part of the Tab order; a read that makes
    // nothing leaves it alone.
    if (pagesMade || rowsMade) {
        defEditors->addToTabChain();
        wdgEditors->addToTabChain();
        features_.addRowsToTabChain();
    }
}

void DeviceConfigPanel::LoadDEFIntoEditors() {
    RuntimeFields& f = context_.fields();
    if (!f.PNPValid)
        return;
    DebugLog& log = context_.debugLog();
    log.separate();
    const board::TableReply record = board::ReadDefRecord(context_.library());
    // The result is shown even for an empty record. In both cases the editors keep their former
    // texts.
    if (!showTableResult(context_, record) || record.empty())
        return;
    const config::DefReading reading =
        config::ReadDefRecord(f.PNPStruct, record.bytes, decimalSeparator());

    // One reading supplies both the editor texts and the log lines, so the two describe the same
    // bytes.
    const config::DefEditorTexts& t = reading.editors;
    features_.showSettings(t);
    showText(wdgSecondsEdit, t.wdgSeconds);
    defEditors->show(t.defIo);
    wdgEditors->show(t.wdgIo);

    appendLines(log, reading.lines);
}

// Dumps from offset 0 over the whole image: 40 bytes are logged as offsets 0 to 39.
void DeviceConfigPanel::logImage(const std::vector<std::uint8_t>& image) {
    const auto length = static_cast<std::uint32_t>(image.size());
    context_.debugLog().append(text(codec::HexDump(0, length, image, std::string())));
}

void DeviceConfigPanel::defButtonClick(QObject*) {
    RuntimeFields& f = context_.fields();
    // An image the board cannot take is refused in the error box before any field is read.
    board::CheckImageSize(board::Image::Def, f.PNPStruct);
    // The texts come from three owners: the feature panel, the watchdog edit and both IO pages.
    // What stands on the WDG page is therefore handed to the DEF image too, not only to the WDG
    // one.
    config::DefEditorTexts texts;
    features_.readSettings(texts);
    texts.wdgSeconds = textOf(wdgSecondsEdit);
    texts.defIo = defEditors->texts();
    texts.wdgIo = wdgEditors->texts();
    // A text that is not a number ends the handler here, before anything is logged or sent.
    const std::vector<std::uint8_t> image = config::BuildDefImage(f.PNPStruct, texts);
    // Logged first, so the log holds the bytes even when the write fails.
    logImage(image);
    context_.ShowResult(board::WriteDefImage(context_.library(), image));
}

// Uses only the timeout and the WDG page's editors; the feature settings and the DEF page take no
// part. As for DEF, the size check precedes any reading of editors, and the image is complete
// before it is logged or sent.
void DeviceConfigPanel::wdgButtonClick(QObject*) {
    RuntimeFields& f = context_.fields();
    board::CheckImageSize(board::Image::Wdg, f.PNPStruct);
    const std::vector<std::uint8_t> image =
        config::BuildWdgImage(f.PNPStruct, textOf(wdgSecondsEdit), wdgEditors->texts());
    logImage(image);
    context_.ShowResult(board::WriteWdgImage(context_.library(), image));
}

} // namespace tools
