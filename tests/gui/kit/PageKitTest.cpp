#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QTest>
#include <QTextCodec>
#include <QWidget>

#include <atomic>
#include <cfloat>
#include <chrono>
#include <functional>
#include <thread>
#include <type_traits>

#include "ClickedComboBox.h"
#include "DeviceHeld.h"
#include "GuiHarness.h"
#include "PageKitCombos.h"
#include "PageKitEdits.h"
#include "PageKitFiles.h"
#include "PageKitLists.h"
#include "PageKitNumbers.h"
#include "PageKitOperations.h"
#include "PageKitRecords.h"
#include "PageKitText.h"
#include "PageKitTimes.h"
#include "ReplacedTargets.h"

using guitest::Box;
using guitest::GuiTest;

namespace {

class KitTest : public GuiTest {
  protected:
    QWidget page;
};

const QString kTitle = QString::fromUtf8("提示");

}  // namespace

TEST_F(KitTest, RunnerShowsTheThreeMessagesWithCodeAndText) {
    auto& unit = addDevice(100, "", false);
    // Current but not logged in: handle 0, which the SDK does not know.
    EXPECT_FALSE(kit::run(&page, kit::Read, [](int h) { return TSL_NET_DEV_GetTime(h, nullptr); }));
    Box b = prompt.take();
    EXPECT_EQ(b.kind, Prompt::Warning);
    EXPECT_EQ(b.title, kTitle);
    EXPECT_EQ(b.text, QString::fromUtf8("执行失败！ret = -1, 无效句柄"));

    login(unit);
    unit.device->SetFault(1009, {devsim::Fault::ResultCode, 4});
    Np_Time t{};
    EXPECT_FALSE(kit::run(&page, kit::Command, [&](int h) { return TSL_NET_DEV_SetTime(h, t); }));
    EXPECT_EQ(prompt.take().text, QString::fromUtf8("执行失败！ret = -1004,命令无效"));

    unit.device->SetFault(1009, {devsim::Fault::ResultCode, 55});
    EXPECT_FALSE(kit::run(&page, kit::Command, [&](int h) { return TSL_NET_DEV_SetTime(h, t); }));
    EXPECT_EQ(prompt.take().text, QString::fromUtf8("执行失败！ret = -1055,UNKNOWN ERROR"));

    unit.device->ClearFaults();
    bool filledBeforeBox = false;
    EXPECT_TRUE(kit::run(
        &page, kit::Read, [&](int h) { return TSL_NET_DEV_GetTime(h, &t); },
        [&] { filledBeforeBox = prompt.boxes.empty(); }));
    EXPECT_TRUE(filledBeforeBox);
    b = prompt.take();
    EXPECT_EQ(b.kind, Prompt::Information);
    EXPECT_EQ(b.title, kTitle);
    EXPECT_EQ(b.text, QString::fromUtf8("执行成功！"));

    EXPECT_TRUE(kit::step(&page, kit::BelowZeroTight, [&](int h) { return TSL_NET_DEV_SetTime(h, t); }));
    EXPECT_TRUE(prompt.boxes.empty());
}

TEST_F(KitTest, ReadsFailOnAnyNonZeroResultWritesOnlyBelowZero) {
    addDevice(100);
    int calls = 0;
    EXPECT_FALSE(kit::run(
        &page, kit::Read, [&](int) { return ++calls; }, [] { ADD_FAILURE() << "filled"; }));
    EXPECT_EQ(prompt.take().text, QString::fromUtf8("执行失败！ret = 1, UNKNOWN ERROR"));
    EXPECT_TRUE(kit::run(&page, kit::Command, [&](int) { return ++calls; }));
    EXPECT_EQ(prompt.take().kind, Prompt::Information);
}

// No device is current at start, nor once the current one is removed: a
// press then says to choose one, asks nothing and calls nothing.
TEST_F(KitTest, WithNoDeviceCurrentAPressSaysToChooseOneAndCallsNothing) {
    const struct {
        const char* when;
        std::function<void()> make;
    } states[] = {
        {"at start", [] {}},
        {"the current device removed",
         [&] {
             addDevice(100, "gone");
             ASSERT_EQ(DeviceRegistry::instance().remove("gone"), 0);
         }},
    };
    for (const auto& state : states) {
        SCOPED_TRACE(state.when);
        state.make();
        kit::Group group(&page, "组");
        for (const kit::Op& op : {kit::Read.of(group), kit::Write.of(group), kit::Command, kit::Clear}) {
            int calls = 0;
            EXPECT_FALSE(kit::run(&page, op, [&](int) { return ++calls, 0; }));
            const Box b = prompt.take();
            EXPECT_EQ(b.kind, Prompt::Warning);
            EXPECT_EQ(b.text, QString::fromUtf8("请先选择设备！"));
            EXPECT_EQ(calls, 0);
        }
    }
}

