#include <QSignalSpy>

#include <functional>
#include <string>

#include "DeviceRecord.h"
#include "GuiHarness.h"

using guitest::GuiTest;
using guitest::record;

namespace {

class RegistryTest : public GuiTest {
  protected:
    DeviceRegistry& reg = DeviceRegistry::instance();
};

}  // namespace

TEST_F(RegistryTest, KeepsDevicesByNameAndTheCurrentOne) {
    EXPECT_FALSE(reg.hasCurrent());
    EXPECT_EQ(reg.currentName(), "unknown");
    EXPECT_EQ(reg.currentHandle(), 0);
    EXPECT_EQ(reg.currentType(), 0);

    Device a = record("门禁A");
    a.handle = 42;  // never taken over from the caller
    EXPECT_EQ(reg.add(a), 0);
    EXPECT_EQ(reg.add(record("门禁A", 101)), -1);
    EXPECT_EQ(reg.handle("门禁A"), 0);
    EXPECT_EQ(reg.handle("nobody"), -1);

    Device got;
    got.name = "门禁A";
    ASSERT_EQ(reg.get(got), 0);
    EXPECT_EQ(got.type, 100) << "a duplicate leaves the first record unchanged";

    reg.setCurrent("门禁A");
    EXPECT_EQ(reg.currentName(), "门禁A");
    EXPECT_EQ(reg.setHandle("门禁A", 7), 0);
    EXPECT_EQ(reg.currentHandle(), 7);
    EXPECT_EQ(reg.currentType(), 100);
    EXPECT_EQ(reg.nameByHandle(7), "门禁A");

    EXPECT_TRUE(reg.hasCurrent());

    // Deleting the current device leaves none current, as at start: a device
    // added again under its name is not current until it is chosen.
    EXPECT_EQ(reg.remove("门禁A"), 0);
    EXPECT_EQ(reg.remove("门禁A"), -1);
    EXPECT_FALSE(reg.hasCurrent());
    EXPECT_EQ(reg.currentHandle(), 0);
    EXPECT_EQ(reg.currentType(), 0);
    EXPECT_EQ(reg.currentName(), "unknown");
    EXPECT_EQ(reg.add(record("门禁A")), 0);
    EXPECT_FALSE(reg.hasCurrent());
    EXPECT_EQ(reg.currentName(), "unknown");
}

TEST_F(RegistryTest, UpdateTakesOnlyWhatAUserCanEdit) {
    Device d = record("dev");
    ASSERT_EQ(reg.add(d), 0);
    reg.setHandle("dev", 5);
    Np_LoginInfo info{};
    for (int i = 0; i < 128; ++i) info.data[i] = static_cast<uint8_t>(i);
    reg.setInfoBlock("dev", info);

    // An edit dialog opened before a disconnect hands back a stale handle.
    Device edited = record("dev");
    edited.handle = 99;
    edited.type = 105;
    EXPECT_EQ(reg.update(edited), 0);
    EXPECT_EQ(reg.handle("dev"), 5) << "nothing the login was made with changed";

    edited.ip = "127.0.0.2";
    edited.port = 1234;
    edited.username = "u";
    edited.password = "新";
    EXPECT_EQ(reg.update(edited), 0);
    EXPECT_EQ(reg.update(record("other")), -1);

    Device got;
    got.name = "dev";
    ASSERT_EQ(reg.get(got), 0);
    EXPECT_EQ(got.ip, "127.0.0.2");
    EXPECT_EQ(got.port, 1234);
    EXPECT_EQ(got.username, "u");
    EXPECT_EQ(got.password, "新");
    EXPECT_EQ(got.handle, 0) << "the login made with the old record ended";
    EXPECT_EQ(got.type, 100);
    EXPECT_EQ(got.infoBlock[0], 55);
    EXPECT_EQ(got.infoBlock[72], 127);
}

