/*
 * Reads and writes the settings a device of any kind shares, in five sections: clock, network
 * interface, NTP client, both RS485 ports, and name and model. Each get button fills a zeroed
 * record through a TSL_NET_DEV call run by kit::run and shows the reply in the widgets. Each set
 * button builds a fresh zeroed record from the widgets and lets kit::Fields check the typed
 * numbers and texts; it returns before anything is sent when a field was refused. The network,
 * NTP, RS485 and base sections pass their kit::Group to Read.of or Write.of, while the clock calls
 * pass none. A one-second QTimer keeps the time edit on the computer's clock while the sync box is
 * checked.
 */
#include "NetworkConfigForm.h"

#include <QTimer>

#include "PageKitCombos.h"
#include "PageKitNumbers.h"
#include "PageKitOperations.h"
#include "PageKitRecords.h"
#include "PageKitText.h"
#include "PageKitTimes.h"
#include "Prompt.h"

namespace {
// Both the name edit and the model edit are cut to this many bytes, the size of the name field of
// the record they are written in.
constexpr int kNameBytes = sizeof(Np_DeviceNameInfo::name);

// Puts one port's record into its four widgets. The combos are chosen by item data, so the data
// the constructor gives them must be the device's own codes for data bits, stop bits and parity.
void showPort(QComboBox* data, QComboBox* stop, QComboBox* parity, QLineEdit* baud,
              const Np_Rs485Port& port) {
    baud->setText(QString::number(kit::load<uint32_t>(KIT_CFIELD(port, baudRate))));
    kit::selectByData(data, kit::load<int32_t>(KIT_CFIELD(port, dataBits)));
    kit::selectByData(stop, kit::load<int32_t>(KIT_CFIELD(port, stopBits)));
    kit::selectByData(parity, kit::load<int32_t>(KIT_CFIELD(port, parity)));
}

// The reverse of showPort. The baud rate goes through f under the given name, so a bad rate is
// refused with that name. The three combos give their item data unchecked.
void storePort(kit::Fields& f, const QString& name, QComboBox* data, QComboBox* stop, QComboBox* parity,
               QLineEdit* baud, Np_Rs485Port& port) {
    kit::store<uint32_t>(KIT_FIELD(port, baudRate), f.number<uint32_t>(baud, name));
    kit::store<int32_t>(KIT_FIELD(port, dataBits), static_cast<int32_t>(kit::comboData(data)));
    kit::store<int32_t>(KIT_FIELD(port, stopBits), static_cast<int32_t>(kit::comboData(stop)));
    kit::store<int32_t>(KIT_FIELD(port, parity), static_cast<int32_t>(kit::comboData(parity)));
}
}  // namespace

NetworkConfigForm::NetworkConfigForm(QWidget* parent) : QWidget(parent), clock_(new QTimer(this)) {
    clock_->setInterval(1000);
    // The timer is the connection's context object, so the connection ends with it; each timeout
    // redraws the time edit.
    connect(clock_, &QTimer::timeout, clock_, [this] { showClock(); });
    ui.setupUi(this);
    setObjectName("NetworkConfigForm");
    ui.timeEdit->setDisplayFormat("yyyy-MM-dd HH:mm:ss");
    // setupUi has already connected the on_ slots by name. If this call changes the box's state,
    // on_timeSyncCheckBox_stateChanged runs and starts the clock.
    ui.timeSyncCheckBox->setChecked(true);

    // Item data is the value written to the device: 8 or 9 data bits, 1 or 2 stop bits, parity
    // codes 0 to 2, and card 1 or 2.
    for (QComboBox* box : {ui.upWordlenComboBox, ui.downWordlenComboBox})
        kit::addItems(box, {{"8", 8}, {"9", 9}});
    for (QComboBox* box : {ui.upStopbitComboBox, ui.downStopbitComboBox})
        kit::addItems(box, {{"1", 1}, {"2", 2}});
    for (QComboBox* box : {ui.upParityComboBox, ui.downParityComboBox})
        kit::addCodes(box, {{0, "无校验"}, {1, "偶校验"}, {2, "奇校验"}});
    kit::addItems(ui.netCardComboBox, {{"网卡1", 1}, {"网卡2", 2}});
    // The order of these two items is the mode number. info.mode is read with selectByIndex and
    // written with comboIndex, so the first item is 0 and the second is 1.
    ui.modeComboBox->addItem(QString::fromUtf8("手动配置"));
    ui.modeComboBox->addItem(QString::fromUtf8("自动获取"));

    // The types here match the ones f.number reads these edits as when the section is set.
    kit::limitTo<int32_t>(ui.portEdit);
    kit::limitTo<int32_t>(ui.ntpPortEdit);
    kit::limitTo<uint32_t>(ui.upBaudrateEdit);
    kit::limitTo<uint32_t>(ui.downBaudrateEdit);
}

