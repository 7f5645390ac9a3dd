/*
 * Drives the device add/properties form and the password change dialog end to end through the
 * shell window. Checks cover titles, field defaults, input filtering and validation warnings, and
 * what reaches the device registry, the devices.bin JSON list and simulated devices. Most tests
 * follow one order: saved() seeds listed devices backed by simulated servers, openWindow() builds
 * the window, and a form is handled by registering a callback with guitest::onModal before the
 * click or menu entry that opens it. Every message box is captured by prompt, which tests drain
 * with take() or takeAll() and can pre-answer through prompt.answers.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTimer>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "DeviceAddDialog.h"
#include "NetworkConfigForm.h"
#include "PageKitMessages.h"
#include "PasswordModifyDialog.h"
#include "ShellHelpers.h"
#include "TslDev.h"

using guitest::ShellTest;

namespace {

// Builds one search result with a fixed serial number and every other field zeroed by the
// value-initialization; ip must fit the record's ip array, since strcpy writes it as is.
Np_SearchInfo found(const char* ip, uint32_t port, uint32_t type, bool activated) {
    Np_SearchInfo r{};
    std::strcpy(r.serialNumber, "SN-1");
    std::strcpy(r.ip, ip);
    r.port = port;
    r.deviceType = type;
    r.activated = activated ? 1 : 0;
    return r;
}

// Fixture adding two helpers on top of ShellTest: putting one found device into the search table
// and opening the add form on it, and reading a password back from the saved list.
class DeviceDialogs : public ShellTest {
  protected:
    // One search row, selected, then "设备添加" with `fill` run inside the dialog.
    void addFromSearch(const Np_SearchInfo& record, std::function<void(QWidget*)> fill) {
        // The search model is emptied first so the given record becomes row 0; a row left from an
        // earlier call would otherwise sit at index 0 instead.
        auto* view = guitest::child<QTableView>(window.get(), "deviceTableView");
        auto* model = qobject_cast<QStandardItemModel*>(view->model());
        model->removeRows(0, model->rowCount());
        QtTessaly::fillSearchModel(*model, &record, 1);
        view->setCurrentIndex(model->index(0, 0));
        // The callback is registered before the click because the form runs modally inside the
        // click and `fill` must act while it is open.
        guitest::onModal(std::move(fill));
        guitest::click(window.get(), "devAddButton");
    }
    // devices.bin is a JSON object keyed by device name; a missing entry yields an empty string,
    // so an unsaved change shows up as a mismatch rather than a crash.
    QString savedPassword(const char* name) {
        QFile f(path("devices.bin"));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return QJsonDocument::fromJson(f.readAll())
            .object()
            .value(name)
            .toObject()
            .value("password")
            .toString();
    }
};

}  // namespace

// The dialog is built directly: false gives the add form with its defaults, true the properties
// form seeded from the given device.
TEST_F(DeviceDialogs, AddFormModes) {
    Device d;
    d.name = "dev";
    d.ip = "10.0.0.9";
    d.type = 107;  // no such type: the first stays selected
    d.username = "operator";
    d.password = "pw";
    d.handle = 9;
    d.infoBlock[3] = 77;
    {
        // Add mode shows port 6500 and user admin even though d carries other values, so the
        // passed device does not seed these fields here.
        DeviceAddDialog add(false, d);
        EXPECT_EQ(add.windowTitle(), QString::fromUtf8("设备添加"));
        EXPECT_EQ(guitest::child<QLineEdit>(&add, "devPortEdit")->text(), "6500");
        EXPECT_EQ(guitest::child<QLineEdit>(&add, "usernameEdit")->text(), "admin");
        EXPECT_EQ(guitest::child<QComboBox>(&add, "devTypeComboBox")->currentData().toInt(), 100);
        // Only the title and the add button's text change for activation; the fields keep the add
        // form's values.
        add.setActivateMode();
        EXPECT_EQ(add.windowTitle(), QString::fromUtf8("设备添加并激活"));
        EXPECT_EQ(guitest::child<QPushButton>(&add, "addButton")->text(), QString::fromUtf8("添加并激活"));
        int emitted = 0;
        QObject::connect(&add, &DeviceAddDialog::AddDevice, [&](Device) { ++emitted; });
        // Cancel closes without emitting AddDevice, so nothing can be added by dismissing the
        // form.
        guitest::click(&add, "cancelButton");
        EXPECT_EQ(emitted, 0);
    }
    d.type = 102;
    d.port = 9000;
    // Properties mode locks name and type and shows the device's own username instead of the
    // default.
    DeviceAddDialog edit(true, d);
    EXPECT_EQ(edit.windowTitle(), QString::fromUtf8("设备属性"));
    EXPECT_TRUE(guitest::child<QLineEdit>(&edit, "devNameEdit")->isReadOnly());
    EXPECT_FALSE(guitest::child<QComboBox>(&edit, "devTypeComboBox")->isEnabled());
    EXPECT_EQ(guitest::child<QLineEdit>(&edit, "usernameEdit")->text(), "operator");
    guitest::typeInto(guitest::child<QLineEdit>(&edit, "devPortEdit"), "9001");
    Device out;
    // The emitted device keeps handle and infoBlock, which the form never shows, so only the
    // form's own fields are overwritten on the device passed in.
    QObject::connect(&edit, &DeviceAddDialog::AddDevice, [&](Device got) { out = got; });
    guitest::click(&edit, "addButton");
    EXPECT_EQ(out.name, "dev");
    EXPECT_EQ(out.port, 9001);
    EXPECT_EQ(out.type, 102);
    EXPECT_EQ(out.handle, 9);
    EXPECT_EQ(out.infoBlock[3], 77);
}

// The same filter sits on all three password edits: spaces and Chinese characters are dropped and
// the text is cut at 15 characters.
TEST_F(DeviceDialogs, PasswordFieldsTakeOnlyWhatADeviceAccepts) {
    DeviceAddDialog add(false, Device{});
    PasswordModifyDialog change;
    for (QLineEdit* edit :
         {guitest::child<QLineEdit>(&add, "passwordEdit"), guitest::child<QLineEdit>(&change, "passwordEdit"),
          guitest::child<QLineEdit>(&change, "rePasswordEdit")}) {
        EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
        // Worked example: dropping the space and 密 leaves "abc!@#$%^&*()_+{}…", whose first 15
        // characters are a, b, c and the twelve symbols through +, the expected text.
        guitest::typeInto(edit, QString::fromUtf8("ab c密!@#$%^&*()_+{}|:\"<>?`-=[];',./~0123456789"));
        EXPECT_EQ(edit->text(), "abc!@#$%^&*()_+") << "no space, no Chinese, at most 15";
    }
    // The show-password checkbox switches both edits of the change dialog: checked shows plain
    // text, unchecked masks again.
    auto* clear = guitest::child<QCheckBox>(&change, "passwordCheckBox");
    clear->setChecked(true);
    EXPECT_EQ(guitest::child<QLineEdit>(&change, "rePasswordEdit")->echoMode(), QLineEdit::Normal);
    clear->setChecked(false);
    EXPECT_EQ(guitest::child<QLineEdit>(&change, "passwordEdit")->echoMode(), QLineEdit::Password);
}

// Two rounds, an empty table and a shown but unselected row; each must give the warning and no
// form.
TEST_F(DeviceDialogs, AddWithNoSearchRowChosenSaysWhatToChoose) {
    openWindow();
    auto* view = guitest::child<QTableView>(window.get(), "deviceTableView");
    auto* model = qobject_cast<QStandardItemModel*>(view->model());
    const Np_SearchInfo record = found("10.1.2.3", 0, 101, true);
    for (bool rowShown : {false, true}) {
        model->removeRows(0, model->rowCount());
        if (rowShown) QtTessaly::fillSearchModel(*model, &record, 1);
        view->clearSelection();
        // A form that comes up anyway is closed, so that the test can say so.
        bool opened = false;
        // The timer is parented to guard, so a timer not yet fired is dropped when this round's
        // guard is destroyed instead of touching the next round's state.
        QObject guard;
        // If a form did come up, this fires inside its modal loop and closes it, letting the click
        // return so the expectation below can fail cleanly.
        QTimer::singleShot(50, &guard, [&] {
            if (QWidget* dialog = QApplication::activeModalWidget()) {
                opened = true;
                guitest::click(dialog, "cancelButton");
            }
        });
        guitest::click(window.get(), "devAddButton");
        const guitest::Box box = prompt.take();
        EXPECT_EQ(box.kind, Prompt::Warning);
        EXPECT_EQ(box.text, QString::fromUtf8("请先在搜索结果中选择要添加的设备！"));
        EXPECT_FALSE(opened) << "no add form without a device";
    }
}

// The same found device is added twice; the second add must be refused and leave one entry.
TEST_F(DeviceDialogs, AddFromTheSearchTableRefusesDuplicates) {
    openWindow();
    for (int round = 0; round < 2; ++round) {
        addFromSearch(found("10.1.2.3", 0, 101, true), [](QWidget* dialog) {
            EXPECT_EQ(dialog->windowTitle(), QString::fromUtf8("设备添加"));
            EXPECT_EQ(guitest::child<QLineEdit>(dialog, "devNameEdit")->text(), "10.1.2.3");
            EXPECT_EQ(guitest::child<QComboBox>(dialog, "devTypeComboBox")->currentData().toInt(), 101);
            guitest::click(dialog, "addButton");
        });
    }
    EXPECT_EQ(prompt.take().text, QString::fromUtf8("请勿重复添加设备！"));
    // Top-level item 1 of the device tree holds exactly one child, so the refused add created no
    // second row.
    auto* model = qobject_cast<QStandardItemModel*>(tree()->model());
    EXPECT_EQ(model->item(1)->rowCount(), 1);
    Device d;
    d.name = "10.1.2.3";
    // get fills d by name and returns 0 when found; port 6500 is the form's default, taken because
    // the found record's port was 0.
    ASSERT_EQ(DeviceRegistry::instance().get(d), 0);
    EXPECT_EQ(d.port, 6500);
    // A device added from search as already activated is only listed, not logged in.
    EXPECT_TRUE(offline("10.1.2.3"));
}

TEST_F(DeviceDialogs, AddAndActivateGivesTheFirstPasswordAndMakesItCurrent) {
    // Another device is made current first so the test can see the activated device replace it as
    // current.
    saved(100, "other");
    openWindow();
    select("other");
    // The found record below is marked not activated, so the form opens in activate mode; the
    // typed password matches the simulated credentials.
    auto unit = std::make_shared<devsim::SimDevice>(103, "admin", "First-1");
    devsim::SimServer server(unit);

    addFromSearch(found("127.0.0.1", server.Port(), 103, false), [](QWidget* dialog) {
        EXPECT_EQ(dialog->windowTitle(), QString::fromUtf8("设备添加并激活"));
        guitest::typeInto(guitest::child<QLineEdit>(dialog, "passwordEdit"), "First-1");
        guitest::click(dialog, "addButton");
    });
    EXPECT_EQ(prompt.take().text, QString::fromUtf8("执行成功！"));
    EXPECT_TRUE(online("127.0.0.1"));
    EXPECT_EQ(DeviceRegistry::instance().currentName(), "127.0.0.1");
    EXPECT_EQ(guitest::child<QLabel>(window.get(), "deviceLabel")->text(), "127.0.0.1");
    EXPECT_EQ(guitest::child<QPushButton>(window.get(), "subButton_1")->text(),
              QString::fromUtf8("基础信息"));
    // Exactly one request with code 1003 reached the server, and its plain payload is the typed
    // password as a NUL-terminated string.
    const auto set = server.RequestsFor(1003);
    ASSERT_EQ(set.size(), 1u);
    EXPECT_STREQ(reinterpret_cast<const char*>(set[0].plain.data()), "First-1");
    // Deleting the device resets for the second part; takeAll drains the boxes that deletion
    // raises.
    menu("127.0.0.1", "删除");
    prompt.takeAll();

    // A login that fails: the warning, and the device stays saved and offline.
    unit->SetCredentials("admin", "unknown");
    addFromSearch(found("127.0.0.1", server.Port(), 103, false), [](QWidget* dialog) {
        guitest::typeInto(guitest::child<QLineEdit>(dialog, "passwordEdit"), "First-1");
        guitest::click(dialog, "addButton");
    });
    const guitest::Box box = prompt.take();
    EXPECT_TRUE(box.text.startsWith(QString::fromUtf8("登录失败！ret = -10"))) << box.text.toStdString();
    EXPECT_TRUE(offline("127.0.0.1"));
    // handleOf returning 0 means the device has no open login.
    EXPECT_EQ(handleOf("127.0.0.1"), 0);
}

TEST_F(DeviceDialogs, AnActivationLostRightAfterItsLoginSetsNoPassword) {
    openWindow();
    auto unit = std::make_shared<devsim::SimDevice>(101, "admin", "First-1");
    // The simulated device closes the connection 300 ms after replying to request 1001, so the
    // login succeeds and then loses its link before anything else is sent.
    unit->SetFault(1001, {devsim::Fault::CloseAfterReply, 0, std::chrono::milliseconds(300)});
    devsim::SimServer server(unit);
    guitest::holdWindowThroughLoginClose(server);
    addFromSearch(found("127.0.0.1", server.Port(), 101, false), [](QWidget* dialog) {
        guitest::typeInto(guitest::child<QLineEdit>(dialog, "passwordEdit"), "First-1");
        guitest::click(dialog, "addButton");
    });
    const guitest::Box box = prompt.take();
    // The box text is the login failure prefix, ret -1 and a comma, followed by
    // kit::errorText(-1).
    EXPECT_EQ(box.text, QString::fromUtf8("登录失败！ret = -1,") + kit::errorText(-1));
    EXPECT_TRUE(offline("127.0.0.1"));
    EXPECT_EQ(handleOf("127.0.0.1"), 0);
    // No request with code 1003 was sent once the link was gone.
    EXPECT_TRUE(server.RequestsFor(1003).empty());
}

// The properties form opens for a logged-in device and the server drops every connection while it
// is open; the saved edit must not log it in again.
TEST_F(DeviceDialogs, AnEditWhileTheDeviceDropsKeepsItOffline) {
    guitest::SimUnit& unit = saved(100, "dev");
    openWindow();
    menu("dev", "登录");
    prompt.takeAll();
    guitest::onModal([&](QWidget* dialog) {
        EXPECT_EQ(dialog->windowTitle(), QString::fromUtf8("设备属性"));
        unit.server->CloseConnections();
        // The window must show the device offline before the edit is submitted, so the edit
        // happens after the drop is seen.
        EXPECT_TRUE(guitest::waitFor([&] { return offline("dev"); }));
        guitest::typeInto(guitest::child<QLineEdit>(dialog, "devPortEdit"), "9999");
        guitest::click(dialog, "addButton");
    });
    menu("dev", "属性");
    Device d;
    d.name = "dev";
    ASSERT_EQ(DeviceRegistry::instance().get(d), 0);
    EXPECT_EQ(d.port, 9999);
    EXPECT_EQ(d.handle, 0);
    // The edited device keeps the same tree row, as seen by both the window's lookup and the
    // fixture's.
    EXPECT_EQ(window->deviceRow("dev"), row("dev"));
    EXPECT_TRUE(offline("dev"));
}

TEST_F(DeviceDialogs, APasswordChangeIsKeptForTheNextLogin) {
    guitest::SimUnit& unit = saved(101, "dev");
    openWindow();
    select("dev");
    menu("dev", "登录");
    prompt.takeAll();
    {
        PasswordModifyDialog dialog(window.get());
        guitest::typeInto(guitest::child<QLineEdit>(&dialog, "passwordEdit"), "New-pass9");
        // Mismatched entries must warn and send nothing: count(1003) stays 0 after this click.
        guitest::typeInto(guitest::child<QLineEdit>(&dialog, "rePasswordEdit"), "New-pass8");
        guitest::click(&dialog, "setButton");
        EXPECT_EQ(prompt.take().text, QString::fromUtf8("两次密码不一致！"));
        EXPECT_EQ(unit.count(1003), 0u);
        guitest::typeInto(guitest::child<QLineEdit>(&dialog, "rePasswordEdit"), "New-pass9");
        guitest::click(&dialog, "setButton");
        EXPECT_EQ(prompt.take().text, QString::fromUtf8("执行成功！"));
    }
    // Success updates both the device and the saved list, which is why the logout and login below
    // succeed with the new password.
    EXPECT_EQ(unit.device->Password(), "New-pass9");
    EXPECT_EQ(savedPassword("dev"), "New-pass9");
    menu("dev", "注销");
    menu("dev", "登录");
    const auto boxes = prompt.takeAll();
    // Logout and login give two boxes; the second is the login's success.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].text, QString::fromUtf8("执行成功！"));
    EXPECT_TRUE(online("dev"));

    // Refused by the device: the failure box, the stored password unchanged.
    unit.device->SetFault(1003, {devsim::Fault::ResultCode, 7});
    PasswordModifyDialog dialog(window.get());
    guitest::typeInto(guitest::child<QLineEdit>(&dialog, "passwordEdit"), "x");
    guitest::typeInto(guitest::child<QLineEdit>(&dialog, "rePasswordEdit"), "x");
    guitest::click(&dialog, "setButton");
    EXPECT_EQ(prompt.take().text, QString::fromUtf8("执行失败！ret = -1007,") + kit::errorText(-1007));
    EXPECT_EQ(savedPassword("dev"), "New-pass9");
}

TEST_F(DeviceDialogs, AChangeTheListCannotTakeSaysSoAndHoldsForTheSession) {
    guitest::SimUnit& unit = saved(100, "dev");
    saved(101, "gone");
    openWindow();
    select("dev");
    menu("dev", "登录");
    prompt.takeAll();
    // A folder in the list's place: no write replaces it, root's neither.
    ASSERT_TRUE(QFile::remove(path("devices.bin")));
    ASSERT_TRUE(QDir(path("")).mkdir("devices.bin"));
    // Each box with the system's reason, every time.
    const QString why = QString::fromUtf8("\n设备列表devices.bin写入失败：") +
                        QString::fromStdString(std::generic_category().message(EISDIR));
    const QString unsaved = QString::fromUtf8("设备列表保存失败！") + why;
    // Each action must raise exactly one warning with the given text, with no success box beside
    // it.
    auto onlyTheFailure = [&](const char* what, const QString& text) {
        const auto boxes = prompt.takeAll();
        ASSERT_EQ(boxes.size(), 1u) << what;
        EXPECT_EQ(boxes[0].kind, Prompt::Warning) << what;
        EXPECT_EQ(boxes[0].text, text) << what;
    };

    // The delete still removes the row for this session though the list file cannot be written.
    menu("gone", "删除");
    onlyTheFailure("delete", unsaved);
    EXPECT_EQ(row("gone"), nullptr);

    {
        PasswordModifyDialog dialog(window.get());
        guitest::typeInto(guitest::child<QLineEdit>(&dialog, "passwordEdit"), "New-pass9");
        guitest::typeInto(guitest::child<QLineEdit>(&dialog, "rePasswordEdit"), "New-pass9");
        guitest::click(&dialog, "setButton");
        // The device has the new password though the list does not: said in
        // the one box, so the user knows which to trust at the next login.
        onlyTheFailure("password change", QString::fromUtf8("设备密码已修改，但设备列表保存失败！") + why);
    }
    // The device itself took the new password even though the list kept the old one.
    EXPECT_EQ(unit.device->Password(), "New-pass9");

    // The edit ends the login it changes, once agreed to.
    prompt.answers.push_back(true);
    guitest::onModal([](QWidget* dialog) {
        guitest::typeInto(guitest::child<QLineEdit>(dialog, "devPortEdit"), "9999");
        guitest::click(dialog, "addButton");
    });
    menu("dev", "属性");
    {
        const auto boxes = prompt.takeAll();
        // The confirmation comes first and the save warning second; no success box follows.
        ASSERT_EQ(boxes.size(), 2u);
        EXPECT_EQ(boxes[0].kind, Prompt::Question);
        EXPECT_EQ(boxes[1].kind, Prompt::Warning);
        EXPECT_EQ(boxes[1].text, unsaved);
    }

    // The found device is added to the tree for the session although the list cannot be saved.
    addFromSearch(found("10.1.2.3", 0, 101, true),
                  [](QWidget* dialog) { guitest::click(dialog, "addButton"); });
    onlyTheFailure("add", unsaved);
    EXPECT_NE(row("10.1.2.3"), nullptr);

    auto fresh = std::make_shared<devsim::SimDevice>(103, "admin", "First-1");
    devsim::SimServer server(fresh);
    addFromSearch(found("127.0.0.1", server.Port(), 103, false), [](QWidget* dialog) {
        guitest::typeInto(guitest::child<QLineEdit>(dialog, "passwordEdit"), "First-1");
        guitest::click(dialog, "addButton");
    });
    onlyTheFailure("add and activate", unsaved);
    // Activation still logs the new device in even when the list cannot be saved.
    EXPECT_TRUE(online("127.0.0.1"));

    // Writable again: the next change writes all the session holds, and says
    // what it always said.
    ASSERT_TRUE(QDir(path("")).rmdir("devices.bin"));
    menu("10.1.2.3", "删除");
    EXPECT_EQ(prompt.take().text, QString::fromUtf8("执行成功！"));
    QFile f(path("devices.bin"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QJsonObject list = QJsonDocument::fromJson(f.readAll()).object();
    EXPECT_EQ(list.keys(), (QStringList{"127.0.0.1", "dev"}));
    // The port edit and the password change made while saving failed were both kept and are now
    // written.
    EXPECT_EQ(list.value("dev").toObject().value("port").toInt(), 9999);
    EXPECT_EQ(list.value("dev").toObject().value("password").toString(), "New-pass9");
}

// The device the pages reach is the one the list names: another port for a
// logged-in device ends its login once the user agrees, and what the pages
// read from the device it named goes with it.
TEST_F(DeviceDialogs, AnotherPortForALoggedInDeviceAsksFirstAndLogsItOut) {
    // Two listed devices of type 103, each with its own simulated server; only the first holds a
    // deviceInfo record with a name.
    guitest::SimUnit& first = saved(103, "dev");
    guitest::SimUnit& second = saved(103, "other");
    Np_DeviceInfo info{};
    std::strcpy(info.deviceName, "一号授时");
    first.device->PutRecord("deviceInfo", {}, guitest::bytesOf(info));
    openWindow();
    select("dev");
    menu("dev", "登录");
    prompt.takeAll();
    auto* page = window->findChild<NetworkConfigForm*>();
    ASSERT_NE(page, nullptr);
    auto* shownName = guitest::child<QLineEdit>(page, "nameEdit");
    // Reads the base info from the first device into the network page, so the test can see later
    // whether it is cleared.
    guitest::click(page, "baseGetButton");
    prompt.take();
    ASSERT_EQ(shownName->text(), QString::fromUtf8("一号授时"));

    const int firstPort = first.server->Port();
    const int secondPort = second.server->Port();
    // editPort queues the answer to the confirmation, changes dev's port to the second server's in
    // the properties form, and checks the confirmation's kind, title and text.
    auto editPort = [&](bool agree) {
        prompt.answers.push_back(agree);
        guitest::onModal([&](QWidget* dialog) {
            guitest::typeInto(guitest::child<QLineEdit>(dialog, "devPortEdit"), QString::number(secondPort));
            guitest::click(dialog, "addButton");
        });
        menu("dev", "属性");
        const guitest::Box box = prompt.take();
        EXPECT_EQ(box.kind, Prompt::Question);
        EXPECT_EQ(box.title, QString::fromUtf8("二次确认"));
        EXPECT_EQ(box.text, QString::fromUtf8("修改设备地址、端口、用户名或密码将注销该设备，是否继续？"));
    };
    Device stored;
    stored.name = "dev";

    // "修改" with nothing of the login changed asks nothing, and the login goes on.
    guitest::onModal([](QWidget* dialog) { guitest::click(dialog, "addButton"); });
    menu("dev", "属性");
    EXPECT_TRUE(prompt.takeAll().empty());
    EXPECT_TRUE(online("dev"));
    EXPECT_EQ(shownName->text(), QString::fromUtf8("一号授时"));

    // "否": nothing changes, the login goes on.
    editPort(false);
    EXPECT_TRUE(online("dev"));
    EXPECT_GT(handleOf("dev"), 0);
    ASSERT_EQ(DeviceRegistry::instance().get(stored), 0);
    EXPECT_EQ(stored.port, firstPort);
    EXPECT_EQ(shownName->text(), QString::fromUtf8("一号授时"));

    // Agreeing logs out, closes the first server's connections, stores the second port in the
    // registry and the file, and clears the name read from the first device.
    editPort(true);
    EXPECT_TRUE(offline("dev"));
    EXPECT_EQ(handleOf("dev"), 0);
    EXPECT_TRUE(guitest::waitFor([&] { return first.server->ConnectionCount() == 0; }));
    ASSERT_EQ(DeviceRegistry::instance().get(stored), 0);
    EXPECT_EQ(stored.port, secondPort);
    QFile list(path("devices.bin"));
    ASSERT_TRUE(list.open(QIODevice::ReadOnly));
    EXPECT_EQ(QJsonDocument::fromJson(list.readAll()).object().value("dev").toObject().value("port").toInt(),
              secondPort);
    EXPECT_EQ(shownName->text(), QString()) << "the first device's name is not shown under the second";

    // Nothing reaches the first device under the name from here on.
    guitest::typeInto(guitest::child<QLineEdit>(page, "ntpIpEdit"), "10.0.0.5");
    guitest::typeInto(guitest::child<QLineEdit>(page, "ntpPortEdit"), "123");
    // Never read from either: agreed to each time, under each login.
    prompt.agreedUnread = {"NTP配置", "NTP配置"};
    // While logged out the set fails with ret -1; nothing is sent to either server.
    guitest::click(page, "ntpSetButton");
    EXPECT_EQ(prompt.take().text, QString::fromUtf8("执行失败！ret = -1,") + kit::errorText(-1));
    // Logging in again connects through the new port, so the next set reaches only the second
    // server, once with code 1011.
    menu("dev", "登录");
    EXPECT_EQ(prompt.take().text, QString::fromUtf8("执行成功！"));
    guitest::click(page, "ntpSetButton");
    EXPECT_EQ(prompt.take().text, QString::fromUtf8("执行成功！"));
    EXPECT_EQ(first.count(1011), 0u);
    EXPECT_EQ(second.count(1011), 1u);
}

// "添加" and "修改" take a port of 1 to 65535 and a dotted IPv4 address;
// anything else is refused with a box naming the field, the form stays
// open as typed, and the list stays as it was.
TEST_F(DeviceDialogs, APortOrAddressOutsideItsRangeIsRefusedAndTheListStaysAsItWas) {
    saved(100, "dev");
    {
        // A port of 0 in the list (written by hand, or by an older program).
        Device zero;
        // The port is zeroed through the registry itself so the form later opens with a value it
        // must refuse.
        zero.name = "dev";
        ASSERT_EQ(DeviceRegistry::instance().get(zero), 0);
        zero.port = 0;
        ASSERT_EQ(DeviceRegistry::instance().update(zero), 0);
    }
    openWindow();
    QFile list(path("devices.bin"));
    ASSERT_TRUE(list.open(QIODevice::ReadOnly));
    // Snapshot of the list file; every refused submit below must leave it byte for byte the same.
    const QByteArray before = list.readAll();
    list.close();

    const QString port = QString::fromUtf8("设备端口的取值范围为1~65535");
    const QString address = QString::fromUtf8("设备地址应为点分十进制的IPv4地址，每段的取值范围为0~255");
    // said refers to one of the two message strings above, which outlive the cases array.
    struct Case {
        const char* ip;
        const char* port;
        const QString& said;
    };
    // Ports: letters, 0, above 65535, negative, empty and an inner space; addresses: letters,
    // empty, three or five parts, a part over 255, an empty part, trailing letters, a full-width
    // digit and a host name.
    const Case cases[] = {
        {"127.0.0.1", "abc", port},    {"127.0.0.1", "0", port},        {"127.0.0.1", "65536", port},
        {"127.0.0.1", "70000", port},  {"127.0.0.1", "-5", port},       {"127.0.0.1", "", port},
        {"127.0.0.1", "80 80", port},  {"abc", "9100", address},        {"", "9100", address},
        {"1.2.3", "9100", address},    {"1.2.3.256", "9100", address},  {"1.2.3.4.5", "9100", address},
        {"1..2.3", "9100", address},   {"1.2.3.4x", "9100", address},   {"1.2.3.1000", "9100", address},
        {"１.2.3.4", "9100", address}, {"host.local", "9100", address},
    };
    for (const Case& c : cases) {
        // Every case runs once in the properties form and once in the add form, and each must give
        // the same warning.
        for (const bool edit : {true, false}) {
            SCOPED_TRACE(std::string(c.ip) + " / " + c.port + (edit ? " 修改" : " 添加"));
            auto fill = [&](QWidget* dialog) {
                auto* ipEdit = guitest::child<QLineEdit>(dialog, "devIpEdit");
                auto* portEdit = guitest::child<QLineEdit>(dialog, "devPortEdit");
                guitest::typeInto(ipEdit, QString::fromUtf8(c.ip));
                guitest::typeInto(portEdit, QString::fromUtf8(c.port));
                guitest::click(dialog, "addButton");
                EXPECT_TRUE(dialog->isVisible()) << "the form stays open";
                EXPECT_EQ(portEdit->text(), QString::fromUtf8(c.port));
                EXPECT_EQ(ipEdit->text(), QString::fromUtf8(c.ip));
                // Cancel closes the form that the refusal left open, so the menu action or click
                // returns and the loop goes on.
                guitest::click(dialog, "cancelButton");
            };
            if (edit) {
                guitest::onModal(fill);
                menu("dev", "属性");
            } else {
                // The found record carries port 9100, but the typed fields replace it before
                // submitting.
                addFromSearch(found("10.1.2.3", 9100, 101, true), fill);
            }
            const guitest::Box box = prompt.take();
            EXPECT_EQ(box.kind, Prompt::Warning);
            EXPECT_EQ(box.text, c.said);
        }
    }
    // The port of 0 the list holds is what the form shows, and refused as it stands.
    guitest::onModal([](QWidget* dialog) {
        EXPECT_EQ(guitest::child<QLineEdit>(dialog, "devPortEdit")->text(), "0");
        guitest::click(dialog, "addButton");
        guitest::click(dialog, "cancelButton");
    });
    menu("dev", "属性");
    EXPECT_EQ(prompt.take().text, port);

    ASSERT_TRUE(list.open(QIODevice::ReadOnly));
    EXPECT_EQ(list.readAll(), before);
    list.close();
    // No refused add left a row for the found address.
    EXPECT_EQ(row("10.1.2.3"), nullptr);

    // The ends of the range are taken, the address without the blanks around it.
    for (const char* taken : {"65535", "1"}) {
        guitest::onModal([taken](QWidget* dialog) {
            guitest::typeInto(guitest::child<QLineEdit>(dialog, "devIpEdit"), " 10.0.0.255 ");
            guitest::typeInto(guitest::child<QLineEdit>(dialog, "devPortEdit"), taken);
            guitest::click(dialog, "addButton");
        });
        menu("dev", "属性");
        Device d;
        d.name = "dev";
        ASSERT_EQ(DeviceRegistry::instance().get(d), 0);
        EXPECT_EQ(d.ip, "10.0.0.255");
        // Both 65535 and 1 are stored, so the range includes its ends.
        EXPECT_EQ(d.port, std::atoi(taken));
    }
}

// A new password is never empty: a login with none would then succeed.
TEST_F(DeviceDialogs, AnEmptyNewPasswordIsRefusedAndNothingIsSent) {
    guitest::SimUnit& unit = saved(101, "dev");
    openWindow();
    select("dev");
    menu("dev", "登录");
    prompt.takeAll();
    const QString refused = QString::fromUtf8("新密码不能为空！");
    {
        PasswordModifyDialog dialog(window.get());
        // The dialog is shown so that isVisible below can tell whether the refusal closed it.
        dialog.show();
        guitest::click(&dialog, "setButton");
        const guitest::Box box = prompt.take();
        EXPECT_EQ(box.kind, Prompt::Warning);
        EXPECT_EQ(box.text, refused);
        EXPECT_TRUE(dialog.isVisible()) << "the dialog stays open";
    }
    EXPECT_EQ(unit.count(1003), 0u);
    // admin123 is the password the saved device started with, still held by the device and the
    // list.
    EXPECT_EQ(unit.device->Password(), "admin123");
    EXPECT_EQ(savedPassword("dev"), "admin123");

    // Activation gives a device its first password: none is refused the same way.
    auto fresh = std::make_shared<devsim::SimDevice>(103, "admin", "First-1");
    devsim::SimServer server(fresh);
    // Activate mode with an empty password is refused before any connection, so the server sees no
    // request of any code.
    addFromSearch(found("127.0.0.1", server.Port(), 103, false), [](QWidget* dialog) {
        guitest::click(dialog, "addButton");
        EXPECT_TRUE(dialog->isVisible()) << "the form stays open";
        guitest::click(dialog, "cancelButton");
    });
    EXPECT_EQ(prompt.take().text, refused);
    EXPECT_EQ(row("127.0.0.1"), nullptr);
    EXPECT_TRUE(server.Requests().empty());
}
