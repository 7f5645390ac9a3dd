// What the window shows after another device becomes current: nothing of the
// previous device under the new one's name, and no value the page would not
// send to it.
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTest>
#include <QTextEdit>
#include <QTime>

#include <cstring>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "ClickedComboBox.h"
#include "PageKitNumbers.h"
#include "PageKitRecords.h"
#include "ShellHelpers.h"
#include "TslAcc.h"
#include "TslFpr.h"
#include "TslFsu.h"
#include "TslIoT.h"
#include "TslUit.h"

using guitest::bytesOf;
using guitest::child;
using guitest::click;

namespace {

constexpr uint32_t kEventPush = 1800;
constexpr uint32_t kHeartbeat = 1007;
constexpr uint32_t kSetCalibration = 4029;
constexpr uint32_t kSetRegisters = 3022;
constexpr uint32_t kSetNetwork = 1028;
constexpr uint32_t kSetRs485 = 1043;
constexpr uint32_t kModifyCard = 2004;
// Built from two parts: 105 in the upper 16 bits and 2 in the lower 16.
constexpr uint32_t kSetManuf = (105u << 16) + 2;

// Shell fixture for switching the current device: the helpers log in the units, open a page and
// read, and they flatten what a page shows into strings so states can be compared.
class CurrentDevice : public guitest::ShellTest {
  protected:
    // The devices saved, the window opened and every device logged in.
    void openLoggedIn() {
        openWindow();
        for (const auto& unit : units) {
            menu(unit->name, "登录");
            // Each login must succeed, or the tests that follow would measure a device that was
            // never logged in.
            ASSERT_EQ(prompt.take().text, QString::fromUtf8("执行成功！")) << unit->name;
        }
    }
    // Selects `device`, opens the page of the window's `button` and reads
    // into it with `read`, which succeeds.
    QWidget* readOn(const std::string& device, const char* button, const char* read) {
        select(device);
        click(window.get(), button);
        // The page the button brought up. Reads are pressed on this page, not on the window.
        QWidget* shown = stack()->currentWidget();
        click(shown, read);
        EXPECT_EQ(prompt.take().text, QString::fromUtf8("执行成功！"));
        return shown;
    }
    template <class Page>
    Page* page() {
        // The page type's fixed index in the stack. The cast gives null if a different widget sits
        // there.
        return qobject_cast<Page*>(pageAt(*stack(), PageIndex<Page>));
    }
    // Everything the page shows in its texts, choices and check boxes, one
    // line per widget (its object name, then what it shows). Date-time edits
    // are left out: the network page's clock runs on by itself.
    static std::vector<std::string> shownOn(const QWidget* page) {
        std::vector<std::string> shown;
        // findChildren searches recursively, so widgets nested in group boxes and scroll areas
        // count too. Two lists compare equal only when every widget shows the same thing in the
        // same order.
        for (const QWidget* w : page->findChildren<QWidget*>()) {
            QString text;
            if (const auto* e = qobject_cast<const QLineEdit*>(w))
                text = e->text();
            else if (const auto* l = qobject_cast<const QLabel*>(w))
                text = l->text();
            else if (const auto* p = qobject_cast<const QPlainTextEdit*>(w))
                text = p->toPlainText();
            else if (const auto* t = qobject_cast<const QTextEdit*>(w))
                text = t->toPlainText();
            else if (const auto* c = qobject_cast<const QComboBox*>(w))
                text = c->currentText() + '/' + c->placeholderText();
            else if (const auto* b = qobject_cast<const QCheckBox*>(w))
                text = b->isChecked() ? "checked" : "unchecked";
            else
                continue;
            shown.push_back(w->objectName().toStdString() + ": " + text.toStdString());
        }
        return shown;
    }
    // The rows the live event table shows, cell texts joined by '|'.
    std::vector<std::string> eventRows() {
        // A missing model gives no rows, so an empty table and a table with no model read the
        // same.
        const QAbstractItemModel* model = child<QTableView>(page<EventSubscribeForm>(), "tableView")->model();
        std::vector<std::string> rows;
        // Each row becomes one string, for example "7|…", so the first cell can be matched by
        // prefix.
        for (int r = 0; model && r < model->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < model->columnCount(); ++c) cells << model->index(r, c).data().toString();
            rows.push_back(cells.join('|').toStdString());
        }
        return rows;
    }
};

// Only the IP address varies; the mask, gateway and port 9000 are fixed for every device.
Np_DeviceNetworkInfo networkOf(const char* ip) {
    Np_DeviceNetworkInfo n{};
    std::strcpy(n.ip, ip);
    std::strcpy(n.mask, "255.255.255.0");
    std::strcpy(n.gateway, "10.0.0.1");
    n.port = 9000;
    return n;
}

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

