/*
 * Tests drive ConfigBackupDialog and FirmwareUpdateDialog against simulated devices through the
 * GUI harness. The scripted `prompt` supplies file choices and yes/no answers in queue order, and
 * records every box the dialogs raise. A click starts a transfer, and `ended` waits until the
 * cancel button reads "取消" again. The tests then check the progress bar's format and value, the
 * `update_single` emissions caught by QSignalSpy, and what the simulated device received. Faults
 * set on single commands slow or fail a transfer, so it can be stopped or refused midway.
 */
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>

#include <sys/stat.h>

#include <chrono>

#include "ConfigBackupDialog.h"
#include "FirmwareUpdateDialog.h"
#include "ForkedProgram.h"
#include "GuiHarness.h"
#include "PageKitMessages.h"

using guitest::GuiTest;
using std::chrono::milliseconds;

namespace {

// Requests with this command are left out when the import test counts what was sent, so the count
// moves only with the dialog's own requests.
constexpr uint32_t kHeartbeatCmd = 1007;

class TransferDialogs : public GuiTest {
  protected:
    QProgressBar* bar(QWidget* dialog) { return guitest::child<QProgressBar>(dialog, "progressBar"); }
    // The dialogs write their status and progress text into the bar's format string, so tests read
    // results from here.
    QString format(QWidget* dialog) { return bar(dialog)->format(); }
    QString cancelText(QWidget* dialog) {
        return guitest::child<QPushButton>(dialog, "cancelButton")->text();
    }
    // Until the dialog's transfer has ended (its cancel button closes again).
    bool ended(QWidget* dialog) {
        // The button reads "取消" only while idle; during a transfer it reads, for example, "停止导出".
        // The wait returns false after 5000 ms, so callers wrap it in ASSERT_TRUE.
        return guitest::waitFor([&] { return cancelText(dialog) == QString::fromUtf8("取消"); }, 5000);
    }
    std::vector<int> values(const QSignalSpy& spy) {
        std::vector<int> v;
        // Keeps only the first argument of each emission, which is the progress value.
        for (const auto& args : spy) v.push_back(args.at(0).toInt());
        return v;
    }
    // While running, neither Escape nor the close button closes the dialog.
    void expectNotClosable(QDialog& dialog) {
        // The dialog must be shown first, or isVisible would be false whatever Escape and close()
        // did.
        dialog.show();
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(&dialog, &escape);
        dialog.close();
        EXPECT_TRUE(dialog.isVisible());
    }
    QString writeFile(const char* name, int size) {
        QFile f(path(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        // `i * 13` truncated to char gives varied bytes, e.g. i = 20 gives 260, stored as 4.
        for (int i = 0; i < size; ++i) f.putChar(static_cast<char>(i * 13));
        // QFile closes on return, so the bytes are flushed before a dialog reads the file.
        return f.fileName();
    }
};

}  // namespace

TEST_F(TransferDialogs, ConfigurationExportAndImportRunToTheEnd) {
    guitest::SimUnit& unit = addDevice(100);
    ConfigBackupDialog dialog;
    QSignalSpy spy(&dialog, &ConfigBackupDialog::update_single);

    prompt.files = {path("config.bin")};
    guitest::click(&dialog, "exportButton");
    EXPECT_EQ(cancelText(&dialog), QString::fromUtf8("停止导出"));
    EXPECT_FALSE(guitest::child<QPushButton>(&dialog, "importButton")->isEnabled());
    ASSERT_TRUE(ended(&dialog));
    // The default export here gives one emission per block (1, 2, 3), then 0 when the transfer
    // ends; three blocks of 1028 bytes make the file 3084 bytes.
    EXPECT_EQ(values(spy), (std::vector<int>{1, 2, 3, 0}));
    EXPECT_EQ(format(&dialog), QString::fromUtf8("导出成功！"));
    QFile exported(path("config.bin"));
    ASSERT_TRUE(exported.open(QIODevice::ReadOnly));
    const QByteArray bytes = exported.readAll();
    EXPECT_EQ(bytes.size(), 3 * 1028);

    // An import replaces the device's settings: it asks first, naming the
    // device, and "否" sends nothing.
    prompt.takeAll();
    // Counts every request the simulated server has seen that is not a heartbeat.
    const auto sent = [&] {
        size_t n = 0;
        for (const devsim::Request& r : unit.server->Requests()) n += r.head.cmd != kHeartbeatCmd;
        return n;
    };
    const size_t before = sent();
    prompt.files = {path("config.bin")};
    prompt.answers = {false};
    guitest::click(&dialog, "importButton");
    const std::vector<guitest::Box> asked = prompt.takeAll();
    // The file dialog's box comes first, then the confirmation; both are consumed from the prompt
    // queue.
    ASSERT_EQ(asked.size(), 2u) << "the file, then the question";
    const guitest::Box& question = asked[1];
    EXPECT_EQ(question.kind, Prompt::Question);
    EXPECT_EQ(question.title, QString::fromUtf8("二次确认"));
    EXPECT_EQ(question.text, QString::fromUtf8("将对设备“%1”执行“配置导入”，请确认是否进行操作！！！")
                                 .arg(QString::fromStdString(unit.name)));
    EXPECT_EQ(cancelText(&dialog), QString::fromUtf8("取消"));
    // Answering no must leave the device untouched, so the count equals the one taken before the
    // click.
    EXPECT_EQ(sent(), before);

    spy.clear();
    prompt.files = {path("config.bin")};
    prompt.answers = {true};
    guitest::click(&dialog, "importButton");
    EXPECT_EQ(cancelText(&dialog), QString::fromUtf8("停止导入"));
    ASSERT_TRUE(ended(&dialog));
    EXPECT_EQ(values(spy).back(), 0);
    EXPECT_EQ(format(&dialog), QString::fromUtf8("导入成功！"));
    const auto blocks = unit.device->ImportedBlocks();
    ASSERT_EQ(blocks.size(), 3u);
    // Each imported block must equal the matching 1028-byte slice of the exported file, in order.
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(blocks[i].data()), 1028),
                  bytes.mid(i * 1028, 1028));

