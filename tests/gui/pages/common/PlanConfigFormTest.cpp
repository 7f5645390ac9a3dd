/*
 * Tests the plan page against a simulated device for week plans, holiday plans and templates. Each
 * is addressed by an id typed into an editable combo and stored on the device under that id's two
 * little-endian bytes. Records are read through the page, optionally browsed or edited, and set
 * again, and the last payload under the set command is compared with the exact expected bytes.
 * Values no edit can show, such as hour 24 or month 13, must go back unchanged unless the user
 * edits that widget. Out-of-range ids and lists are refused with a warning, and a failed read
 * keeps every edit and the working copy.
 */
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimeEdit>

#include "GuiHarness.h"
#include "PlanConfigForm.h"

using guitest::bytesOf;
using guitest::child;
using guitest::click;
using guitest::GuiTest;

namespace {

// Owns the page; the helpers fetch child widgets by object name, and setId writes the id as the
// combo's edit text rather than choosing an item.
class PlanPageTest : public GuiTest {
  protected:
    PlanConfigForm page;
    QComboBox* combo(const char* name) { return child<QComboBox>(&page, name); }
    QTimeEdit* time(const char* name) { return child<QTimeEdit>(&page, name); }
    void setId(const char* box, const char* id) { combo(box)->setEditText(QString::fromLatin1(id)); }
    // Reads plan `id` of a group, expecting success.
    void get(const char* box, const char* id, const char* button) {
        setId(box, id);
        click(&page, button);
        EXPECT_EQ(prompt.take().kind, Prompt::Information) << button;
    }
};

// Record key for an id, low byte first: 300 is 0x012C and gives {0x2C, 0x01}.
devsim::Bytes key(uint16_t id) {
    return {static_cast<uint8_t>(id & 0xFF), static_cast<uint8_t>(id >> 8)};
}

// Eight bytes per segment: start hour, minute and second, a zero, then end hour, minute and
// second, and a zero. Seed 0 gives 00:00:07 to 01:02:00, the value the first edit for day 0 is
// expected to show.
Np_TimeSegment segment(int seed) {
    const uint8_t s = static_cast<uint8_t>(seed);
    return {static_cast<uint8_t>(s % 24),       static_cast<uint8_t>(s % 60),
            static_cast<uint8_t>((s + 7) % 60), 0,
            static_cast<uint8_t>((s + 1) % 24), static_cast<uint8_t>((s + 2) % 60),
            static_cast<uint8_t>(s % 59),       0};
}

// A week plan in weekday order, distinct segments; spare and trailing bytes
// carry values that a set must give back.
Np_WeekPlan weekPlan(uint16_t id) {
    Np_WeekPlan p = guitest::patterned<Np_WeekPlan>(3);
    p.id = id;
    for (int d = 0; d < 7; ++d) {
        p.days[d].weekday = static_cast<uint8_t>(d);
        for (int n = 0; n < 5; ++n) {
            // Copying the six time fields one by one, rather than whole segments, leaves the
            // patterned values in whatever bytes of each segment those fields do not cover.
            const Np_TimeSegment s = segment(d * 10 + n);
            p.days[d].segments[n].startHour = s.startHour;
            p.days[d].segments[n].startMinute = s.startMinute;
            p.days[d].segments[n].startSecond = s.startSecond;
            p.days[d].segments[n].endHour = s.endHour;
            p.days[d].segments[n].endMinute = s.endMinute;
            p.days[d].segments[n].endSecond = s.endSecond;
        }
    }
    return p;
}

}  // namespace

TEST_F(PlanPageTest, AWeekPlanComesBackInWeekdayOrderAndBrowsingChangesNothing) {
    auto& unit = addDevice(100);
    const Np_WeekPlan expected = weekPlan(300);
    // The device sends Monday first and Sunday last; Monday ends at 24:00:00,
    // which no time edit shows.
    Np_WeekPlan served = expected;
    // Rotates the days so served[0] is expected day 1 and served[6] is expected day 0; the page
    // must place each entry by its weekday field, not by its position.
    for (int i = 0; i < 7; ++i) served.days[i] = expected.days[(i + 1) % 7];
    // Hour 24 goes into the entry now at position 0, which carries weekday 1.
    served.days[0].segments[4].endHour = 24;
    served.days[0].segments[4].endMinute = 0;
    served.days[0].segments[4].endSecond = 0;
    Np_WeekPlan sent = expected;
    // The set is expected to send the days in weekday order with that 24:00:00 end kept, so it
    // lands in day 1 of sent.
    sent.days[1].segments[4] = served.days[0].segments[4];
    unit.device->PutRecord("weekPlan", key(300), bytesOf(served));

    get("planIdComboBox", "300", "planGetButton");
    // After the read the page shows day 0 first, whose first start is segment(0), 00:00:07.
    EXPECT_EQ(combo("planWeekComboBox")->currentText(), QString::fromUtf8("日"));
    EXPECT_EQ(time("planTimeEdit_00")->time(), QTime(0, 0, 7));
    // Browsing days without editing, ending back on day 0, must leave the working copy exactly as
    // read.
    for (int day : {1, 2, 6, 1, 0}) combo("planWeekComboBox")->setCurrentIndex(day);
    click(&page, "planSetButton");
    prompt.take();
    EXPECT_EQ(unit.lastPayload(1018), bytesOf(sent));

    // A day the reply does not name stays empty under its own weekday; an
    // entry naming no weekday is dropped.
    served = expected;
    // Weekday 9 matches no day, so that entry is dropped and day 3 has no entry in the reply.
    served.days[3].weekday = 9;
    sent = expected;
    // Day 3 is then sent as zeros except for its own weekday number.
    std::memset(&sent.days[3], 0, sizeof sent.days[3]);
    sent.days[3].weekday = 3;
    unit.device->PutRecord("weekPlan", key(300), bytesOf(served));
    get("planIdComboBox", "300", "planGetButton");
    combo("planWeekComboBox")->setCurrentIndex(3);
    // Edit names give the segment, then 0 for start or 1 for end: _41 is segment 4's end, blank
    // for the missing day.
    EXPECT_EQ(time("planTimeEdit_41")->time(), QTime(0, 0, 0));
    click(&page, "planSetButton");
    prompt.take();
    EXPECT_EQ(unit.lastPayload(1018), bytesOf(sent));
}

