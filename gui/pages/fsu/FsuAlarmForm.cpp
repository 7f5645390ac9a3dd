/*
 * Runs the alarm page of an FSU device: per-channel alarm filter modes, the parameters of one
 * input or output channel, and read-only lists of each input's and output's name and state. The
 * constructor builds one row widget per channel in three scroll areas and fills the channel combos
 * from 1. Get buttons run a TSL_NET_FSU read under kit::run and copy the reply into rows or edits.
 * Set buttons build a zeroed record, check the typed numbers through kit::Fields, and write only
 * when all of them pass. State reads end by lining up the rows' name widths.
 */
#include "FsuAlarmForm.h"

#include <QScrollBar>

#include <algorithm>

#include "FsuAlarmWidget.h"
#include "FsuInputStateWidget.h"
#include "FsuOutputStateWidget.h"
#include "PageKitCombos.h"
#include "PageKitNumbers.h"
#include "PageKitOperations.h"
#include "PageKitText.h"
#include "TslFsu.h"

namespace {
// Both the input and the output name edit are cut to the byte size of the input record's name.
constexpr int kNameBytes = sizeof(Np_FsuInputParams::name);

template <class Row>
void addRows(std::vector<Row*>& rows, int count, QVBoxLayout* layout, QScrollArea* area) {
    QWidget* contents = area->widget();
    // Rows are numbered from 1 and parented to the area's contents widget. The vector holds only
    // pointers; their parent deletes the rows.
    rows.reserve(static_cast<size_t>(count));
    for (int n = 1; n <= count; ++n) {
        rows.push_back(new Row(n, contents));
        layout->addWidget(rows.back());
    }
    // The stretch after the last row keeps the rows packed at the top when the area is taller than
    // they are.
    layout->addStretch();
    // The rows whole beside the vertical scroll bar, not under it.
    area->setMinimumWidth(contents->minimumSizeHint().width() +
                          area->verticalScrollBar()->sizeHint().width() + 2 * area->frameWidth());
}

// A state list is shown whole, with no scroll bar of its own (the page
// scrolls where the window is too short): its rows then have the room the
// scroll bar would take, which the page, squeezed to the window's width,
// cannot spare.
void showWhole(QScrollArea* area) {
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    const int frame = 2 * area->frameWidth();
    area->setMinimumSize(area->widget()->minimumSizeHint() + QSize(frame, frame));
}

// A state list after a read: its names as wide as the widest of them, so
// that the states stand in one column, and the list as wide as its rows.
template <class Row>
void lineUp(const std::vector<Row*>& rows, QScrollArea* area) {
    // Finds the widest name first, then sets every row to it; with no rows the width stays 0.
    int width = 0;
    for (const Row* row : rows) width = std::max(width, row->nameWidth());
    for (Row* row : rows) row->setNameWidth(width);
    showWhole(area);
}
}  // namespace

FsuAlarmForm::FsuAlarmForm(QWidget* parent) : QWidget(parent) {
    ui.setupUi(this);
    setObjectName("FsuAlarmForm");
    // The input and alarm lists each get kInputs rows, with row n for channel n.
    addRows(inputRows_, kInputs, ui.inputStateLayout, ui.inputStateScrollArea);
    addRows(alarmRows_, kInputs, ui.alarmLayout, ui.alarmScrollArea);
    addRows(outputRows_, kOutputs, ui.outputStateLayout, ui.outputStateScrollArea);
    // showWhole is called after addRows, so the state lists' minimum size, with no scroll bar,
    // replaces the one addRows set. The alarm list keeps its scroll bar.
    showWhole(ui.inputStateScrollArea);
    showWhole(ui.outputStateScrollArea);

    // Item data is the channel number, from 1, and get and set send it as the record's channel.
    for (int n = 1; n <= kInputs; ++n) ui.inputChannelComboBox->addItem(QString::number(n), n);
    for (int n = 1; n <= kOutputs; ++n) ui.outputChannelComboBox->addItem(QString::number(n), n);
    kit::addCodes(ui.inputTypeComboBox, {{0, "普通型"}, {1, "接EOL"}});
    kit::addCodes(ui.inputAlarmTypeComboBox,
                  {{0, "无报警"}, {1, "短路"}, {2, "接EOL"}, {3, "开路"}, {4, "短路/开路"}});
    // The delay is one byte on the device.
    QValidator* delay = kit::intValidatorFor<uint8_t>(this);
    // One validator, parented to the form, serves both delay edits.
    ui.inputDelayTimeEdit->setValidator(delay);
    ui.outputDelayTimeEdit->setValidator(delay);
}

FsuAlarmForm::~FsuAlarmForm() = default;

// ---------------------------------------------------------------- alarm filter

void FsuAlarmForm::on_alarmGetButton_clicked() {
    Np_FsuAlarmFilterInfo rec{};
    kit::Fields f(this);
    // The alarm channel is typed rather than picked, so it is checked as a byte before any read.
    rec.channel = f.number<uint8_t>(ui.alarmChannelEdit, QString::fromUtf8("通道号"));
    if (!f.ok()) return;
    kit::run(
        this, kit::Read.of(filter_), [&](int h) { return TSL_NET_FSU_GetAlarmFilterInfo(h, &rec); },
        [&] {
            // Row i takes filterMode[i], for all kInputs rows.
            for (int i = 0; i < kInputs; ++i) alarmRows_[static_cast<size_t>(i)]->setMode(rec.filterMode[i]);
        });
}