    // Progress texts as they read.
    QMetaObject::invokeMethod(&dialog, "update_slot", Q_ARG(int, 5025));
    // The slot takes hundredths of a percent: 5025 shows as "50.25%", while the bar's integer
    // value becomes 50.
    EXPECT_EQ(format(&dialog), QString::fromUtf8("导入进度：50.25%"));
    EXPECT_EQ(guitest::child<QProgressBar>(&dialog, "progressBar")->value(), 50);
}

// Qt's own file dialog reads the user's Qt settings file as it opens: a
// FIFO there, which no one writes, would hold the window for good. Run in a
// child, which a dialog that waits leaves behind.
TEST_F(TransferDialogs, TheExportDialogOpensWhateverLiesAtQtsSettingsFile) {
    const QString config = path("config");
    ASSERT_TRUE(QDir().mkpath(config));
    // The FIFO has no writer, so anything that opens it for reading blocks.
    ASSERT_EQ(0, mkfifo(QFile::encodeName(config + "/QtProject.conf").constData(), 0600));
    guitest::ForkedProgram program({[config] {
        // Points Qt's settings lookup at the directory holding the FIFO.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config));
        Prompt::keepQtSettingsInMemory();  // as the program's start does
        Prompt::install(nullptr);
        ConfigBackupDialog dialog;
        QString opened;
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, [&opened] {
            if (auto* files = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
                opened = files->windowTitle();
                files->reject();
            }
        });
        // Every 10 ms the timer looks for a modal QFileDialog, records its title and rejects it,
        // which lets the blocking click return.
        answer.start(10);
        guitest::click(&dialog, "exportButton");
        return opened == QStringLiteral("Select Export File") ? 0 : 1;
    }});
    // step gives the child's exit code, 0 when the file dialog appeared with the expected title.
    EXPECT_EQ(program.step(5000), 0) << "-1: held as the dialog opened";
}