namespace {

// What a table's value widget shows: an edit's text, a time edit's time.
QString valueText(const QWidget* value) {
    // A line edit is checked first, then a date-time edit. Any other widget fails the test and
    // reads as empty.
    if (const auto* e = qobject_cast<const QLineEdit*>(value)) return e->text();
    if (const auto* t = qobject_cast<const QDateTimeEdit*>(value)) return t->text();
    ADD_FAILURE() << "no value widget";
    return {};
}

// Shows entry `entry` by the table's selector, a choice or a spin box.
void showEntry(QWidget* selector, int entry) {
    // For a combo, `entry` is the item index; for a spin box it is the value, so the map's entries
    // 0 to 7 are set as values 0 to 7.
    if (auto* c = qobject_cast<QComboBox*>(selector))
        c->setCurrentIndex(entry);
    else if (auto* s = qobject_cast<QSpinBox*>(selector))
        s->setValue(entry);
    else
        ADD_FAILURE() << "no selector";
}

QString timeText(const Np_TimeSegment& segment) {
    // For example, startHour 9 gives "09:00:00". Minutes and seconds come from the segment as
    // well.
    return QTime(segment.startHour, segment.startMinute, segment.startSecond).toString("hh:mm:ss");
}

// Channel 1 of a unit's serial ports chosen, the list refilled from the unit.
void chooseFirstChannel(QWidget* form, const char* list) {
    // clicked() refills the list from the unit before item 0 is chosen. Without the refill the
    // list would be empty and no channel could be chosen.
    auto* box = child<ClickedComboBox>(form, list);
    box->clicked();
    box->setCurrentIndex(0);
}

}  // namespace

