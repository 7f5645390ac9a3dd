/*
 * Drives the main window against simulated devices through the ShellTest fixture. Each test
 * registers devices with saved before openWindow, acts through the tree's context menu, the page
 * stack and the function buttons, and reads results off the prompt. The device tests cover logins,
 * logouts and deletes, and rows going offline when the SDK drops a connection, including a handle
 * number the SDK gives again to another device. The list tests cover devices.bin at start and
 * exit: unreadable content, a FIFO, another user's file, a lock held by a forked program and a
 * full disk.
 */
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QTableView>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>

#include "DeviceTypes.h"
#include "FileSizeLimit.h"
#include "ForkedProgram.h"
#include "PageKitMessages.h"
#include "ShellHelpers.h"
#include "TslDev.h"

using guitest::ShellTest;

namespace {

// A file that cannot be opened fails the test but still returns. Text that is no JSON object gives
// an empty object, so every contains check on it is false.
QJsonObject savedList(const QString& file) {
    QFile f(file);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return QJsonDocument::fromJson(f.readAll()).object();
}

// Waits, without running the GUI thread's queue, until the SDK has let the
// handle go: the window's share of the disconnect is then queued and pending.
void waitUntilDropped(int handle) {
    // Polls about every 5 ms for up to 400 rounds, so about 2 s. Either GetTime call returning -1
    // ends the wait, and giving up returns silently.
    for (int i = 0; i < 400 && TSL_NET_DEV_GetTime(handle, nullptr) != -1; ++i) {
        Np_Time t{};
        if (TSL_NET_DEV_GetTime(handle, &t) == -1) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Standard error into a pipe while it lives: unlike a capture into a file, it
// is not cut by a file size limit.
class StderrPipe {
  public:
    // stderr is flushed first so that text already buffered goes to the old target. After dup2 the
    // pipe's write end is fd 2 alone, so the read in take meets end of file once fd 2 is restored.
    // If pipe fails, nothing is redirected and take returns empty text.
    StderrPipe() {
        std::fflush(stderr);
        if (pipe(fds_) != 0) return;
        saved_ = dup(2);
        dup2(fds_[1], 2);
        close(fds_[1]);
    }
    // Restores stderr if the test never called take.
    ~StderrPipe() { take(); }
    // What was written, and standard error back where it was.
    std::string take() {
        // A second call, and the destructor after take, only return the text already read.
        if (saved_ < 0) return text_;
        std::fflush(stderr);
        // Restoring fd 2 before the read closes the last write end, so the read loop ends instead
        // of waiting for more.
        dup2(saved_, 2);
        close(saved_);
        saved_ = -1;
        char buffer[4096];
        for (ssize_t n; (n = read(fds_[0], buffer, sizeof buffer)) > 0;) text_.append(buffer, n);
        close(fds_[0]);
        return text_;
    }

  private:
    // fds_ holds the pipe's read and write ends. saved_ is the duplicate of the old fd 2, and it
    // is -1 once restored or when the pipe failed.
    int fds_[2] = {-1, -1};
    int saved_ = -1;
    std::string text_;
};

class MainWindow : public ShellTest {};

}  // namespace

TEST_F(MainWindow, SavedDevicesComeUpOfflineUnderTheirTypes) {
    saved(100, "门禁A");
    saved(102, "动环B");
    saved(100, "门禁C");
    saved(kFirstType + kTypeCount + 1, "stray");  // of no family: kept, but no row
    openWindow();

    // A row for each family of the list, in its order, under the family's name.
    QStandardItemModel* model = qobject_cast<QStandardItemModel*>(tree()->model());
    // There is one top-level row per family, even for a family with no saved device, and the stray
    // type adds none.
    ASSERT_EQ(model->rowCount(), kTypeCount);
    for (int i = 0; i < kTypeCount; ++i) EXPECT_EQ(model->item(i)->text(), QString::fromUtf8(kTypeNames[i]));
    EXPECT_EQ(model->item(0)->text(), QString::fromUtf8("门禁设备"));
    ASSERT_EQ(model->item(0)->rowCount(), 2);
    EXPECT_EQ(model->item(0)->child(0)->text(), QString::fromUtf8("门禁A"));
    EXPECT_EQ(model->item(0)->child(1)->text(), QString::fromUtf8("门禁C"));
    // Type 102 falls under the third family row.
    ASSERT_EQ(model->item(2)->rowCount(), 1);
    EXPECT_TRUE(offline("门禁A") && offline("门禁C") && offline("动环B"));
    EXPECT_EQ(row("stray"), nullptr);
    Device stray;
    stray.name = "stray";
    EXPECT_EQ(DeviceRegistry::instance().get(stray), 0);

    // No menu on a type row or on empty space.
    EXPECT_FALSE(window->deviceMenu(tree()->visualRect(model->item(0)->index()).center()));
    EXPECT_FALSE(window->deviceMenu(QPoint(5, tree()->viewport()->height() - 3)));
}

TEST_F(MainWindow, LoginLogoutAndDelete) {
    saved(100, "门禁A");
    saved(101, "物联B");
    openWindow();

    menu("门禁A", "登录");
    EXPECT_EQ(prompt.take().text, QString::fromUtf8("执行成功！"));
    EXPECT_TRUE(online("门禁A"));
    const int handle = handleOf("门禁A");
    EXPECT_GT(handle, 0);

    // A second login on a logged-in row keeps the handle it has and opens no new one.
    menu("门禁A", "登录");
    EXPECT_EQ(prompt.take().text, QString::fromUtf8("请不要重复登陆"));
    EXPECT_EQ(handleOf("门禁A"), handle);

    menu("门禁A", "注销");
    EXPECT_EQ(prompt.take().text, QString::fromUtf8("执行成功！"));
    EXPECT_TRUE(offline("门禁A"));
    EXPECT_EQ(handleOf("门禁A"), 0);
    EXPECT_EQ(TSL_NET_DEV_Logout(handle), -1) << "the SDK no longer holds it";

    // A logout of a row already offline is a warning carrying ret -1 and the kit's text for -1.
    menu("门禁A", "注销");
    const guitest::Box box = prompt.take();
    EXPECT_EQ(box.kind, Prompt::Warning);
    EXPECT_EQ(box.text, QString::fromUtf8("执行失败！ret = -1,") + kit::errorText(-1));

    // A wrong password: the failure box, the row stays offline.
    units[1]->device->SetCredentials("admin", "other");
    menu("物联B", "登录");
    EXPECT_TRUE(prompt.take().text.startsWith(QString::fromUtf8("执行失败！ret = -10")));
    EXPECT_TRUE(offline("物联B"));

    // Deleting also rewrites devices.bin at once, since the two checks below read the file
    // directly.
    menu("物联B", "删除");
    EXPECT_EQ(prompt.take().text, QString::fromUtf8("执行成功！"));
    EXPECT_EQ(row("物联B"), nullptr);
    EXPECT_FALSE(savedList(path("devices.bin")).contains(QString::fromUtf8("物联B")));
    EXPECT_TRUE(savedList(path("devices.bin")).contains(QString::fromUtf8("门禁A")));
}

TEST_F(MainWindow, ALoginWithNoHandleFreeIsAFailure) {
    saved(100, "dev");
    openWindow();
    // Fill every handle the SDK has.
    std::vector<int> taken;
    // Logs in directly until the SDK refuses or 256 handles are held. The assert requires all 256
    // to succeed, so the window's login below finds no handle free.
    for (int i = 0; i < 256; ++i) {
        Np_LoginInfo info{};
        const int h =
            TSL_NET_DEV_Login(100, "127.0.0.1", units[0]->server->Port(), "admin", "admin123", 5000, &info);
        if (h <= 0) break;
        taken.push_back(h);
    }
    ASSERT_EQ(taken.size(), 256u);
    menu("dev", "登录");
    const guitest::Box box = prompt.take();
    EXPECT_EQ(box.kind, Prompt::Warning);
    // With no handle free the login's result is 0, and the window reports that as a failure with
    // ret = 0.
    EXPECT_TRUE(box.text.startsWith(QString::fromUtf8("执行失败！ret = 0,"))) << box.text.toStdString();
    EXPECT_TRUE(offline("dev"));
    EXPECT_EQ(handleOf("dev"), 0);
    // Frees the handles so they do not outlive this test.
    for (int h : taken) TSL_NET_DEV_Logout(h);
}

TEST_F(MainWindow, ADroppedConnectionTurnsTheRowOffline) {
    guitest::SimUnit& unit = saved(102, "动环");
    saved(103, "ntp");
    openWindow();
    menu("动环", "登录");
    menu("ntp", "登录");
    prompt.takeAll();
    ASSERT_TRUE(online("动环"));

    // The server drops its sockets. The offline state arrives asynchronously, so it is awaited
    // rather than checked at once.
    unit.server->CloseConnections();
    EXPECT_TRUE(guitest::waitFor([&] { return offline("动环"); }));
    EXPECT_EQ(handleOf("动环"), 0);
    EXPECT_TRUE(online("ntp")) << "only that device";

    // A reboot calls the disconnect before it returns; the row follows.
    menu("ntp", "重启");
    EXPECT_EQ(prompt.take().text, QString::fromUtf8("执行成功！"));
    EXPECT_TRUE(guitest::waitFor([&] { return offline("ntp"); }));
    EXPECT_EQ(handleOf("ntp"), 0);
}

// Restore and format wipe what the device holds: each asks first, naming
// the device and itself, and "否" sends nothing; "是" sends the bare command
// as ever. A reboot wipes nothing and asks nothing.
TEST_F(MainWindow, WhatWipesADeviceAsksFirstNamingIt) {
    guitest::SimUnit& unit = saved(100, "门禁A");
    openWindow();
    // entry is the menu text, cmd the command the device must count, and asks whether a question
    // box comes first.
    const struct {
        const char* entry;
        uint32_t cmd;
        bool asks;
    } cases[] = {{"恢复出厂", 1006, true}, {"格式化", 1005, true}, {"重启", 1004, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        menu("门禁A", "登录");
        ASSERT_EQ(prompt.take().text, QString::fromUtf8("执行成功！"));
        if (c.asks) {
            // Answers are queued before the press: false first to refuse, then true for the press
            // after the block.
            prompt.answers.push_back(false);
            menu("门禁A", c.entry);
            const guitest::Box question = prompt.take();
            EXPECT_EQ(question.kind, Prompt::Question);
            EXPECT_EQ(question.title, QString::fromUtf8("二次确认"));
            EXPECT_EQ(question.text, QString::fromUtf8("将对设备“门禁A”执行“%1”，请确认是否进行操作！！！")
                                         .arg(QString::fromUtf8(c.entry)));
            EXPECT_EQ(unit.count(c.cmd), 0u);
            EXPECT_TRUE(online("门禁A"));
            prompt.answers.push_back(true);
        }
        menu("门禁A", c.entry);
        EXPECT_EQ((c.asks ? prompt.takeAfterQuestion() : prompt.take()).text,
                  QString::fromUtf8("执行成功！"));
        ASSERT_EQ(unit.count(c.cmd), 1u);
        EXPECT_TRUE(unit.lastPayload(c.cmd).empty());
        // Each operation ends the login, so the next round logs in again at its top.
        EXPECT_TRUE(guitest::waitFor([&] { return offline("门禁A"); }));
    }
}

// The SDK frees the handle of a device lost right after its login reply and
// gives the number to the next login: kept, it would aim this device's
// commands at that one.
TEST_F(MainWindow, ADeviceLostRightAfterItsLoginKeepsNoHandle) {
    guitest::SimUnit& a = saved(100, "a");
    guitest::SimUnit& b = saved(100, "b");
    openWindow();
    // Logging b in directly and out again finds the number the SDK hands out next.
    Np_LoginInfo info{};
    const int lowest =
        TSL_NET_DEV_Login(100, "127.0.0.1", b.server->Port(), "admin", "admin123", 5000, &info);
    ASSERT_GT(lowest, 0);
    TSL_NET_DEV_Logout(lowest);

    // a's device closes its connection after replying to the login, command 1001.
    a.device->SetFault(1001, {devsim::Fault::CloseAfterReply, 0, std::chrono::milliseconds(300)});
    guitest::holdWindowThroughLoginClose(*a.server);
    menu("a", "登录");
    guitest::Box box = prompt.take();
    EXPECT_EQ(box.kind, Prompt::Warning);
    EXPECT_EQ(box.text, QString::fromUtf8("执行失败！ret = -1,") + kit::errorText(-1));
    EXPECT_TRUE(offline("a"));
    EXPECT_EQ(handleOf("a"), 0);

    // b's login must get the very number a was given, or the checks below would not test reuse;
    // the ASSERT stops the test otherwise.
    menu("b", "登录");
    EXPECT_EQ(prompt.take().text, QString::fromUtf8("执行成功！"));
    ASSERT_EQ(handleOf("b"), lowest) << "the number a was given";

    // Each device command on a must end in a warning. The two wiping ones answer yes to their
    // question first, so the failure comes from the missing handle, not from the user.
    for (const char* operation : {"重启", "恢复出厂", "格式化"}) {
        const bool wipes = operation != std::string("重启");
        if (wipes) prompt.answers.push_back(true);
        menu("a", operation);
        EXPECT_EQ((wipes ? prompt.takeAfterQuestion() : prompt.take()).kind, Prompt::Warning) << operation;
    }
    // None of the commands reached b, which still holds that number and answers GetTime.
    for (uint32_t cmd : {1004u, 1005u, 1006u}) EXPECT_EQ(b.count(cmd), 0u) << cmd;
    EXPECT_TRUE(online("b"));
    Np_Time t{};
    EXPECT_EQ(TSL_NET_DEV_GetTime(handleOf("b"), &t), 0);

    // Not a repeated login: a is simply offline.
    a.device->ClearFaults();
    menu("a", "登录");
    EXPECT_EQ(prompt.take().text, QString::fromUtf8("执行成功！"));
    EXPECT_TRUE(online("a"));
    EXPECT_GT(handleOf("a"), 0);
    EXPECT_NE(handleOf("a"), handleOf("b"));
}

TEST_F(MainWindow, ALateDisconnectNeitherTouchesADeletedRowNorUndoesANewLogin) {
    guitest::SimUnit& a = saved(100, "a");
    guitest::SimUnit& b = saved(100, "b");
    openWindow();
    menu("a", "登录");
    menu("b", "登录");
    prompt.takeAll();

    // a: dropped, then logged out and in again (the SDK gives the lowest free
    // handle, so most likely the same number) before the window hears of it.
    const int old = handleOf("a");
    // The SDK drop is awaited without running the event loop, so the window's disconnect stays
    // queued while a is logged out and in again.
    a.server->CloseConnections();
    waitUntilDropped(old);
    menu("a", "注销");
    menu("a", "登录");
    prompt.takeAll();
    const int fresh = handleOf("a");
    ASSERT_GT(fresh, 0);

    // b: dropped, then deleted before the window hears of it.
    b.server->CloseConnections();
    waitUntilDropped(handleOf("b"));
    menu("b", "删除");
    prompt.takeAll();

    // Now the stale disconnects for a's old handle and b's deleted row are delivered. The sleep
    // lets any still on their way arrive before the second pass.
    QCoreApplication::processEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    QCoreApplication::processEvents();
    // The late disconnect for a carried a number that a may hold again, yet it must leave the new
    // login alone.
    EXPECT_TRUE(online("a"));
    EXPECT_EQ(handleOf("a"), fresh);
    Np_Time t{};
    EXPECT_EQ(TSL_NET_DEV_GetTime(fresh, &t), 0);
    EXPECT_EQ(row("b"), nullptr);
}

TEST_F(MainWindow, ClosingWithDevicesLoggedInReleasesThemAndKeepsTheList) {
    saved(100, "one");
    saved(104, "two");
    saved(105, "three");
    openWindow();
    menu("one", "登录");
    menu("two", "登录");
    prompt.takeAll();
    const int h = handleOf("one");
    // The list is removed before the window ends, so its existence afterwards shows the exit wrote
    // it.
    QFile::remove(path("devices.bin"));
    window.reset();

    Np_Time t{};
    // The handle of a device that was logged in no longer answers, so closing released it in the
    // SDK.
    EXPECT_EQ(TSL_NET_DEV_GetTime(h, &t), -1);
    const QJsonObject list = savedList(path("devices.bin"));
    // All three saved devices are kept, whether logged in or not.
    EXPECT_EQ(list.size(), 3);
    for (const char* name : {"one", "two", "three"}) EXPECT_TRUE(list.contains(name)) << name;
    // What the SDK may still deliver for the released devices reaches no one.
    QCoreApplication::processEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    QCoreApplication::processEvents();
}

TEST_F(MainWindow, PagesSitAtTheirIndexes) {
    openWindow();
    const char* pages[] = {
        "NetworkConfigForm",     "PlanConfigForm",  "AccCardConfigForm",   "AccChannelConfigForm",
        "AccMultiConfigForm",    "AccControlForm",  "AccParamsConfigForm", "LogQueryForm",
        "EventSubscribeForm",    "IotWorkmodeForm", "IotStateForm",        "IotConfigForm",
        "IotModbusForm",         "FsuBaseForm",     "FsuModbusForm",       "FsuEmuForm",
        "FsuAlarmForm",          "FsuOtherForm",    "IotLoraWorkmodeForm", "FsuInfoForm",
        "AccCardReadConfigForm", "UitServerInfo"};
    // 22 pages, in the order of the table above.
    ASSERT_EQ(stack()->count(), 22);
    for (int i = 0; i < 22; ++i) EXPECT_STREQ(pageAt(*stack(), i)->metaObject()->className(), pages[i]) << i;
    EXPECT_EQ(stack()->currentIndex(), 0);

    // networkButton comes last, so the return to index 0 is a real change after the stack has left
    // it.
    const std::pair<const char*, int> fixed[] = {
        {"planButton", 1}, {"logButton", 7}, {"eventButton", 8}, {"networkButton", 0}};
    for (const auto& f : fixed) {
        guitest::click(window.get(), f.first);
        EXPECT_EQ(stack()->currentIndex(), f.second) << f.first;
    }
}

TEST_F(MainWindow, FunctionButtonsFollowTheSelectedType) {
    struct Case {
        int type;
        std::vector<std::pair<const char*, int>> buttons;  // page -1: disabled "预留"
    };
    const std::pair<const char*, int> spare{"预留", -1};
    const Case cases[] = {
        {100,
         {{"卡权限配置", 2},
          {"门信息配置", 3},
          {"组合联动配置", 4},
          {"控制", 5},
          {"设备信息", 6},
          {"读卡器地址配置", 20},
          spare}},
        {101,
         {{"端口状态", 10},
          {"端口配置", 11},
          {"工作模式配置", 9},
          {"Modbus配置", 12},
          {"Lora工作模式配置", 18},
          spare,
          spare}},
        {102,
         {{"基础配置", 13},
          {"Modbus配置", 14},
          {"模拟量/RS485/联动", 15},
          {"报警设置", 16},
          {"杂项", 17},
          spare,
          spare}},
        {103, {{"基础信息", 19}, spare, spare, spare, spare, spare, spare}},
        {104, {spare, spare, spare, spare, spare, spare, spare}},
        {105, {{"基础配置", 21}, spare, spare, spare, spare, spare, spare}},
    };
    // A family added to tsl::kFamilies with no case here fails this check.
    for (tsl::Family family : tsl::kFamilies) {
        const bool listed = std::any_of(std::begin(cases), std::end(cases),
                                        [&](const Case& c) { return c.type == tsl::TypeCode(family); });
        EXPECT_TRUE(listed) << "no buttons given for " << kTypeNames[tsl::PlaceOf(family)];
    }
    for (const Case& c : cases) saved(c.type, "dev" + std::to_string(c.type));
    openWindow();
    // Before any device is selected, all seven function buttons are disabled spares.
    for (int i = 1; i <= 7; ++i) {
        auto* b = guitest::child<QPushButton>(window.get(), ("subButton_" + std::to_string(i)).c_str());
        EXPECT_EQ(b->text(), QString::fromUtf8("预留"));
        EXPECT_FALSE(b->isEnabled());
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const std::string name = "dev" + std::to_string(c.type);
        select(name);
        EXPECT_EQ(DeviceRegistry::instance().currentName(), name);
        EXPECT_EQ(guitest::child<QLabel>(window.get(), "deviceLabel")->text(), QString::fromStdString(name));
        // Each button's text and enabled state must match the case. An enabled button is pressed
        // and must turn the stack to its page.
        for (int i = 0; i < 7; ++i) {
            auto* b =
                guitest::child<QPushButton>(window.get(), ("subButton_" + std::to_string(i + 1)).c_str());
            EXPECT_EQ(b->text(), QString::fromUtf8(c.buttons[i].first)) << i;
            EXPECT_EQ(b->isEnabled(), c.buttons[i].second >= 0) << i;
            if (c.buttons[i].second < 0) continue;
            b->click();
            EXPECT_EQ(stack()->currentIndex(), c.buttons[i].second) << i;
        }
    }
    // Selecting a type row changes nothing.
    tree()->setCurrentIndex(qobject_cast<QStandardItemModel*>(tree()->model())->item(0)->index());
    // dev105 was the last device selected in the loop above.
    EXPECT_EQ(DeviceRegistry::instance().currentName(), "dev105");
}

TEST_F(MainWindow, AListNotTakenAsItStandsIsKeptAsideAndSaidOnceAtStart) {
    struct Case {
        const char* what;
        QByteArray text;
        const char* kept;  // the copy's kind
        int rows;          // devices shown
    };
    // In the first case one record is fine and one holds its port as text: the file is kept aside
    // as dropped, and both rows still show. In the second the JSON is cut off: the file is kept
    // aside as unreadable, and no rows show.
    const Case cases[] = {
        {"a record of a port as text",
         R"({"门禁A": {"name": "门禁A", "ip": "127.0.0.1", "port": 9100, "type": 100, "username": "admin",
                       "password": "pw"},
             "门禁B": {"name": "门禁B", "ip": "127.0.0.1", "port": "9101", "type": 100}})",
         "dropped", 2},
        {"not JSON", "{\"门禁A\": ", "unreadable", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            QFile f(path("devices.bin"));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.text);
        }
        // The start's complaints to stderr are captured and discarded.
        testing::internal::CaptureStderr();
        openWindow();
        testing::internal::GetCapturedStderr();
        // The copy is named devices.bin.<kind>- plus a suffix, and exactly one must exist for each
        // case.
        const QStringList aside = QDir(path("")).entryList({QStringLiteral("devices.bin.%1-*").arg(c.kept)});
        ASSERT_EQ(aside.size(), 1);
        // The warning box may come after openWindow returns, so it is awaited.
        ASSERT_TRUE(guitest::waitFor([&] { return !prompt.boxes.empty(); }));
        const guitest::Box box = prompt.take();
        EXPECT_EQ(box.kind, Prompt::Warning);
        EXPECT_EQ(box.text,
                  QString::fromUtf8("设备列表devices.bin有无法读取的内容，原文件已另存为%1！").arg(aside[0]));
        EXPECT_EQ(qobject_cast<QStandardItemModel*>(tree()->model())->item(0)->rowCount(), c.rows);

