/*
 * Each button becomes one SDK call on the current device through kit::run or kit::step, or a chain
 * of calls through kit::Steps for the structure-file transfers. A register map read lands in map_,
 * whose hooks size the address spin box from the record's count and show one address at a time.
 * Pushed data flows from the SDK callbacks through relay_ into four LiveQueues, each drained into
 * its own row of pushedModel_ as hex. pushing_ names the device whose data the page accepts: it is
 * set before the callbacks are installed and cleared on unsubscribe, on a failed subscribe or on a
 * device switch.
 */
#include "FsuOtherForm.h"

#include <QByteArray>
#include <QHeaderView>
#include <QSignalBlocker>

#include <vector>

#include "FsuStructFile.h"
#include "PageKitCombos.h"
#include "PageKitFiles.h"
#include "PageKitOperations.h"
#include "PageKitRecords.h"
#include "TslFsu.h"

namespace {

// The output the second button drives, one past the channels 1 to 16 that the channel list offers.
constexpr uint8_t kSiren = 17;
// Size of the download buffer; a longer length reported by the unit is clamped to it, so a saved
// file holds at most this many bytes.
constexpr size_t kDownloadBytes = 10240;
// How many addresses one map record can hold, taken from the array's size; it bounds both the spin
// box range and the index in showMapAddress.
constexpr size_t kMapAddresses = sizeof(Np_FsuRegisterMap::regAddr) / sizeof(uint16_t);
// The code handed to steps.fail when the chosen file is longer than kStructFileMaxBytes.
constexpr int kFileTooLong = -6;
const char* const kAllFiles = "All Files (*)";
const char* const kCsvFiles = "CSV Files (*.csv)";

// The rows of the pushed data table, one a kind.
enum PushedKind { kModbusData, kAnalogData, kInputData, kOutputData };
// In the order of PushedKind, so a kind's enum value is also its row index.
const char* const kPushedNames[] = {"Modbus数据", "模拟量数据", "输入数据", "输出数据"};
enum PushedColumn { kKindColumn, kSizeColumn, kBytesColumn };

// The unit lays its data out as it likes: the page shows its bytes, up to
// the last that is not zero.
QString hexBytes(const QByteArray& bytes) {
    // Example: bytes 01 00 0A 00 00 stop at end 3 and show as "01 00 0A"; a record that is all
    // zero shows as an empty cell.
    int end = bytes.size();
    while (end > 0 && bytes[end - 1] == 0) --end;
    return QString::fromLatin1(bytes.left(end).toHex(' ').toUpper());
}

}  // namespace

// Each queue's callback goes through relay_'s handle, and its lambda redraws only its own row,
// picked by the kind argument.
FsuOtherForm::FsuOtherForm(QWidget* parent)
    : QWidget(parent),
      modbusPushed_(1, relay_.handle(), [this] { showPushed(modbusPushed_, kModbusData); }),
      analogPushed_(1, relay_.handle(), [this] { showPushed(analogPushed_, kAnalogData); }),
      inputPushed_(1, relay_.handle(), [this] { showPushed(inputPushed_, kInputData); }),
      outputPushed_(1, relay_.handle(), [this] { showPushed(outputPushed_, kOutputData); }) {
    setObjectName("FsuOtherForm");
    ui.setupUi(this);
    // The number is both text and item data, so comboData returns the channel itself.
    for (int n = 1; n <= 16; ++n) ui.alarmControlChannelComboBox->addItem(QString::number(n), n);
    for (QComboBox* box : {ui.alarmControlCmdComboBox, ui.alarm17ControlCmdComboBox})
        kit::addCodes(box, {{1, "常闭"}, {2, "常开"}, {3, "临时闭合"}, {4, "恢复"}});
    ui.mapSpinBox->setRange(1, 255);
    // Only address 0 can be chosen until showMapRange widens the range after a read.
    ui.mapDataSpinBox->setRange(0, 0);
    // Address 0 of the zeroed map shows until a read, as after a switch.
    map_.setHooks(
        {}, [this](const Np_FsuRegisterMap& m, int entry) { showMapAddress(m, entry); },
        [this] { showMapRange(map_.record()); });
    map_.select(0);

    pushedModel_.setHorizontalHeaderLabels(
        {QString::fromUtf8("数据类型"), QString::fromUtf8("字节数"), QString::fromUtf8("数据(十六进制)")});
    for (const char* name : kPushedNames)
        pushedModel_.appendRow(kit::rowItems({QString::fromUtf8(name), QString(), QString()}));
    ui.pushedDataView->setModel(&pushedModel_);
    ui.pushedDataView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ui.pushedDataView->setSelectionBehavior(QAbstractItemView::SelectRows);
    ui.pushedDataView->horizontalHeader()->setStretchLastSection(true);
    ui.pushedDataView->resizeColumnsToContents();
    // Rows as high as their text, the four of them whole and no more.
    QHeaderView* rows = ui.pushedDataView->verticalHeader();
    rows->hide();
    rows->setDefaultSectionSize(rows->minimumSectionSize());
    ui.pushedDataView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Header height plus four rows plus the frame on both sides; for example a 24-pixel header,
    // 20-pixel rows and a 1-pixel frame give 24 + 80 + 2 = 106.
    ui.pushedDataView->setFixedHeight(ui.pushedDataView->horizontalHeader()->sizeHint().height() +
                                      kPushedKinds * rows->defaultSectionSize() +
                                      2 * ui.pushedDataView->frameWidth());
    // A switch stops the callbacks on the old handle and empties the rows, so data from the
    // previous device is never mixed in.
    kit::onDeviceSwitch(this, [this] { dropPushed(); });
}