TEST_F(TransferDialogs, AStoppedExportEndsThroughItsLastCallback) {
    guitest::SimUnit& unit = addDevice(101);
    unit.device->SetExportData(std::vector<devsim::Bytes>(40, devsim::Bytes(100, 7)));
    // The 20 ms delay on each 1045 request keeps the 40-block export running long enough to be
    // stopped.
    unit.device->SetFault(1045, {devsim::Fault::None, 0, milliseconds(20)});
    ConfigBackupDialog dialog;
    prompt.files = {path("config.bin")};
    guitest::click(&dialog, "exportButton");
    ASSERT_TRUE(guitest::waitFor([&] { return format(&dialog).contains(QString::fromUtf8("正在导出第")); }));
    expectNotClosable(dialog);
    guitest::click(&dialog, "cancelButton");
    EXPECT_TRUE(dialog.isVisible()) << "the stop does not close";
    ASSERT_TRUE(ended(&dialog));
    // A stop ends as a failure with ret = -12, and the text comes from kit::errorText.
    EXPECT_EQ(format(&dialog), QString::fromUtf8("导出失败！ret = -12,") + kit::errorText(-12));
    EXPECT_EQ(bar(&dialog)->value(), 0) << "the bar goes back";
    EXPECT_TRUE(guitest::child<QPushButton>(&dialog, "exportButton")->isEnabled());
    // Now that the dialog is idle, the same button closes it.
    guitest::click(&dialog, "cancelButton");
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(TransferDialogs, MissingFilesAndNoDevice) {
    addDevice(102);
    ConfigBackupDialog dialog;
    // After a whole export the bar is full; a failed import takes it back and says why.
    prompt.files = {path("config.bin"), path("nowhere/none.bin")};
    guitest::click(&dialog, "exportButton");
    ASSERT_TRUE(ended(&dialog));
    ASSERT_EQ(bar(&dialog)->value(), 100);
    prompt.answers = {true};
    guitest::click(&dialog, "importButton");
    ASSERT_TRUE(ended(&dialog));
    EXPECT_EQ(format(&dialog), QString::fromUtf8("导入失败！ret = -9,") + kit::errorText(-9));
    EXPECT_EQ(bar(&dialog)->value(), 0);

    // Cancelled file dialog: nothing starts.
    prompt.files = {QString()};
    guitest::click(&dialog, "exportButton");
    EXPECT_EQ(cancelText(&dialog), QString::fromUtf8("取消"));

    FirmwareUpdateDialog upgrade;
    const QString empty = writeFile("empty.bin", 0);
    prompt.files = {empty};
    guitest::click(&upgrade, "fileButton");
    EXPECT_EQ(guitest::child<QLineEdit>(&upgrade, "fileEdit")->text(), QString())
        << "an empty file is not taken";

    prompt.takeAll();  // the file dialogs
    // With the current device set to a name no device has, the update fails at once with ret = -1,
    // shown in a box rather than on the bar.
    DeviceRegistry::instance().setCurrent("nobody");
    guitest::click(&upgrade, "updateButton");
    EXPECT_EQ(prompt.take().text, QString::fromUtf8("执行失败！ret = -1, ") + kit::errorText(-1));
    EXPECT_EQ(cancelText(&upgrade), QString::fromUtf8("取消"));
}

TEST_F(TransferDialogs, FirmwareUpgradeToTheEndStoppedAndRefused) {
    guitest::SimUnit& unit = addDevice(100);
    FirmwareUpdateDialog dialog;
    EXPECT_EQ(format(&dialog), QString::fromUtf8("等待操作"));
    const QString file = writeFile("fw.bin", 50000);
    prompt.files = {file};
    guitest::click(&dialog, "fileButton");
    EXPECT_EQ(guitest::child<QLineEdit>(&dialog, "fileEdit")->text(), file);

    QSignalSpy spy(&dialog, &FirmwareUpdateDialog::update_single);
    guitest::click(&dialog, "updateButton");
    EXPECT_EQ(cancelText(&dialog), QString::fromUtf8("打断升级"));
    ASSERT_TRUE(ended(&dialog));
    const std::vector<int> seen = values(spy);
    ASSERT_GE(seen.size(), 2u);
    // 10000 is 100.00% in hundredths, so the last emission before the closing 0 reports
    // completion.
    EXPECT_EQ(seen[seen.size() - 2], 10000);
    EXPECT_EQ(seen.back(), 0);
    EXPECT_EQ(format(&dialog), QString::fromUtf8("升级成功！"));
    ASSERT_TRUE(unit.device->LastUpgrade());
    ASSERT_EQ(unit.device->LastUpgrade()->id, 1u) << "the device's first upgrade";
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray content = f.readAll();
    const devsim::Bytes sent = unit.device->LastUpgrade()->data;
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(sent.data()), static_cast<int>(sent.size())), content);

    // Stopped midway.
    unit.device->SetFault(1031, {devsim::Fault::None, 0, milliseconds(20)});
    guitest::click(&dialog, "updateButton");
    // A format ending in '%' means progress is being shown, so the upgrade is under way before the
    // stop.
    ASSERT_TRUE(guitest::waitFor([&] { return format(&dialog).endsWith('%'); }));
    expectNotClosable(dialog);
    guitest::click(&dialog, "cancelButton");
    ASSERT_TRUE(ended(&dialog));
    EXPECT_EQ(format(&dialog), QString::fromUtf8("升级失败！ret = -10,") + kit::errorText(-10));
    EXPECT_EQ(bar(&dialog)->value(), 0);
    EXPECT_TRUE(unit.device->LastUpgrade()->stopped);

    // Refused for want of permission.
    unit.device->ClearFaults();
    // Command 1029 answers with result code 30, which the dialog shows as ret = -1030 with its
    // no-permission text.
    unit.device->SetFault(1029, {devsim::Fault::ResultCode, 30});
    guitest::click(&dialog, "updateButton");
    ASSERT_TRUE(ended(&dialog));
    EXPECT_EQ(format(&dialog), QString::fromUtf8("升级失败！ret = -1030，无权限！"));
    EXPECT_TRUE(guitest::child<QPushButton>(&dialog, "updateButton")->isEnabled());
}