TEST_F(KitTest, AClearAsksFirstAndNoSendsNothing) {
    auto& unit = addDevice(100);
    const auto clear = [](int h) { return TSL_NET_DEV_ClearLog(h); };
    prompt.answers = {false};
    EXPECT_FALSE(kit::run(&page, kit::Clear, clear));
    Box q = prompt.take();
    EXPECT_EQ(q.kind, Prompt::Question);
    EXPECT_EQ(q.title, QString::fromUtf8("二次确认"));
    EXPECT_EQ(q.text, QString::fromUtf8("请确认是否进行操作！！！"));
    EXPECT_EQ(unit.count(1040), 0u);

    prompt.answers = {true};
    EXPECT_TRUE(kit::run(&page, kit::Clear, clear));
    EXPECT_EQ(prompt.takeAll().size(), 2u);
    EXPECT_EQ(unit.count(1040), 1u);
}

namespace {

// Runs `action` on the GUI thread from a call that is waited on, and returns
// once it has run: what a user or the registry does while a device is slow.
void duringTheCall(const std::function<void()>& action) {
    std::atomic<bool> done{false};
    QMetaObject::invokeMethod(
        qApp,
        [&] {
            action();
            done = true;
        },
        Qt::QueuedConnection);
    while (!done) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

enum class Meanwhile { Nothing, PageDeleted, SwitchedDuringCall, SwitchedAfterFill };

struct StepsCase {
    const char* name;
    kit::Check check;
    kit::Ask ask;
    std::deque<bool> answers;
    std::vector<int> results;  // one step per result
    Meanwhile meanwhile;
    int at;  // the step (from 0) during or after which it happens
    int sent;
    int fills;
    std::vector<std::pair<Prompt::Kind, const char*>> boxes;
};

}  // namespace

TEST_F(KitTest, StepsStopAtTheFirstFailureAndEndInOneBox) {
    addDevice(100, "a");
    addDevice(100, "b", true, false);
    using K = Prompt::Kind;
    const char* const ok = "执行成功！";
    // clang-format off
    const StepsCase cases[] = {
        {"all succeed, a positive write is no failure", kit::BelowZeroTight, kit::Ask::Never, {}, {0, 3, 0},
         Meanwhile::Nothing, 0, 3, 3, {{K::Information, ok}}},
        {"the second fails below zero", kit::BelowZeroTight, kit::Ask::Never, {}, {0, -1004, 0},
         Meanwhile::Nothing, 0, 2, 1, {{K::Warning, "执行失败！ret = -1004,命令无效"}}},
        {"the last fails on non-zero", kit::NonZeroSpaced, kit::Ask::Never, {}, {0, 0, 1}, Meanwhile::Nothing,
         0, 3, 2, {{K::Warning, "执行失败！ret = 1, UNKNOWN ERROR"}}},
        {"the first fails in the tight wording", kit::NonZeroTight, kit::Ask::Never, {}, {-1, 0, 0},
         Meanwhile::Nothing, 0, 1, 0, {{K::Warning, "执行失败！ret = -1,无效句柄"}}},
        {"declined", kit::BelowZeroTight, kit::Ask::First, {false}, {0, 0, 0}, Meanwhile::Nothing, 0, 0, 0,
         {{K::Question, "请确认是否进行操作！！！"}}},
        {"confirmed once for all", kit::BelowZeroTight, kit::Ask::First, {true}, {0, 0, 0}, Meanwhile::Nothing,
         0, 3, 3, {{K::Question, "请确认是否进行操作！！！"}, {K::Information, ok}}},
        {"page deleted during the second", kit::BelowZeroTight, kit::Ask::Never, {}, {0, 0, 0},
         Meanwhile::PageDeleted, 1, 2, 1, {}},
        {"device switched during the second", kit::BelowZeroTight, kit::Ask::Never, {}, {0, 0, 0},
         Meanwhile::SwitchedDuringCall, 1, 2, 1, {}},
        {"device switched between the first and the second", kit::BelowZeroTight, kit::Ask::Never, {},
         {0, 0, 0}, Meanwhile::SwitchedAfterFill, 0, 1, 1, {}},
    };
    // clang-format on
    for (const StepsCase& c : cases) {
        SCOPED_TRACE(c.name);
        DeviceRegistry::instance().setCurrent("a");
        auto* page = new QWidget;
        QPointer<QWidget> alive(page);
        prompt.answers = c.answers;
        int sent = 0;
        int fills = 0;
        bool finished = false;
        {
            kit::Steps steps(page, c.ask);
            for (int i = 0; i < static_cast<int>(c.results.size()); ++i) {
                steps.run(
                    c.check,
                    [&, i](int) {
                        ++sent;
                        if (i == c.at && c.meanwhile == Meanwhile::PageDeleted)
                            duringTheCall([page] { delete page; });
                        if (i == c.at && c.meanwhile == Meanwhile::SwitchedDuringCall)
                            duringTheCall([] { DeviceRegistry::instance().setCurrent("b"); });
                        return c.results[static_cast<size_t>(i)];
                    },
                    [&, i] {
                        ++fills;
                        if (i == c.at && c.meanwhile == Meanwhile::SwitchedAfterFill)
                            DeviceRegistry::instance().setCurrent("b");
                    });
            }
            steps.finish([&] { finished = true; });
        }
        EXPECT_EQ(sent, c.sent);
        EXPECT_EQ(fills, c.fills);
        EXPECT_EQ(finished, !c.boxes.empty() && c.boxes.back().first == K::Information);
        const std::vector<Box> boxes = prompt.takeAll();
        ASSERT_EQ(boxes.size(), c.boxes.size());
        for (size_t i = 0; i < boxes.size(); ++i) {
            EXPECT_EQ(boxes[i].kind, c.boxes[i].first);
            EXPECT_EQ(boxes[i].text, QString::fromUtf8(c.boxes[i].second));
        }
        delete alive.data();
    }
}

TEST_F(KitTest, NumbersAreCheckedAgainstTheirFields) {
    QLineEdit edit;
    struct Case {
        const char* text;
        int kind;  // 0 uint8, 1 uint16, 2 int8, 3 int32, 4 ranged 1..31
        bool accepted;
        qint64 value;
    };
    const Case cases[] = {
        {"255", 0, true, 255},        {"300", 0, false, 0},   {"-1", 0, false, 0},
        {"65535", 1, true, 65535},    {"70000", 1, false, 0}, {"-128", 2, true, -128},
        {"128", 2, false, 0},         {"abc", 0, false, 0},   {"", 3, true, 0},
        {" 12 ", 3, true, 12},        {"0", 4, false, 0},     {"31", 4, true, 31},
        {"99999999999", 3, false, 0}, {"", 0, true, 0},       {"+7", 0, true, 7},
    };
    for (const Case& c : cases) {
        edit.setText(QString::fromUtf8(c.text));
        kit::Fields f(&page);
        qint64 v = 0;
        switch (c.kind) {
            case 0:
                v = f.number<uint8_t>(&edit, "延时");
                break;
            case 1:
                v = f.number<uint16_t>(&edit, "寄存器值");
                break;
            case 2:
                v = f.number<int8_t>(&edit, "偏移");
                break;
            case 3:
                v = f.number<int32_t>(&edit, "端口");
                break;
            default:
                v = f.number<uint8_t>(&edit, "天", 1, 31);
                break;
        }
        EXPECT_EQ(f.ok(), c.accepted) << c.text;
        if (c.accepted) {
            EXPECT_EQ(v, c.value) << c.text;
            EXPECT_TRUE(prompt.boxes.empty()) << c.text;
        } else {
            const Box b = prompt.take();
            EXPECT_EQ(b.kind, Prompt::Warning);
            EXPECT_EQ(b.title, kTitle);
            EXPECT_FALSE(b.text.isEmpty());
        }
    }
    // Text that is no number is refused like a number beyond its field,
    // never sent as 0.
    for (const char* text : {"12a", "0x10", "1 2", "-", "1e3", "99999999999999999999"}) {
        edit.setText(text);
        kit::Fields f(&page);
        f.number<uint16_t>(&edit, "门");
        EXPECT_FALSE(f.ok()) << text;
        EXPECT_EQ(prompt.take().text, QString::fromUtf8("门的取值范围为0~65535")) << text;
    }
    edit.setText("300");
    kit::Fields f(&page);
    f.number<uint8_t>(&edit, "延时");
    f.number<uint8_t>(&edit, "时长");
    EXPECT_EQ(prompt.take().text, QString::fromUtf8("延时的取值范围为0~255")) << "one warning per press";
}

TEST_F(KitTest, ANumberListIsSentWholeOrRefusedWithOneWarningNamingThePart) {
    const kit::ListWording words{QString::fromUtf8("值"), QString::fromUtf8("太多"),
                                 QString::fromUtf8("为空")};
    struct Case {
        const char* text;
        std::vector<unsigned> values;  // taken
        const char* warning;           // or refused with this
    } cases[] = {
        {"1,2,3", {1, 2, 3}, nullptr},
        {" 0 ,\t65535 ", {0, 65535}, nullptr},
        {"1,2,3,4", {1, 2, 3, 4}, nullptr},
        {"", {}, "为空"},
        {"  ", {}, "为空"},
        {"1,2,3,4,5", {}, "太多"},
        {"1,,3", {}, "第2个值的取值范围为0~65535"},
        {"1,2,", {}, "第3个值的取值范围为0~65535"},
        {",", {}, "第1个值的取值范围为0~65535"},
        {"1,x", {}, "第2个值的取值范围为0~65535"},
        {"1,-2", {}, "第2个值的取值范围为0~65535"},
        {"1,2.5", {}, "第2个值的取值范围为0~65535"},
        {"65536", {}, "值的取值范围为0~65535"},
        {"1,99999999999999999999999", {}, "值的取值范围为0~65535"},
    };
    for (const Case& c : cases) {
        kit::Fields f(&page);
        const std::vector<unsigned> values = kit::numberList(f, QString::fromUtf8(c.text), 4, 65535, words);
        EXPECT_EQ(values, c.values) << c.text;
        EXPECT_EQ(f.ok(), c.warning == nullptr) << c.text;
        if (c.warning) {
            EXPECT_EQ(prompt.take().text, QString::fromUtf8(c.warning)) << c.text;
        }
        EXPECT_TRUE(prompt.boxes.empty()) << c.text << ": one warning at most";
    }
}

TEST_F(KitTest, DecimalsAreReadInTheCLocaleWhateverTheDesktopSays) {
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    QLineEdit edit;
    edit.setValidator(kit::decimalValidator(0, 100, 2, &edit));
    guitest::typeInto(&edit, "1,5");
    EXPECT_EQ(edit.text(), "15");
    guitest::typeInto(&edit, "1.5");
    EXPECT_EQ(edit.text(), "1.5");
    EXPECT_DOUBLE_EQ(kit::toDouble(edit.text()), 1.5);
    EXPECT_DOUBLE_EQ(kit::toDouble("1,5"), 0.0);
    QLocale::setDefault(QLocale::c());

    // Read for a record, text that is no decimal is refused; blank is 0.
    const struct {
        const char* text;
        bool accepted;
    } decimals[] = {{"1.5", true},  {" 2 ", true},   {"", true},
                    {"1,5", false}, {"1.5x", false}, {"nan", false}};
    edit.setValidator(nullptr);
    for (const auto& d : decimals) {
        edit.setText(d.text);
        kit::Fields f(&page);
        f.decimal(&edit, "A值", -10, 10);
        EXPECT_EQ(f.ok(), d.accepted) << d.text;
        if (!d.accepted) {
            EXPECT_EQ(prompt.take().text, QString::fromUtf8("A值的取值范围为-10~10")) << d.text;
        }
    }
    EXPECT_TRUE(prompt.boxes.empty());

    EXPECT_EQ(kit::floatText(3.14159265), "3.14159");
    EXPECT_EQ(kit::floatText(1234567.0), "1.23457e+06");
    EXPECT_EQ(kit::floatText(0.5), "0.5");

    unsigned char record[7] = {};
    kit::storeFloat(record + 3, 2.5f);  // an odd offset, as packed records have them
    EXPECT_EQ(record[6], 0x40);
    EXPECT_FLOAT_EQ(kit::loadFloat(record + 3), 2.5f);

    QDoubleSpinBox box;
    box.setDecimals(2);
    box.setRange(0, 655.35);
    box.setValue(0.29);
    EXPECT_EQ(kit::scaledValue(&box, 0.01), 29);
    kit::showScaled(&box, 1234, 0.1);
    EXPECT_EQ(kit::scaledValue(&box, 0.1), 1234);
}

TEST_F(KitTest, ADecimalsRangeIsTheFloatsItsRecordGetsAndTheWarningPrintsItsEnds) {
    // A decimal edit fills a 32-bit float: the limits the page gives are
    // taken as the device gets them, and what the warning prints is exactly
    // what is taken. Texts near each end, typed or shown by a page.
    struct Text {
        const char* text;
        bool taken;
    };
    const struct {
        double lo, hi;
        const char* range;
        std::vector<Text> texts;
    } ranges[] = {
        // The register tables' limits: 99999.999999 is the float 100000.
        {-99999.999999,
         99999.999999,
         "-100000~100000",
         {{"99999.999", true},
          {"99999.999999", true},
          {"100000", true},
          {"-100000", true},
          {"100000.001", false},
          {"-100000.5", false},
          {"123456", false}}},
        // Whatever a float holds: the shortest text of the largest float, not a rounding below it.
        {-FLT_MAX,
         FLT_MAX,
         "-3.4028235e+38~3.4028235e+38",
         {{"3.40282e+38", true},
          {"3.402823e+38", true},
          {"-3.4028235e+38", true},
          {"3.4028236e+38", false},
          {"1e39", false}}},
        // A limit whose float lies below it: typing the limit itself is taken.
        {0, 0.7, "0~0.7", {{"0.7", true}, {"0.700001", false}, {"-0.000001", false}}},
        {-10, 10, "-10~10", {{"10", true}, {"-10", true}, {"10.000001", false}, {"x", false}}},
    };
    QLineEdit edit;
    for (const auto& r : ranges) {
        SCOPED_TRACE(r.range);
        const QStringList ends = QString::fromUtf8(r.range).split('~');
        ASSERT_EQ(ends.size(), 2);
        // The printed ends are taken themselves.
        std::vector<std::pair<QString, bool>> texts;
        for (const Text& t : r.texts) texts.emplace_back(QString::fromUtf8(t.text), t.taken);
        for (const QString& end : ends) texts.emplace_back(end, true);
        for (const auto& [text, taken] : texts) {
            SCOPED_TRACE(text.toStdString());
            edit.setText(text);
            kit::Fields f(&page);
            const double value = f.decimal(&edit, "A值", r.lo, r.hi);
            EXPECT_EQ(f.ok(), taken);
            EXPECT_EQ(kit::isDecimal(text, r.lo, r.hi), taken) << "the table's edits keep what it refuses";
            if (!taken) {
                EXPECT_EQ(prompt.take().text,
                          QString::fromUtf8("A值的取值范围为") + QString::fromUtf8(r.range));
                continue;
            }
            // Taken: within the printed ends, and so is the float the record gets.
            EXPECT_GE(value, kit::toDouble(ends[0]));
            EXPECT_LE(value, kit::toDouble(ends[1]));
            const float stored = static_cast<float>(value);
            EXPECT_GE(stored, static_cast<float>(r.lo));
            EXPECT_LE(stored, static_cast<float>(r.hi));
        }
    }
    EXPECT_TRUE(prompt.boxes.empty());
}

TEST(Kit, CutsAndCopiesFallOnWholeCharacters) {
    const QString emoji = QString::fromUtf8("a\xF0\x9F\x98\x80");  // 1 + 4 bytes
    struct Case {
        QString text;
        int maxBytes;
        QString expect;
    };
    const Case cases[] = {
        {"abcdef", 4, "abcd"},
        {QString::fromUtf8("中文字"), 8, QString::fromUtf8("中文")},
        {QString::fromUtf8("中文字"), 9, QString::fromUtf8("中文字")},
        {emoji, 4, "a"},
        {emoji, 5, emoji},
        {"", 3, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kit::cutToBytes(c.text, c.maxBytes), c.expect) << c.text.toStdString();

    char field[8];
    std::memset(field, 'x', sizeof field);
    kit::copyText(field, QString::fromUtf8("abc中文"));  // 3 + 6 bytes: 中 fits in 8, 文 does not
    EXPECT_EQ(std::string(field, 8), std::string("abc中\0\0", 8));
    // A text that fills its field goes whole, with no NUL.
    kit::copyText(field, QString::fromUtf8("ab中文"));
    EXPECT_EQ(std::string(field, 8), "ab中文");
    kit::copyText(field, "12345678910");
    EXPECT_EQ(std::string(field, 8), "12345678");
    kit::copyText(field, "123");
    EXPECT_EQ(std::string(field, 8), std::string("123\0\0\0\0\0", 8));

    const char full[4] = {'a', 'b', 'c', 'd'};  // no NUL: read within the field
    EXPECT_EQ(kit::text(full), "abcd");
}

TEST(Kit, DeviceTextByItsRule) {
    const QByteArray gbk = QTextCodec::codecForName("GBK")->fromUnicode(QString::fromUtf8("门禁"));
    const QByteArray utf8 = QString::fromUtf8("门禁").toUtf8();
    char field[16] = {};
    std::memcpy(field, gbk.constData(), gbk.size());
    EXPECT_EQ(kit::text(field, kit::TextRule::Local), QString::fromUtf8("门禁"));
    EXPECT_EQ(kit::text(field, kit::TextRule::Detected), QString::fromUtf8("门禁"));
    EXPECT_NE(kit::text(field, kit::TextRule::Utf8), QString::fromUtf8("门禁"));
    std::memset(field, 0, sizeof field);
    std::memcpy(field, utf8.constData(), utf8.size());
    EXPECT_EQ(kit::text(field, kit::TextRule::Detected), QString::fromUtf8("门禁"));
    EXPECT_EQ(kit::text(field, kit::TextRule::Utf8), QString::fromUtf8("门禁"));
    // A UTF-8 sequence cut by the field's end is not valid UTF-8.
    EXPECT_EQ(kit::text(utf8.constData(), 4, kit::TextRule::Detected),
              QTextCodec::codecForName("GBK")->toUnicode(utf8.left(4)));
}

TEST_F(KitTest, TheCutterRunsOnTypedText) {
    QLineEdit edit;
    QObject::connect(&edit, &QLineEdit::textEdited, [&] { kit::cutEdit(&edit, 7); });
    guitest::typeInto(&edit, QString::fromUtf8("ab中文字"));
    EXPECT_EQ(edit.text(), QString::fromUtf8("ab中"));
    guitest::typeInto(&edit, QString::fromUtf8("abc\xF0\x9F\x98\x80\xF0\x9F\x98\x80"));
    EXPECT_EQ(edit.text(), QString::fromUtf8("abc\xF0\x9F\x98\x80"));
}

TEST(Kit, CombosKeepAValueTheyCannotShow) {
    QComboBox box;
    kit::addCodes(&box, {{0, "无校验"}, {1, "偶校验"}, {2, "奇校验"}});
    EXPECT_EQ(box.itemText(1), QString::fromUtf8("1-偶校验"));
    EXPECT_EQ(box.itemData(1).toInt(), 1);

    kit::selectByData(&box, 2);
    EXPECT_EQ(box.currentIndex(), 2);
    kit::selectByData(&box, 255);
    EXPECT_EQ(box.currentIndex(), -1);
    EXPECT_EQ(kit::comboData(&box), 255) << "written back unchanged";
    box.setCurrentIndex(0);  // the user chose
    EXPECT_EQ(kit::comboData(&box), 0);
    kit::selectByData(&box, 1);
    EXPECT_EQ(kit::comboData(&box), 1);

    kit::selectByIndex(&box, 7);
    EXPECT_EQ(box.currentIndex(), -1);
    EXPECT_EQ(kit::comboIndex(&box), 7);
    // The box shows the value it keeps, as a box whose item it were would.
    QComboBox shown;
    shown.addItem(QString::fromUtf8("7（未知）"));
    for (QComboBox* b : {&box, &shown}) b->resize(160, 30);
    EXPECT_EQ(box.grab().toImage(), shown.grab().toImage());
    kit::selectByIndex(&box, 1);
    EXPECT_EQ(kit::comboIndex(&box), 1);

    QComboBox empty;
    EXPECT_EQ(kit::comboData(&empty), 0) << "never -1 or 255";

    QCheckBox check;
    kit::showFlag(&check, 5);
    EXPECT_TRUE(check.isChecked());
    EXPECT_EQ(kit::flag(&check), 1);
    EXPECT_EQ(kit::flag(&check, kit::Sense::Inverted), 0);
    kit::showFlag(&check, 0, kit::Sense::Inverted);
    EXPECT_TRUE(check.isChecked());
}

TEST(Kit, NumberListsAndStateTexts) {
    struct Case {
        const char* text;
        size_t room;
        kit::ListRule rule;
        const char* expect;
    };
    const Case cases[] = {
        {"1,2,5", 8, {}, "1,2,5"}, {"1, x,-3,2.5,7", 8, {}, "1,7"},
        {"1,2,3,4", 2, {}, "1,2"}, {"0,5,256", 8, {255, true}, "5"},
        {"", 8, {}, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kit::joinList(kit::parseList(c.text, c.room, c.rule)), c.expect) << c.text;

    unsigned char wide[6] = {};
    EXPECT_EQ(kit::storeList(wide, 2, 3, "1,65535,300,9", {65535}), 3u);
    EXPECT_EQ(wide[2], 0xFF);
    EXPECT_EQ(kit::listText(wide, 2, 3, 3, {65535}), "1,65535,300");
    EXPECT_EQ(kit::listText(wide, 2, 200, 3, {65535}), "1,65535,300") << "a count past the room";
    const unsigned char bytes[4] = {4, 0, 6, 0};
    EXPECT_EQ(kit::listText(bytes, 1, 4, 4, {255, true}), "4");

    EXPECT_EQ(kit::stateText({{0, "关"}, {1, "开"}}, 1), QString::fromUtf8("开"));
    EXPECT_EQ(kit::stateText({{0, "关"}, {1, "开"}}, 9), "UNKNOWN");
}

TEST(Kit, TimesAndTimesTheEditCannotShow) {
    Np_Time t{2024, 2, 29, 23, 59, 58, 0};
    EXPECT_EQ(kit::timeText(t), "2024-02-29 23:59:58");
    const Np_Time back = kit::toNpTime(kit::fromNpTime(t));
    EXPECT_EQ(std::memcmp(&back, &t, sizeof t), 0);

    QDateTimeEdit edit;
    const Np_Time bad{2024, 13, 1, 24, 0, 0, 0};
    const QByteArray raw(reinterpret_cast<const char*>(&bad), sizeof bad);
    kit::showDateTime(&edit, kit::fromNpTime(t), QByteArray());
    kit::showDateTime(&edit, kit::fromNpTime(bad), raw);
    EXPECT_EQ(edit.text(), QString::fromUtf8("未设置")) << "not set, not the time shown before";
    EXPECT_EQ(kit::keptRaw(&edit), raw);
    edit.setDateTime(edit.dateTime().addSecs(1));  // the user edits it
    EXPECT_TRUE(kit::keptRaw(&edit).isEmpty());
}

TEST_F(KitTest, IdRefillNeverPassesTheListsRoom) {
    auto& unit = addDevice(100);
    Np_IdList list{};
    list.count = 1000;  // a device claiming more than the record holds
    for (int i = 0; i < 280; ++i) list.ids[i] = static_cast<uint8_t>(i + 1);
    unit.device->SetHandler(1044, [&](const devsim::Request& req) {
        EXPECT_EQ(req.plain.at(0), 3);  // the kind
        return devsim::StatusPayload(0, guitest::bytesOf(list));
    });
    ClickedComboBox box;
    kit::bindIdRefill(&box, 3, &page);
    box.addItem("stale");
    box.show();
    QTest::mousePress(&box, Qt::LeftButton);
    box.hidePopup();
    EXPECT_EQ(box.count(), 280);
    EXPECT_EQ(box.itemText(0), "1");
    EXPECT_EQ(kit::idValue(&box), 1);

    unit.device->SetFault(1044, {devsim::Fault::ResultCode, 8});
    kit::refillIds(&box, 3);
    EXPECT_EQ(box.count(), 0);
    EXPECT_TRUE(prompt.boxes.empty()) << "a failed refill shows nothing";
}

namespace {

// What a group's write asks before the current device gave the group: the
// one question, whatever the group is.
void expectUnreadQuestion(guitest::ScriptedPrompt& prompt, const char* group) {
    const Box b = prompt.take();
    EXPECT_EQ(b.kind, Prompt::Question);
    EXPECT_EQ(b.title, QString::fromUtf8("二次确认"));
    EXPECT_EQ(b.text, QString::fromUtf8("未获取本设备的%1，未输入的项将按显示写入，请确认是否进行操作！！！")
                          .arg(QString::fromUtf8(group)));
}

}  // namespace

// A write of what a group shows is made only with its group: a page cannot
// send a form it reads without the question.
static_assert(!std::is_convertible_v<kit::GroupWrite, kit::Op>);

// A group's write asks until the current device gave the group or the user
// agreed; the group's read, and only a successful one, ends the question;
// another device current, or a new login of the same, brings it back.
TEST_F(KitTest, AGroupsWriteAsksUntilTheCurrentDeviceGaveItOrTheUserAgreed) {
    kit::Group group(&page, "组");
    int sent = 0;
    const auto write = [&] { return kit::run(&page, kit::Write.of(group), [&](int) { return ++sent; }); };
    const auto read = [&](int result) {
        return kit::run(&page, kit::Read.of(group), [&](int) { return result; });
    };
    auto& first = addDevice(102, "first");

    // A fresh start: asked, and No sends nothing.
    prompt.answers = {false};
    EXPECT_EQ(write(), kit::Outcome::Declined);
    expectUnreadQuestion(prompt, "组");
    EXPECT_EQ(sent, 0);
    // A failed read gives nothing of the device.
    read(-1);
    EXPECT_EQ(prompt.take().kind, Prompt::Warning);
    prompt.answers = {false};
    EXPECT_EQ(write(), kit::Outcome::Declined);
    expectUnreadQuestion(prompt, "组");
    // Read: no question, as often as the user writes.
    read(0);
    EXPECT_EQ(prompt.take().text, QString::fromUtf8("执行成功！"));
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(write());
        EXPECT_EQ(prompt.take().text, QString::fromUtf8("执行成功！"));
    }
    EXPECT_EQ(sent, 2);

    // Another device current, and the first again: what it gave has gone
    // from the page, and the write asks again.
    addDevice(102, "second");
    DeviceRegistry::instance().setCurrent("first");
    prompt.answers = {false};
    EXPECT_EQ(write(), kit::Outcome::Declined);
    expectUnreadQuestion(prompt, "组");

    // On the second: agreed once, asked no more.
    DeviceRegistry::instance().setCurrent("second");
    prompt.answers = {true};
    EXPECT_TRUE(write());
    EXPECT_EQ(prompt.takeAfterQuestion().text, QString::fromUtf8("执行成功！"));
    EXPECT_TRUE(write());
    EXPECT_EQ(prompt.take().text, QString::fromUtf8("执行成功！"));
    EXPECT_EQ(sent, 4);

    DeviceRegistry::instance().setCurrent("first");
    read(0);
    prompt.takeAll();
    // A new login of the current device is not the one that was read.
    login(first);
    prompt.answers = {false};
    EXPECT_EQ(write(), kit::Outcome::Declined);
    expectUnreadQuestion(prompt, "组");

    // A press of several steps asks once, before the first.
    addDevice(102, "third");
    prompt.answers = {true};
    kit::Steps steps(&page, kit::Write.of(group));
    steps.run(kit::BelowZeroTight, [&](int) { return ++sent; });
    steps.run(kit::BelowZeroTight, [&](int) { return ++sent; });
    EXPECT_TRUE(steps.finish());
    EXPECT_EQ(prompt.takeAfterQuestion().text, QString::fromUtf8("执行成功！"));
    EXPECT_EQ(sent, 6);
}

namespace {
struct FourEntries {
    uint8_t values[4];
};
// A kept table is made with the page that shows it, or not at all.
static_assert(!std::is_default_constructible_v<kit::EntryTable<FourEntries>>);
static_assert(!std::is_copy_constructible_v<kit::EntryTable<FourEntries>>);
}  // namespace

// A kept table is the device's it was read from, and its write asks as any
// group's does.
TEST_F(KitTest, AnEntryTableFollowsItsPagesDeviceAndAsksBeforeWritingOneNeverRead) {
    int shownValue = -1;
    int replaced = 0;  // what the page keeps beside the table goes with it
    kit::EntryTable<FourEntries> table(&page, "表");
    table.setHooks([&](FourEntries& t, int entry) { t.values[entry] = static_cast<uint8_t>(shownValue); },
                   [&](const FourEntries& t, int entry) { shownValue = t.values[entry]; },
                   [&] { ++replaced; });
    // The table written as the page writes it: what it sends, or nothing.
    std::vector<devsim::Bytes> sent;
    const auto write = [&](const std::function<bool()>& accept = {}) {
        const FourEntries* t = table.forWrite(accept);
        if (!t) return;
        const FourEntries copy = *t;
        kit::run(&page, kit::Write.of(table), [&](int) {
            sent.push_back(guitest::bytesOf(copy));
            return 0;
        });
    };
    addDevice(102, "first");
    replaced = 0;

    // Never read: the write asks, and No sends nothing.
    prompt.answers = {false};
    write();
    expectUnreadQuestion(prompt, "表");
    EXPECT_TRUE(sent.empty());

    // Read: written as it stands, with no question.
    table.take(FourEntries{{10, 20, 30, 40}}, 0);
    EXPECT_EQ(shownValue, 10);
    shownValue = 11;
    table.select(2);
    EXPECT_EQ(shownValue, 30);
    write();
    EXPECT_EQ(prompt.take().text, QString::fromUtf8("执行成功！"));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], guitest::bytesOf(FourEntries{{11, 20, 30, 40}}));
    EXPECT_EQ(replaced, 1);