TEST_F(PlanPageTest, EditedDaysAreKeptAcrossTheWeekdaySwitch) {
    auto& unit = addDevice(100);
    // Id 5 is typed but never read, so no record backs the page.
    setId("planIdComboBox", "5");
    combo("planWeekComboBox")->setCurrentIndex(1);
    time("planTimeEdit_00")->setTime(QTime(8, 30, 0));
    combo("planWeekComboBox")->setCurrentIndex(2);
    time("planTimeEdit_01")->setTime(QTime(17, 0, 5));
    // Back on day 1, its own edit returns, and day 2's end edit does not carry over into day 1.
    combo("planWeekComboBox")->setCurrentIndex(1);
    EXPECT_EQ(time("planTimeEdit_00")->time(), QTime(8, 30, 0));
    EXPECT_EQ(time("planTimeEdit_01")->time(), QTime(0, 0, 0));
    prompt.answers = {true};  // a plan the device never gave
    click(&page, "planSetButton");
    prompt.takeAfterQuestion();
    EXPECT_EQ(combo("planWeekComboBox")->currentIndex(), 0);
    // Expected payload: all zeros apart from the id, each day's weekday and the two edited times.
    Np_WeekPlan sent{};
    sent.id = 5;
    for (int d = 0; d < 7; ++d) sent.days[d].weekday = static_cast<uint8_t>(d);
    sent.days[1].segments[0].startHour = 8;
    sent.days[1].segments[0].startMinute = 30;
    sent.days[2].segments[0].endHour = 17;
    sent.days[2].segments[0].endSecond = 5;
    EXPECT_EQ(unit.lastPayload(1018), bytesOf(sent));

    // Ids are 16 bits: a larger one is refused, not cut.
    setId("planIdComboBox", "70000");
    click(&page, "planDeleteButton");
    EXPECT_EQ(prompt.take().kind, Prompt::Warning);
    EXPECT_EQ(unit.count(1017), 0u);
}

TEST_F(PlanPageTest, AHolidayPlanRoundTripsWithTimesAndDatesTheEditsCannotShow) {
    auto& unit = addDevice(101);
    Np_HolidayPlan served{};
    served.id = 12;
    served.startDate = {2024, 10, 1};
    served.endDate = {2024, 13, 7};  // no date
    for (int n = 0; n < 5; ++n) {
        const Np_TimeSegment s = segment(40 + n);
        std::memcpy(&served.segments[n], &s, sizeof s);
    }
    // Hour 24 is another value no time edit can show.
    served.segments[2].startHour = 24;
    unit.device->PutRecord("holidayPlan", key(12), bytesOf(served));
    get("holidayIdComboBox", "12", "holidayGetButton");
    EXPECT_EQ(child<QDateEdit>(&page, "holidayDateEdit0")->date(), QDate(2024, 10, 1));
    click(&page, "holidaySetButton");
    prompt.take();
    // The untouched month 13 and hour 24 go back as served.
    EXPECT_EQ(unit.lastPayload(1022), bytesOf(served));

    // Once the user edits such an edit, what it shows is written.
    child<QDateEdit>(&page, "holidayDateEdit1")->setDate(QDate(2024, 12, 31));
    time("holidayTimeEdit_20")->setTime(QTime(6, 0, 0));
    click(&page, "holidaySetButton");
    prompt.take();
    // Only the two edited values change; segment 2's start becomes 06:00:00 while its other bytes
    // stay as served.
    Np_HolidayPlan edited = served;
    edited.endDate = {2024, 12, 31};
    edited.segments[2].startHour = 6;
    edited.segments[2].startMinute = 0;
    edited.segments[2].startSecond = 0;
    EXPECT_EQ(unit.lastPayload(1022), bytesOf(edited));
}

