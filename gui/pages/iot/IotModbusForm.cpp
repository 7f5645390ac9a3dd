/*
 * Drives the Modbus page in four groups of button slots, each building a zeroed TSL_NET_IoT
 * record, filling it from the widgets and running it through kit::run. Live data and register
 * tables are held as whole-channel copies in kit::EntryTable members, and one of 16 entries is
 * shown at a time, chosen by a combo box. The hooks given in the constructor show an entry, and
 * for registers storeRegister copies the edited widgets into an entry. registerNumbers_ follows
 * the register A and B edits, so storeRegister writes back only the numbers it reports as left
 * edited. Writing a table sends the held copy with the current channel.
 */
#include "IotModbusForm.h"

#include <QSignalBlocker>

#include "PageKitCombos.h"
#include "PageKitEdits.h"
#include "PageKitLists.h"
#include "PageKitNumbers.h"
#include "PageKitOperations.h"
#include "PageKitRecords.h"
#include "PageKitText.h"

namespace {

const int kChannels = 8;
const int kEntries = 16;
// The same limit bounds both the validator, which allows six decimals, and the range checked by
// registerNumbers_.
const double kRegisterLimit = 99999.999999;

QString number(qint64 v) {
    return QString::number(v);
}

}  // namespace

IotModbusForm::IotModbusForm(QWidget* parent) : QWidget(parent) {
    ui.setupUi(this);
    setObjectName("IotModbusForm");
    // Hooked before the selectors get items: the first item shows entry 1 of the zeroed copies.
    data_.setHooks(
        {}, [this](const Np_IoTModbusData& d, int entry) { showData(d, entry); },
        [this] { showReading(data_.record()); });
    // The register table stores an entry through storeRegister, shows one through showRegister,
    // and empties registerNumbers_ through its third hook.
    registers_.setHooks([this](Np_IoTRegisterParams& r, int entry) { storeRegister(r, entry); },
                        [this](const Np_IoTRegisterParams& r, int entry) { showRegister(r, entry); },
                        [this] { registerNumbers_.forget(); });
    registerNumbers_.setEdits(ui.regComboBox, "寄存器", {{ui.regAEdit, "寄存器A"}, {ui.regBEdit, "寄存器B"}},
                              -kRegisterLimit, kRegisterLimit, kit::EntryNumbers::Read::Edited);

    // Device types are their items' indexes.
    for (int n = 0; n < 16; ++n) {
        // Only index 1 has its own name; every other index shows "设备-" and its number. The item
        // data equals the index.
        const QString text =
            n == 1 ? QString::fromUtf8("1-物联网关") : QString::fromUtf8("设备-") + number(n);
        ui.modbusComboBox->addItem(text, n);
        ui.dataTypeComboBox->addItem(text, n);
    }
    for (int n = 1; n <= kChannels; ++n) {
        for (QComboBox* box : {ui.modbusChannelComboBox, ui.dataChannelComboBox, ui.regChannelComboBox,
                               ui.modbusWriteChannelComboBox})
            box->addItem(number(n), n);
    }
    // The function codes are chosen by data, not by index: a write code of 16 selects the third
    // item.
    for (int code : {0, 3}) ui.modbusFunReadComboBox->addItem(number(code), code);
    for (int code : {0, 6, 16}) ui.modbusFunWriteComboBox->addItem(number(code), code);
    for (int n = 1; n <= kEntries; ++n) {
        // The entry combos carry zero-based data (item "1" holds 0), while the write start combo
        // carries the one-based number itself.
        ui.dataComboBox->addItem(number(n), n - 1);
        ui.regComboBox->addItem(number(n), n - 1);
        ui.modbusWriteChannelBeginComboBox->addItem(number(n), n);
    }
    // These ranges keep the values cast to uint8_t and uint16_t on Set within those types.
    ui.modbusTcpSpinBox->setRange(9, 255);
    ui.loraIdSpinBox->setRange(1, 255);
    ui.loraTimeSpinBox->setRange(0, 32767);
    // One validator, owned by the form, serves both register edits.
    QValidator* decimals = kit::decimalValidator(-kRegisterLimit, kRegisterLimit, 6, this);
    ui.regAEdit->setValidator(decimals);
    ui.regBEdit->setValidator(decimals);
}

