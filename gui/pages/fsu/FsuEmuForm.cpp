/*
 * Drives the analog page. Channel parameters, serial ports and linkage tasks follow one pattern:
 * Get puts a key from a combo box or ID box into a record, reads it and fills the widgets. Set
 * parses the widgets through kit::Fields and sends nothing unless every field passed. The
 * calibration table is held in calib_, an EntryTable that keeps one table read and shows one entry
 * at a time in a single edit. Its save hook copies the edit into the held table before another
 * entry is shown, its show hook fills the edit, and Set writes the held values rather than a fresh
 * read.
 */
#include "FsuEmuForm.h"

#include <QSignalBlocker>

#include <cfloat>
#include <cstddef>

#include "PageKitCombos.h"
#include "PageKitNumbers.h"
#include "PageKitOperations.h"
#include "PageKitRecords.h"
#include "PageKitText.h"

namespace {
// Each channel combo box lists 1 to 16 as both text and data, so comboData gives the channel
// number put in the record.
constexpr int kChannels = 16;
// The name and unit edits are cut to these record sizes on every keystroke.
constexpr int kNameBytes = sizeof(Np_FsuAnalogParams::name);
constexpr int kUnitBytes = sizeof(Np_FsuAnalogParams::unit);
constexpr uint32_t kLinkageIds = 0;

// Floats are checked against what the field holds, not against the typing
// limit: a value the page itself showed (1.23457e+06 from the unit) goes back.
float decimal(kit::Fields& f, const QLineEdit* edit, const char* name) {
    return static_cast<float>(f.decimal(edit, QString::fromUtf8(name), -FLT_MAX, FLT_MAX));
}

// Address of an entry's 16-bit slot in the table's value bytes; for example, entry 3 starts 3 * 2
// = 6 bytes in. The entry is not range-checked.
unsigned char* calibEntry(Np_FsuAnalogCalibrateParams& table, int entry) {
    return KIT_FIELD(table, values) + sizeof(int16_t) * static_cast<size_t>(entry);
}
}  // namespace

FsuEmuForm::FsuEmuForm(QWidget* parent) : QWidget(parent) {
    // The table's hooks exist before the form: filling the channel combo
    // below already shows channel 1.
    calib_.setHooks([this](Np_FsuAnalogCalibrateParams& t, int e) { saveCalibration(t, e); },
                    [this](const Np_FsuAnalogCalibrateParams& t, int e) { showCalibration(t, e); });
    ui.setupUi(this);
    setObjectName("FsuEmuForm");

    for (int n = 1; n <= kChannels; ++n) {
        ui.emuChannelComboBox->addItem(QString::number(n), n);
        ui.emuDataChannelComboBox->addItem(QString::number(n), n);
        ui.calibChannelComboBox->addItem(QString::number(n), n);
    }
    // addCodes stores each code as item data, so selectByData and comboData map between the
    // record's value and the item shown.
    kit::addCodes(ui.emuTypeComboBox, {{1, "电流型"}, {2, "电压型"}});

    // Ports 1 to 8 are RS485 and port 9 is RS232. The item data is the port number sent in the
    // record.
    for (int n = 1; n <= 8; ++n) ui.rs485ChannelComboBox->addItem(QString("%1-RS485").arg(n), n);
    ui.rs485ChannelComboBox->addItem("9-RS232", 9);
    kit::addItems(ui.rs485DataBitComboBox, {{"8", 8}, {"9", 9}});
    kit::addItems(ui.rs485StopBitComboBox, {{"1", 1}, {"2", 2}});
    kit::addCodes(ui.rs485CheckBitComboBox, {{0, "无校验"}, {1, "偶校验"}, {2, "奇校验"}});
    kit::addCodes(ui.linkOutputTypeComboBox, {{1, "io输出"}});
    kit::addCodes(ui.linkActionTypeComboBox, {{1, "常闭"}, {2, "常开"}, {3, "临时闭合"}, {4, "恢复"}});

    // Typing is limited to six decimals within ±99999.999999. decimal() accepts any float, though,
    // so a larger value read from the device can still be written back unchanged.
    QValidator* decimals = kit::decimalValidator(-99999.999999, 99999.999999, 6, this);
    for (QLineEdit* e :
         {ui.emuRegAEdit, ui.emuRegBEdit, ui.emuRegUpperEdit, ui.emuRegLowerEdit, ui.emuRegOffsetEdit})
        e->setValidator(decimals);
    // Byte fields are held to 1..255 while typing; f.number<uint8_t> checks them again on Set.
    QValidator* bytes = kit::intValidator(1, 255, this);
    for (QLineEdit* e : {ui.emuTypeEdit, ui.linkInputChannelEdit, ui.linkIndexEdit, ui.linkOutputChannelEdit})
        e->setValidator(bytes);
    ui.linkEventEdit->setValidator(kit::intValidator(1, 65535, this));
    // Whole calibration values only, within their 16 bits.
    kit::limitTo<int16_t>(ui.calibValueEdit);

    // The ID box is editable so that an ID can be typed. Each click refills its list through
    // refreshDeviceIdList.
    ui.linkChannelComboBox->setEditable(true);
    connect(ui.linkChannelComboBox, &ClickedComboBox::clicked, this, &FsuEmuForm::refreshDeviceIdList);
}