// Every table a page shows one entry at a time, read from one device: once
// another device is current, no entry shows anything of it, a failed read of
// the other one shows nothing of it either, and a table the other device
// never gave is written only when the user agrees, what shows being what it
// receives.
TEST_F(CurrentDevice, AKeptTableShowsNothingOfThePreviousDeviceAndAsksBeforeAnUnreadWrite) {
    // The first device's table holds 1000 + i in entry i (the week plan:
    // day d starts at 8 + d o'clock); the values are compared as the page
    // shows them.
    Np_FsuAnalogCalibrateParams calibration{};
    // Each record is zeroed, then filled only with entry values, so any entry taken from these
    // tables stands out against a fresh page.
    Np_IoTRegisterParams iotRegisters{};
    Np_FsuRegisterParams fsuRegisters{};
    Np_FsuRegisterDesc fsuDescriptions{};
    Np_FsuModbusValues fsuValues{};
    Np_IoTModbusData iotData{};
    Np_FsuRegisterMap map{};
    Np_WeekPlan week{};
    // Every keyed table uses key 1, which is the key the choose step selects on the page.
    iotRegisters.channel = fsuRegisters.channel = fsuDescriptions.channel = fsuValues.channel =
        iotData.channel = map.typeNo = 1;  // the key the page asks for
    map.count = 8;
    week.id = 3;
    for (int i = 0; i < 16; ++i) {
        const float value = float(1000 + i);
        // Entry i is written at its byte offset inside the field (2 bytes per int16_t, 4 bytes per
        // float), so entry 2 of the calibration holds 1002.
        kit::store<int16_t>(KIT_FIELD(calibration, values) + 2 * i, int16_t(1000 + i));
        kit::storeFloat(KIT_FIELD(iotRegisters, registerA) + 4 * i, value);
        kit::storeFloat(KIT_FIELD(iotData, values) + 4 * i, value);
        kit::store<uint16_t>(KIT_FIELD(map, regAddr) + 2 * i, uint16_t(1000 + i));
        // The calibration, IoT registers, IoT data and map addresses have 16 entries, the FSU
        // tables have 8 and the week plan has 7.
        if (i >= 8) continue;
        kit::storeFloat(KIT_FIELD(fsuRegisters, valueA) + 4 * i, value);
        kit::storeFloat(KIT_FIELD(fsuValues, values) + 4 * i, value);
        if (i >= 7) continue;
        week.days[i].weekday = static_cast<uint8_t>(i);
        // Day i starts at 8 + i o'clock, so day 2 starts at 10:00:00.
        week.days[i].segments[0].startHour = static_cast<uint8_t>(8 + i);
    }
    // An entry of the table a device received, as the page shows it.
    using SentValue = QString (*)(const devsim::Bytes& sent, int entry);
    // Each decoder turns the sent payload back into the text the page would show for one entry.
    // This lets what was sent be compared with what was on show.
    const SentValue calibrationValue = [](const devsim::Bytes& sent, int entry) {
        const auto table = guitest::recordOf<Np_FsuAnalogCalibrateParams>(sent);
        return QString::number(kit::load<int16_t>(KIT_CFIELD(table, values) + 2 * entry));
    };
    const SentValue iotRegisterA = [](const devsim::Bytes& sent, int entry) {
        const auto table = guitest::recordOf<Np_IoTRegisterParams>(sent);
        return kit::floatText(kit::loadFloat(KIT_CFIELD(table, registerA) + 4 * entry));
    };
    const SentValue fsuRegisterA = [](const devsim::Bytes& sent, int entry) {
        const auto table = guitest::recordOf<Np_FsuRegisterParams>(sent);
        return kit::floatText(kit::loadFloat(KIT_CFIELD(table, valueA) + 4 * entry));
    };
    const SentValue dayStart = [](const devsim::Bytes& sent, int entry) {
        return timeText(guitest::recordOf<Np_WeekPlan>(sent).days[entry].segments[0]);
    };
    // A page with a single table needs no key choice.
    const auto noKey = [](QWidget*) {};  // the page asks for the one table there is
    // What the first device's table shows in entry e.
    using Shows = QString (*)(int entry);
    // thousandPlus(2) is "1002" and eightPlusOClock(2) is "10:00:00", the texts the first device's
    // entry 2 shows.
    const Shows thousandPlus = [](int e) { return QString::number(1000 + e); };
    const Shows eightPlusOClock = [](int e) { return QTime(8 + e, 0).toString("hh:mm:ss"); };
    // A record put into the first unit's simulator store before login.
    struct Record {
        const char* name;  // the simulator's
        devsim::Bytes key, content;
    };
    struct Page {
        const char* button;                         // of the window, showing the page
        std::function<void(QWidget* form)> choose;  // the key the page asks for and writes to
        const char *selector, *value;
    };
    struct Read {
        const char* button;
        uint32_t code;
    };
    // A table the page writes; none for one it only reads.
    struct Write {
        const char *button, *question;
        uint32_t code;
        SentValue sentValue;
    };
    // A null button marks a page that only reads, and the loop then skips the question and the
    // write.
    const Write readOnly{nullptr, nullptr, 0, nullptr};
    // Each case pairs a page with the first device's records, how entries are shown and compared,
    // the read and its command code, and the write if the page has one.
    const struct {
        int type;
        Page page;
        int entries;
        std::vector<Record> records;
        Shows firstShows;
        Read read;
        Write write;
    } cases[] = {
        {TSL_DEVICE_FSU,
         {"subButton_3", noKey, "calibChannelComboBox", "calibValueEdit"},
         16,
         {{"fsuCalibrate", {}, bytesOf(calibration)}},
         thousandPlus,
         {"calibGetButton", 4028},
         {"calibSetButton", "校准值", kSetCalibration, calibrationValue}},
        {TSL_DEVICE_IOT,
         {"subButton_4", noKey, "regComboBox", "regAEdit"},
         16,
         {{"iotRegister", {1}, bytesOf(iotRegisters)}},
         thousandPlus,
         {"regGetButton", 3020},
         {"regSetButton", "寄存器参数", kSetRegisters, iotRegisterA}},
        {TSL_DEVICE_FSU,
         {"subButton_2", [](QWidget* f) { chooseFirstChannel(f, "regChannelComboBox"); }, "regComboBox",
          "regAEdit"},
         8,
         {{"fsuRegisterParams", {1}, bytesOf(fsuRegisters)},
          {"fsuRegisterDesc", {1}, bytesOf(fsuDescriptions)}},
         thousandPlus,
         {"regGetButton", 4020},
         {"regSetButton", "寄存器参数", 4022, fsuRegisterA}},
        {TSL_DEVICE_ACC,
         {"planButton", [](QWidget* f) { child<QComboBox>(f, "planIdComboBox")->setEditText("3"); },
          "planWeekComboBox", "planTimeEdit_00"},
         7,
         {{"weekPlan", {3, 0}, bytesOf(week)}},
         eightPlusOClock,
         {"planGetButton", 1016},
         {"planSetButton", "周计划", 1018, dayStart}},
        {TSL_DEVICE_FSU,
         {"subButton_2", [](QWidget* f) { chooseFirstChannel(f, "dataChannelComboBox"); }, "dataComboBox",
          "dataEdit"},
         8,
         {{"fsuModbusValues", {1}, bytesOf(fsuValues)}},
         thousandPlus,
         {"dataGetButton", 4018},
         readOnly},
        {TSL_DEVICE_IOT,
         {"subButton_4", noKey, "dataComboBox", "dataEdit"},
         16,
         {{"iotModbusData", {1}, bytesOf(iotData)}},
         thousandPlus,
         {"dataGetButton", 3018},
         readOnly},
        {TSL_DEVICE_FSU,
         {"subButton_5", [](QWidget* f) { child<QSpinBox>(f, "mapSpinBox")->setValue(1); }, "mapDataSpinBox",
          "mapDataEdit"},
         8,
         {{"fsuRegisterMap", {1}, bytesOf(map)}},
         thousandPlus,
         {"mapGetButton", 4054},
         readOnly},
    };
    // Units whose serial ports have a channel each, so a channel can be chosen.
    devsim::Bytes info(128, 0);
    // The same login info goes to both units, so both offer a channel to choose.
    info[kInfoBlockOffset + 67] = 1;
    std::vector<std::pair<guitest::SimUnit*, guitest::SimUnit*>> pairs;
    // Units are saved in pairs named tableNA and tableNB. Only the first unit of a pair holds the
    // records.
    for (size_t n = 0; n < std::size(cases); ++n) {
        const std::string name = "table" + std::to_string(n);
        guitest::SimUnit& first = saved(cases[n].type, name + "A");
        guitest::SimUnit& second = saved(cases[n].type, name + "B");
        for (guitest::SimUnit* unit : {&first, &second}) unit->device->SetLoginInfo(info);
        for (const Record& r : cases[n].records) first.device->PutRecord(r.name, r.key, r.content);
        pairs.emplace_back(&first, &second);
    }
    openLoggedIn();

    for (size_t n = 0; n < std::size(cases); ++n) {
        const auto& c = cases[n];
        guitest::SimUnit& first = *pairs[n].first;
        guitest::SimUnit& second = *pairs[n].second;
        SCOPED_TRACE(std::string(c.page.button) + " " + c.read.button);
        select(first.name);
        click(window.get(), c.page.button);
        QWidget* const form = stack()->currentWidget();
        QWidget* const selector = child<QWidget>(form, c.page.selector);
        const QWidget* const value = child<QWidget>(form, c.page.value);
        // Steps the selector through every entry and collects what the value widget shows at each
        // one.
        const auto entriesShown = [&] {
            std::vector<std::string> shown;
            for (int e = 0; e < c.entries; ++e) {
                showEntry(selector, e);
                shown.push_back(valueText(value).toStdString());
            }
            return shown;
        };
        // Taken before any read, this is the baseline that every later check under the second
        // device must match.
        const std::vector<std::string> fresh = entriesShown();
        // The key is chosen before the read so that the read asks for key 1.
        c.page.choose(form);
        click(form, c.read.button);
        // A read may raise more than one box, and each of them must report success.
        for (const guitest::Box& box : prompt.takeAll()) EXPECT_EQ(box.text, QString::fromUtf8("执行成功！"));
        // Entry 2 must show the first device's value, for example "1002", which proves the read
        // filled the table.
        showEntry(selector, 2);
        ASSERT_EQ(valueText(value), c.firstShows(2));

        // Both units belong to the same family, so the page stays and only its contents must be
        // reset.
        select(second.name);
        ASSERT_EQ(stack()->currentWidget(), form) << "a switch within the family keeps the page";
        EXPECT_EQ(entriesShown(), fresh) << "nothing of the first device on show";
        c.page.choose(form);
        // Writing a table this device never gave must ask first, and answering no must send
        // nothing.
        if (c.write.button) {
            prompt.answers = {false};
            click(form, c.write.button);
            const guitest::Box asked = prompt.take();
            EXPECT_EQ(asked.kind, Prompt::Question);
            EXPECT_EQ(asked.title, QString::fromUtf8("二次确认"));
            EXPECT_EQ(asked.text, guitest::ScriptedPrompt::unreadQuestion(c.write.question));
            EXPECT_EQ(second.count(c.write.code), 0u) << "No sends nothing";
        }
        // The fault is cleared right after the failed read so that the agreed write below can
        // succeed.
        second.device->SetFault(c.read.code, {devsim::Fault::ResultCode, 4});
        click(form, c.read.button);
        EXPECT_EQ(prompt.take().text, QString::fromUtf8("执行失败！ret = -1004, 命令无效"));
        second.device->ClearFaults();
        EXPECT_EQ(entriesShown(), fresh) << "a failed read of the second shows nothing of the first";
        if (!c.write.button) continue;

        // Agreed, the table goes as it shows.
        showEntry(selector, 2);
        const QString shown = valueText(value);
        prompt.answers = {true};
        click(form, c.write.button);
        EXPECT_EQ(prompt.takeAfterQuestion().text, QString::fromUtf8("执行成功！"));
        const devsim::Bytes sent = second.lastPayload(c.write.code);
        // Compared as std::string so a mismatch prints readable text.
        EXPECT_EQ(c.write.sentValue(sent, 2).toStdString(), shown.toStdString())
            << "the entry on show is sent as shown";
        // No sent entry may equal the first device's value; for example, entry 2 must not be
        // "1002".
        for (int i = 0; i < c.entries; ++i)
            EXPECT_NE(c.write.sentValue(sent, i), c.firstShows(i))
                << "entry " << i + 1 << " of the first device";
        // The write goes to the second device only.
        EXPECT_EQ(first.count(c.write.code), 0u);
        // After the set the page shows entry 1 of what was sent.
        EXPECT_EQ(valueText(value), c.write.sentValue(sent, 0));
    }
}

