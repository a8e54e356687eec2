#include "IoStructEditors.h"

#include "ControlFactory.h"
#include "Controls.h"
#include "EditorKit.h"
#include "ToolContext.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>

#include <algorithm>

namespace tools {

namespace {

// Sizes of the run-time editors, in pixels. The DIO rows' places are the design's, in the
// group box; they lie in a scroll box of their own, which a wide board scrolls sideways.
constexpr int columnStep = 18, columnLeft = 3, columnTop = 3, columnEditWidth = 40;
constexpr int rowStep = 32, rowLeft = 3, rowEditWidth = 30, rowEditHeight = 18;
constexpr int dioConTop = 32, dioTop = 72;
constexpr int counterRowHeight = 96, counterRowWidth = 193;

// The mode combo offers modes 0 to 5; a loaded mode of 6 or 7 leaves it without a selection
// and is kept on the combo, so that writing the image back sends it unchanged.
const char* const loadedModeProperty = "loadedMode";
constexpr int modeItems = 6;

void showMode(QComboBox* combo, int mode) {
    if (mode >= modeItems)
        combo->setProperty(loadedModeProperty, mode);
    const int item = mode < modeItems ? mode : -1;
    if (combo->currentIndex() != item)
        combo->setCurrentIndex(item);
}
int modeOf(const QComboBox* combo) {
    return combo->currentIndex() >= 0 ? combo->currentIndex()
                                      : combo->property(loadedModeProperty).toInt();
}

// The resize rule: editors past the new count go; those below it stay as they are; missing
// ones are made in index order. Returns whether one was made.
template <typename Editor, typename Destroy, typename Make>
bool resizeArray(std::vector<Editor>& editors, std::size_t count, Destroy destroy, Make make) {
    const std::size_t current = editors.size();
    for (std::size_t i = count; i < current; ++i)
        destroy(editors[i]);
    if (count < current)
        editors.resize(count);
    for (std::size_t i = current; i < count; ++i)
        editors.push_back(make(i));
    return count > current;
}

void deleteEdit(QLineEdit* edit) {
    delete edit;
}
// A row's panel owns the row's other controls.
void deleteRow(const CtrBlockRow& row) {
    delete row.Panel;
}

} // namespace

IoStructEditors::IoStructEditors(ToolContext& context, IoStructPlaces places, QString arrayPrefix,
                                 UpperCase upperCase)
    : context_(context), places_(places), prefix_(std::move(arrayPrefix)), upperCase_(upperCase) {}

QLineEdit* IoStructEditors::createEdit(QWidget* container, const char* array, std::size_t index,
                                       int left, int top, int width, const QString& text,
                                       bool upperCase) {
    const QByteArray name = (prefix_ + QLatin1String(array) + QString::number(index)).toLatin1();
    QLineEdit* e = edit(container, name.constData(), {left, top, width, rowEditHeight}, text);
    if (upperCase)
        context_.useEditKeyPress(e);
    e->show();
    return e;
}

CtrBlockRow IoStructEditors::createCounterRow(std::size_t index) {
    const int i = static_cast<int>(index);
    CtrBlockRow row;
    row.Panel = new QWidget(places_.counterBox->widget());
    const QByteArray name = (prefix_ + QStringLiteral("CtrRows%1").arg(index)).toLatin1();
    setDesignPlace(row.Panel, name.constData(),
                   {0, counterRowHeight * i, counterRowWidth, counterRowHeight});
    // As wide as its panel: the caption always fits.
    row.Caption = label(row.Panel, "Caption", {0, 0, counterRowWidth, 13},
                        QStringLiteral("8254 #%1").arg(i), false);
    for (int j = 0; j < 3; ++j) {
        const auto named = [j](const char* control) { return control + QByteArray::number(j); };
        auto* combo = new PickList(row.Panel);
        setDesignPlace(combo, named("ModeCombo").constData(), {3, 24 * j + 14, 41, 21});
        combo->addItems({"0", "1", "2", "3", "4", "5"});
        combo->setCurrentIndex(0);
        row.ModeCombo[j] = combo;
        auto* check = new QCheckBox(QStringLiteral("Load?"), row.Panel);
        setDesignPlace(check, named("LoadCheck").constData(), {49, 24 * j + 15, 50, 21});
        // Like every check box, at least as wide as its caption needs; all are alike.
        if (loadCheckWidth_ < 0)
            loadCheckWidth_ = check->sizeHint().width();
        if (loadCheckWidth_ > check->width())
            check->resize(loadCheckWidth_, check->height());
        row.LoadCheck[j] = check;
        row.LoadEdit[j] = edit(row.Panel, named("LoadEdit").constData(), {102, 24 * j + 12, 40, 18},
                               QStringLiteral("0000"));
        context_.useEditKeyPress(row.LoadEdit[j]);
    }
    row.Panel->show();
    return row;
}

void IoStructEditors::showCaption(QLabel* label, const QString& caption) {
    if (label->text() == caption)
        return;
    label->setText(caption);
    // The caption grows with the count; the label with it, never below its design width.
    const int width =
        std::max(label->property("designGeometry").toRect().width(), label->sizeHint().width());
    label->resize(width, label->height());
}

QPoint IoStructEditors::dioRowsOrigin() const {
    return places_.dioBox->viewport()->mapTo(places_.group, QPoint(0, 0));
}

void IoStructEditors::fitDioRows() {
    QScrollArea* box = places_.dioBox;
    const QPoint origin = dioRowsOrigin();
    const std::size_t widest = std::max(dioConEdits.size(), dioEdits.size());
    int width = widest == 0 ? 0 : rowStep * static_cast<int>(widest) + rowLeft - origin.x();
    for (const QLabel* caption : {places_.dioConLabel, places_.dioLabel})
        width = std::max(width, caption->geometry().right() + 1);
    const QSize size(width, dioTop + rowEditHeight - origin.y());
    if (box->widget()->size() != size)
        box->widget()->resize(size);
}

bool IoStructEditors::matches(const config::PnpDescriptor& counts) const {
    return adcEdits.size() == counts.ADCBytes && dioConEdits.size() == counts.DIOConBytes &&
           dioEdits.size() == counts.DIOBytes && ctrRows.size() == counts.CTRBlocks &&
           dacEdits.size() == counts.DACWords;
}

bool IoStructEditors::resize(const config::PnpDescriptor& counts) {
    // The same counts again change nothing, not even the captions, which the last rebuild set.
    if (matches(counts))
        return false;
    const RedrawFreeze freeze({places_.dioBox, places_.adcBox, places_.counterBox, places_.dacBox});
    const bool notOnWdg = upperCase_ == UpperCase::everyEdit;
    const auto column = [this](QScrollArea* box, const char* array, const char* text, bool upper) {
        return [=, this](std::size_t i) {
            return createEdit(box->widget(), array, i, columnLeft,
                              columnStep * static_cast<int>(i) + columnTop, columnEditWidth,
                              QLatin1String(text), upper);
        };
    };
    // The DIO rows' places are the design's, in the group box.
    const QPoint rowsOrigin = dioRowsOrigin();
    const auto row = [this, rowsOrigin](const char* array, int top, bool upper) {
        return [=, this](std::size_t i) {
            return createEdit(places_.dioBox->widget(), array, i,
                              rowStep * static_cast<int>(i) + rowLeft - rowsOrigin.x(),
                              top - rowsOrigin.y(), rowEditWidth, QStringLiteral("00"), upper);
        };
    };
    const auto fitColumn = [](QScrollArea* box, std::size_t n) {
        fitContent(box, columnLeft + columnEditWidth,
                   n == 0 ? 0 : columnStep * static_cast<int>(n) + columnTop);
    };

    bool made = resizeArray(adcEdits, counts.ADCBytes, deleteEdit,
                            column(places_.adcBox, "AdcEdits", "00", notOnWdg));
    fitColumn(places_.adcBox, counts.ADCBytes);

    if (counts.DIOConBytes != 0)
        showCaption(places_.dioConLabel,
                    QStringLiteral("DIO Control Bytes 0 through %1").arg(counts.DIOConBytes - 1));
    made |= resizeArray(dioConEdits, counts.DIOConBytes, deleteEdit,
                        row("DioConEdits", dioConTop, notOnWdg));
    if (counts.DIOBytes != 0)
        showCaption(places_.dioLabel,
                    QStringLiteral("DIO Bytes 0 through %1").arg(counts.DIOBytes - 1));
    made |= resizeArray(dioEdits, counts.DIOBytes, deleteEdit, row("DioEdits", dioTop, true));
    fitDioRows();

    made |= resizeArray(ctrRows, counts.CTRBlocks, deleteRow,
                        [this](std::size_t i) { return createCounterRow(i); });
    fitContent(places_.counterBox, counterRowWidth, counterRowHeight * counts.CTRBlocks);

    made |= resizeArray(dacEdits, counts.DACWords, deleteEdit,
                        column(places_.dacBox, "DacEdits", "0000", true));
    fitColumn(places_.dacBox, counts.DACWords);
    return made;
}

void IoStructEditors::addToTabChain() const {
    // The editors stand where the page's first box stands in the chain, in the page's order
    // from the DIO rows at its top; the boxes themselves take no focus.
    TabChain chain(places_.dioBox);
    for (const auto* edits : {&dioConEdits, &dioEdits, &adcEdits})
        for (QLineEdit* e : *edits)
            chain.add(e);
    for (const CtrBlockRow& row : ctrRows)
        for (std::size_t j = 0; j < 3; ++j) {
            chain.add(row.ModeCombo[j]);
            chain.add(row.LoadCheck[j]);
            chain.add(row.LoadEdit[j]);
        }
    for (QLineEdit* e : dacEdits)
        chain.add(e);
}

void IoStructEditors::show(const config::IoStructTexts& texts) {
    const auto fill = [](std::vector<QLineEdit*>& edits, const std::vector<std::string>& values) {
        for (std::size_t i = 0; i < edits.size() && i < values.size(); ++i)
            showText(edits[i], values[i]);
    };
    fill(adcEdits, texts.adc);
    fill(dioConEdits, texts.dioCon);
    fill(dioEdits, texts.dio);
    for (std::size_t b = 0; b < ctrRows.size() && b < texts.ctr.size(); ++b) {
        for (std::size_t j = 0; j < 3; ++j) {
            const config::CounterTexts& counter = texts.ctr[b][j];
            showMode(ctrRows[b].ModeCombo[j], counter.mode);
            ctrRows[b].LoadCheck[j]->setChecked(counter.load);
            showText(ctrRows[b].LoadEdit[j], counter.loadValue);
        }
    }
    fill(dacEdits, texts.dac);
    if (texts.dacRange)
        showText(places_.dacRange, *texts.dacRange);
}

config::IoStructTexts IoStructEditors::texts() const {
    const auto values = [](const std::vector<QLineEdit*>& edits) {
        std::vector<std::string> texts;
        texts.reserve(edits.size());
        for (const QLineEdit* e : edits)
            texts.push_back(textOf(e));
        return texts;
    };
    config::IoStructTexts io;
    io.adc = values(adcEdits);
    io.dioCon = values(dioConEdits);
    io.dio = values(dioEdits);
    for (const CtrBlockRow& row : ctrRows) {
        config::CounterBlockTexts& block = io.ctr.emplace_back();
        for (std::size_t j = 0; j < 3; ++j)
            block[j] = {modeOf(row.ModeCombo[j]), row.LoadCheck[j]->isChecked(),
                        textOf(row.LoadEdit[j])};
    }
    io.dac = values(dacEdits);
    io.dacRange = textOf(places_.dacRange);
    return io;
}

} // namespace tools