FsuEmuForm::~FsuEmuForm() = default;

// ---------------------------------------------------------------- channel parameters

void FsuEmuForm::on_emuGetButton_clicked() {
    Np_FsuAnalogParams rec{};
    // The channel must be in the record before the read, since it selects which channel's
    // parameters come back.
    rec.channel = static_cast<uint8_t>(kit::comboData(ui.emuChannelComboBox));
    kit::run(
        this, kit::Read.of(analog_), [&](int h) { return TSL_NET_FSU_GetAnalogParams(h, &rec); },
        [&] {
            kit::selectByData(ui.emuTypeComboBox, rec.kind);
            ui.emuTypeEdit->setText(QString::number(rec.deviceType));
            kit::showFlag(ui.emuEnableCheckBox, rec.enabled);
            ui.emuRegAEdit->setText(kit::floatText(kit::loadFloat(KIT_CFIELD(rec, registerA))));
            ui.emuRegBEdit->setText(kit::floatText(kit::loadFloat(KIT_CFIELD(rec, registerB))));
            kit::showFlag(ui.emuRegUpperCheckBox, rec.upperEnabled);
            ui.emuRegUpperEdit->setText(kit::floatText(kit::loadFloat(KIT_CFIELD(rec, upperThreshold))));
            kit::showFlag(ui.emuRegLowerCheckBox, rec.lowerEnabled);
            ui.emuRegLowerEdit->setText(kit::floatText(kit::loadFloat(KIT_CFIELD(rec, lowerThreshold))));
            ui.emuRegOffsetEdit->setText(kit::floatText(kit::loadFloat(KIT_CFIELD(rec, offset))));
            ui.emuNameEdit->setText(kit::text(rec.name));
            ui.emuUnitEdit->setText(kit::text(rec.unit));
        });
}

// Every field is parsed before the single f.ok() check, so one bad number leaves the device
// unchanged.
void FsuEmuForm::on_emuSetButton_clicked() {
    Np_FsuAnalogParams rec{};
    kit::Fields f(this);
    rec.channel = static_cast<uint8_t>(kit::comboData(ui.emuChannelComboBox));
    rec.kind = static_cast<uint8_t>(kit::comboData(ui.emuTypeComboBox));
    rec.deviceType = f.number<uint8_t>(ui.emuTypeEdit, QString::fromUtf8("设备类型"));
    rec.enabled = kit::flag(ui.emuEnableCheckBox);
    kit::storeFloat(KIT_FIELD(rec, registerA), decimal(f, ui.emuRegAEdit, "寄存器A值"));
    kit::storeFloat(KIT_FIELD(rec, registerB), decimal(f, ui.emuRegBEdit, "寄存器B值"));
    rec.upperEnabled = kit::flag(ui.emuRegUpperCheckBox);
    kit::storeFloat(KIT_FIELD(rec, upperThreshold), decimal(f, ui.emuRegUpperEdit, "上阈值"));
    rec.lowerEnabled = kit::flag(ui.emuRegLowerCheckBox);
    kit::storeFloat(KIT_FIELD(rec, lowerThreshold), decimal(f, ui.emuRegLowerEdit, "下阈值"));
    kit::storeFloat(KIT_FIELD(rec, offset), decimal(f, ui.emuRegOffsetEdit, "偏移值"));
    if (!f.ok()) return;
    // Name and unit need no check: their edits are already cut to the record's byte sizes while
    // typing.
    kit::copyText(rec.name, ui.emuNameEdit->text());
    kit::copyText(rec.unit, ui.emuUnitEdit->text());
    kit::run(this, kit::Write.of(analog_), [&](int h) { return TSL_NET_FSU_SetAnalogParams(h, rec); });
}