IotModbusForm::~IotModbusForm() = default;

// ---------------------------------------------------------------- channel parameters

void IotModbusForm::on_modbusGetButton_clicked() {
    Np_IoTModbusParams rec{};
    rec.channel = static_cast<uint8_t>(kit::comboData(ui.modbusChannelComboBox));
    kit::run(
        this, kit::Read.of(peripheral_), [&](int h) { return TSL_NET_IoT_GetModbusParams(h, &rec); },
        [&] {
            kit::showFlag(ui.modbusEnableCheckBox, rec.enable);
            // The device type selects by index, which matches the items built with data equal to
            // their index.
            kit::selectByIndex(ui.modbusComboBox, rec.deviceType);
            ui.modbusAddrEdit->setText(number(rec.slaveAddress));
            kit::selectByData(ui.modbusFunReadComboBox, rec.readFunction);
            kit::selectByData(ui.modbusFunWriteComboBox, rec.writeFunction);
            kit::showFlag(ui.modbusSendEnableCheckBox, rec.activeUpload);
            // registerStart is read through kit::load rather than used directly as a field.
            ui.modbusRegStartEdit->setText(number(kit::load<uint16_t>(KIT_CFIELD(rec, registerStart))));
            ui.modbusRegNumEdit->setText(number(rec.registerCount));
            ui.modbusRegNameEdit->setText(kit::text(rec.name));
        });
}

void IotModbusForm::on_modbusSetButton_clicked() {
    Np_IoTModbusParams rec{};
    kit::Fields f(this);
    rec.channel = static_cast<uint8_t>(kit::comboData(ui.modbusChannelComboBox));
    rec.slaveAddress = f.number<uint8_t>(ui.modbusAddrEdit, QString::fromUtf8("外设地址码"));
    kit::store(KIT_FIELD(rec, registerStart),
               f.number<uint16_t>(ui.modbusRegStartEdit, QString::fromUtf8("寄存器起始地址")));
    rec.registerCount = f.number<uint8_t>(ui.modbusRegNumEdit, QString::fromUtf8("寄存器数量"));
    // Nothing is sent unless the address, start and count all parsed.
    if (!f.ok()) return;
    rec.enable = kit::flag(ui.modbusEnableCheckBox);
    // The device type sent is the selected index.
    rec.deviceType = static_cast<uint8_t>(kit::comboIndex(ui.modbusComboBox));
    rec.readFunction = static_cast<uint8_t>(kit::comboData(ui.modbusFunReadComboBox));
    rec.writeFunction = static_cast<uint8_t>(kit::comboData(ui.modbusFunWriteComboBox));
    rec.activeUpload = kit::flag(ui.modbusSendEnableCheckBox);
    kit::copyText(rec.name, ui.modbusRegNameEdit->text());
    kit::run(this, kit::Write.of(peripheral_), [&](int h) { return TSL_NET_IoT_SetModbusParams(h, rec); });
}

void IotModbusForm::on_modbusDeleteButton_clicked() {
    const auto channel = static_cast<uint8_t>(kit::comboData(ui.modbusChannelComboBox));
    // Only the channel number is sent.
    kit::run(this, kit::Command, [&](int h) { return TSL_NET_IoT_DeleteModbusParams(h, channel); });
}

void IotModbusForm::on_modbusClearButton_clicked() {
    kit::run(this, kit::Clear, [](int h) { return TSL_NET_IoT_ClearModbusParams(h); });
}

// ---------------------------------------------------------------- live data

// What a reading says of the whole unit, shown with its table: a fresh
// table after a switch shows none of the previous unit's reading.
void IotModbusForm::showReading(const Np_IoTModbusData& d) {
    // Shown by index, as on the parameter side, so type 1 selects "1-物联网关".
    kit::selectByIndex(ui.dataTypeComboBox, d.deviceType);
    ui.dataLenEdit->setText(number(d.validLength));
    kit::showFlag(ui.dataOnlineCheckBox, d.online);
}