    // Another device: the shown entry shows its fresh table at once, the page calls nothing.
    addDevice(102, "second");
    EXPECT_EQ(shownValue, 0);
    EXPECT_EQ(replaced, 2);
    prompt.answers = {false};
    write();
    expectUnreadQuestion(prompt, "表");
    shownValue = 7;  // typed for the second
    prompt.answers = {true};
    write();
    EXPECT_EQ(prompt.takeAfterQuestion().text, QString::fromUtf8("执行成功！"));
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1], guitest::bytesOf(FourEntries{{0, 0, 7, 0}}));
    write();
    EXPECT_EQ(prompt.take().text, QString::fromUtf8("执行成功！")) << "agreed once for this device";

    // Back on the first: nothing of either copy, and the question again.
    DeviceRegistry::instance().setCurrent("first");
    EXPECT_EQ(shownValue, 0);
    prompt.answers = {false};
    write();
    expectUnreadQuestion(prompt, "表");

    // A check that refuses comes before the question.
    write([] { return false; });
    EXPECT_TRUE(prompt.boxes.empty());
    EXPECT_EQ(sent.size(), 3u);
}

TEST_F(KitTest, EntryNumbersRefuseTheFirstEntryInTheTablesOrder) {
    QComboBox selector;
    for (const char* n : {"1", "2", "3", "4"}) selector.addItem(n);
    QLineEdit a, b;
    kit::EntryNumbers numbers;
    numbers.setEdits(&selector, "行", {{&a, "甲"}, {&b, "乙"}}, -10, 10, kit::EntryNumbers::Read::Edited);
    const auto refusal = [&](int shown) {
        kit::Fields f(&page);
        numbers.check(f, shown);
        return f.ok() ? QString() : prompt.take().text;
    };

    guitest::typeInto(&b, "-");
    EXPECT_TRUE(numbers.leave(2, &a)) << "untouched";
    EXPECT_FALSE(numbers.leave(2, &b));
    guitest::typeInto(&a, "x");
    EXPECT_FALSE(numbers.leave(3, &a));
    EXPECT_FALSE(numbers.leave(3, &b));

    // Entry 1 on show comes before the entries behind it.
    guitest::typeInto(&a, "11");
    b.setText("0");
    EXPECT_EQ(refusal(1), QString::fromUtf8("行2 甲的取值范围为-10~10"));
    guitest::typeInto(&a, "5");
    EXPECT_EQ(refusal(1), QString::fromUtf8("行3 乙的取值范围为-10~10"));

    numbers.restore(3);
    EXPECT_EQ(a.text(), "x");
    EXPECT_EQ(b.text(), "-");
    EXPECT_TRUE(a.isModified() && b.isModified()) << "read, and refused, as typed";
    guitest::typeInto(&a, "1");
    guitest::typeInto(&b, "2");
    EXPECT_TRUE(numbers.leave(3, &a));
    EXPECT_TRUE(numbers.leave(3, &b));
    EXPECT_EQ(refusal(3), QString::fromUtf8("行3 乙的取值范围为-10~10")) << "the one behind still waits";
    numbers.forget();
    EXPECT_EQ(refusal(3), QString());
}