void FsuAlarmForm::on_alarmSetButton_clicked() {
    Np_FsuAlarmFilterInfo rec{};
    kit::Fields f(this);
    rec.channel = f.number<uint8_t>(ui.alarmChannelEdit, QString::fromUtf8("通道号"));
    if (!f.ok()) return;
    // Each row's mode is cut to a byte as it goes into the record.
    for (int i = 0; i < kInputs; ++i)
        rec.filterMode[i] = static_cast<uint8_t>(alarmRows_[static_cast<size_t>(i)]->mode());
    kit::run(this, kit::Write.of(filter_), [&](int h) { return TSL_NET_FSU_SetAlarmFilterInfo(h, rec); });
}

// ---------------------------------------------------------------- input and output parameters

void FsuAlarmForm::on_inputGetButton_clicked() {
    Np_FsuInputParams rec{};
    // The channel comes from the combo's data, so it needs no check.
    rec.channel = static_cast<uint8_t>(kit::comboData(ui.inputChannelComboBox));
    kit::run(
        this, kit::Read.of(input_), [&](int h) { return TSL_NET_FSU_GetInputParams(h, &rec); },
        [&] {
            ui.inputNameEdit->setText(kit::text(rec.name));
            ui.inputDelayTimeEdit->setText(QString::number(rec.delay));
            // Input type and alarm type are chosen by item data, so the codes the constructor
            // gives must be the device's own.
            kit::selectByData(ui.inputTypeComboBox, rec.inputType);
            kit::selectByData(ui.inputAlarmTypeComboBox, rec.alarmType);
        });
}

void FsuAlarmForm::on_inputSetButton_clicked() {
    Np_FsuInputParams rec{};
    kit::Fields f(this);
    rec.channel = static_cast<uint8_t>(kit::comboData(ui.inputChannelComboBox));
    // Only the delay is checked. The type, name and alarm type follow once it passes.
    rec.delay = f.number<uint8_t>(ui.inputDelayTimeEdit, QString::fromUtf8("延时时间（s）"));
    if (!f.ok()) return;
    rec.inputType = static_cast<uint8_t>(kit::comboData(ui.inputTypeComboBox));
    kit::copyText(rec.name, ui.inputNameEdit->text());
    rec.alarmType = static_cast<uint8_t>(kit::comboData(ui.inputAlarmTypeComboBox));
    kit::run(this, kit::Write.of(input_), [&](int h) { return TSL_NET_FSU_SetInputParams(h, rec); });
}

void FsuAlarmForm::on_inputClearButton_clicked() {
    kit::run(this, kit::Clear, [](int h) { return TSL_NET_FSU_ClearInputParams(h); });
}

void FsuAlarmForm::on_outputGetButton_clicked() {
    Np_FsuOutputParams rec{};
    rec.channel = static_cast<uint8_t>(kit::comboData(ui.outputChannelComboBox));
    kit::run(
        this, kit::Read.of(output_), [&](int h) { return TSL_NET_FSU_GetOutputParams(h, &rec); },
        [&] {
            ui.outputNameEdit->setText(kit::text(rec.name));
            // An output record carries only a name and a delay, so there are no type combos to
            // fill.
            ui.outputDelayTimeEdit->setText(QString::number(rec.delay));
        });
}

void FsuAlarmForm::on_outputSetButton_clicked() {
    Np_FsuOutputParams rec{};
    kit::Fields f(this);
    rec.channel = static_cast<uint8_t>(kit::comboData(ui.outputChannelComboBox));
    rec.delay = f.number<uint8_t>(ui.outputDelayTimeEdit, QString::fromUtf8("延时时间（s）"));
    if (!f.ok()) return;
    kit::copyText(rec.name, ui.outputNameEdit->text());
    kit::run(this, kit::Write.of(output_), [&](int h) { return TSL_NET_FSU_SetOutputParams(h, rec); });
}

void FsuAlarmForm::on_outputClearButton_clicked() {
    kit::run(this, kit::Clear, [](int h) { return TSL_NET_FSU_ClearOutputParams(h); });
}

void FsuAlarmForm::on_inputNameEdit_textEdited(const QString&) {
    // Runs on user edits only, so a name shown by a read is not cut.
    kit::cutEdit(ui.inputNameEdit, kNameBytes);
}

void FsuAlarmForm::on_outputNameEdit_textEdited(const QString&) {
    kit::cutEdit(ui.outputNameEdit, kNameBytes);
}

// ---------------------------------------------------------------- states

void FsuAlarmForm::on_inputStateGetButton_clicked() {
    Np_FsuInputState rec{};
    kit::run(
        this, kit::Read, [&](int h) { return TSL_NET_FSU_GetInputState(h, &rec); },
        [&] {
            // Row i takes name[i] and state[i]; stateText picks the state's text from the codes
            // listed here.
            for (size_t i = 0; i < inputRows_.size(); ++i)
                inputRows_[i]->setTexts(
                    kit::text(rec.name[i]),
                    kit::stateText({{0, "0-低电平"}, {1, "1-正常"}, {2, "2-高电平"}}, rec.state[i]));
            // Names change width with each read, so the columns are lined up and the list is
            // resized after every fill.
            lineUp(inputRows_, ui.inputStateScrollArea);
        });
}

void FsuAlarmForm::on_outputStateGetButton_clicked() {
    Np_FsuOutputState rec{};
    kit::run(
        this, kit::Read, [&](int h) { return TSL_NET_FSU_GetOutputState(h, &rec); },
        [&] {
            for (size_t i = 0; i < outputRows_.size(); ++i)
                outputRows_[i]->setTexts(kit::text(rec.name[i]),
                                         kit::stateText({{0, "0-断开"}, {1, "1-闭合"}}, rec.state[i]));
            lineUp(outputRows_, ui.outputStateScrollArea);
        });
}