// Subscribes on one device, then switches away and checks the live event table.
TEST_F(CurrentDevice, TheLiveEventTableShowsNoRowOfThePreviousDevice) {
    struct Case {
        int from, to;
    };
    // The first case switches within a family, the second to a device family without events, and
    // the third across families.
    const Case cases[] = {
        {TSL_DEVICE_ACC, TSL_DEVICE_ACC},  // within a family: the same columns
        {TSL_DEVICE_FSU, TSL_DEVICE_NTP},  // to a device with no events
        {TSL_DEVICE_FSU, TSL_DEVICE_ACC},
    };
    // Units are saved in case order, so case i relies on units[2i] being its source and units[2i +
    // 1] its target.
    for (const Case& c : cases) {
        saved(c.from, "from" + std::to_string(c.from) + "-" + std::to_string(c.to));
        saved(c.to, "to" + std::to_string(c.from) + "-" + std::to_string(c.to));
    }
    openLoggedIn();
    // The event page is opened once and must stay in front across every switch.
    click(window.get(), "eventButton");

    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to));
        guitest::SimUnit& from = *units[2 * i];
        select(from.name);
        click(page<EventSubscribeForm>(), "subButton");
        // Event code 7 must produce exactly one row before the switch, or the empty table
        // afterwards would prove nothing.
        from.server->Push(kEventPush, eventOf(c.from, 7));
        ASSERT_TRUE(guitest::waitFor([&] { return eventRows().size() == 1; }));

        select(units[2 * i + 1]->name);
        EXPECT_EQ(stack()->currentIndex(), PageIndex<EventSubscribeForm>);
        EXPECT_EQ(eventRows(), std::vector<std::string>());
        // An event already under way when the subscription ended does not show either.
        from.server->Push(kEventPush, eventOf(c.from, 8));
        // A predicate that never holds just waits the full 200 ms, giving a late event time to
        // arrive.
        guitest::waitFor([] { return false; }, 200);
        EXPECT_EQ(eventRows(), std::vector<std::string>());
    }
    // No box at all, so no switch raised a warning or an error.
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
    // Event 1 becomes the reader's first row.
    reader.server->Push(kEventPush, eventOf(TSL_DEVICE_FPR, 1));
    ASSERT_TRUE(guitest::waitFor([&] { return eventRows().size() == 1; }));
    const std::vector<std::string> first = eventRows();

    // Its subscription stays in force under other devices, whose tables
    // never show its events.
    for (const char* other : {"门禁", "指纹仪2"}) {
        SCOPED_TRACE(other);
        select(other);
        EXPECT_EQ(eventRows(), std::vector<std::string>());
        // One event per loop, so two events arrive while other devices are current.
        reader.server->Push(kEventPush, eventOf(TSL_DEVICE_FPR, 2));
        guitest::waitFor([] { return false; }, 200);
        EXPECT_EQ(eventRows(), std::vector<std::string>());
    }
    // Command 1037 must not reach the reader during the switches.
    EXPECT_EQ(reader.count(1037), 0u) << "nothing ended the reader's subscription";

    // Back on the reader: its own rows, those that came while it was not current too.
    select("指纹仪");
    // Three rows: the first event and the two pushed under the other devices.
    EXPECT_TRUE(guitest::waitFor([&] { return eventRows().size() == 3; }));
    // The first event ends up in the last row, so newer rows are placed above older ones.
    EXPECT_EQ(eventRows().back(), first.front());

    // The second reader's own subscription shows its events only, not the first's.
    select("指纹仪2");
    // Both readers push after the second one subscribes. Only event 4 from the second reader may
    // show.
    click(page<EventSubscribeForm>(), "subButton");
    reader.server->Push(kEventPush, eventOf(TSL_DEVICE_FPR, 3));
    secondReader.server->Push(kEventPush, eventOf(TSL_DEVICE_FPR, 4));
    ASSERT_TRUE(guitest::waitFor([&] { return eventRows().size() == 1; }));
    // Waits for the first reader's event 3 to come in, if it were going to show.
    guitest::waitFor([] { return false; }, 200);
    ASSERT_EQ(eventRows().size(), 1);
    // The row's first cell holds the event number 4.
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
    // The network page is where a switch lands when the open page has no counterpart in the new
    // family. A switch within a family, or from a page every family has, keeps the page.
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
        // The button must have moved off the network page, or landing on it after the switch would
        // prove nothing.
        ASSERT_NE(stack()->currentIndex(), PageIndex<NetworkConfigForm>);
        select(c.to);
        EXPECT_EQ(stack()->currentIndex(), c.page);
    }
}

