/*
 * Exports the current device's configuration to a file, or imports one from a file, as an
 * asynchronous SDK transfer whose progress reaches update_slot. start picks the file, asks before
 * an import, starts the transfer with the current handle and disables both start buttons.
 * update_slot reads each progress value and, at the last one, gives the buttons back and clears
 * running. stop and the destructor use the exporting flag and handle that start stored.
 */
#include "ConfigBackupDialog.h"

#include "DeviceRegistry.h"
#include "PageKitMessages.h"
#include "Prompt.h"
#include "TslDev.h"

ConfigBackupDialog::ConfigBackupDialog(QWidget* parent) : TransferDialog(parent) {
    ui.setupUi(this);
    // The connection is queued, so update_slot runs on the dialog's thread from its event loop,
    // whatever thread emits update_single.
    connect(this, &ConfigBackupDialog::update_single, this, &ConfigBackupDialog::update_slot,
            Qt::QueuedConnection);
}

ConfigBackupDialog::~ConfigBackupDialog() {
    if (running) stop();
}

void ConfigBackupDialog::on_cancelButton_clicked() {
    if (running)
        stop();  // the transfer ends through its last callback
    else
        close();
}

void ConfigBackupDialog::on_exportButton_clicked() {
    start(true);
}

void ConfigBackupDialog::on_importButton_clicked() {
    start(false);
}

void ConfigBackupDialog::start(bool exportIt) {
    const QString filter = QStringLiteral("All Files (*)");
    const QString path =
        exportIt
            ? Prompt::current().saveFileName(this, QStringLiteral("Select Export File"), QString(), filter)
            : Prompt::current().openFileName(this, QStringLiteral("Select Import File"), QString(), filter);
    if (path.isEmpty()) return;
    // An import replaces the whole of the device's settings, as a restore
    // does: it asks as a restore asks. With no device current there is none
    // to name, and the call says so.
    const DeviceRegistry& registry = DeviceRegistry::instance();
    if (!exportIt && registry.hasCurrent() && !kit::confirmWipe(this, registry.currentName(), "配置导入"))
        return;
    // Stored for stop and update_slot, which run later and must name the same transfer and handle.
    exporting = exportIt;
    handle = registry.currentHandle();
    const QByteArray local = path.toLocal8Bit();
    auto callback = progressCallback([this](int value) { emit update_single(value); });
    const int result = exportIt ? TSL_NET_DEV_ExportConfigFileAsync(handle, local.constData(), callback)
                                : TSL_NET_DEV_ImportConfigFileAsync(handle, local.constData(), callback);
    if (result != 0) {
        kit::showFailure(this, result, kit::FailText::Read);
        return;
    }
    // Disabled until update_slot sees the end, so no second start replaces exporting and handle
    // while a transfer runs.
    ui.exportButton->setEnabled(false);
    ui.importButton->setEnabled(false);
    ui.cancelButton->setText(QString::fromUtf8(exportIt ? "停止导出" : "停止导入"));
    running = true;
}

void ConfigBackupDialog::stop() {
    if (exporting)
        TSL_NET_DEV_StopExportConfigFile(handle);
    else
        TSL_NET_DEV_StopImportConfigFile(handle);
}

void ConfigBackupDialog::update_slot(int value) {
    // A positive value is progress. An export shows it as a block number with the bar full. An
    // import reads it in hundredths of a percent, so 4550 shows 45.5% on a bar at 45.
    if (value > 0) {
        if (exporting) {
            ui.progressBar->setValue(100);
            ui.progressBar->setFormat(QString::fromUtf8("正在导出第%1块数据").arg(value));
        } else {
            const double percent = value / 100.0;
            ui.progressBar->setValue(static_cast<int>(percent));
            ui.progressBar->setFormat(QString::fromUtf8("导入进度：%1%").arg(percent));
        }
        return;
    }
    // Zero ends in success and a value below zero in failure; either way the transfer is over.
    if (value < 0)
        showFailed(ui.progressBar, exporting ? "导出失败！ret = %1,%2" : "导入失败！ret = %1,%2", value);
    else
        ui.progressBar->setFormat(QString::fromUtf8(exporting ? "导出成功！" : "导入成功！"));
    ui.exportButton->setEnabled(true);
    ui.importButton->setEnabled(true);
    ui.cancelButton->setText(QString::fromUtf8("取消"));
    running = false;
}
