// What the window shows after another device becomes current: nothing of the
// previous device under the new one's name, and no value the page would not
// send to it.
#include <QComboBox>
#include <QLineEdit>
#include <QTableView>

#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "PageKitNumbers.h"
#include "PageKitRecords.h"
#include "ShellHelpers.h"
#include "TslAcc.h"
#include "TslFpr.h"
#include "TslFsu.h"
#include "TslIoT.h"

using guitest::bytesOf;
using guitest::child;
using guitest::click;

namespace {

constexpr uint32_t kEventPush = 1800;
constexpr uint32_t kSetCalibration = 4029;
constexpr uint32_t kSetRegisters = 3022;

class CurrentDevice : public guitest::ShellTest {
  protected:
    // The devices saved, the window opened and every device logged in.
    void openLoggedIn() {
        openWindow();
        for (const auto& unit : units) {
            menu(unit->name, "登录");
            ASSERT_EQ(prompt.take().text, QString::fromUtf8("执行成功！")) << unit->name;
        }
    }
    template <class Page>
    Page* page() {
        return qobject_cast<Page*>(pageAt(*stack(), PageIndex<Page>));
    }
    // The rows the live event table shows, cell texts joined by '|'.
    std::vector<std::string> eventRows() {
        const QAbstractItemModel* model = child<QTableView>(page<EventSubscribeForm>(), "tableView")->model();
        std::vector<std::string> rows;
        for (int r = 0; model && r < model->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < model->columnCount(); ++c) cells << model->index(r, c).data().toString();
            rows.push_back(cells.join('|').toStdString());
        }
        return rows;
    }
};

// An event of the family of `type` whose first cell reads `code`.
devsim::Bytes eventOf(int type, int32_t code) {
    switch (type) {
        case TSL_DEVICE_ACC: {
            Np_AccEventInfo e{};
            e.eventCode = code;
            e.doorNo = 1;
            return bytesOf(e);
        }
        case TSL_DEVICE_FPR: {
            Np_FprEventInfo e{};
            e.eventNo = static_cast<uint8_t>(code);
            return bytesOf(e);
        }
        default: {
            Np_FsuEventInfo e{};
            e.eventCode = code;
            e.sourceType = 1;
            return bytesOf(e);
        }
    }
}

}  // namespace

