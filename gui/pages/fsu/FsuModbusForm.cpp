/*
 * Drives the Modbus page: peripherals, live values, value writes and register groups. Each is
 * keyed by a channel taken from combo boxes that are refilled on click from the current device's
 * information block. Live values and register groups are held in two EntryTables, values_ and
 * registers_, which keep the last record read and show one of eight entries in shared widgets. The
 * save hook of registers_ copies the widgets into the held group before another entry is shown.
 * Register parameters and descriptions are separate device calls, batched through kit::Steps.
 */
#include "FsuModbusForm.h"

#include <QSignalBlocker>

#include <cstring>

#include "ClickedComboBox.h"
#include "DeviceRegistry.h"
#include "PageKitCombos.h"
#include "PageKitLists.h"
#include "PageKitMessages.h"
#include "PageKitNumbers.h"
#include "PageKitOperations.h"
#include "PageKitRecords.h"
#include "PageKitText.h"

namespace {

// Every per-entry array in these records has eight slots, and the entry combo boxes list 1 to 8.
constexpr int kEntries = 8;
// Channel numbers run across this many ports in refillChannels.
constexpr int kPorts = 9;
constexpr int kChannelsPerPortByte = 67;  // of the login information block
constexpr int kNameBytes = sizeof(Np_FsuModbusParams::name);
constexpr int kUnitBytes = sizeof(Np_FsuRegisterParams::unit[0]);
constexpr int kDescBytes = sizeof(Np_FsuRegisterDesc::desc[0]);
// The bound shared by the decimal validators and registerNumbers_.
constexpr double kRegisterLimit = 99999.999999;

QString u(const char* text) {
    return QString::fromUtf8(text);
}

}  // namespace

FsuModbusForm::FsuModbusForm(QWidget* parent) : QWidget(parent) {
    setObjectName("FsuModbusForm");
    // Hooks are set before setupUi, so signals raised while the form is built already find them.
    // The third hook of values_ shows the reading's unit-wide fields.
    values_.setHooks(
        {}, [this](const Np_FsuModbusValues& v, int entry) { showValues(v, entry); },
        [this] { showReading(values_.record()); });
    // registers_ saves the widgets into the group when leaving an entry and shows the new entry.
    // Its third hook calls registerNumbers_.forget().
    registers_.setHooks([this](RegisterGroup& g, int entry) { saveRegister(g, entry); },
                        [this](const RegisterGroup& g, int entry) { showRegister(g, entry); },
                        [this] { registerNumbers_.forget(); });
    ui.setupUi(this);
    // registerNumbers_ covers the five number edits of the entry chosen in regComboBox, within the
    // same limits as the validators.
    registerNumbers_.setEdits(ui.regComboBox, "寄存器",
                              {{ui.regAEdit, "A值"},
                               {ui.regBEdit, "B值"},
                               {ui.regTopEdit, "上阈值"},
                               {ui.regDownEdit, "下阈值"},
                               {ui.regOffsetEdit, "报警回差"}},
                              -kRegisterLimit, kRegisterLimit, kit::EntryNumbers::Read::All);

    // The records store the device type as the combo index, hence selectByIndex in Get and
    // comboIndex in Set.
    for (int n = 0; n < 16; ++n) {
        ui.modbusComboBox->addItem(u("设备-%1").arg(n), n);
        ui.dataTypeComboBox->addItem(u("设备-%1").arg(n), n);
    }
    kit::addCodes(ui.regTypeComboBox, {{1, "上下限"}, {2, "等于"}});
    // These boxes are refilled on every click, so they follow the current device's per-port
    // channel count.
    for (ClickedComboBox* box : {ui.modbusChannelComboBox, ui.dataChannelComboBox, ui.regChannelComboBox,
                                 ui.modbusWriteChannelComboBox})
        kit::bindRefill(box, this, refillChannels);
    kit::addCodes(ui.modbusFunReadComboBox, {{0, "不启用"}, {1, "0x01功能码"}, {3, "0x03功能码"}});
    kit::addCodes(
        ui.modbusFunWriteComboBox,
        {{0, "不启用"}, {5, "0x05功能码"}, {6, "0x06功能码"}, {15, "0x0F功能码"}, {16, "0x10功能码"}});
    // Index 2 makes the third item the default: 0x03 for read and 0x06 for write.
    ui.modbusFunReadComboBox->setCurrentIndex(2);
    ui.modbusFunWriteComboBox->setCurrentIndex(2);
    for (int i = 0; i < kEntries; ++i) {
        ui.dataComboBox->addItem(QString::number(i + 1), i);
        ui.regComboBox->addItem(QString::number(i + 1), i);
        // The write start box carries 1 to 8 as data, while dataComboBox and regComboBox carry the
        // 0-based entry.
        ui.modbusWriteChannelBeginComboBox->addItem(QString::number(i + 1), i + 1);
    }
    auto* decimals = kit::decimalValidator(-kRegisterLimit, kRegisterLimit, 6, this);
    for (QLineEdit* edit : {ui.regAEdit, ui.regBEdit, ui.regTopEdit, ui.regDownEdit, ui.regOffsetEdit})
        edit->setValidator(decimals);
    ui.modbusRegNumSpinBox->setRange(1, kEntries);
    kit::limit(ui.modbusAddrEdit, 0, 255);
    kit::limit(ui.modbusRegStartEdit, 1, 65535);
}