TEST_F(PlanPageTest, TemplatesRoundTripAndTheirFieldsAreEncodedByteForByte) {
    auto& unit = addDevice(102);
    Np_PlanTemplate served{};
    served.id = 4;
    served.weekPlanId = 300;
    // 65535 is the largest 16-bit id and must still show and be sent unchanged.
    const uint16_t ids[] = {5, 6, 300, 65535};
    std::memcpy(served.holidayPlanIds, ids, sizeof ids);
    std::strcpy(served.name, "模板一");
    unit.device->PutRecord("planTemplate", key(4), bytesOf(served));
    get("templateIdComboBox", "4", "templateGetButton");
    auto* holidays = child<QPlainTextEdit>(&page, "templateHolidayIdTextEdit");
    // Ids are listed in stored order, separated by commas with no spaces.
    EXPECT_EQ(holidays->toPlainText(), "5,6,300,65535");
    click(&page, "templateSetButton");
    prompt.take();
    EXPECT_EQ(unit.lastPayload(1014), bytesOf(served));

    QString many;
    // many is 1 to 24, each followed by a comma: case b sends those 24 ids, and case c, with 25
    // appended, is refused.
    for (int i = 1; i <= 24; ++i) many += QString::number(i) + ",";
    struct Case {
        QString name, holidays;
        std::string sentName;  // empty: refused, nothing sent
        std::vector<uint16_t> sentIds;
    };
    // The first row skips the empty entry and x; its trailing 0 leaves the same bytes as the zero
    // fill. The second row is 28 bytes plus two three-byte characters, 34 in all. The third is 57
    // + 3 = 60 bytes, so it fits exactly. The fourth is 58 + 3 = 61, so the character is dropped
    // and 58 bytes are sent.
    const Case cases[] = {
        {"a", "1,,2,x,3,0", "a", {1, 2, 3}},
        {QString(28, 'a') + QString::fromUtf8("模板"), "", std::string(28, 'a') + "模板", {}},
        // The name's field is 60 bytes: a text that fills it goes whole, a longer one is cut on a character.
        {QString(57, 'a') + QString::fromUtf8("模"), "7", std::string(57, 'a') + "模", {7}},
        {QString(58, 'a') + QString::fromUtf8("模"), "7", std::string(58, 'a'), {7}},
        {"b", many, "b", {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12,
                          13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24}},
        {"c", many + "25", "", {}},
    };
    for (const Case& c : cases) {
        child<QLineEdit>(&page, "templateNameEdit")->setText(c.name);
        holidays->setPlainText(c.holidays);
        // Counted before the click, so a refused case can be checked by the absence of a new
        // request.
        const size_t before = unit.count(1014);
        click(&page, "templateSetButton");
        const guitest::Box b = prompt.take();
        if (c.sentName.empty()) {
            EXPECT_EQ(b.kind, Prompt::Warning);
            EXPECT_EQ(unit.count(1014), before);
            continue;
        }
        // Starts from the read record: id and week plan id keep their values, and only the ids and
        // the name are rewritten.
        Np_PlanTemplate expected = served;
        std::memset(expected.holidayPlanIds, 0, sizeof expected.holidayPlanIds);
        // Two bytes per id; the rest of the array stays zero.
        if (!c.sentIds.empty()) std::memcpy(expected.holidayPlanIds, c.sentIds.data(), c.sentIds.size() * 2);
        std::memset(expected.name, 0, sizeof expected.name);
        std::memcpy(expected.name, c.sentName.data(), c.sentName.size());
        EXPECT_EQ(unit.lastPayload(1014), bytesOf(expected)) << c.name.toStdString();
    }
}

TEST_F(PlanPageTest, AFailedReadShowsCodeAndTextAndKeepsEverything) {
    auto& unit = addDevice(100);
    setId("planIdComboBox", "1");
    // Edited on the default day 0, whose segment 1 start is checked after the set.
    time("planTimeEdit_10")->setTime(QTime(9, 0, 0));
    setId("holidayIdComboBox", "2");
    time("holidayTimeEdit_00")->setTime(QTime(10, 0, 0));
    child<QLineEdit>(&page, "templateNameEdit")->setText("keep");
    // Each of the three reads below is answered with result code 4.
    unit.device->SetFault(0, {devsim::Fault::ResultCode, 4});
    for (const char* read : {"planGetButton", "holidayGetButton", "templateGetButton"}) {
        click(&page, read);
        const guitest::Box b = prompt.take();
        EXPECT_EQ(b.kind, Prompt::Warning);
        EXPECT_EQ(b.text, QString::fromUtf8("执行失败！ret = -1004, 命令无效"));
    }
    EXPECT_EQ(time("planTimeEdit_10")->time(), QTime(9, 0, 0));
    EXPECT_EQ(time("holidayTimeEdit_00")->time(), QTime(10, 0, 0));
    EXPECT_EQ(child<QLineEdit>(&page, "templateNameEdit")->text(), "keep");
    // The working copy too: Sunday's edit is sent as it was typed.
    unit.device->ClearFaults();
    prompt.answers = {true};  // a plan the device never gave
    click(&page, "planSetButton");
    prompt.takeAfterQuestion();
    EXPECT_EQ(guitest::recordOf<Np_WeekPlan>(unit.lastPayload(1018)).days[0].segments[1].startHour, 9);
}