TEST_F(TransferDialogs, NothingReachesADialogGoneWhileItsTransferRan) {
    guitest::SimUnit& unit = addDevice(100);
    unit.device->SetExportData(std::vector<devsim::Bytes>(20, devsim::Bytes(10, 1)));
    unit.device->SetFault(1045, {devsim::Fault::None, 0, milliseconds(10)});
    {
        // The dialog is destroyed at the end of this block while its export still runs.
        auto dialog = std::make_unique<ConfigBackupDialog>();
        prompt.files = {path("config.bin")};
        guitest::click(dialog.get(), "exportButton");
        // Waits for at least two 1045 requests, so the transfer is midway when the dialog goes.
        guitest::waitFor([&] { return unit.count(1045) >= 2; });
    }
    // The transfer's remaining callbacks, the stop's last one included, find no one.
    EXPECT_TRUE(guitest::waitFor(
        [&] {
            // Waits for a third 1045 request whose byte 12 is 3, as the stop's request shows; the
            // test passes if nothing crashes meanwhile.
            return unit.count(1045) >= 3 && unit.server->Requests().back().plain.size() > 12 &&
                   unit.server->Requests().back().plain[12] == 3;
        },
        3000));
    // A condition that never holds makes this a plain 100 ms of event processing, so late
    // callbacks are delivered while the test still runs.
    guitest::waitFor([] { return false; }, 100);
}