TEST_F(CurrentDevice, NothingAReadShowedOfOneDeviceStaysOnShowUnderAnother) {
    struct Case {
        int fromType, toType;
        const char* button;  // of the window, showing the page
        std::vector<const char*> reads;
    };
    // Each case names the page and its reads. The first two switch between units of the same or
    // another family.
    const Case cases[] = {
        {TSL_DEVICE_ACC, TSL_DEVICE_ACC, "networkButton", {"baseGetButton", "timeGetButton", "netGetButton"}},
        {TSL_DEVICE_ACC, TSL_DEVICE_FSU, "networkButton", {"baseGetButton", "timeGetButton", "ntpGetButton"}},
        {TSL_DEVICE_ACC, TSL_DEVICE_ACC, "subButton_4", {"stateGetButton", "ioGetButton"}},
        {TSL_DEVICE_ACC, TSL_DEVICE_ACC, "subButton_5", {"getButton", "infoGetButton", "sysInfoGetButton"}},
        {TSL_DEVICE_ACC, TSL_DEVICE_ACC, "subButton_6", {"searchAddrButton"}},
        {TSL_DEVICE_IOT, TSL_DEVICE_IOT, "subButton_1", {"getButton"}},
        {TSL_DEVICE_FSU, TSL_DEVICE_FSU, "subButton_3", {"emuDataGetButton", "rs485GetButton"}},
        {TSL_DEVICE_FSU, TSL_DEVICE_FSU, "subButton_4", {"inputStateGetButton", "outputStateGetButton"}},
        {TSL_DEVICE_FSU, TSL_DEVICE_FSU, "subButton_5", {"mapGetButton"}},
        {TSL_DEVICE_NTP, TSL_DEVICE_NTP, "subButton_1", {"infoGetButton"}},
        {TSL_DEVICE_UIT, TSL_DEVICE_UIT, "subButton_1", {"serverGetButton", "manufGetButton"}},
    };
    // Every family gets an A unit and a B unit. Only the A units hold extra records, so the B
    // units return nothing a read could mistake for A's data.
    for (tsl::Family family : tsl::kFamilies) {
        const int type = tsl::TypeCode(family);
        guitest::SimUnit& first = saved(type, std::to_string(type) + "A");
        saved(type, std::to_string(type) + "B");
        if (type == TSL_DEVICE_FSU) {
            // A map of its own: the page shows the zeroed one until a read.
            Np_FsuRegisterMap map{};
            map.typeNo = 1;
            map.count = 2;
            kit::store<uint16_t>(KIT_FIELD(map, regAddr), uint16_t(40001));
            // The map has 2 entries, starting at register 40001, with platform base address 7.
            kit::store<uint32_t>(KIT_FIELD(map, platformBaseAddr), 7u);
            first.device->PutRecord("fsuRegisterMap", {1}, bytesOf(map));
        }
        // Only the ACC controller also needs a reader on its bus and a network record.
        if (type != TSL_DEVICE_ACC) continue;
        // What the plain simulated controller lacks: a reader on its bus, an address.
        Np_AccReaderId reader{};
        std::strcpy(reader.serialNo, "R-0001");
        reader.address = 1;
        first.device->PutRecord("accReader", {1}, bytesOf(reader));
        first.device->PutRecord("network1", {}, bytesOf(networkOf("10.0.0.5")));
    }
    openLoggedIn();
    // The A unit of `fromType` reads, then the B unit of `toType` becomes current.
    for (const Case& c : cases) {
        const std::string from = std::to_string(c.fromType) + "A";
        const std::string to = std::to_string(c.toType) + "B";
        SCOPED_TRACE(from + " " + c.button + " to " + to);
        select(from);
        click(window.get(), c.button);
        QWidget* const page = stack()->currentWidget();
        // What the page shows before any read under the A unit.
        const std::vector<std::string> fresh = shownOn(page);
        for (const char* read : c.reads) click(page, read);
        for (const guitest::Box& box : prompt.takeAll()) EXPECT_EQ(box.text, QString::fromUtf8("执行成功！"));
        // The reads must change the page, or the equality checks that follow would hold trivially.
        ASSERT_NE(shownOn(page), fresh) << "the reads showed something";

        select(to);
        // The page object itself stays; only what it shows must return to the baseline.
        EXPECT_EQ(stack()->currentWidget(), page);
        EXPECT_EQ(shownOn(page), fresh);
        select(from);  // and it was not kept for the first device either
        EXPECT_EQ(shownOn(page), fresh);
    }
}