TEST_F(CurrentDevice, AnEntryTableShowsWhatTheNextDeviceReceivesAndNothingOfThePrevious) {
    // The first device's table holds 1000 + i in entry i; the values are
    // compared as the page shows them.
    Np_FsuAnalogCalibrateParams calibration{};
    Np_IoTRegisterParams registers{};
    registers.channel = 1;  // the channel the page asks for first
    for (int i = 0; i < 16; ++i) {
        kit::store<int16_t>(KIT_FIELD(calibration, values) + 2 * i, int16_t(1000 + i));
        kit::storeFloat(KIT_FIELD(registers, registerA) + 4 * i, float(1000 + i));
    }
    // An entry of the table a device received, as the page shows it.
    using SentValue = QString (*)(const devsim::Bytes& sent, int entry);
    const SentValue calibrationValue = [](const devsim::Bytes& sent, int entry) {
        const auto table = guitest::recordOf<Np_FsuAnalogCalibrateParams>(sent);
        return QString::number(kit::load<int16_t>(KIT_CFIELD(table, values) + 2 * entry));
    };
    const SentValue registerAValue = [](const devsim::Bytes& sent, int entry) {
        const auto table = guitest::recordOf<Np_IoTRegisterParams>(sent);
        return kit::floatText(kit::loadFloat(KIT_CFIELD(table, registerA) + 4 * entry));
    };
    struct Page {
        const char* button;  // of the window, showing it
        int index;
        const char *get, *set, *selector, *value;
    };
    struct Table {
        const char* name;  // the simulator's
        devsim::Bytes key, record;
        uint32_t setCode;
        SentValue sentValue;
    };
    const struct {
        int type;
        const char *first, *second;
        Page page;
        Table table;
    } cases[] = {
        {TSL_DEVICE_FSU,
         "动环A",
         "动环B",
         {"subButton_3", PageIndex<FsuEmuForm>, "calibGetButton", "calibSetButton", "calibChannelComboBox",
          "calibValueEdit"},
         {"fsuCalibrate", {}, bytesOf(calibration), kSetCalibration, calibrationValue}},
        {TSL_DEVICE_IOT,
         "物联A",
         "物联B",
         {"subButton_4", PageIndex<IotModbusForm>, "regGetButton", "regSetButton", "regComboBox", "regAEdit"},
         {"iotRegister", {1}, bytesOf(registers), kSetRegisters, registerAValue}},
    };
    std::vector<std::pair<guitest::SimUnit*, guitest::SimUnit*>> units;
    for (const auto& c : cases) {
        guitest::SimUnit& first = saved(c.type, c.first);
        first.device->PutRecord(c.table.name, c.table.key, c.table.record);
        units.emplace_back(&first, &saved(c.type, c.second));
    }
    openLoggedIn();

    for (size_t n = 0; n < std::size(cases); ++n) {
        const auto& c = cases[n];
        guitest::SimUnit& first = *units[n].first;
        guitest::SimUnit& second = *units[n].second;
        SCOPED_TRACE(c.first);
        select(c.first);
        click(window.get(), c.page.button);
        QWidget* const form = pageAt(*stack(), c.page.index);
        ASSERT_EQ(stack()->currentIndex(), c.page.index);
        click(form, c.page.get);
        EXPECT_EQ(prompt.take().text, QString::fromUtf8("执行成功！"));
        auto* selector = child<QComboBox>(form, c.page.selector);
        auto* value = child<QLineEdit>(form, c.page.value);
        selector->setCurrentIndex(2);
        ASSERT_EQ(value->text(), "1002");

        select(c.second);
        ASSERT_EQ(stack()->currentIndex(), c.page.index) << "a switch within the family keeps the page";
        const QString shown = value->text();
        click(form, c.page.set);
        EXPECT_EQ(prompt.take().text, QString::fromUtf8("执行成功！"));

        const devsim::Bytes sent = second.lastPayload(c.table.setCode);
        EXPECT_EQ(c.table.sentValue(sent, 2).toStdString(), shown.toStdString())
            << "the entry on show is sent as shown";
        for (int i = 0; i < 16; ++i)
            EXPECT_NE(c.table.sentValue(sent, i), QString::number(1000 + i))
                << "entry " << i + 1 << " of the first device";
        EXPECT_EQ(first.count(c.table.setCode), 0u);
        // After the set the page shows entry 1 of what was sent.
        EXPECT_EQ(value->text(), c.table.sentValue(sent, 0));
    }
}

TEST_F(CurrentDevice, TheLiveEventTableShowsNoRowOfThePreviousDevice) {
    struct Case {
        int from, to;
    };
    const Case cases[] = {
        {TSL_DEVICE_ACC, TSL_DEVICE_ACC},  // within a family: the same columns
        {TSL_DEVICE_FSU, TSL_DEVICE_NTP},  // to a device with no events
        {TSL_DEVICE_FSU, TSL_DEVICE_ACC},
    };
    for (const Case& c : cases) {
        saved(c.from, "from" + std::to_string(c.from) + "-" + std::to_string(c.to));
        saved(c.to, "to" + std::to_string(c.from) + "-" + std::to_string(c.to));
    }
    openLoggedIn();
    click(window.get(), "eventButton");

    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to));
        guitest::SimUnit& from = *units[2 * i];
        select(from.name);
        click(page<EventSubscribeForm>(), "subButton");
        from.server->Push(kEventPush, eventOf(c.from, 7));
        ASSERT_TRUE(guitest::waitFor([&] { return eventRows().size() == 1; }));

        select(units[2 * i + 1]->name);
        EXPECT_EQ(stack()->currentIndex(), PageIndex<EventSubscribeForm>);
        EXPECT_EQ(eventRows(), std::vector<std::string>());
        // An event already under way when the subscription ended does not show either.
        from.server->Push(kEventPush, eventOf(c.from, 8));
        guitest::waitFor([] { return false; }, 200);
        EXPECT_EQ(eventRows(), std::vector<std::string>());
    }
    EXPECT_TRUE(prompt.boxes.empty());
}