FsuModbusForm::~FsuModbusForm() = default;

// ---------------------------------------------------------------- channels

void FsuModbusForm::refillChannels(QComboBox* box) {
    const int previous = box->currentIndex();
    box->clear();
    const int perPort = DeviceRegistry::instance().currentInfoBlock()[kChannelsPerPortByte];
    // The records key a channel by one byte: channels past 255 cannot be asked for.
    for (int port = 1; port <= kPorts; ++port)
        for (int k = 1; k <= perPort; ++k) {
            const int n = (port - 1) * perPort + k;
            // With 30 per port, for example, port 9 starts at 241, so it lists 241 to 255 and
            // stops.
            if (n > 255) break;
            box->addItem(QString("%1-%2(%3)").arg(port).arg(k).arg(n), n);
        }
    // When nothing was selected before, previous is -1 and the refilled box is left with no
    // selection. An index past the new count leaves the first item selected.
    if (previous < box->count()) box->setCurrentIndex(previous);
}

// Gives the chosen item's data through Fields; callers test f.ok() before using the value.
uint8_t FsuModbusForm::channel(kit::Fields& f, const QComboBox* box) {
    return static_cast<uint8_t>(f.choice(box, u("通道号")));
}

// ---------------------------------------------------------------- peripherals

void FsuModbusForm::on_modbusGetButton_clicked() {
    kit::Fields f(this);
    Np_FsuModbusParams rec{};
    rec.channel = channel(f, ui.modbusChannelComboBox);
    if (!f.ok()) return;
    kit::run(
        this, kit::Read.of(peripheral_), [&](int h) { return TSL_NET_FSU_GetModbusParams(h, &rec); },
        [&] {
            kit::showFlag(ui.modbusEnableCheckBox, rec.enable);
            kit::selectByIndex(ui.modbusComboBox, rec.deviceType);
            ui.modbusAddrEdit->setText(QString::number(rec.address));
            kit::selectByData(ui.modbusFunReadComboBox, rec.readFunction);
            kit::selectByData(ui.modbusFunWriteComboBox, rec.writeFunction);
            kit::showFlag(ui.modbusSendEnableCheckBox, rec.activeUpload);
            ui.modbusRegStartEdit->setText(QString::number(rec.startAddress));
            ui.modbusRegNumSpinBox->setValue(rec.dataLength);
            ui.modbusNameEdit->setText(kit::text(rec.name));
        });
}

void FsuModbusForm::on_modbusSetButton_clicked() {
    // Empty address and start edits are refused with a message before any parsing.
    if (ui.modbusAddrEdit->text().isEmpty()) return kit::warn(this, u("外设地址不能设置为空"));
    if (ui.modbusRegStartEdit->text().isEmpty()) return kit::warn(this, u("寄存器地址不能为空"));
    kit::Fields f(this);
    Np_FsuModbusParams rec{};
    rec.startAddress = f.number<uint16_t>(ui.modbusRegStartEdit, u("寄存器起始地址"));
    rec.channel = channel(f, ui.modbusChannelComboBox);
    rec.enable = kit::flag(ui.modbusEnableCheckBox);
    // The index is stored, matching selectByIndex in Get.
    rec.deviceType = static_cast<uint8_t>(kit::comboIndex(ui.modbusComboBox));
    rec.address = f.number<uint8_t>(ui.modbusAddrEdit, u("外设地址码"));
    rec.readFunction = static_cast<uint8_t>(kit::comboData(ui.modbusFunReadComboBox));
    rec.writeFunction = static_cast<uint8_t>(kit::comboData(ui.modbusFunWriteComboBox));
    rec.activeUpload = kit::flag(ui.modbusSendEnableCheckBox);
    rec.dataLength = static_cast<uint8_t>(ui.modbusRegNumSpinBox->value());
    kit::copyText(rec.name, ui.modbusNameEdit->text());
    // The name is copied before the check, but nothing is sent unless every parsed field passed.
    if (!f.ok()) return;
    kit::run(this, kit::Write.of(peripheral_), [&](int h) { return TSL_NET_FSU_SetModbusParams(h, rec); });
}