FsuOtherForm::~FsuOtherForm() {
    relay_.cut();
}

// ---------------------------------------------------------------- outputs

void FsuOtherForm::control(uint8_t output, const QComboBox* command) {
    Np_FsuIOControl rec{};
    rec.output = output;
    rec.command = static_cast<uint8_t>(kit::comboData(command));
    // comboData yields the command code 1 to 4 that was stored with each item.
    kit::run(this, kit::Command, [&](int h) { return TSL_NET_FSU_IOControl(h, rec); });
}

void FsuOtherForm::on_alarmControlButton_clicked() {
    control(static_cast<uint8_t>(kit::comboData(ui.alarmControlChannelComboBox)), ui.alarmControlCmdComboBox);
}

void FsuOtherForm::on_alarm17ControlButton_clicked() {
    control(kSiren, ui.alarm17ControlCmdComboBox);
}

// ---------------------------------------------------------------- structure file

void FsuOtherForm::on_downloadButton_clicked() {
    const QString path = kit::askSaveFile(this, kAllFiles);
    if (path.isEmpty()) return;
    std::vector<uint8_t> buffer(kDownloadBytes, 0);
    uint32_t length = 0;
    // File operations are tested and worded as writes, a download too.
    kit::Steps steps(this);
    kit::SaveTarget target(path);
    // The file is opened before the unit is asked, so an unwritable path costs no device call.
    if (!target.open()) return steps.fail(kit::BelowZeroTight, kit::kFileNotOpened);
    if (!steps.run(kit::BelowZeroTight,
                   [&](int h) { return TSL_NET_FSU_GetStructFile(h, buffer.data(), &length); }))
        return;
    // Example: a reported length of 12000 saves 10240 bytes; a length of 0 saves an empty file.
    const size_t size = kit::clampCount(length, buffer.size());
    steps.take(kit::BelowZeroTight, kit::saveWhole(target, reinterpret_cast<const char*>(buffer.data()),
                                                   static_cast<qint64>(size)));
    steps.finish();
}