// Deletion is keyed only by the channel number. It sends no record and leaves the widgets as they
// are.
void FsuEmuForm::on_emuDeleteButton_clicked() {
    const auto channel = static_cast<uint8_t>(kit::comboData(ui.emuChannelComboBox));
    kit::run(this, kit::Command, [&](int h) { return TSL_NET_FSU_DeleteAnalogParams(h, channel); });
}

void FsuEmuForm::on_emuClearButton_clicked() {
    kit::run(this, kit::Clear, [](int h) { return TSL_NET_FSU_ClearAnalogParams(h); });
}

// Runs on each user edit, so the edit never holds more than kNameBytes of text.
void FsuEmuForm::on_emuNameEdit_textEdited(const QString&) {
    kit::cutEdit(ui.emuNameEdit, kNameBytes);
}

void FsuEmuForm::on_emuUnitEdit_textEdited(const QString&) {
    kit::cutEdit(ui.emuUnitEdit, kUnitBytes);
}

// ---------------------------------------------------------------- calibration

void FsuEmuForm::saveCalibration(Np_FsuAnalogCalibrateParams& table, int entry) const {
    // What the edit shows, typed or not: a switch shows the new device a
    // fresh table, so the edit never shows another device's value. The edit
    // takes only 16-bit integers; a half-typed "-" or an empty edit is 0.
    const qint64 value = kit::toInt(ui.calibValueEdit->text());
    if (value < INT16_MIN || value > INT16_MAX) return;  // text put there past the validator
    // This writes only into the held table; the device sees the value only when Set sends the
    // whole table.
    kit::store<int16_t>(calibEntry(table, entry), static_cast<int16_t>(value));
}

void FsuEmuForm::showCalibration(const Np_FsuAnalogCalibrateParams& table, int entry) {
    // A negative entry shows nothing and leaves the edit's text as it is.
    if (entry < 0) return;
    const unsigned char* value = KIT_CFIELD(table, values) + sizeof(int16_t) * static_cast<size_t>(entry);
    ui.calibValueEdit->setText(QString::number(kit::load<int16_t>(value)));
}

void FsuEmuForm::on_calibChannelComboBox_currentIndexChanged(int index) {
    // An index equal to the entry already shown is not passed on, so the entry is not reselected.
    if (index != calib_.shown()) calib_.select(index);
}

// Passing through -1 makes the change to 0 emit currentIndexChanged even when 0 was already
// current, so channel 1 is shown again from the table.
void FsuEmuForm::showChannelOne() {
    ui.calibChannelComboBox->setCurrentIndex(-1);
    ui.calibChannelComboBox->setCurrentIndex(0);
}

void FsuEmuForm::on_calibGetButton_clicked() {
    Np_FsuAnalogCalibrateParams rec{};
    kit::run(
        this, kit::Read, [&](int h) { return TSL_NET_FSU_GetAnalogCalibrateParams(h, &rec); },
        [&] {
            // Channel 1 shows the new table; the edit's old text is not kept.
            {
                // The blocker keeps this change from reaching calib_.select, which would carry the
                // old edit into the table. take then shows entry 0 of the new table itself.
                const QSignalBlocker block(ui.calibChannelComboBox);
                ui.calibChannelComboBox->setCurrentIndex(0);
            }
            calib_.take(rec, 0);
        });
}

