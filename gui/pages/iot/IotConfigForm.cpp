/*
 * Reads, writes and clears the settings of one input or output port at a time, each through a
 * TSL_NET_IoT call run by kit::run. A Get handler sends a zeroed record carrying only the chosen
 * channel and shows the fields that come back. A Set handler first parses the numeric edits with
 * kit::Fields, stops if any of them fails, and only then fills and sends the whole record. Clear
 * sends no channel.
 */
#include "IotConfigForm.h"

#include "PageKitCombos.h"
#include "PageKitNumbers.h"
#include "PageKitOperations.h"
#include "PageKitText.h"
#include "TslIoT.h"

namespace {
const int kPorts = 64;
}

IotConfigForm::IotConfigForm(QWidget* parent) : QWidget(parent) {
    ui.setupUi(this);
    setObjectName("IotConfigForm");
    // Items 1 to 64 carry their port number as data, and that number is what goes into
    // rec.channel.
    for (int n = 1; n <= kPorts; ++n) {
        ui.inputChannelComboBox->addItem(QString::number(n), n);
        ui.outputChannelComboBox->addItem(QString::number(n), n);
    }
    // The input type is its item's index; the items carry no data.
    for (const char* type : {"0-闭合型", "1-接2.2k型", "2-断开型"})
        ui.inputTypeComboBox->addItem(QString::fromUtf8(type));
}

IotConfigForm::~IotConfigForm() = default;

void IotConfigForm::on_inputGetButton_clicked() {
    Np_IoTInputParams rec{};
    // The channel comes from the item's data, so the first item sends 1, not 0.
    rec.channel = static_cast<uint8_t>(kit::comboData(ui.inputChannelComboBox));
    kit::run(
        this, kit::Read.of(input_), [&](int h) { return TSL_NET_IoT_GetInputParams(h, &rec); },
        [&] {
            ui.inputNameEdit->setText(kit::text(rec.name));
            ui.inputDelayTimeEdit->setText(QString::number(rec.debounceTime));
            // The type returned by the device selects the item at that index: type 2 selects
            // "2-断开型".
            kit::selectByIndex(ui.inputTypeComboBox, rec.inputType);
        });
}

void IotConfigForm::on_inputSetButton_clicked() {
    Np_IoTInputParams rec{};
    kit::Fields f(this);
    rec.channel = static_cast<uint8_t>(kit::comboData(ui.inputChannelComboBox));
    // The debounce time is parsed as a uint8_t, and the label names the field in any error
    // kit::Fields records.
    rec.debounceTime = f.number<uint8_t>(ui.inputDelayTimeEdit, QString::fromUtf8("消抖时间"));
    // Returning here means nothing is sent while a number is bad.
    if (!f.ok()) return;
    // The type sent is the selected index: "1-接2.2k型" sends 1.
    rec.inputType = static_cast<uint8_t>(kit::comboIndex(ui.inputTypeComboBox));
    kit::copyText(rec.name, ui.inputNameEdit->text());
    kit::run(this, kit::Write.of(input_), [&](int h) { return TSL_NET_IoT_SetInputParams(h, rec); });
}

void IotConfigForm::on_inputClearButton_clicked() {
    kit::run(this, kit::Clear, [](int h) { return TSL_NET_IoT_ClearInputParams(h); });
}

void IotConfigForm::on_outputGetButton_clicked() {
    Np_IoTOutputParams rec{};
    rec.channel = static_cast<uint8_t>(kit::comboData(ui.outputChannelComboBox));
    kit::run(
        this, kit::Read.of(output_), [&](int h) { return TSL_NET_IoT_GetOutputParams(h, &rec); },
        [&] {
            ui.outputNameEdit->setText(kit::text(rec.name));
            // The four times are shown as plain numbers, the same form the Set handler parses
            // back.
            ui.outputCloseDelayTimeEdit->setText(QString::number(rec.closeDelay));
            ui.outputCloseHoldTimeEdit->setText(QString::number(rec.closeHold));
            ui.outputOpenDelayTimeEdit->setText(QString::number(rec.openDelay));
            ui.outputOpenHoldTimeEdit->setText(QString::number(rec.openHold));
        });
}

void IotConfigForm::on_outputSetButton_clicked() {
    Np_IoTOutputParams rec{};
    kit::Fields f(this);
    rec.channel = static_cast<uint8_t>(kit::comboData(ui.outputChannelComboBox));
    // All four times are parsed before the single ok() check, each under its own label.
    rec.closeDelay = f.number<uint8_t>(ui.outputCloseDelayTimeEdit, QString::fromUtf8("闭合延时时间"));
    rec.closeHold = f.number<uint8_t>(ui.outputCloseHoldTimeEdit, QString::fromUtf8("闭合持续时间"));
    rec.openDelay = f.number<uint8_t>(ui.outputOpenDelayTimeEdit, QString::fromUtf8("断开延时时间"));
    rec.openHold = f.number<uint8_t>(ui.outputOpenHoldTimeEdit, QString::fromUtf8("断开持续时间"));
    if (!f.ok()) return;
    // The name is copied into the fixed field by kit::copyText only after every number has passed.
    kit::copyText(rec.name, ui.outputNameEdit->text());
    kit::run(this, kit::Write.of(output_), [&](int h) { return TSL_NET_IoT_SetOutputParams(h, rec); });
}

void IotConfigForm::on_outputClearButton_clicked() {
    // Like the input Clear, this takes no channel and sends no record.
    kit::run(this, kit::Clear, [](int h) { return TSL_NET_IoT_ClearOutputParams(h); });
}