void IotModbusForm::showData(const Np_IoTModbusData& d, int entry) {
    // Values sit 4 bytes apart, so entry 3 is read from byte 12 of values.
    ui.dataEdit->setText(kit::floatText(kit::loadFloat(KIT_CFIELD(d, values) + entry * sizeof(float))));
    ui.dataNameEdit->setText(kit::text(d.names[entry]));
    ui.dataUnitEdit->setText(kit::text(d.units[entry]));
}

void IotModbusForm::on_dataGetButton_clicked() {
    Np_IoTModbusData rec{};
    rec.channel = static_cast<uint8_t>(kit::comboData(ui.dataChannelComboBox));
    kit::run(
        this, kit::Read, [&](int h) { return TSL_NET_IoT_GetModbusData(h, &rec); },
        [&] {
            {
                const QSignalBlocker quiet(ui.dataComboBox);
                ui.dataComboBox->setCurrentIndex(0);
            }
            // take stores the new reading and shows entry 0, which is the entry the combo now
            // points at.
            data_.take(rec, 0);
        });
}

void IotModbusForm::on_dataComboBox_currentIndexChanged(int index) {
    // Index -1 arrives while the combo has no current item, and it is ignored.
    if (index >= 0 && index < kEntries) data_.select(index);
}

void IotModbusForm::on_modbusWriteButton_clicked() {
    Np_IoTModbusWrite rec{};
    kit::Fields f(this);
    // The count label states the allowed range of 1 to 16, and it is used for both count messages.
    const QString count = kit::rangeText(QString::fromUtf8("数据个数"), 1, kEntries);
    // Up to 16 numbers are read from the text, each no larger than 65535.
    const std::vector<unsigned> values = kit::numberList(
        f, ui.modbusWriteEdit->toPlainText(), kEntries, 65535, {QString::fromUtf8("寄存器值"), count, count});
    if (!f.ok()) return;
    rec.channel = static_cast<uint8_t>(kit::comboData(ui.modbusWriteChannelComboBox));
    for (size_t i = 0; i < values.size(); ++i)
        kit::store(KIT_FIELD(rec, values) + i * sizeof(uint16_t), static_cast<uint16_t>(values[i]));
    rec.count = static_cast<uint8_t>(values.size());
    // The start index is one-based, taken straight from the item data.
    rec.startIndex = static_cast<uint8_t>(kit::comboData(ui.modbusWriteChannelBeginComboBox));
    kit::run(this, kit::Command, [&](int h) { return TSL_NET_IoT_SetModbusData(h, rec); });
}

// ---------------------------------------------------------------- register tables

void IotModbusForm::showRegister(const Np_IoTRegisterParams& r, int entry) {
    // The register A and B floats use the same 4-byte stride as live data.
    kit::showFloat(ui.regAEdit, KIT_CFIELD(r, registerA) + entry * sizeof(float));
    kit::showFloat(ui.regBEdit, KIT_CFIELD(r, registerB) + entry * sizeof(float));
    kit::showText(ui.regDataNameEdit, r.names[entry], sizeof r.names[entry]);
    kit::showText(ui.regDataUnitEdit, r.units[entry], sizeof r.units[entry]);
    // registerNumbers_ is told which entry is now on display.
    registerNumbers_.restore(entry);
}

void IotModbusForm::storeRegister(Np_IoTRegisterParams& r, int entry) {
    // A number is written into the copy only when leave reports its edit for this entry; otherwise
    // the copy keeps its value.
    if (registerNumbers_.leave(entry, ui.regAEdit))
        kit::storeEditedFloat(KIT_FIELD(r, registerA) + entry * sizeof(float), ui.regAEdit);
    if (registerNumbers_.leave(entry, ui.regBEdit))
        kit::storeEditedFloat(KIT_FIELD(r, registerB) + entry * sizeof(float), ui.regBEdit);
    kit::copyEditedText(r.names[entry], sizeof r.names[entry], ui.regDataNameEdit);
    // copyEditedText writes name and unit into the entry's fixed fields.
    kit::copyEditedText(r.units[entry], sizeof r.units[entry], ui.regDataUnitEdit);
}

void IotModbusForm::showFirstRegister() {
    // With signals blocked, on_regComboBox_currentIndexChanged does not run.
    const QSignalBlocker quiet(ui.regComboBox);
    ui.regComboBox->setCurrentIndex(0);
}