void FsuModbusForm::on_modbusDeleteButton_clicked() {
    kit::Fields f(this);
    const uint8_t key = channel(f, ui.modbusChannelComboBox);
    if (!f.ok()) return;
    kit::run(this, kit::Command, [&](int h) { return TSL_NET_FSU_DeleteModbusParams(h, key); });
}

void FsuModbusForm::on_modbusClearButton_clicked() {
    kit::run(this, kit::Clear, [](int h) { return TSL_NET_FSU_ClearModbusParams(h); });
}

void FsuModbusForm::on_modbusNameEdit_textEdited(const QString&) {
    // Runs on each edit, so the name never exceeds the record's byte size.
    kit::cutEdit(ui.modbusNameEdit, kNameBytes);
}

// ---------------------------------------------------------------- live values

void FsuModbusForm::on_dataGetButton_clicked() {
    kit::Fields f(this);
    Np_FsuModbusValues rec{};
    rec.channel = channel(f, ui.dataChannelComboBox);
    if (!f.ok()) return;
    kit::run(
        this, kit::Read, [&](int h) { return TSL_NET_FSU_GetModbusData(h, &rec); },
        [&] {
            // take stores the reading and shows entry 0. The blocker keeps the index change from
            // calling select again.
            values_.take(rec, 0);
            const QSignalBlocker blocker(ui.dataComboBox);
            ui.dataComboBox->setCurrentIndex(0);
        });
}

void FsuModbusForm::on_dataComboBox_currentIndexChanged(int index) {
    // -1 appears while the box is cleared or reset, and is not passed on.
    if (index >= 0) values_.select(index);
}

// What a reading says of the whole unit, shown with its table: a fresh
// table after a switch shows none of the previous unit's reading.
void FsuModbusForm::showReading(const Np_FsuModbusValues& v) {
    kit::selectByIndex(ui.dataTypeComboBox, v.deviceType);
    ui.dataLenEdit->setText(QString::number(v.validLength));
    kit::showFlag(ui.dataOnlineCheckBox, v.online);
}

void FsuModbusForm::showValues(const Np_FsuModbusValues& v, int entry) {
    // Entries outside 0..7 show nothing, which includes -1 for no selection.
    if (entry < 0 || entry >= kEntries) return;
    // Values are 4-byte floats, so entry 3 starts 12 bytes into the array.
    ui.dataEdit->setText(kit::floatText(kit::loadFloat(KIT_CFIELD(v, values) + 4 * entry)));
    ui.dataNameEdit->setText(kit::text(v.names[entry]));
    ui.dataUnitEdit->setText(kit::text(v.units[entry]));
}

// ---------------------------------------------------------------- value writes

void FsuModbusForm::on_modbusWriteButton_clicked() {
    kit::Fields f(this);
    Np_FsuModbusWrite rec{};
    rec.channel = channel(f, ui.modbusWriteChannelComboBox);
    rec.writeFunction = static_cast<uint8_t>(kit::comboData(ui.modbusWriteChannelBeginComboBox));
    // Up to eight numbers, each at most 65535. The texts name the field, the too-many message and
    // the empty message.
    const std::vector<unsigned> values =
        kit::numberList(f, ui.modbusWriteEdit->toPlainText(), kEntries, 65535,
                        {u("数据"), kit::roomText(u("数据"), kEntries), u("数据不能为空")});
    if (!f.ok()) return;
    // Each value takes a 16-bit slot 2 bytes apart. For example, three values fill bytes 0 to 5,
    // and count is set to 3.
    for (size_t i = 0; i < values.size(); ++i)
        kit::store<uint16_t>(KIT_FIELD(rec, values) + 2 * i, static_cast<uint16_t>(values[i]));
    rec.count = static_cast<uint8_t>(values.size());
    kit::run(this, kit::Command, [&](int h) { return TSL_NET_FSU_SetModbusData(h, rec); });
}

// ---------------------------------------------------------------- register group