void FsuEmuForm::on_calibSetButton_clicked() {
    kit::Fields f(this);
    // This is only a check that the edit holds a 16-bit integer; the values sent come from the
    // table that forWrite returns.
    f.number<int16_t>(ui.calibValueEdit, QString::fromUtf8("校准值"));
    if (!f.ok()) return;
    const Np_FsuAnalogCalibrateParams* table = calib_.forWrite();
    // A null table means there is nothing to write, and nothing is sent.
    if (!table) return;
    Np_FsuAnalogCalibrateParams rec{};
    // Only the value bytes are copied into a zeroed record; every other field is sent as zero.
    std::memcpy(rec.values, KIT_CFIELD(*table, values), sizeof rec.values);
    // Whatever the device says, channel 1 is shown from the copy.
    kit::run(
        this, kit::Write.of(calib_), [&](int h) { return TSL_NET_FSU_SetAnalogCalibrateParams(h, rec); }, {},
        [&] { showChannelOne(); });
}

void FsuEmuForm::on_calibClearButton_clicked() {
    kit::run(this, kit::Clear, [](int h) { return TSL_NET_FSU_ClearAnalogCalibrateParams(h); });
}

// ---------------------------------------------------------------- current value

void FsuEmuForm::on_emuDataGetButton_clicked() {
    Np_FsuAnalogChannelData rec{};
    // The channel is set before the read, so the value, name and unit come back for that channel.
    rec.channel = static_cast<uint8_t>(kit::comboData(ui.emuDataChannelComboBox));
    kit::run(
        this, kit::Read, [&](int h) { return TSL_NET_FSU_GetAnalogData(h, &rec); },
        [&] {
            ui.emuDataChannelValueEdit->setText(kit::floatText(kit::loadFloat(KIT_CFIELD(rec, value))));
            ui.emuDataNameEdit->setText(kit::text(rec.name));
            // The unit may run on into the bytes behind it, never past the record.
            ui.emuDataUnitEdit->setText(
                kit::text(KIT_CFIELD(rec, unit), sizeof rec - offsetof(Np_FsuAnalogChannelData, unit)));
        });
}

// ---------------------------------------------------------------- serial ports

void FsuEmuForm::on_rs485GetButton_clicked() {
    Np_FsuRs485Info rec{};
    // The port number keys the read and comes from the combo item's data (1 to 9).
    rec.port = static_cast<uint8_t>(kit::comboData(ui.rs485ChannelComboBox));
    kit::run(
        this, kit::Read.of(rs485_), [&](int h) { return TSL_NET_FSU_GetRs485Info(h, &rec); },
        [&] {
            ui.rs485BaudRateEdit->setText(QString::number(kit::load<uint32_t>(KIT_CFIELD(rec, baudRate))));
            // Data bits, stop bits and parity are 32-bit fields. Each one selects the item whose
            // data equals it; for example, stop bits 2 selects the item "2".
            kit::selectByData(ui.rs485DataBitComboBox, kit::load<int32_t>(KIT_CFIELD(rec, dataBits)));
            kit::selectByData(ui.rs485StopBitComboBox, kit::load<int32_t>(KIT_CFIELD(rec, stopBits)));
            kit::selectByData(ui.rs485CheckBitComboBox, kit::load<int32_t>(KIT_CFIELD(rec, parity)));
        });
}

void FsuEmuForm::on_rs485SetButton_clicked() {
    Np_FsuRs485Info rec{};
    kit::Fields f(this);
    rec.port = static_cast<uint8_t>(kit::comboData(ui.rs485ChannelComboBox));
    // Only the baud rate is typed and checked. The other three come from combo data and cannot
    // fail.
    kit::store(KIT_FIELD(rec, baudRate),
               f.number<uint32_t>(ui.rs485BaudRateEdit, QString::fromUtf8("波特率")));
    if (!f.ok()) return;
    kit::store(KIT_FIELD(rec, dataBits), static_cast<int32_t>(kit::comboData(ui.rs485DataBitComboBox)));
    kit::store(KIT_FIELD(rec, stopBits), static_cast<int32_t>(kit::comboData(ui.rs485StopBitComboBox)));
    kit::store(KIT_FIELD(rec, parity), static_cast<int32_t>(kit::comboData(ui.rs485CheckBitComboBox)));
    kit::run(this, kit::Write.of(rs485_), [&](int h) { return TSL_NET_FSU_SetRs485Info(h, rec); });
}