NetworkConfigForm::~NetworkConfigForm() {
    // The timer has the form as parent. Deleting it here also takes it out of the form's children,
    // so the form does not delete it a second time.
    delete clock_;
}

void NetworkConfigForm::showClock() {
    // Shows the computer's clock as Clock::current gives it, converted through seconds since the
    // epoch.
    ui.timeEdit->setDateTime(QDateTime::fromSecsSinceEpoch(Clock::current().secondsSinceEpoch()));
}

bool NetworkConfigForm::firstCard() const {
    // Card items carry 1 or 2; any value but 1 selects the second card's calls.
    return kit::comboData(ui.netCardComboBox) == 1;
}

// ---------------------------------------------------------------- time

void NetworkConfigForm::on_timeSyncCheckBox_stateChanged(int state) {
    // When checked, the time is shown at once rather than a tick later, and then every second.
    // When unchecked, the edit stays still so that a time can be typed and set.
    if (state == Qt::Checked) {
        showClock();
        clock_->start();
    } else {
        clock_->stop();
    }
}

void NetworkConfigForm::on_timeGetButton_clicked() {
    Np_Time t{};
    // Uses plain kit::Read with no group: the clock has no section of its own.
    kit::run(
        this, kit::Read, [&](int h) { return TSL_NET_DEV_GetTime(h, &t); },
        [&] { ui.timeLabel->setText(QString::fromUtf8("当前时间: ") + kit::timeText(t)); });
}

void NetworkConfigForm::on_timeSetButton_clicked() {
    // A running clock may be up to a tick behind: the computer's time is what it shows.
    if (ui.timeSyncCheckBox->isChecked()) showClock();
    // The time sent is the one in the edit after that refresh, converted to the device's time
    // record.
    const Np_Time t = kit::toNpTime(ui.timeEdit->dateTime());
    kit::run(this, kit::Command, [&](int h) { return TSL_NET_DEV_SetTime(h, t); });
}

// ---------------------------------------------------------------- network

void NetworkConfigForm::on_netGetButton_clicked() {
    Np_DeviceNetworkInfo info{};
    // The card is read once, at the click, and that choice picks which call the lambda makes.
    const bool first = firstCard();
    kit::run(
        this, kit::Read.of(network_),
        [&](int h) {
            return first ? TSL_NET_DEV_GetDeviceNetworkInfo(h, &info)
                         : TSL_NET_DEV_GetDeviceNetworkInfo2(h, &info);
        },
        [&] {
            // The mode byte is used directly as the item index of modeComboBox.
            kit::selectByIndex(ui.modeComboBox, info.mode);
            ui.ipEdit->setText(kit::text(info.ip));
            ui.maskEdit->setText(kit::text(info.mask));
            ui.gatewayEdit->setText(kit::text(info.gateway));
            ui.portEdit->setText(QString::number(kit::load<int32_t>(KIT_FIELD(info, port))));
        });
}

void NetworkConfigForm::on_netSetButton_clicked() {
    Np_DeviceNetworkInfo info{};
    // All four fields are read through f before the f.ok() check, and nothing is sent if any of
    // them was refused.
    kit::Fields f(this);
    kit::copyText(info.ip, f.text(ui.ipEdit, QString::fromUtf8("设备IPV4地址")));
    kit::copyText(info.mask, f.text(ui.maskEdit, QString::fromUtf8("IPV4子网掩码")));
    kit::copyText(info.gateway, f.text(ui.gatewayEdit, QString::fromUtf8("IPV4默认网关")));
    kit::store<int32_t>(KIT_FIELD(info, port), f.number<int32_t>(ui.portEdit, QString::fromUtf8("端口")));
    if (!f.ok()) return;
    // The mode is not checked: it is whatever index the combo shows.
    info.mode = static_cast<uint8_t>(kit::comboIndex(ui.modeComboBox));
    const bool first = firstCard();
    kit::run(this, kit::Write.of(network_), [&](int h) {
        return first ? TSL_NET_DEV_SetDeviceNetworkInfo(h, info) : TSL_NET_DEV_SetDeviceNetworkInfo2(h, info);
    });
}

// ---------------------------------------------------------------- NTP