void FsuModbusForm::saveRegister(RegisterGroup& g, int i) {
    if (i < 0 || i >= kEntries) return;
    Np_FsuRegisterParams& p = g.params;
    // registerNumbers_.leave decides, edit by edit, whether the text is stored. When it returns
    // false, the group keeps its old value for that field.
    const auto storeNumber = [&](unsigned char* field, const QLineEdit* edit) {
        if (registerNumbers_.leave(i, edit))
            kit::storeFloat(field, static_cast<float>(kit::toDouble(edit->text())));
    };
    storeNumber(KIT_FIELD(p, valueA) + 4 * i, ui.regAEdit);
    storeNumber(KIT_FIELD(p, valueB) + 4 * i, ui.regBEdit);
    storeNumber(KIT_FIELD(p, upperThreshold) + 4 * i, ui.regTopEdit);
    storeNumber(KIT_FIELD(p, lowerThreshold) + 4 * i, ui.regDownEdit);
    storeNumber(KIT_FIELD(p, hysteresis) + 4 * i, ui.regOffsetEdit);
    p.upperEnabled[i] = kit::flag(ui.regTopCheckBox);
    p.lowerEnabled[i] = kit::flag(ui.regDownCheckBox);
    p.thresholdType[i] = static_cast<uint8_t>(kit::comboData(ui.regTypeComboBox));
    kit::copyText(p.name[i], ui.regNameEdit->text());
    kit::copyText(p.unit[i], ui.regUnitEdit->text());
    // The description is always copied, but it is marked edited only if the user typed in it since
    // this entry was shown.
    kit::copyText(g.desc.desc[i], ui.regDescEdit->toPlainText());
    if (descTouched_) g.descEdited = 1;
    descTouched_ = false;
}

void FsuModbusForm::showRegister(const RegisterGroup& g, int i) {
    if (i < 0 || i >= kEntries) return;
    const Np_FsuRegisterParams& p = g.params;
    ui.regAEdit->setText(kit::floatText(kit::loadFloat(KIT_CFIELD(p, valueA) + 4 * i)));
    ui.regBEdit->setText(kit::floatText(kit::loadFloat(KIT_CFIELD(p, valueB) + 4 * i)));
    ui.regTopEdit->setText(kit::floatText(kit::loadFloat(KIT_CFIELD(p, upperThreshold) + 4 * i)));
    ui.regDownEdit->setText(kit::floatText(kit::loadFloat(KIT_CFIELD(p, lowerThreshold) + 4 * i)));
    ui.regOffsetEdit->setText(kit::floatText(kit::loadFloat(KIT_CFIELD(p, hysteresis) + 4 * i)));
    kit::showFlag(ui.regTopCheckBox, p.upperEnabled[i]);
    kit::showFlag(ui.regDownCheckBox, p.lowerEnabled[i]);
    kit::selectByData(ui.regTypeComboBox, p.thresholdType[i]);
    ui.regNameEdit->setText(kit::text(p.name[i]));
    ui.regUnitEdit->setText(kit::text(p.unit[i]));
    // The flag marks this setPlainText as the page's own change, so textChanged does not count it
    // as typing.
    showingRegister_ = true;
    ui.regDescEdit->setPlainText(kit::text(g.desc.desc[i]));
    showingRegister_ = false;
    descTouched_ = false;
    // Runs after every edit is filled for entry i.
    registerNumbers_.restore(i);
}

// Shows a read or written group from entry 0. The blocker keeps the combo change from running
// select, which would save the old widgets into it.
void FsuModbusForm::takeRegisters(const RegisterGroup& group) {
    const RegisterGroup copy = group;  // may be the table's own record
    registers_.take(copy, 0);
    const QSignalBlocker blocker(ui.regComboBox);
    ui.regComboBox->setCurrentIndex(0);
}

void FsuModbusForm::on_regComboBox_currentIndexChanged(int index) {
    if (index >= 0) registers_.select(index);
}