void FsuOtherForm::on_uploadButton_clicked() {
    const QString path = kit::askOpenFile(this, kAllFiles);
    if (path.isEmpty()) return;
    kit::Steps steps(this);
    QByteArray bytes;
    // Each failure ends the operation before any device call is made.
    switch (kit::readWhole(path, kStructFileMaxBytes, bytes)) {
        case kit::ReadResult::NotOpened:
            return steps.fail(kit::BelowZeroTight, kit::kFileNotOpened);
        case kit::ReadResult::TooLong:
            return steps.fail(kit::BelowZeroTight, kFileTooLong);
        case kit::ReadResult::PlacedByAnother:
            return steps.fail(kit::BelowZeroTight, kit::kFileNotOpened, kit::placedByAnotherText());
        case kit::ReadResult::Ok:
            break;
    }
    // Every map is built and checked before the unit's map is cleared.
    const StructFileCheck check = parseStructFile(bytes);
    if (check.code != 0) return steps.fail(kit::BelowZeroTight, check.code);

    // The order sent is: clear the map, then each parsed map, then the file's own bytes.
    steps.run(kit::BelowZeroTight, [](int h) { return TSL_NET_FSU_ClearRegisterMap(h); });
    for (const Np_FsuRegisterMap& map : check.maps)
        steps.run(kit::BelowZeroTight, [&](int h) { return TSL_NET_FSU_SetRegisterMap(h, map); });
    steps.run(kit::BelowZeroTight, [&](int h) {
        return TSL_NET_FSU_SetStructFile(h, reinterpret_cast<const uint8_t*>(bytes.constData()),
                                         bytes.size());
    });
    steps.finish();
}

// ---------------------------------------------------------------- register map

void FsuOtherForm::on_mapGetButton_clicked() {
    Np_FsuRegisterMap rec{};
    // The spin box's 1 to 255 selects which map the unit returns; on success the record is shown
    // from address 0.
    rec.typeNo = static_cast<uint8_t>(ui.mapSpinBox->value());
    kit::step(
        this, kit::NonZeroSpaced, [&](int h) { return TSL_NET_FSU_GetRegisterMap(h, &rec); },
        [&] { map_.take(rec, 0); });
}

void FsuOtherForm::showMapRange(const Np_FsuRegisterMap& map) {
    // The spin box never reaches past the addresses the record holds.
    const size_t count = kit::clampCount(map.count, kMapAddresses);
    // Without the blocker, setRange and setValue would fire on_mapDataSpinBox_valueChanged and
    // call map_.select while map_ is still taking the record.
    const QSignalBlocker blocker(ui.mapDataSpinBox);
    ui.mapDataSpinBox->setRange(0, count > 0 ? static_cast<int>(count) - 1 : 0);
    ui.mapDataSpinBox->setValue(0);
}

void FsuOtherForm::showMapAddress(const Np_FsuRegisterMap& map, int entry) {
    if (entry < 0 || static_cast<size_t>(entry) >= kMapAddresses) return;
    // Entry n is read as a uint16_t at byte offset 2n of regAddr, so entry 3 reads bytes 6 and 7;
    // the base address is the same for every entry.
    ui.mapDataEdit->setText(QString::number(kit::load<uint16_t>(KIT_CFIELD(map, regAddr) + 2 * entry)));
    ui.mapAddrEdit->setText(QString::number(kit::load<uint32_t>(KIT_CFIELD(map, platformBaseAddr))));
}

void FsuOtherForm::on_mapDataSpinBox_valueChanged(int value) {
    // Values outside the record's array are dropped, so select never gets an index that
    // showMapAddress would refuse.
    if (value >= 0 && static_cast<size_t>(value) < kMapAddresses) map_.select(value);
}

void FsuOtherForm::on_mapClearButton_clicked() {
    kit::run(this, kit::Clear, [](int h) { return TSL_NET_FSU_ClearRegisterMap(h); });
}

// ---------------------------------------------------------------- register table

void FsuOtherForm::on_modbusExportButton_clicked() {
    const QString path = kit::askSaveFile(this, kCsvFiles);
    if (path.isEmpty()) return;
    // The SDK takes a char path, so the path is converted and kept alive in `local` until the call
    // returns.
    const QByteArray local = kit::localPath(path);
    kit::run(this, kit::Command, [&](int h) { return TSL_NET_FSU_ModbusExportCsv(h, local.constData()); });
}

void FsuOtherForm::on_modbusImportButton_clicked() {
    const QString path = kit::askOpenFile(this, kCsvFiles);
    if (path.isEmpty()) return;
    const QByteArray local = kit::localPath(path);
    kit::run(this, kit::Command, [&](int h) { return TSL_NET_FSU_ModbusImportCsv(h, local.constData()); });
}

void FsuOtherForm::on_modbusHeadClearButton_clicked() {
    kit::run(this, kit::Command, [](int h) { return TSL_NET_FSU_ModbusClearHead(h); });
}