TEST_F(CurrentDevice, AValueThePageCannotShowIsShownAndNeverSentToAnotherDevice) {
    guitest::SimUnit& first = saved(TSL_DEVICE_ACC, "门禁A");
    guitest::SimUnit& second = saved(TSL_DEVICE_ACC, "门禁B");
    guitest::SimUnit& uitFirst = saved(TSL_DEVICE_UIT, "传输A");
    guitest::SimUnit& uitSecond = saved(TSL_DEVICE_UIT, "传输B");
    // The upstream second value, 7, has no item in the data-bits choice, so it is shown only as a
    // placeholder.
    Np_DeviceRs485Info rs{};
    rs.upstream = {9600, 7, 1, 0};
    rs.downstream = {19200, 8, 2, 1};
    first.device->PutRecord("rs485", {}, bytesOf(rs));
    Np_UitManufInfo manuf{};
    manuf.manufacturer = 3;
    uitFirst.device->PutRecord("uitManuf", {}, bytesOf(manuf));
    openLoggedIn();

    // On its own device the value shows, and a set sends what shows.
    QWidget* network = readOn("门禁A", "networkButton", "rs485GetButton");
    auto* dataBits = child<QComboBox>(network, "upWordlenComboBox");
    EXPECT_EQ(dataBits->currentIndex(), -1);
    EXPECT_EQ(dataBits->placeholderText(), QString::fromUtf8("7（未知）"));
    click(network, "rs485SetButton");
    EXPECT_EQ(prompt.take().text, QString::fromUtf8("执行成功！"));
    // The set sends the record as it was read, the 7 included, even though no item shows it.
    EXPECT_EQ(first.lastPayload(kSetRs485), bytesOf(rs));

    // Under another device the form starts fresh: the blank baud rates are
    // refused, and nothing of the first device goes out.
    select("门禁B");
    // Under the other device the choice is back at its default 8 with no placeholder.
    EXPECT_EQ(dataBits->currentText(), "8");
    EXPECT_EQ(dataBits->placeholderText(), QString());
    click(network, "rs485SetButton");
    EXPECT_EQ(prompt.take().kind, Prompt::Warning);
    EXPECT_EQ(second.count(kSetRs485), 0u);

    // Manufacturer 3 has no item either, and is shown through the placeholder.
    QWidget* uit = readOn("传输A", "subButton_1", "manufGetButton");
    auto* manufacturer = child<QComboBox>(uit, "manuftypeComboBox");
    EXPECT_EQ(manufacturer->placeholderText(), QString::fromUtf8("3（未知）"));
    select("传输B");
    // UIT B never gave its manufacturer info, so the write must be agreed to.
    prompt.agreedUnread = {"主机信息"};
    click(uit, "manufSetButton");
    EXPECT_EQ(prompt.take().text, QString::fromUtf8("执行成功！"));
    Np_UitManufInfo shown{};
    // The expected payload is built from the item on show ("无"), not from the 3 read from the
    // other device.
    shown.manufacturer = manufacturer->currentIndex();
    EXPECT_EQ(manufacturer->currentText(), QString::fromUtf8("无"));
    EXPECT_EQ(uitSecond.lastPayload(kSetManuf), bytesOf(shown));
}