        // The exit writes the list anew; the copy keeps what the user wrote.
        window.reset();
        QFile kept(path(aside[0]));
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), c.text);
        // Removing the copy keeps the next case's count at one.
        ASSERT_TRUE(QFile::remove(path(aside[0])));
    }

    // The list as the exit wrote it comes up without a word.
    openWindow();
    QCoreApplication::processEvents();
    // No box appears even after pending events run.
    EXPECT_TRUE(prompt.boxes.empty());
}

TEST_F(MainWindow, AListTheExitCannotRewriteIsCopiedOnceAndNamedAtEveryStart) {
    const QByteArray text =
        R"({"门禁A": {"name": "门禁A", "ip": "127.0.0.1", "port": 9100, "type": 100, "username": "admin",
                      "password": "pw"},
            "门禁B": {"name": "门禁B", "ip": "127.0.0.1", "port": "9101", "type": 100}})";
    {
        QFile f(path("devices.bin"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    QString kept;
    // The same text loads at both starts, because the full disk keeps the exit from rewriting it.
    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE(start);
        testing::internal::CaptureStderr();
        openWindow();
        testing::internal::GetCapturedStderr();
        const QStringList aside = QDir(path("")).entryList({QStringLiteral("devices.bin.dropped-*")});
        ASSERT_EQ(aside.size(), 1);
        if (kept.isEmpty()) kept = aside[0];
        // The second start finds the first start's copy and makes no new one.
        EXPECT_EQ(aside[0], kept);
        ASSERT_TRUE(guitest::waitFor([&] { return !prompt.boxes.empty(); }));
        EXPECT_EQ(prompt.take().text,
                  QString::fromUtf8("设备列表devices.bin有无法读取的内容，原文件已另存为%1！").arg(kept));

        // A full disk as the program ends: no window is left to say so.
        StderrPipe err;
        {
            // A file size limit of 0 makes the exit's write of devices.bin fail. The limit is
            // scoped to the reset alone, so the read below is not affected.
            const tsltest::FileSizeLimit full(0);
            window.reset();
        }
        const std::string said = err.take();
        EXPECT_NE(said.find("devices.bin could not be written as the program ends"), std::string::npos)
            << said;
        QFile list(path("devices.bin"));
        ASSERT_TRUE(list.open(QIODevice::ReadOnly));
        // The failed write leaves the list's text as it was, which is what makes the next start
        // see it again.
        EXPECT_EQ(list.readAll(), text);
    }
}

// What the window says at a start over a list it may not use as it stands,
// and that a change made there is said unsaved, for the reason the start
// gave, and never reaches the list.
TEST_F(MainWindow, AListThatIsNoFileAnothersOrHeldIsSaidAtStart) {
    const QByteArray text =
        R"({"门禁A": {"name": "门禁A", "ip": "127.0.0.1", "port": 9100, "type": 100, "username": "admin",
                      "password": "pw"}})";
    auto writeList = [&] {
        QFile f(path("devices.bin"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    };
    const QByteArray list = QFile::encodeName(path("devices.bin"));
    // Declared outside the cases so the forked holder keeps its hold through openWindow; it is
    // reset at the end of each case.
    std::unique_ptr<guitest::ForkedProgram> holder;
    struct Case {
        const char* what;
        std::function<void()> make;
        QString said;  // %1: the kept copy's name
        int rows;
    };
    const Case cases[] = {
        {"a FIFO", [&] { ASSERT_EQ(0, mkfifo(list.constData(), 0600)); },
         QString::fromUtf8("设备列表devices.bin有无法读取的内容，原文件已另存为%1！"), 0},
        {"another user's",
         [&] {
             writeList();
             // Giving uid and gid 65534 makes the file's owner someone other than the test. The
             // change needs root, hence the skip below.
             ASSERT_EQ(0, chown(list.constData(), 65534, 65534));
         },
         QString::fromUtf8("设备列表devices.bin属于其他用户，未读取，修改不会保存！"), 0},
        {"held by another running program",
         [&] {
             writeList();
             // Forked holding nothing of this process's.
             DeviceRegistry::instance().resetForTests();
             DeviceRegistry::instance().list().setFilePath(path("devices.bin"));
             holder = std::make_unique<guitest::ForkedProgram>(std::vector<guitest::ForkedProgram::Step>{[] {
                 DeviceRegistry::instance().list().load();
                 return 0;
             }});
             ASSERT_EQ(holder->step(), 0);
         },
         QString::fromUtf8("设备列表devices.bin正由另一个运行中的程序使用，修改不会保存！"), 1},
        {"its lock a FIFO",
         [&] {
             writeList();
             // Any lock file is removed first so that the FIFO takes its place.
             QFile::remove(path("devices.bin.lock"));
             ASSERT_EQ(0, mkfifo(QFile::encodeName(path("devices.bin.lock")).constData(), 0600));
         },
         QString::fromUtf8("设备列表devices.bin无法加锁，修改不会保存！"), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (std::string(c.what) == "another user's" && geteuid() != 0) continue;  // takes root to make
        QFile::remove(path("devices.bin"));
        c.make();
        struct stat before {};
        // Type and owner are read before the start, to tell the FIFO case apart below and to check
        // after the exit that the owner is unchanged.
        ASSERT_EQ(0, ::lstat(list.constData(), &before));
        // Should the start wait on the FIFO, a writer's open and close ends the wait.
        std::atomic<bool> started{false};
        // If the start still waits on a FIFO after 5 s, a non-blocking open for writing is tried
        // to end the wait. The test then fails on the time check rather than hanging.
        std::thread unblock([&] {
            for (int i = 0; i < 500 && !started; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (started) return;
            const int fd = ::open(list.constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) ::close(fd);
        });
        const auto began = std::chrono::steady_clock::now();
        testing::internal::CaptureStderr();
        openWindow();
        started = true;
        unblock.join();
        testing::internal::GetCapturedStderr();
        // A start slower than 1 s counts as a wait on the FIFO.
        EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(1));

        // QDir::System is needed for a FIFO to show among the entries.
        const QStringList aside =
            QDir(path("")).entryList({"devices.bin.unreadable-*"}, QDir::AllEntries | QDir::System);
        ASSERT_TRUE(guitest::waitFor([&] { return !prompt.boxes.empty(); }));
        const guitest::Box box = prompt.take();
        EXPECT_EQ(box.kind, Prompt::Warning);
        // Only a kept copy's name fills %1; the other messages have no placeholder.
        EXPECT_EQ(box.text, aside.isEmpty() ? c.said : c.said.arg(aside[0]));
        EXPECT_EQ(qobject_cast<QStandardItemModel*>(tree()->model())->item(0)->rowCount(), c.rows);
        if (!aside.isEmpty()) {
            EXPECT_TRUE(S_ISFIFO(before.st_mode)) << "only the FIFO is moved aside";
            // The FIFO case ends here once its copy is removed; only the other cases test a later
            // save.
            ASSERT_TRUE(QFile::remove(path(aside[0])));
            window.reset();
            continue;
        }

        // A change made after the start, which the window must refuse to save.
        EXPECT_EQ(DeviceRegistry::instance().add(Device{"新设备", "127.0.0.1", 9101, 100, "admin", "pw"}), 0);
        EXPECT_FALSE(kit::listSaved(window.get()));
        // The reason the start gave, again: the box at start is long gone.
        EXPECT_EQ(prompt.take().text, QString::fromUtf8("设备列表保存失败！\n") + c.said);
        window.reset();
        QFile kept(path("devices.bin"));
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), text) << "the list as it was";
        struct stat after {};
        ASSERT_EQ(0, ::lstat(list.constData(), &after));
        // Ownership also survives the exit.
        EXPECT_EQ(after.st_uid, before.st_uid);
        holder.reset();  // killed: its own end is no part of this
    }
}