void FsuModbusForm::on_regGetButton_clicked() {
    kit::Fields f(this);
    Np_FsuRegisterParams params{};
    params.channel = channel(f, ui.regChannelComboBox);
    if (!f.ok()) return;
    // Parameters and descriptions are read in one batch. A failed parameter read returns before
    // the descriptions are asked for.
    kit::Steps steps(this);
    if (!steps.run(kit::NonZeroSpaced, [&](int h) { return TSL_NET_FSU_GetRegisterParams(h, &params); }))
        return;
    Np_FsuRegisterKey key{};
    key.a = params.channel;
    Np_FsuRegisterDesc desc{};
    // Keeps the description call's own result, so the group is built with or without descriptions.
    int descResult = 0;
    // The parameters read are shown even when their descriptions are not.
    steps.run(
        kit::NonZeroSpaced, [&](int h) { return descResult = TSL_NET_FSU_GetRegisterDesc(h, key, &desc); },
        {},
        [&] {
            RegisterGroup group{};
            group.params = params;
            // descLoaded records that the descriptions came from the device. Set writes
            // descriptions back only if they were loaded or edited.
            if (descResult == 0) {
                std::memcpy(group.desc.desc, desc.desc, sizeof desc.desc);
                group.descLoaded = 1;
            }
            takeRegisters(group);
        });
    steps.finish();
}

void FsuModbusForm::on_regSetButton_clicked() {
    kit::Fields f(this);
    const uint8_t key = channel(f, ui.regChannelComboBox);
    if (!f.ok()) return;
    // A null result stops the write before any call is made.
    RegisterGroup* checked = kit::checkedForWrite(registers_, registerNumbers_, f);
    if (!checked) return;

    RegisterGroup& group = *checked;
    const int shown = registers_.shown();
    // An empty A is a factor of 1 when written, 0 only while switching registers.
    if (shown >= 0 && ui.regAEdit->text().isEmpty())
        kit::storeFloat(KIT_FIELD(group.params, valueA) + 4 * shown, 1.0f);

    Np_FsuRegisterParams params{};
    // Copies every byte from valueA up to reserved. The channel is then taken from the combo box
    // rather than from the held group.
    std::memcpy(KIT_FIELD(params, valueA), KIT_CFIELD(group.params, valueA),
                offsetof(Np_FsuRegisterParams, reserved) - offsetof(Np_FsuRegisterParams, valueA));
    params.channel = key;
    kit::Steps steps(this, kit::Write.of(registers_));
    if (!steps.run(kit::NonZeroSpaced, [&](int h) { return TSL_NET_FSU_SetRegisterParams(h, params); }))
        return;
    // Descriptions that were never read or typed are not sent, so the device's own text is not
    // overwritten with empty text.
    if (group.descLoaded || group.descEdited) {
        Np_FsuRegisterDesc desc = group.desc;
        desc.channel = key;
        // The description call is judged by BelowZeroTight, not by NonZeroSpaced like the
        // parameter call.
        if (!steps.run(kit::BelowZeroTight, [&](int h) { return TSL_NET_FSU_SetRegisterDesc(h, desc); }))
            return;
        group.descLoaded = 1;
    }
    // After a full success, the written group is taken again so that entry 0 shows what was sent.
    steps.finish([&] { takeRegisters(group); });
}

void FsuModbusForm::on_regDeleteButton_clicked() {
    kit::Fields f(this);
    const uint8_t channelKey = channel(f, ui.regChannelComboBox);
    if (!f.ok()) return;
    Np_FsuRegisterKey key{};
    key.a = channelKey;
    kit::Steps steps(this);
    // Parameters and descriptions are deleted by the same channel in one batch.
    steps.run(kit::NonZeroSpaced, [&](int h) { return TSL_NET_FSU_DeleteRegisterParams(h, channelKey); });
    steps.run(kit::BelowZeroTight, [&](int h) { return TSL_NET_FSU_DeleteRegisterDesc(h, key); });
    steps.finish();
}

void FsuModbusForm::on_regClearButton_clicked() {
    kit::Steps steps(this, kit::Ask::First);
    // Both clears take no key and run in one batch started with Ask::First.
    steps.run(kit::NonZeroSpaced, [](int h) { return TSL_NET_FSU_ClearRegisterParams(h); });
    steps.run(kit::BelowZeroTight, [](int h) { return TSL_NET_FSU_ClearRegisterDesc(h); });
    steps.finish();
}

void FsuModbusForm::on_regNameEdit_textEdited(const QString&) {
    kit::cutEdit(ui.regNameEdit, kNameBytes);
}

void FsuModbusForm::on_regUnitEdit_textEdited(const QString&) {
    kit::cutEdit(ui.regUnitEdit, kUnitBytes);
}

void FsuModbusForm::on_regDescEdit_textChanged() {
    // The description is cut to its byte size on every change, including showRegister's
    // setPlainText. Only changes made outside showRegister mark it as touched.
    kit::limitTextEdit(ui.regDescEdit, kDescBytes);
    if (!showingRegister_) descTouched_ = true;
}