TEST_F(CurrentDevice, ACardsStartTheEditCannotShowIsShownNotSetAndSentAsItCame) {
    guitest::SimUnit& unit = saved(TSL_DEVICE_ACC, "门禁");
    Np_AccCardInfo card{};
    // The card number is two bytes with no terminator, matching the store key {'C', '1'}.
    std::memcpy(card.cardNo, "C1", 2);
    card.cardType = 1;
    // validTo is set; validFrom is left zero, a time the begin edit cannot show.
    card.validTo = Np_Time{2030, 1, 2, 3, 4, 5, 0};
    unit.device->PutRecord("accCard", {'C', '1'}, bytesOf(card));
    openLoggedIn();
    select("门禁");
    click(window.get(), "subButton_1");
    QWidget* page = stack()->currentWidget();
    child<QLineEdit>(page, "cardEdit")->setText("C1");
    click(page, "getButton");
    EXPECT_EQ(prompt.take().text, QString::fromUtf8("执行成功！"));
    // A zero start time is shown as "未设置".
    EXPECT_EQ(child<QDateTimeEdit>(page, "beginDateTimeEdit")->text(), QString::fromUtf8("未设置"));
    click(page, "modifyButton");
    EXPECT_EQ(prompt.take().text, QString::fromUtf8("执行成功！"));
    const devsim::Bytes sent = unit.lastPayload(kModifyCard);
    // The card record starts 4 bytes into the modify payload.
    const auto sentCard = guitest::recordOf<Np_AccCardInfo>(sent, 4);
    // The start time goes out as the all-zero value that was received, not as a time the edit
    // would make up.
    EXPECT_EQ(bytesOf(sentCard.validFrom), bytesOf(Np_Time{}));
}

TEST_F(CurrentDevice, ANetworkFormReadFromOneDeviceIsNotWrittenToTheNext) {
    for (const char* name : {"门禁A", "门禁B", "门禁C"})
        saved(TSL_DEVICE_ACC, name).device->PutRecord("network1", {}, bytesOf(networkOf("10.0.0.5")));
    openLoggedIn();
    click(window.get(), "networkButton");
    QWidget* page = stack()->currentWidget();
    const char* const form[] = {"ipEdit", "maskEdit", "gatewayEdit", "portEdit"};
    // Counts network sets across every unit, so a set sent to any device is caught.
    const auto sets = [&] {
        size_t n = 0;
        for (const auto& unit : units) n += unit->count(kSetNetwork);
        return n;
    };
    // Returns null when no unit has the name.
    const auto unitNamed = [&](const std::string& name) {
        for (const auto& unit : units)
            if (unit->name == name) return unit.get();
        return static_cast<guitest::SimUnit*>(nullptr);
    };

    // One entry per way of leaving a device. Each entry must make another device current.
    const struct {
        const char* name;
        std::function<void()> leave;  // makes another device current
    } cases[] = {
        {"a switch", [&] { select("门禁B"); }},
    };
    select("门禁A");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The fields are cleared first, so the IP check after the read proves the read filled
        // them.
        for (const char* name : form) child<QLineEdit>(page, name)->clear();
        const std::string from = DeviceRegistry::instance().currentName();
        click(page, "netGetButton");
        EXPECT_EQ(prompt.take().text, QString::fromUtf8("执行成功！"));
        ASSERT_EQ(child<QLineEdit>(page, "ipEdit")->text(), "10.0.0.5");
        c.leave();
        const std::string to = DeviceRegistry::instance().currentName();
        ASSERT_NE(to, from);
        // After leaving, every field is blank again.
        for (const char* name : form) EXPECT_EQ(child<QLineEdit>(page, name)->text(), QString()) << name;
        const size_t before = sets();
        click(page, "netSetButton");
        const guitest::Box refused = prompt.take();
        EXPECT_EQ(refused.kind, Prompt::Warning);
        // Blank fields are refused, starting with the IP address, before anything is sent.
        EXPECT_EQ(refused.text, QString::fromUtf8("请输入设备IPV4地址"));
        EXPECT_EQ(sets(), before) << "nothing sent";

        // Typed on purpose, the same values go to the new device.
        for (const char* name : form)
            guitest::typeInto(child<QLineEdit>(page, name),
                              name == std::string("portEdit") ? "9000" : "10.0.0.5");
        // The new device's network was never read, so the set asks first.
        prompt.agreedUnread = {"网络配置"};
        click(page, "netSetButton");
        EXPECT_EQ(prompt.take().text, QString::fromUtf8("执行成功！"));
        const auto sent = guitest::recordOf<Np_DeviceNetworkInfo>(unitNamed(to)->lastPayload(kSetNetwork));
        EXPECT_STREQ(sent.ip, "10.0.0.5");
        // The port field is read as an int32_t from its offset.
        EXPECT_EQ(kit::load<int32_t>(KIT_CFIELD(sent, port)), 9000);
    }
}

