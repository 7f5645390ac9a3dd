/*
 * Builds and shows the standard boxes through the prompt seam, each titled kTitle. Failure texts
 * fill a UTF-8 pattern with the code and the registry's text for it, which is read as local 8-bit.
 * The confirmations share one "二次确认" question box. The list and password helpers warn and then
 * return false, so a caller can stop on one test.
 */
#include "PageKitMessages.h"

#include "DeviceRegistry.h"
#include "PasswordRules.h"
#include "Prompt.h"

namespace kit {

const char* const kTitle = "提示";

namespace {
QString title() {
    return QString::fromUtf8(kTitle);
}
}  // namespace

QString errorText(int code) {
    return QString::fromLocal8Bit(DeviceRegistry::errorText(code).c_str());
}

QString failureText(const char* pattern, int code) {
    // %1 takes the code and %2 its text, in that order.
    return QString::fromUtf8(pattern).arg(code).arg(errorText(code));
}

QString failureText(int code, FailText form) {
    // Read picks the spaced form; any other value picks the tight one.
    return failureText(form == FailText::Read ? kSpacedFailure : kTightFailure, code);
}

void showSuccess(QWidget* parent) {
    Prompt::current().information(parent, title(), QString::fromUtf8("执行成功！"));
}

void showFailure(QWidget* parent, int code, FailText form) {
    warn(parent, failureText(code, form));
}

void inform(QWidget* parent, const QString& text) {
    Prompt::current().information(parent, title(), text);
}

void warn(QWidget* parent, const QString& text) {
    Prompt::current().warning(parent, title(), text);
}

bool confirm(QWidget* parent) {
    return confirm(parent, QString::fromUtf8("请确认是否进行操作！！！"));
}

bool confirm(QWidget* parent, const QString& question) {
    return Prompt::current().question(parent, QString::fromUtf8("二次确认"), question);
}

bool confirmWipe(QWidget* parent, const std::string& device, const char* operation) {
    // The device name is read as UTF-8 from std::string.
    return confirm(parent, QString::fromUtf8("将对设备“%1”执行“%2”，请确认是否进行操作！！！")
                               .arg(QString::fromStdString(device), QString::fromUtf8(operation)));
}

bool confirmUnread(QWidget* parent, const char* group) {
    return confirm(parent,
                   QString::fromUtf8("未获取本设备的%1，未输入的项将按显示写入，请确认是否进行操作！！！")
                       .arg(QString::fromUtf8(group)));
}

namespace {

// A box's text about the list, and below it why the list was not written.
QString withListReason(const char* text) {
    const QString why = DeviceRegistry::instance().list().unsavedText();
    // The newline is added only when there is a reason to show.
    return QString::fromUtf8(text) + (why.isEmpty() ? QString() : QLatin1Char('\n') + why);
}

}  // namespace

bool listSaved(QWidget* parent) {
    // A list that was saved shows no box.
    if (DeviceRegistry::instance().list().saved()) return true;
    warn(parent, withListReason("设备列表保存失败！"));
    return false;
}

bool accountPasswordGiven(QWidget* parent, const QString& user, const QString& password, bool enabled,
                          bool configures) {
    if (accountPasswordAccepted(password, enabled, configures)) return true;
    warn(parent, QString::fromUtf8("用户%1的密码不能为空！").arg(user));
    return false;
}

bool newPasswordGiven(QWidget* parent, const QString& password) {
    if (!password.isEmpty()) return true;
    warn(parent, QString::fromUtf8("新密码不能为空！"));
    return false;
}

void keepNewPassword(QWidget* parent, const std::string& device, const std::string& password) {
    DeviceRegistry& registry = DeviceRegistry::instance();
    // A device no longer in the list has no saved password to change.
    if (registry.keepPassword(device, password) == 0 && !registry.list().saved()) {
        warn(parent, withListReason("设备密码已修改，但设备列表保存失败！"));
        return;
    }
    showSuccess(parent);
}

}  // namespace kit
