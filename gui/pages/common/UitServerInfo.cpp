/*
 * Reads, writes and deletes two records of a UIT device through TSL_NET_UIT calls run by kit::run.
 * One record is the upstream server's number, enable flag, address and port; the other is the code
 * of the panel manufacturer. Set buttons build a zeroed record from the widgets and send it only
 * after kit::Fields has passed its checked fields. Delete buttons send no record.
 */
#include "UitServerInfo.h"

#include "PageKitCombos.h"
#include "PageKitNumbers.h"
#include "PageKitOperations.h"
#include "PageKitRecords.h"
#include "PageKitText.h"
#include "TslUit.h"

UitServerInfo::UitServerInfo(QWidget* parent) : QWidget(parent) {
    ui.setupUi(this);
    // The server number cannot be typed. It shows 0 until a read shows the device's number, and a
    // set sends whatever is shown.
    ui.serverNumEdit->setText(QStringLiteral("0"));
    ui.serverNumEdit->setReadOnly(true);
    kit::limitTo<int32_t>(ui.serverPortEdit);
    // The index is the manufacturer code; the data only mirrors it.
    kit::addItems(ui.manuftypeComboBox, {{"无", 0}, {"泓岳", 1}, {"其他", 2}});
}

UitServerInfo::~UitServerInfo() = default;

void UitServerInfo::on_serverGetButton_clicked() {
    Np_UitServerInfo info{};
    kit::run(
        this, kit::Read.of(server_), [&](int h) { return TSL_NET_UIT_GetServerInfo(h, &info); },
        [&] {
            ui.serverNumEdit->setText(QString::number(info.serverNo));
            kit::showFlag(ui.serverEnableCheckBox, info.enable);
            ui.serverIpEdit->setText(kit::text(info.address));
            ui.serverPortEdit->setText(QString::number(kit::load<int32_t>(KIT_FIELD(info, port))));
        });
}

void UitServerInfo::on_serverSetButton_clicked() {
    Np_UitServerInfo info{};
    kit::Fields f(this);
    info.serverNo = f.number<uint8_t>(ui.serverNumEdit, QString::fromUtf8("序号"));
    kit::copyText(info.address, f.text(ui.serverIpEdit, QString::fromUtf8("服务端地址")));
    kit::store<int32_t>(KIT_FIELD(info, port),
                        f.number<int32_t>(ui.serverPortEdit, QString::fromUtf8("端口")));
    if (!f.ok()) return;
    info.enable = kit::flag(ui.serverEnableCheckBox);
    kit::run(this, kit::Write.of(server_), [&](int h) { return TSL_NET_UIT_SetServerInfo(h, info); });
}

void UitServerInfo::on_serverDelButton_clicked() {
    // Deletes without a record or number, under kit::Clear, as the manufacturer delete does.
    kit::run(this, kit::Clear, [](int h) { return TSL_NET_UIT_DeleteServerInfo(h); });
}

void UitServerInfo::on_manufGetButton_clicked() {
    Np_UitManufInfo info{};
    // The manufacturer code picks the combo item by index, and a set sends the index back, so the
    // items must stay in code order.
    kit::run(
        this, kit::Read.of(manuf_), [&](int h) { return TSL_NET_UIT_GetManufInfo(h, &info); },
        [&] { kit::selectByIndex(ui.manuftypeComboBox, kit::load<int32_t>(KIT_FIELD(info, manufacturer))); });
}

void UitServerInfo::on_manufSetButton_clicked() {
    Np_UitManufInfo info{};
    kit::store<int32_t>(KIT_FIELD(info, manufacturer),
                        static_cast<int32_t>(kit::comboIndex(ui.manuftypeComboBox)));
    kit::run(this, kit::Write.of(manuf_), [&](int h) { return TSL_NET_UIT_SetManufInfo(h, info); });
}

void UitServerInfo::on_manufDelButton_clicked() {
    kit::run(this, kit::Clear, [](int h) { return TSL_NET_UIT_DeleteManufInfo(h); });
}