void NetworkConfigForm::on_ntpGetButton_clicked() {
    // A failed read shows nothing of the zeroed record: a following set
    // must write only what the device reported or the user typed.
    Np_NtpInfo info{};
    kit::run(
        this, kit::Read.of(ntp_), [&](int h) { return TSL_NET_DEV_GetNtpInfo(h, &info); },
        [&] {
            kit::showFlag(ui.ntpEnableCheckBox, info.enable);
            ui.ntpIpEdit->setText(kit::text(info.serverIp));
            ui.ntpPortEdit->setText(QString::number(kit::load<int32_t>(KIT_FIELD(info, serverPort))));
        });
}

void NetworkConfigForm::on_ntpSetButton_clicked() {
    Np_NtpInfo info{};
    kit::Fields f(this);
    kit::copyText(info.serverIp, f.text(ui.ntpIpEdit, QString::fromUtf8("ntp服务IP")));
    kit::store<int32_t>(KIT_FIELD(info, serverPort),
                        f.number<int32_t>(ui.ntpPortEdit, QString::fromUtf8("ntp服务端口")));
    if (!f.ok()) return;
    // The enable flag is taken from the check box only after the typed fields have passed.
    info.enable = kit::flag(ui.ntpEnableCheckBox);
    kit::run(this, kit::Write.of(ntp_), [&](int h) { return TSL_NET_DEV_SetNtpInfo(h, info); });
}

// ---------------------------------------------------------------- RS485

void NetworkConfigForm::on_rs485GetButton_clicked() {
    // One record holds both ports, so one read fills both groups of widgets.
    Np_DeviceRs485Info info{};
    kit::run(
        this, kit::Read.of(rs485_), [&](int h) { return TSL_NET_DEV_GetDeviceRs485Info(h, &info); },
        [&] {
            showPort(ui.upWordlenComboBox, ui.upStopbitComboBox, ui.upParityComboBox, ui.upBaudrateEdit,
                     info.upstream);
            showPort(ui.downWordlenComboBox, ui.downStopbitComboBox, ui.downParityComboBox,
                     ui.downBaudrateEdit, info.downstream);
        });
}

void NetworkConfigForm::on_rs485SetButton_clicked() {
    Np_DeviceRs485Info info{};
    kit::Fields f(this);
    // Each port's baud rate is checked under its own name. One bad rate stops both ports from
    // being written.
    storePort(f, QString::fromUtf8("485上行波特率"), ui.upWordlenComboBox, ui.upStopbitComboBox,
              ui.upParityComboBox, ui.upBaudrateEdit, info.upstream);
    storePort(f, QString::fromUtf8("485下行波特率"), ui.downWordlenComboBox, ui.downStopbitComboBox,
              ui.downParityComboBox, ui.downBaudrateEdit, info.downstream);
    if (!f.ok()) return;
    kit::run(this, kit::Write.of(rs485_), [&](int h) { return TSL_NET_DEV_SetDeviceRs485Info(h, info); });
}

// ---------------------------------------------------------------- base

void NetworkConfigForm::on_baseGetButton_clicked() {
    // The record read holds the serial number, MAC and versions as well as the name and model; the
    // set button writes back only the last two.
    Np_DeviceInfo info{};
    kit::run(
        this, kit::Read.of(base_), [&](int h) { return TSL_NET_DEV_GetDeviceInfo(h, &info); },
        [&] {
            ui.serialEdit->setText(kit::text(info.serialNo));
            ui.nameEdit->setText(kit::text(info.deviceName));
            ui.modelEdit->setText(kit::text(info.deviceModel));
            ui.macEdit->setText(kit::text(info.mac));
            ui.protoEdit->setText(kit::text(info.protocolVersion));
            ui.versionEdit->setText(kit::text(info.firmwareVersion));
            ui.hardwareEdit->setText(kit::text(info.hardwareVersion));
        });
}

void NetworkConfigForm::on_baseSetButton_clicked() {
    Np_DeviceNameInfo info{};
    // Name and model do not go through kit::Fields. The textEdited slots below keep each edit
    // within kNameBytes.
    kit::copyText(info.name, ui.nameEdit->text());
    kit::copyText(info.model, ui.modelEdit->text());
    kit::run(this, kit::Write.of(base_), [&](int h) { return TSL_NET_DEV_SetDeviceNameInfo(h, info); });
}

void NetworkConfigForm::on_nameEdit_textEdited(const QString&) {
    // textEdited fires on user edits, not on setText, so a longer name shown by a read is not cut
    // here.
    kit::cutEdit(ui.nameEdit, kNameBytes);
}

void NetworkConfigForm::on_modelEdit_textEdited(const QString&) {
    kit::cutEdit(ui.modelEdit, kNameBytes);
}