// A handle reaches the device its login was made with: a record that names
// another place, user or password no longer holds one. Another place is
// another device for the pages, too.
TEST_F(RegistryTest, AnUpdateOfWhatTheLoginWasMadeWithEndsTheLogin) {
    struct Case {
        const char* what;
        std::function<void(Device&)> edit;
        bool endsLogin;
        bool anotherDevice;
    };
    const Case cases[] = {
        {"nothing", [](Device&) {}, false, false},
        {"the address", [](Device& d) { d.ip = "127.0.0.2"; }, true, true},
        {"the port", [](Device& d) { d.port += 1; }, true, true},
        {"the user", [](Device& d) { d.username = "operator"; }, true, false},
        {"the password", [](Device& d) { d.password = "other-pass1"; }, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        guitest::SimUnit& unit = addDevice(101);
        QSignalSpy switched(&reg, &DeviceRegistry::currentChanged);
        Device edited;
        edited.name = unit.name;
        ASSERT_EQ(reg.get(edited), 0);
        c.edit(edited);
        EXPECT_EQ(reg.update(edited), 0);
        EXPECT_EQ(reg.handle(unit.name), c.endsLogin ? 0 : unit.handle);
        EXPECT_EQ(
            guitest::waitFor([&] { return unit.server->ConnectionCount() == 0; }, c.endsLogin ? 3000 : 200),
            c.endsLogin);
        EXPECT_EQ(switched.count(), c.anotherDevice ? 1 : 0);
    }

    // A password the device itself took keeps the login made with the old one.
    guitest::SimUnit& unit = addDevice(100);
    EXPECT_EQ(reg.keepPassword(unit.name, "New-pass9"), 0);
    EXPECT_EQ(reg.keepPassword("nobody", "New-pass9"), -1);
    Device kept;
    kept.name = unit.name;
    ASSERT_EQ(reg.get(kept), 0);
    EXPECT_EQ(kept.password, "New-pass9");
    EXPECT_EQ(kept.handle, unit.handle);
    EXPECT_EQ(unit.server->ConnectionCount(), 1u);
}

TEST_F(RegistryTest, ChangingTheCurrentDeviceEndsTheOldSubscription) {
    struct Case {
        int type;
        bool unsubscribes;
    };
    for (const Case c : {Case{100, true}, Case{101, true}, Case{102, true}, Case{103, false},
                         Case{104, false}, Case{105, true}}) {
        auto& unit = addDevice(c.type);
        EXPECT_EQ(unit.count(1037), 0u);
        reg.setCurrent(unit.name);  // the same device again sends nothing
        EXPECT_EQ(unit.count(1037), 0u) << c.type;
        reg.setCurrent("elsewhere-" + std::to_string(c.type));
        EXPECT_EQ(unit.count(1037), c.unsubscribes ? 1u : 0u) << c.type;
    }
}

// The page kit forgets the previous device's records on this, and only on it.
TEST_F(RegistryTest, SaysWhenAnotherDeviceBecomesCurrent) {
    QSignalSpy changed(&reg, &DeviceRegistry::currentChanged);
    reg.setCurrent("a");
    EXPECT_EQ(changed.count(), 1);
    reg.setCurrent("a");
    reg.setCurrent("");
    EXPECT_EQ(changed.count(), 1) << "the same device again, or none, is no change";
    reg.setCurrent("b");
    EXPECT_EQ(changed.count(), 2);

    // Removing the current device is a change (to none); removing another is not.
    ASSERT_EQ(reg.add(record("a")), 0);
    ASSERT_EQ(reg.add(record("b")), 0);
    EXPECT_EQ(reg.remove("a"), 0);
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(reg.remove("b"), 0);
    EXPECT_EQ(changed.count(), 3);
}

TEST(CodeTexts, StatusAndEventTexts) {
    EXPECT_EQ(DeviceRegistry::errorText(-7), "请求编码失败");
    EXPECT_EQ(DeviceRegistry::errorText(-2), "无效类型");
    EXPECT_EQ(DeviceRegistry::errorText(-1026), "设备未激活");
    EXPECT_EQ(DeviceRegistry::errorText(-1048), "阈值类型无效");
    for (int code : {0, 1, -19, -1000, -1049})
        EXPECT_EQ(DeviceRegistry::errorText(code), "UNKNOWN ERROR") << code;
    EXPECT_EQ(DeviceRegistry::eventText(1), "正常刷卡开门");
    EXPECT_EQ(DeviceRegistry::eventText(2406), "传感器离线");
    EXPECT_EQ(DeviceRegistry::eventText(74), "74");
    EXPECT_EQ(DeviceRegistry::eventText(1030), "1030");
    EXPECT_EQ(DeviceRegistry::eventText(-5), "-5");
}
