#include "GuiHarness.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <QThread>

#include "TslDev.h"

namespace guitest {

void ScriptedPrompt::information(QWidget*, const QString& title, const QString& text) {
    boxes.push_back({Information, title, text});
}

void ScriptedPrompt::warning(QWidget*, const QString& title, const QString& text) {
    boxes.push_back({Warning, title, text});
}

// question() compares against this exact text, so the program's wording and this template must
// match character for character.
QString ScriptedPrompt::unreadQuestion(const char* group) {
    return QString::fromUtf8("未获取本设备的%1，未输入的项将按显示写入，请确认是否进行操作！！！")
        .arg(QString::fromUtf8(group));
}

bool ScriptedPrompt::question(QWidget*, const QString& title, const QString& text) {
    // Each agreed group is erased on its first match, so one entry answers one question; listing a
    // group twice answers it twice.
    for (auto it = agreedUnread.begin(); it != agreedUnread.end(); ++it) {
        if (text != unreadQuestion(it->toUtf8().constData())) continue;
        EXPECT_EQ(title, QString::fromUtf8("二次确认"));
        agreedUnread.erase(it);
        return true;
    }
    // Only questions no agreed group matched are recorded and drawn from `answers`; an empty queue
    // answers No and fails the test.
    boxes.push_back({Question, title, text});
    if (answers.empty()) {
        ADD_FAILURE() << "unscripted question: " << text.toStdString();
        return false;
    }
    const bool yes = answers.front();
    answers.pop_front();
    return yes;
}

// Open and save dialogs share one queue, so names are used in the order the dialogs appear; an
// empty queue returns an empty string.
QString ScriptedPrompt::nextFile(Kind kind, const QString& caption) {
    boxes.push_back({kind, caption, QString()});
    if (files.empty()) {
        ADD_FAILURE() << "unscripted file dialog: " << caption.toStdString();
        return QString();
    }
    const QString f = files.front();
    files.pop_front();
    return f;
}

QString ScriptedPrompt::openFileName(QWidget*, const QString& caption, const QString&, const QString&) {
    return nextFile(OpenFile, caption);
}

QString ScriptedPrompt::saveFileName(QWidget*, const QString& caption, const QString&, const QString&) {
    return nextFile(SaveFile, caption);
}

Box ScriptedPrompt::take() {
    EXPECT_EQ(boxes.size(), 1u) << "expected exactly one box";
    // With no box, an empty Information box is returned so the test can go on after the failed
    // check; with several, the last one is returned.
    Box b = boxes.empty() ? Box{Information, QString(), QString()} : boxes.back();
    boxes.clear();
    return b;
}

Box ScriptedPrompt::takeAfterQuestion() {
    EXPECT_EQ(boxes.size(), 2u) << "expected a question and one box";
    EXPECT_TRUE(!boxes.empty() && boxes.front().kind == Question) << "expected a question first";
    // With fewer than two boxes an empty Information box is returned, otherwise the last one.
    Box b = boxes.size() < 2 ? Box{Information, QString(), QString()} : boxes.back();
    boxes.clear();
    return b;
}

std::vector<Box> ScriptedPrompt::takeAll() {
    std::vector<Box> all;
    all.swap(boxes);
    return all;
}

devsim::Bytes SimUnit::lastPayload(uint32_t cmd) const {
    const auto all = requests(cmd);
    EXPECT_FALSE(all.empty()) << "the simulator got no request " << cmd;
    return all.empty() ? devsim::Bytes{} : all.back().plain;
}

void GuiTest::SetUp() {
    ASSERT_TRUE(dir_.isValid());
    oldCwd_ = QDir::currentPath();
    // Relative paths the program writes now land in the temporary folder; TearDown restores the
    // old folder.
    ASSERT_TRUE(QDir::setCurrent(dir_.path()));
    // The reset comes before setting the list path, so no earlier test's devices or file carry
    // over.
    DeviceRegistry::instance().resetForTests();
    DeviceRegistry::instance().list().setFilePath(dir_.filePath("devices.bin"));
    Prompt::install(&prompt);
    Clock::install(&clock);
}

void GuiTest::TearDown() {
    // Leftover queued calls belong to this test's objects, already gone.
    QCoreApplication::processEvents();
    // Only units with a positive handle were logged in; clearing `units` afterwards stops each
    // server once its session is closed.
    for (auto& unit : units)
        if (unit->handle > 0) TSL_NET_DEV_Logout(unit->handle);
    units.clear();
    DeviceRegistry::instance().resetForTests();
    Prompt::install(nullptr);
    Clock::install(nullptr);
    // Leftover answers, files or agreed groups mean the test expected a prompt the program never
    // showed.
    EXPECT_TRUE(prompt.answers.empty()) << "scripted answers left unused";
    EXPECT_TRUE(prompt.files.empty()) << "scripted file names left unused";
    EXPECT_TRUE(prompt.agreedUnread.empty()) << "a group agreed to was never asked for";
    QDir::setCurrent(oldCwd_);
}

SimUnit& GuiTest::addDevice(int type, std::string name, bool doLogin, bool makeCurrent) {
    auto unit = std::make_unique<SimUnit>();
    unit->device = std::make_shared<devsim::SimDevice>(static_cast<uint32_t>(type));
    unit->device->SetLiveEvents(devsim::LiveEvents{true});  // a test that wants events turns them on
    unit->server = std::make_unique<devsim::SimServer>(unit->device);
    // The default name counts existing units plus one: type 3 added as the second unit is named
    // "3-2".
    unit->name = name.empty() ? std::to_string(type) + "-" + std::to_string(units.size() + 1) : name;
    Device d;
    d.name = unit->name;
    d.ip = "127.0.0.1";
    d.port = unit->server->Port();
    d.type = type;
    d.username = "admin";
    d.password = "admin123";
    // A failed add is only an expectation failure, so the unit is still kept and may be logged in.
    EXPECT_EQ(DeviceRegistry::instance().add(d), 0);
    units.push_back(std::move(unit));
    SimUnit& u = *units.back();
    if (doLogin) login(u);
    if (makeCurrent) DeviceRegistry::instance().setCurrent(u.name);
    return u;
}

void GuiTest::login(SimUnit& unit) {
    Device d;
    d.name = unit.name;
    ASSERT_EQ(DeviceRegistry::instance().get(d), 0);
    Np_LoginInfo info{};
    unit.handle =
        TSL_NET_DEV_Login(d.type, d.ip.c_str(), d.port, d.username.c_str(), d.password.c_str(), 5000, &info);
    ASSERT_GT(unit.handle, 0) << "login to the simulated device " << unit.name;
    // Storing the handle and information block in the registry lets program code use this session
    // as its own.
    DeviceRegistry::instance().setHandle(unit.name, unit.handle);
    DeviceRegistry::instance().setInfoBlock(unit.name, info);
}

void click(QObject* root, const char* name) {
    auto* button = child<QAbstractButton>(root, name);
    ASSERT_NE(button, nullptr);
    // A disabled button fails here, since clicking it would silently do nothing.
    ASSERT_TRUE(button->isEnabled()) << name << " is disabled";
    button->click();
}

void typeInto(QLineEdit* edit, const QString& text, bool clearFirst) {
    ASSERT_NE(edit, nullptr);
    // Clearing through a Backspace key event makes the edit's handlers see the clearing as a user
    // edit.
    if (clearFirst) {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
    }
    // One key event per character (a surrogate pair travels as one text).
    for (int i = 0; i < text.size(); ++i) {
        QString piece = text.mid(i, 1);
        // A high surrogate with a following unit is sent with it as one text, and i++ skips the
        // low half; a lone one at the end is sent alone.
        if (text.at(i).isHighSurrogate() && i + 1 < text.size()) piece = text.mid(i++, 2);
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, piece);
        QCoreApplication::sendEvent(edit, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, piece);
        QCoreApplication::sendEvent(edit, &release);
    }
}

bool waitFor(const std::function<bool()>& done, int ms) {
    QElapsedTimer timer;
    timer.start();
    // done() is checked before the time limit, so a condition already true returns true even when
    // ms is 0.
    while (!done()) {
        if (timer.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}

}  // namespace guitest