namespace {

const std::string kSaved = "{\"data\": []}\r\n";

// The whole-file write every file the program replaces goes through, held
// to what the SDK's exports are: its status, 0 or -9.
int saveAt(const std::string& path) {
    kit::SaveTarget target(QString::fromStdString(path));
    return kit::saveWhole(target, kSaved.data(), static_cast<qint64>(kSaved.size()));
}

}  // namespace

TEST(KitFiles, AReplacedFileKeepsItsModeOwnerAttributesAndLinks) {
    tsltest::ExpectEachTargetKeepsItsModeAndOwner(saveAt, kSaved);
    tsltest::ExpectEachTargetKeepsItsAttributesAndLinks(saveAt, kSaved);
}

TEST(KitFiles, NoTemporaryIsEverWiderThanTheOldFile) {
    tsltest::ExpectNoTemporaryIsEverWider(saveAt);
}

TEST(KitFiles, LinksPlantedInSharedFoldersAreRefused) {
    tsltest::ExpectLinksPlantedInSharedFoldersAreRefused(saveAt, kSaved);
}

TEST(KitFiles, AnotherUsersFileIsWrittenInPlace) {
    tsltest::ExpectAnotherUsersFileIsWrittenInPlace(saveAt, kSaved);
}

TEST(KitFiles, AFolderThatRefusesATemporaryIsWrittenInPlace) {
    tsltest::ExpectWrittenInPlaceWhereTheFolderRefuses(saveAt, kSaved);
}

// Workbooks and structure files run to many pages; the full disk needs more
// than the old file's one.
TEST(KitFiles, AFailedWriteInPlaceLeavesTheOldFile) {
    const std::string large(3 * 4096 + 17, 's');
    tsltest::ExpectAFailedWriteInPlaceLeavesTheOldFile(
        [&](const std::string& path) {
            kit::SaveTarget target(QString::fromStdString(path));
            return kit::saveWhole(target, large.data(), static_cast<qint64>(large.size()));
        },
        large, {});
}

TEST(KitFiles, AnotherUsersFileInASharedFolderIsRefused) {
    tsltest::ExpectAnotherUsersFileInASharedFolderIsRefused(saveAt, kSaved, true);
}

TEST(KitFiles, OnlyARegularFileIsWritten) {
    tsltest::ExpectOnlyRegularFilesAreWritten(saveAt);
}