void FsuEmuForm::on_rs485ClearButton_clicked() {
    kit::run(this, kit::Clear, [](int h) { return TSL_NET_FSU_ClearRs485Info(h); });
}

// ---------------------------------------------------------------- linkage tasks

void FsuEmuForm::refreshDeviceIdList() {
    // Called on each click of the ID box, so its list is rebuilt every time it is opened.
    kit::refillIds(ui.linkChannelComboBox, kLinkageIds);
}

void FsuEmuForm::on_linkGetButton_clicked() {
    Np_FsuLinkageInfo rec{};
    kit::Fields f(this);
    // The ID is parsed to a byte from the editable box's text. A bad ID returns before the device
    // is asked.
    rec.linkageId = f.id<uint8_t>(ui.linkChannelComboBox, QString::fromUtf8("联动任务ID"));
    if (!f.ok()) return;
    kit::run(
        this, kit::Read.of(linkage_), [&](int h) { return TSL_NET_FSU_GetLinkageInfo(h, &rec); },
        [&] {
            ui.linkEventEdit->setText(QString::number(kit::load<int32_t>(KIT_CFIELD(rec, eventNumber))));
            ui.linkInputChannelEdit->setText(QString::number(rec.inputChannel));
            ui.linkIndexEdit->setText(QString::number(rec.channelIndex));
            kit::selectByData(ui.linkOutputTypeComboBox, rec.outputType);
            ui.linkOutputChannelEdit->setText(QString::number(rec.outputChannel));
            kit::selectByData(ui.linkActionTypeComboBox, rec.actionType);
        });
}

void FsuEmuForm::on_linkSetButton_clicked() {
    Np_FsuLinkageInfo rec{};
    kit::Fields f(this);
    // All typed fields are parsed before the one f.ok() check, so any bad field stops the whole
    // write.
    rec.linkageId = f.id<uint8_t>(ui.linkChannelComboBox, QString::fromUtf8("联动任务ID"));
    kit::store(KIT_FIELD(rec, eventNumber),
               f.number<int32_t>(ui.linkEventEdit, QString::fromUtf8("事件编号")));
    rec.inputChannel = f.number<uint8_t>(ui.linkInputChannelEdit, QString::fromUtf8("输入通道号"));
    rec.channelIndex = f.number<uint8_t>(ui.linkIndexEdit, QString::fromUtf8("通道中索引号"));
    rec.outputType = static_cast<uint8_t>(kit::comboData(ui.linkOutputTypeComboBox));
    rec.outputChannel = f.number<uint8_t>(ui.linkOutputChannelEdit, QString::fromUtf8("输出通道号"));
    rec.actionType = static_cast<uint8_t>(kit::comboData(ui.linkActionTypeComboBox));
    if (!f.ok()) return;
    kit::run(this, kit::Write.of(linkage_), [&](int h) { return TSL_NET_FSU_SetLinkageInfo(h, rec); });
}

void FsuEmuForm::on_linkDeleteButton_clicked() {
    kit::Fields f(this);
    // The ID is checked the same way as in Get, and the delete is keyed only by it.
    const auto id = f.id<uint8_t>(ui.linkChannelComboBox, QString::fromUtf8("联动任务ID"));
    if (!f.ok()) return;
    kit::run(this, kit::Command, [&](int h) { return TSL_NET_FSU_DeleteLinkageInfo(h, id); });
}

void FsuEmuForm::on_linkClearButton_clicked() {
    kit::run(this, kit::Clear, [](int h) { return TSL_NET_FSU_ClearLinkageInfo(h); });
}