TEST_F(CurrentDevice, AReadersRowsStayWithTheReader) {
    guitest::SimUnit& reader = saved(TSL_DEVICE_FPR, "指纹仪");
    saved(TSL_DEVICE_ACC, "门禁");
    guitest::SimUnit& secondReader = saved(TSL_DEVICE_FPR, "指纹仪2");
    openLoggedIn();
    click(window.get(), "eventButton");

    select("指纹仪");
    click(page<EventSubscribeForm>(), "subButton");
    reader.server->Push(kEventPush, eventOf(TSL_DEVICE_FPR, 1));
    ASSERT_TRUE(guitest::waitFor([&] { return eventRows().size() == 1; }));
    const std::vector<std::string> first = eventRows();

    // Its subscription stays in force under other devices, whose tables
    // never show its events.
    for (const char* other : {"门禁", "指纹仪2"}) {
        SCOPED_TRACE(other);
        select(other);
        EXPECT_EQ(eventRows(), std::vector<std::string>());
        reader.server->Push(kEventPush, eventOf(TSL_DEVICE_FPR, 2));
        guitest::waitFor([] { return false; }, 200);
        EXPECT_EQ(eventRows(), std::vector<std::string>());
    }
    EXPECT_EQ(reader.count(1037), 0u) << "nothing ended the reader's subscription";

    // Back on the reader: its own rows, those that came while it was not current too.
    select("指纹仪");
    EXPECT_TRUE(guitest::waitFor([&] { return eventRows().size() == 3; }));
    EXPECT_EQ(eventRows().back(), first.front());

    // The second reader's own subscription shows its events only, not the first's.
    select("指纹仪2");
    click(page<EventSubscribeForm>(), "subButton");
    reader.server->Push(kEventPush, eventOf(TSL_DEVICE_FPR, 3));
    secondReader.server->Push(kEventPush, eventOf(TSL_DEVICE_FPR, 4));
    ASSERT_TRUE(guitest::waitFor([&] { return eventRows().size() == 1; }));
    guitest::waitFor([] { return false; }, 200);
    ASSERT_EQ(eventRows().size(), 1);
    EXPECT_EQ(eventRows().front().substr(0, 2), "4|");
}

TEST_F(CurrentDevice, APageOfTheOldFamilyGivesWayAndOneOfTheSameFamilyStays) {
    saved(TSL_DEVICE_FSU, "动环A");
    saved(TSL_DEVICE_FSU, "动环B");
    saved(TSL_DEVICE_ACC, "门禁");
    saved(TSL_DEVICE_NTP, "ntp");
    openWindow();
    struct Case {
        const char* from;
        const char* button;  // on the first device
        const char* to;
        int page;  // on show after the switch
    };
    const Case cases[] = {
        {"动环A", "subButton_2", "门禁", PageIndex<NetworkConfigForm>},
        {"门禁", "subButton_6", "ntp", PageIndex<NetworkConfigForm>},
        {"ntp", "subButton_1", "动环A", PageIndex<NetworkConfigForm>},
        {"动环A", "subButton_2", "动环B", PageIndex<FsuModbusForm>},
        {"动环A", "subButton_5", "动环B", PageIndex<FsuOtherForm>},
        // Pages every family has stay.
        {"动环A", "logButton", "门禁", PageIndex<LogQueryForm>},
        {"门禁", "planButton", "ntp", PageIndex<PlanConfigForm>},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " " + c.button + " to " + c.to);
        select(c.from);
        click(window.get(), c.button);
        ASSERT_NE(stack()->currentIndex(), PageIndex<NetworkConfigForm>);
        select(c.to);
        EXPECT_EQ(stack()->currentIndex(), c.page);
    }
}