// Deleting the current device leaves none current, the state a fresh start
// is in: nothing named, spare function buttons, no row chosen, the network
// page as it stood before any read, and a press that says to choose a
// device and sends nothing.
TEST_F(CurrentDevice, DeletingTheCurrentDeviceLeavesNoneCurrentAsAtStart) {
    for (const char* name : {"门禁A", "门禁B"})
        saved(TSL_DEVICE_ACC, name).device->PutRecord("network1", {}, bytesOf(networkOf("10.0.0.5")));
    openLoggedIn();
    QWidget* network = page<NetworkConfigForm>();
    const std::vector<std::string> atStart = shownOn(network);
    // Counts every request except heartbeats, which arrive without any button being pressed.
    const auto sent = [&] {
        size_t n = 0;
        for (const auto& unit : units)
            for (const devsim::Request& r : unit->server->Requests()) n += r.head.cmd != kHeartbeat;
        return n;
    };
    const auto expectNoneCurrent = [&](const char* when) {
        SCOPED_TRACE(when);
        EXPECT_FALSE(DeviceRegistry::instance().hasCurrent());
        EXPECT_EQ(child<QLabel>(window.get(), "deviceLabel")->text(), QString());
        // Function buttons 1 to 7 read "预留" and are disabled.
        for (int i = 1; i <= 7; ++i) {
            const auto* button = child<QPushButton>(window.get(), ("subButton_" + std::to_string(i)).c_str());
            EXPECT_EQ(button->text(), QString::fromUtf8("预留")) << i;
            EXPECT_FALSE(button->isEnabled()) << i;
        }
        EXPECT_TRUE(tree()->selectionModel()->selectedIndexes().isEmpty());
        EXPECT_EQ(stack()->currentIndex(), PageIndex<NetworkConfigForm>);
        // The network page must match what it showed at start, so nothing read from 门禁B is left.
        EXPECT_EQ(shownOn(network), atStart);
        // With no device current, a read must warn and send nothing.
        const size_t before = sent();
        click(network, "netGetButton");
        const guitest::Box box = prompt.take();
        EXPECT_EQ(box.kind, Prompt::Warning);
        EXPECT_EQ(box.text, QString::fromUtf8("请先选择设备！"));
        EXPECT_EQ(sent(), before);
    };
    expectNoneCurrent("a fresh start");

    readOn("门禁B", "networkButton", "netGetButton");
    ASSERT_EQ(child<QLineEdit>(network, "ipEdit")->text(), "10.0.0.5");
    // Leaves the network page so that the deletion must be the thing that brings it back.
    click(window.get(), "subButton_5");  // a page of the device's family
    ASSERT_NE(stack()->currentIndex(), PageIndex<NetworkConfigForm>);
    // 门禁B is current when it is deleted.
    menu("门禁B", "删除");
    EXPECT_EQ(prompt.take().text, QString::fromUtf8("执行成功！"));
    expectNoneCurrent("the current device deleted");

    // The device left is chosen as at start.
    select("门禁A");
    EXPECT_EQ(child<QLabel>(window.get(), "deviceLabel")->text(), QString::fromUtf8("门禁A"));
    click(network, "netGetButton");
    EXPECT_EQ(prompt.take().text, QString::fromUtf8("执行成功！"));
}

TEST_F(CurrentDevice, AWeekPlanReadFromOneDeviceIsNotSentToTheNext) {
    Np_WeekPlan plan{};
    plan.id = 3;
    for (int d = 0; d < 7; ++d) {
        plan.days[d].weekday = static_cast<uint8_t>(d);
        plan.days[d].segments[0].startHour = static_cast<uint8_t>(8 + d);
    }
    guitest::SimUnit& first = saved(TSL_DEVICE_ACC, "门禁A");
    guitest::SimUnit& second = saved(TSL_DEVICE_ACC, "门禁B");
    first.device->PutRecord("weekPlan", {3, 0}, bytesOf(plan));
    // The id list is stored under key {3, 0, 0, 0} with the single id 3, so the id choice offers
    // 3.
    Np_IdList ids{};
    ids.value = 3;
    ids.count = 1;
    ids.ids[0] = 3;
    first.device->PutRecord("idList", {3, 0, 0, 0}, bytesOf(ids));
    openLoggedIn();
    select("门禁A");
    click(window.get(), "planButton");
    QWidget* page = stack()->currentWidget();
    auto* day = child<QComboBox>(page, "planWeekComboBox");
    auto* start = child<QDateTimeEdit>(page, "planTimeEdit_00");
    auto* id = child<QComboBox>(page, "planIdComboBox");
    // Pressing the choice loads the first device's ids into its list; hidePopup closes the list
    // again.
    QTest::mousePress(id, Qt::LeftButton);  // the first device's ids
    id->hidePopup();
    ASSERT_EQ(id->currentText(), "3");
    // The read is made with day 2 on show; switching to day 1 then shows 09:00 (8 + 1), which
    // proves the whole week was filled.
    day->setCurrentIndex(2);
    click(page, "planGetButton");
    EXPECT_EQ(prompt.take().text, QString::fromUtf8("执行成功！"));
    day->setCurrentIndex(1);
    ASSERT_EQ(start->time().hour(), 9);

    select("门禁B");
    // Days 1, 0 and 5 show midnight under the second device.
    for (int d : {1, 0, 5}) {
        day->setCurrentIndex(d);
        EXPECT_EQ(start->time(), QTime(0, 0)) << "day " << d;
    }
    // The first device's id is gone with its list: no plan 0 is asked for.
    EXPECT_EQ(id->currentText(), QString());
    // An empty id is refused with a warning, so no get (1016) is sent.
    click(page, "planGetButton");
    EXPECT_EQ(prompt.take().kind, Prompt::Warning);
    EXPECT_EQ(second.count(1016), 0u);
    id->setEditText("3");
    // Agrees to writing a plan this device never gave.
    prompt.answers = {true};  // a plan this device never gave
    click(page, "planSetButton");
    EXPECT_EQ(prompt.takeAfterQuestion().text, QString::fromUtf8("执行成功！"));
    const auto sent = guitest::recordOf<Np_WeekPlan>(second.lastPayload(1018));
    // Each day goes out with its own weekday index and start hour 0, so no hour of the first
    // device is sent.
    for (int d = 0; d < 7; ++d) {
        EXPECT_EQ(sent.days[d].weekday, d);
        EXPECT_EQ(sent.days[d].segments[0].startHour, 0) << "day " << d << " of the first device";
    }
}