void FsuOtherForm::on_modbusDescClearButton_clicked() {
    kit::run(this, kit::Command, [](int h) { return TSL_NET_FSU_ClearRegisterDesc(h); });
}

// ---------------------------------------------------------------- pushed data

template <class Record>
void FsuOtherForm::showPushed(kit::LiveQueue<Record>& pushed, int kind) {
    // pushing_.handle is passed to take; when it returns nothing, the row keeps the last data it
    // showed.
    const std::vector<Record> records = pushed.take(pushing_.handle);
    if (records.empty()) return;
    // Only the newest record is drawn, as its raw bytes, so the size column is always
    // sizeof(Record).
    const QByteArray bytes(reinterpret_cast<const char*>(&records.back()), sizeof(Record));
    pushedModel_.item(kind, kSizeColumn)->setText(QString::number(bytes.size()));
    pushedModel_.item(kind, kBytesColumn)->setText(hexBytes(bytes));
}

void FsuOtherForm::clearPushedRows() {
    // The queues are emptied too, so records that arrived earlier cannot be drawn after the rows
    // are cleared.
    modbusPushed_.clear();
    analogPushed_.clear();
    inputPushed_.clear();
    outputPushed_.clear();
    for (int kind = 0; kind < kPushedKinds; ++kind) {
        pushedModel_.item(kind, kSizeColumn)->setText(QString());
        pushedModel_.item(kind, kBytesColumn)->setText(QString());
    }
}

namespace {
// Clears the four data callbacks: no request, the unit is not asked.
int stopPushedData(int handle) {
    // All four calls are made whatever each returns, and the first nonzero result is reported; for
    // example, results 0, -3, 0, 0 give -3.
    const int results[] = {
        TSL_NET_FSU_SetModbusDataCallback(handle, static_cast<TSL_FsuModbusDataCallback>(nullptr)),
        TSL_NET_FSU_SetAnalogDataCallback(handle, static_cast<TSL_FsuAnalogDataCallback>(nullptr)),
        TSL_NET_FSU_SetInputDataCallback(handle, static_cast<TSL_FsuInputDataCallback>(nullptr)),
        TSL_NET_FSU_SetOutputDataCallback(handle, static_cast<TSL_FsuOutputDataCallback>(nullptr))};
    for (int r : results)
        if (r != 0) return r;
    return 0;
}
}  // namespace

void FsuOtherForm::on_modbusSubButton_clicked() {
    // The callbacks are built before the call and moved into the SDK one by one.
    auto modbus = modbusPushed_.callback();
    auto analog = analogPushed_.callback();
    auto input = inputPushed_.callback();
    auto output = outputPushed_.callback();
    // Taken from here on: data may come while the call is under way.
    clearPushedRows();
    // Set before the callbacks are installed, so data that arrives during the call is already
    // accepted.
    pushing_ = kit::currentDevice();
    const kit::Outcome set = kit::run(this, kit::Command, [&](int h) {
        // Setting them sends nothing: the unit pushes when it is set to (its
        // base settings), and the SDK hands the data over from now on.
        int result = TSL_NET_FSU_SetModbusDataCallback(h, std::move(modbus));
        // Each later kind is set only if the one before it succeeded.
        if (result == 0) result = TSL_NET_FSU_SetAnalogDataCallback(h, std::move(analog));
        if (result == 0) result = TSL_NET_FSU_SetInputDataCallback(h, std::move(input));
        if (result == 0) result = TSL_NET_FSU_SetOutputDataCallback(h, std::move(output));
        return result;
    });
    // On failure, no device is named, so nothing further is taken for this page.
    if (set == kit::Outcome::Failed) pushing_ = {};
}

void FsuOtherForm::on_modbusUnsubButton_clicked() {
    // The rows stay: they are the last the unit sent.
    kit::run(
        this, kit::Command, [](int h) { return stopPushedData(h); }, [this] { pushing_ = {}; });
}

void FsuOtherForm::dropPushed() {
    // A handle above zero means a device was taking pushed data, and its callbacks are removed on
    // that old handle.
    if (pushing_.handle > 0) stopPushedData(pushing_.handle);
    pushing_ = {};
    clearPushedRows();
}