void IotModbusForm::on_regGetButton_clicked() {
    Np_IoTRegisterParams rec{};
    rec.channel = static_cast<uint8_t>(kit::comboData(ui.regChannelComboBox));
    kit::run(
        this, kit::Read, [&](int h) { return TSL_NET_IoT_GetRegisterParams(h, &rec); },
        [&] {
            // The combo is moved to entry 1 first, so it matches the entry that take shows.
            showFirstRegister();
            registers_.take(rec, 0);
        });
}

void IotModbusForm::on_regComboBox_currentIndexChanged(int index) {
    // As with live data, index -1 is ignored.
    if (index >= 0 && index < kEntries) registers_.select(index);
}

void IotModbusForm::on_regSetButton_clicked() {
    kit::Fields f(this);
    // checkedForWrite returns null when a held number fails, and then nothing is sent.
    const Np_IoTRegisterParams* table = kit::checkedForWrite(registers_, registerNumbers_, f);
    if (!table) return;
    // The write uses a copy, so setting the channel and clearing reserved leave the held table as
    // it was.
    Np_IoTRegisterParams rec = *table;
    // The channel is the one chosen now, which need not be the one the table was read from.
    rec.channel = static_cast<uint8_t>(kit::comboData(ui.regChannelComboBox));
    std::memset(rec.reserved, 0, sizeof rec.reserved);
    // Whatever the device says, the display goes back to entry 1 (the copy keeps the edits).
    kit::run(
        this, kit::Write.of(registers_), [&](int h) { return TSL_NET_IoT_SetRegisterParams(h, rec); }, {},
        [&] {
            showFirstRegister();
            // select shows entry 1 through the hooks, now that the combo already points at it.
            registers_.select(0);
        });
}

void IotModbusForm::on_regDeleteButton_clicked() {
    const auto channel = static_cast<uint8_t>(kit::comboData(ui.regChannelComboBox));
    kit::run(this, kit::Command, [&](int h) { return TSL_NET_IoT_DeleteRegisterParams(h, channel); });
}

void IotModbusForm::on_regClearButton_clicked() {
    kit::run(this, kit::Clear, [](int h) { return TSL_NET_IoT_ClearRegisterParams(h); });
}

// ---------------------------------------------------------------- alarm output and LoRa

void IotModbusForm::on_alarm12vGetButton_clicked() {
    Np_IoTAlarmIoInfo rec{};
    kit::run(
        this, kit::Read.of(alarmIo_), [&](int h) { return TSL_NET_IoT_GetAlarmIoInfo(h, &rec); },
        [&] {
            kit::showFlag(ui.alarm12vCheckBox, rec.output12vEnable);
            // The spin box clamps a device value that falls outside 9 to 255.
            ui.modbusTcpSpinBox->setValue(rec.modbusTcpId);
            ui.loraIdSpinBox->setValue(kit::load<uint16_t>(KIT_CFIELD(rec, loraId)));
        });
}

void IotModbusForm::on_alarm12vSetButton_clicked() {
    Np_IoTAlarmIoInfo rec{};
    rec.output12vEnable = kit::flag(ui.alarm12vCheckBox);
    // The spin box range of 9 to 255 fits the uint8_t field.
    rec.modbusTcpId = static_cast<uint8_t>(ui.modbusTcpSpinBox->value());
    kit::store(KIT_FIELD(rec, loraId), static_cast<uint16_t>(ui.loraIdSpinBox->value()));
    kit::run(this, kit::Write.of(alarmIo_), [&](int h) { return TSL_NET_IoT_SetAlarmIoInfo(h, rec); });
}

void IotModbusForm::on_loraControlButton_clicked() {
    Np_IoTLoraControl rec{};
    rec.enable = kit::flag(ui.loraControlEnableCheckBox);
    kit::store(KIT_FIELD(rec, duration), static_cast<uint16_t>(ui.loraTimeSpinBox->value()));
    // The duration is at most 32767, which fits in uint16_t.
    kit::run(this, kit::Command, [&](int h) { return TSL_NET_IoT_LoraControl(h, rec); });
}
