#include "DeviceConfigPanel.h"

#include "ControlFactory.h"
#include "Controls.h"
#include "DebugLog.h"
#include "ToolContext.h"
#include "Wiring.h"

#include "codec/HexCodec.h"
#include "config/DefImages.h"
#include "config/DefLayout.h"
#include "config/DefRecord.h"
#include "config/PnpDescriptor.h"
#include "device/DeviceLibrary.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStringList>

namespace tools {

DeviceConfigPanel::DeviceConfigPanel(ToolContext& context, QWidget* client, QWidget* defPage,
                                     QWidget* wdgPage, QScrollArea* pwmRowsBox,
                                     QScrollArea* mapRowsBox, DefSettingEdits settings,
                                     QObject* parent)
    : QObject(parent), context_(context), pwmRowsBox_(pwmRowsBox), mapRowsBox_(mapRowsBox),
      settings_(settings) {
    setObjectName("DeviceConfigPanel");
    ReadPNP = button(client, "ReadPNP", {13, 4, 164, 25}, "Read PNP+DEF",
                     "Click Once before anything else per card");

    iostructGB = groupBox(defPage, "iostructGB", {0, 4, 425, 465}, "IO_STRUCT");
    iostructDIOConLabel =
        label(iostructGB, "iostructDIOConLabel", {4, 16, 143, 13}, "DIO Control Bytes 0 through N");
    iostructDIOBytesLabel =
        label(iostructGB, "iostructDIOBytesLabel", {4, 56, 133, 13}, "DIO Data Bytes 0 through N");
    Label28 = label(iostructGB, "Label28", {16, 104, 55, 13}, "ADC Config");
    Label29 = label(iostructGB, "Label29", {96, 104, 57, 13}, "8254 Config");
    Label30 = label(iostructGB, "Label30", {312, 104, 55, 13}, "DAC Config");
    adcSB = scrollBox(iostructGB, "adcSB", {8, 120, 65, 337});
    _8254SB = scrollBox(iostructGB, "_8254SB", {80, 120, 217, 337});
    dacSB = scrollBox(iostructGB, "dacSB", {304, 120, 113, 337});
    defButton = button(iostructGB, "defButton", {312, 16, 105, 25}, "Config RAM DEF");
    def_DACSetEdit = edit(iostructGB, "def_DACSetEdit", {376, 88, 41, 21}, "0");

    WDG_GB = groupBox(wdgPage, "WDG_GB", {0, 4, 425, 465}, "IO_STRUCT");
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

    onClick(context_, ReadPNP, this, &DeviceConfigPanel::ReadPNPClick);
    onClick(context_, defButton, this, &DeviceConfigPanel::defButtonClick);
    onClick(context_, wdgButton, this, &DeviceConfigPanel::wdgButtonClick);

    // The PWM and MAP boxes are narrower than a row: its right margin is cut, as for a row
    // aligned to the box's top, rather than scrolled sideways.
    for (QScrollArea* box : {pwmRowsBox_, mapRowsBox_})
        box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

namespace {

using device::vendor::TableBuffer;

// Holds the drawing of the containers that receive the editors while they are rebuilt, and
// gives it back however the rebuild ends; they are drawn once, afterwards. Only they are held:
// giving a widget its drawing back repaints everything it holds, and the rest of the window
// does not change.
class RedrawFreeze {
public:
    // rowBoxes: the scroll boxes whose rows are rebuilt; their contents are also kept out of
    // sight meanwhile, so that each is drawn afterwards as one area rather than row by row.
    RedrawFreeze(std::initializer_list<QWidget*> containers,
                 std::initializer_list<QScrollArea*> rowBoxes)
        : focus_(QApplication::focusWidget()) {
        for (QWidget* c : containers) {
            held_.push_back({c, c->updatesEnabled()});
            c->setUpdatesEnabled(false);
        }
        for (QScrollArea* box : rowBoxes) {
            if (box->widget()->isVisibleTo(box)) {
                hidden_.push_back(box->widget());
                box->widget()->hide();
            }
        }
    }
    ~RedrawFreeze() {
        for (const auto& [container, wasEnabled] : held_)
            container->setUpdatesEnabled(wasEnabled);
        for (QWidget* content : hidden_)
            content->show();
        // An editor that had the focus and is still there keeps it.
        if (focus_ && focus_->isVisible() && QApplication::focusWidget() != focus_)
            focus_->setFocus();
    }
    RedrawFreeze(const RedrawFreeze&) = delete;
    RedrawFreeze& operator=(const RedrawFreeze&) = delete;

private:
    QPointer<QWidget> focus_;
    std::vector<std::pair<QWidget*, bool>> held_;
    std::vector<QWidget*> hidden_;
};

void destroy(QLineEdit* edit) {
    delete edit;
}
// A row's panel owns the row's other controls.
void destroy(const BitRow& row) {
    delete row.Panel;
}
void destroy(const CtrBlockRow& row) {
    delete row.Panel;
}

// The resize rule: editors past the new count go, DEF before WDG; those below it stay as they
// are; missing ones are made, DEF before WDG. twins (the WDG page's) is null for the PWM and
// MAP rows. make(wdg, i) creates editor i.
template <typename Editor, typename Make>
void resizeEditors(std::vector<Editor>& editors, std::vector<Editor>* twins, std::size_t count,
                   Make make) {
    const std::size_t current = editors.size();
    for (std::size_t i = count; i < current; ++i) {
        destroy(editors[i]);
        if (twins)
            destroy((*twins)[i]);
    }
    if (count < current) {
        editors.resize(count);
        if (twins)
            twins->resize(count);
    }
    for (std::size_t i = current; i < count; ++i) {
        editors.push_back(make(false, i));
        if (twins)
            twins->push_back(make(true, i));
    }
}

// The scroll box's content grows with its rows, so that they scroll.
void fitContent(QScrollArea* box, int width, int height) {
    box->widget()->resize(height > 0 ? width : 0, height);
}

QString text(const std::string& value) {
    return QString::fromStdString(value);
}
std::string text(const QLineEdit* edit) {
    return edit->text().toStdString();
}

// The user's decimal separator, for the numbers of the DEF description.
char decimalSeparator() {
    const QString point = QLocale::system().decimalPoint();
    const QChar first = point.isEmpty() ? QChar('.') : point.front();
    return first.unicode() < 0x80 ? static_cast<char>(first.unicode()) : '.';
}

void appendLines(DebugLog& log, const std::vector<std::string>& lines) {
    QStringList joined;
    for (const std::string& line : lines)
        joined << text(line);
    log.append(joined.join(QStringLiteral("\r\n")));
}

// The mode combo offers modes 0 to 5; a loaded mode of 6 or 7 leaves it without a selection
// and is kept on the combo, so that writing the image back sends it unchanged.
const char* const loadedModeProperty = "loadedMode";
constexpr int modeItems = 6;

void showMode(QComboBox* combo, int mode) {
    combo->setProperty(loadedModeProperty, mode);
    combo->setCurrentIndex(mode < modeItems ? mode : -1);
}
int modeOf(const QComboBox* combo) {
    return combo->currentIndex() >= 0 ? combo->currentIndex()
                                      : combo->property(loadedModeProperty).toInt();
}

// Sizes of the run-time editors, in pixels.
constexpr int columnStep = 18, columnLeft = 3, columnTop = 3, columnEditWidth = 40;
constexpr int rowStep = 32, rowLeft = 3, rowEditWidth = 30;
constexpr int dioConTop = 32, dioTop = 72;
constexpr int counterRowHeight = 96, bitRowHeight = 24, rowPanelWidth = 193;

} // namespace

DeviceConfigPanel::IoPage DeviceConfigPanel::defIo() {
    RuntimeFields& f = context_.fields();
    return {f.DefAdcEdits, f.DefDioConEdits, f.DefDioEdits,
            f.DefCtrRows,  f.DefDacEdits,    def_DACSetEdit};
}

DeviceConfigPanel::IoPage DeviceConfigPanel::wdgIo() {
    RuntimeFields& f = context_.fields();
    return {f.WdgAdcEdits, f.WdgDioConEdits, f.WdgDioEdits,
            f.WdgCtrRows,  f.WdgDacEdits,    wdg_DACSetEdit};
}

DeviceConfigPanel::TableOutcome DeviceConfigPanel::readTable(const device::vendor::VendorRead& read,
                                                             TableBuffer& table) {
    device::DeviceLibrary& library = context_.library();
    std::uint32_t length = 1;
    if (context_.ShowResult(library.GenericVendorRead(device::diOnly, read.request, read.value,
                                                      read.index, length, table)) != 0)
        return TableOutcome::failed;
    // An erased table reads 0xFF.
    if (table[0] == 0xFF)
        table[0] = 0;
    if (table[0] == 0)
        return TableOutcome::empty;
    length = table[0] + 1u;
    if (context_.ShowResult(library.GenericVendorRead(device::diOnly, read.request, read.value,
                                                      read.index, length, table)) != 0)
        return TableOutcome::failed;
    return TableOutcome::read;
}

void DeviceConfigPanel::ReadPNPClick(QObject*) {
    RuntimeFields& f = context_.fields();
    DebugLog& log = context_.debugLog();
    f.PNPValid = 0;
    log.separate();
    TableBuffer reply{};
    switch (readTable(device::vendor::PnpDescriptorRead, reply)) {
    case TableOutcome::failed:
        return;
    case TableOutcome::empty:
        log.append(QStringLiteral("The pnp table is empty"));
        break;
    case TableOutcome::read:
        f.PNPStruct = config::PnpDescriptorFromReply(reply);
        appendLines(log, config::PnpDescriptionLines(f.PNPStruct));
        f.PNPValid = 1;
        break;
    }
    log.separate();
    BuildConfigEditors();
    LoadDEFIntoEditors();
}

QLineEdit* DeviceConfigPanel::createEdit(QWidget* container, const QString& name, int left, int top,
                                         int width, const QString& initial, bool upperCase) {
    QLineEdit* e = edit(container, name.toLatin1().constData(), {left, top, width, 18}, initial);
    if (upperCase)
        context_.useEditKeyPress(e);
    e->show();
    return e;
}

CtrBlockRow DeviceConfigPanel::createCounterRow(QScrollArea* box, const QString& name,
                                                std::size_t index) {
    const int i = static_cast<int>(index);
    CtrBlockRow row;
    row.Panel = new QWidget(box->widget());
    setDesignPlace(row.Panel, name.toLatin1().constData(),
                   {0, counterRowHeight * i, rowPanelWidth, counterRowHeight});
    // As wide as its panel: the caption always fits.
    row.Caption = label(row.Panel, "Caption", {0, 0, rowPanelWidth, 13},
                        QStringLiteral("8254 #%1").arg(i), false);
    for (int j = 0; j < 3; ++j) {
        const auto name = [j](const char* control) { return control + QByteArray::number(j); };
        auto* combo = new PickList(row.Panel);
        setDesignPlace(combo, name("ModeCombo").constData(), {3, 24 * j + 14, 41, 21});
        combo->addItems({"0", "1", "2", "3", "4", "5"});
        combo->setCurrentIndex(0);
        row.ModeCombo[j] = combo;
        row.LoadCheck[j] = rowCheckBox(row.Panel, name("LoadCheck").constData(),
                                       {49, 24 * j + 15, 50, 21}, QStringLiteral("Load?"));
        row.LoadEdit[j] = edit(row.Panel, name("LoadEdit").constData(), {102, 24 * j + 12, 40, 18},
                               QStringLiteral("0000"));
        context_.useEditKeyPress(row.LoadEdit[j]);
    }
    row.Panel->show();
    return row;
}

QCheckBox* DeviceConfigPanel::rowCheckBox(QWidget* panel, const char* name, Place place,
                                          const QString& caption) {
    auto* box = new QCheckBox(caption, panel);
    setDesignPlace(box, name, place);
    // Like every check box, at least as wide as its caption needs; the rows' boxes all have
    // the same few captions, so each one's width is found once.
    auto known = rowCheckWidths_.find(caption);
    if (known == rowCheckWidths_.end())
        known = rowCheckWidths_.emplace(caption, box->sizeHint().width()).first;
    if (known->second > place.width)
        box->resize(known->second, place.height);
    return box;
}

BitRow DeviceConfigPanel::createBitRow(QScrollArea* box, const QString& name, std::size_t index) {
    BitRow row;
    row.Panel = new QWidget(box->widget());
    setDesignPlace(row.Panel, name.toLatin1().constData(),
                   {0, bitRowHeight * static_cast<int>(index), rowPanelWidth, bitRowHeight});
    row.LeftEdit = edit(row.Panel, "LeftEdit", {8, 8, 41, 21}, QStringLiteral("0"));
    context_.useEditKeyPress(row.LeftEdit);
    row.InvertCheck = rowCheckBox(row.Panel, "InvertCheck", {72, 8, 25, 17}, QString());
    row.RightEdit = edit(row.Panel, "RightEdit", {120, 8, 41, 21}, QStringLiteral("100"));
    context_.useEditKeyPress(row.RightEdit);
    row.Panel->show();
    return row;
}

void DeviceConfigPanel::BuildConfigEditors() {
    const RedrawFreeze freeze(
        {iostructGB, WDG_GB, pwmRowsBox_, mapRowsBox_},
        {adcSB, WDGadcSB, _8254SB, WDG_8254SB, dacSB, WDGdacSB, pwmRowsBox_, mapRowsBox_});
    RuntimeFields& f = context_.fields();
    const config::PnpDescriptor& pnp = f.PNPStruct;
    const auto named = [](const char* array, std::size_t i) {
        return QStringLiteral("%1%2").arg(QLatin1String(array)).arg(i);
    };

    // A column of edits in a scroll box, 18 pixels apart.
    const auto column = [&](QScrollArea* defBox, QScrollArea* wdgBox, const char* defName,
                            const char* wdgName, const QString& initial, bool wdgUpperCase) {
        return [=, this](bool wdg, std::size_t i) {
            return createEdit((wdg ? wdgBox : defBox)->widget(), named(wdg ? wdgName : defName, i),
                              columnLeft, columnStep * static_cast<int>(i) + columnTop,
                              columnEditWidth, initial, !wdg || wdgUpperCase);
        };
    };
    // A row of edits straight in the page's group box, 32 pixels apart.
    const auto row = [&](int top, const char* defName, const char* wdgName, bool wdgUpperCase) {
        return [=, this](bool wdg, std::size_t i) {
            return createEdit(wdg ? WDG_GB : iostructGB, named(wdg ? wdgName : defName, i),
                              rowStep * static_cast<int>(i) + rowLeft, top, rowEditWidth,
                              QStringLiteral("00"), !wdg || wdgUpperCase);
        };
    };
    const auto fitColumns = [](QScrollArea* a, QScrollArea* b, std::size_t n) {
        for (QScrollArea* box : {a, b})
            fitContent(box, columnLeft + columnEditWidth,
                       n == 0 ? 0 : columnStep * static_cast<int>(n) + columnTop);
    };

    resizeEditors(f.DefAdcEdits, &f.WdgAdcEdits, pnp.ADCBytes,
                  column(adcSB, WDGadcSB, "DefAdcEdits", "WdgAdcEdits", "00", false));
    fitColumns(adcSB, WDGadcSB, pnp.ADCBytes);

    if (pnp.DIOConBytes != 0) {
        const QString caption =
            QStringLiteral("DIO Control Bytes 0 through %1").arg(pnp.DIOConBytes - 1);
        for (QLabel* l : {iostructDIOConLabel, WDGiostructdioconLabel})
            l->setText(caption);
    }
    resizeEditors(f.DefDioConEdits, &f.WdgDioConEdits, pnp.DIOConBytes,
                  row(dioConTop, "DefDioConEdits", "WdgDioConEdits", false));

    if (pnp.DIOBytes != 0) {
        const QString caption = QStringLiteral("DIO Bytes 0 through %1").arg(pnp.DIOBytes - 1);
        for (QLabel* l : {iostructDIOBytesLabel, WDGiostructdiobytesLabel})
            l->setText(caption);
    }
    resizeEditors(f.DefDioEdits, &f.WdgDioEdits, pnp.DIOBytes,
                  row(dioTop, "DefDioEdits", "WdgDioEdits", true));

    resizeEditors(f.DefCtrRows, &f.WdgCtrRows, pnp.CTRBlocks, [&](bool wdg, std::size_t i) {
        return createCounterRow(wdg ? WDG_8254SB : _8254SB,
                                named(wdg ? "WdgCtrRows" : "DefCtrRows", i), i);
    });
    for (QScrollArea* box : {_8254SB, WDG_8254SB})
        fitContent(box, rowPanelWidth, counterRowHeight * pnp.CTRBlocks);

    resizeEditors(f.DefDacEdits, &f.WdgDacEdits, pnp.DACWords,
                  column(dacSB, WDGdacSB, "DefDacEdits", "WdgDacEdits", "0000", true));
    fitColumns(dacSB, WDGdacSB, pnp.DACWords);

    resizeEditors(
        f.PwmRows, static_cast<std::vector<BitRow>*>(nullptr), pnp.PWMMaxChannels,
        [&](bool, std::size_t i) { return createBitRow(pwmRowsBox_, named("PwmRows", i), i); });
    fitContent(pwmRowsBox_, rowPanelWidth, bitRowHeight * pnp.PWMMaxChannels);
    resizeEditors(
        f.MapRows, static_cast<std::vector<BitRow>*>(nullptr), pnp.MAPMaxOps,
        [&](bool, std::size_t i) { return createBitRow(mapRowsBox_, named("MapRows", i), i); });
    fitContent(mapRowsBox_, rowPanelWidth, bitRowHeight * pnp.MAPMaxOps);
}

void DeviceConfigPanel::LoadDEFIntoEditors() {
    RuntimeFields& f = context_.fields();
    if (!f.PNPValid)
        return;
    DebugLog& log = context_.debugLog();
    log.separate();
    TableBuffer record{};
    if (readTable(device::vendor::DefRecordRead, record) != TableOutcome::read)
        return;
    const config::DefReading reading =
        config::ReadDefRecord(f.PNPStruct, record, decimalSeparator());

    const config::DefEditorTexts& t = reading.editors;
    settings_.globalTickEdit->setText(text(t.globalTick));
    wdgSecondsEdit->setText(text(t.wdgSeconds));
    settings_.debTickEdit->setText(text(t.debTick));
    settings_.debTimeEdit->setText(text(t.debTime));
    settings_.latchEdit->setText(text(t.latchTick));
    settings_.pwmTickEdit->setText(text(t.pwmTick));
    const auto showRows = [](std::vector<BitRow>& rows,
                             const std::vector<config::BitRowTexts>& texts) {
        for (std::size_t i = 0; i < rows.size() && i < texts.size(); ++i) {
            rows[i].LeftEdit->setText(text(texts[i].left));
            rows[i].InvertCheck->setChecked(texts[i].invert);
            rows[i].RightEdit->setText(text(texts[i].right));
        }
    };
    showRows(f.PwmRows, t.pwm);
    settings_.pwmCountEdit->setText(text(t.pwmCount));
    settings_.mapTickEdit->setText(text(t.mapTick));
    showRows(f.MapRows, t.map);
    settings_.mapCountEdit->setText(text(t.mapCount));
    showIoTexts(defIo(), t.defIo);
    showIoTexts(wdgIo(), t.wdgIo);

    appendLines(log, reading.lines);
}

void DeviceConfigPanel::showIoTexts(const IoPage& page, const config::IoStructTexts& texts) {
    const auto show = [](std::vector<QLineEdit*>& edits, const std::vector<std::string>& values) {
        for (std::size_t i = 0; i < edits.size() && i < values.size(); ++i)
            edits[i]->setText(text(values[i]));
    };
    show(page.adc, texts.adc);
    show(page.dioCon, texts.dioCon);
    show(page.dio, texts.dio);
    for (std::size_t b = 0; b < page.ctr.size() && b < texts.ctr.size(); ++b) {
        for (std::size_t j = 0; j < 3; ++j) {
            const config::CounterTexts& counter = texts.ctr[b][j];
            showMode(page.ctr[b].ModeCombo[j], counter.mode);
            page.ctr[b].LoadCheck[j]->setChecked(counter.load);
            page.ctr[b].LoadEdit[j]->setText(text(counter.loadValue));
        }
    }
    show(page.dac, texts.dac);
    if (texts.dacRange)
        page.dacRange->setText(text(*texts.dacRange));
}

config::IoStructTexts DeviceConfigPanel::ioTexts(const IoPage& page) const {
    const auto texts = [](const std::vector<QLineEdit*>& edits) {
        std::vector<std::string> values;
        for (const QLineEdit* e : edits)
            values.push_back(text(e));
        return values;
    };
    config::IoStructTexts io;
    io.adc = texts(page.adc);
    io.dioCon = texts(page.dioCon);
    io.dio = texts(page.dio);
    for (const CtrBlockRow& row : page.ctr) {
        config::CounterBlockTexts& block = io.ctr.emplace_back();
        for (std::size_t j = 0; j < 3; ++j)
            block[j] = {modeOf(row.ModeCombo[j]), row.LoadCheck[j]->isChecked(),
                        text(row.LoadEdit[j])};
    }
    io.dac = texts(page.dac);
    io.dacRange = text(page.dacRange);
    return io;
}

void DeviceConfigPanel::sendImage(std::uint16_t index, const std::vector<std::uint8_t>& image) {
    const auto length = static_cast<std::uint32_t>(image.size());
    context_.debugLog().append(text(codec::HexDump(0, length, image, std::string())));
    context_.ShowResult(context_.library().GenericVendorWrite(
        device::diOnly, device::vendor::DefRequest, 0, index, image));
}

void DeviceConfigPanel::defButtonClick(QObject*) {
    RuntimeFields& f = context_.fields();
    const std::size_t length = config::DefLayoutOf(f.PNPStruct).size();
    if (length > config::ImageBufferBytes) {
        context_.showError(text(config::OverlongImageText("DEF", length)));
        return;
    }
    config::DefEditorTexts texts;
    texts.globalTick = text(settings_.globalTickEdit);
    texts.wdgSeconds = text(wdgSecondsEdit);
    texts.debTick = text(settings_.debTickEdit);
    texts.debTime = text(settings_.debTimeEdit);
    texts.latchTick = text(settings_.latchEdit);
    texts.pwmTick = text(settings_.pwmTickEdit);
    const auto rowTexts = [](const std::vector<BitRow>& rows) {
        std::vector<config::BitRowTexts> values;
        for (const BitRow& row : rows)
            values.push_back(
                {text(row.LeftEdit), row.InvertCheck->isChecked(), text(row.RightEdit)});
        return values;
    };
    texts.pwm = rowTexts(f.PwmRows);
    texts.pwmCount = text(settings_.pwmCountEdit);
    texts.mapTick = text(settings_.mapTickEdit);
    texts.map = rowTexts(f.MapRows);
    texts.mapCount = text(settings_.mapCountEdit);
    texts.defIo = ioTexts(defIo());
    texts.wdgIo = ioTexts(wdgIo());
    // A text that is not a number ends the handler here, before anything is logged or sent.
    sendImage(device::vendor::DefImageIndex, config::BuildDefImage(f.PNPStruct, texts));
}

void DeviceConfigPanel::wdgButtonClick(QObject*) {
    RuntimeFields& f = context_.fields();
    const std::size_t length = config::DefLayoutOf(f.PNPStruct).wdgImageSize();
    if (length > config::ImageBufferBytes) {
        context_.showError(text(config::OverlongImageText("WDG", length)));
        return;
    }
    sendImage(device::vendor::WdgImageIndex,
              config::BuildWdgImage(f.PNPStruct, text(wdgSecondsEdit), ioTexts(wdgIo())));
}

} // namespace tools
