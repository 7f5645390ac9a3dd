// Page kit: the boxes every page shows. Every message is a box titled "提示"
// with an OK button only; failures carry the status code and its text from
// the registry's table.
#pragma once

#include <QString>

#include <string>

class QWidget;

namespace kit {

extern const char* const kTitle;  // "提示"

// Failure texts, %1 the code and %2 its registry text. The two everyday ones
// differ in one blank after the comma: reads are worded with it, writes
// without, and a page that words a failure its own way keeps to the same form.
inline constexpr char kSpacedFailure[] = "执行失败！ret = %1, %2";
inline constexpr char kTightFailure[] = "执行失败！ret = %1,%2";

enum class FailText {
    Read,   // kSpacedFailure
    Write,  // kTightFailure
};

// The registry's text of a status code as display text.
QString errorText(int code);
// `pattern` filled with the code and its registry text.
QString failureText(const char* pattern, int code);
QString failureText(int code, FailText form);
void showSuccess(QWidget* parent);
void showFailure(QWidget* parent, int code, FailText form);
void inform(QWidget* parent, const QString& text);
void warn(QWidget* parent, const QString& text);
// "二次确认" / "请确认是否进行操作！！！"; true only for Yes.
bool confirm(QWidget* parent);
// "二次确认" with a question of the caller's, for a step whose cost the
// plain question would not name; true only for Yes.
bool confirm(QWidget* parent, const QString& question);
// "二次确认" before an operation that wipes what a whole device holds (its
// settings, its storage), naming the device and the operation, so that a
// slip in a menu or the wrong device chosen is caught. True only for Yes.
bool confirmWipe(QWidget* parent, const std::string& device, const char* operation);
// "二次确认" before a group of a page that the current device never gave is
// written: it names the group and says that what was not typed goes as it
// shows. True only for Yes.
bool confirmUnread(QWidget* parent, const char* group);
// After a change of the saved device list: true when it was written, else
// false with the box that says it was not (the change holds for the
// session) and why: the reason the box at start gave (another program holds
// it, it cannot be locked, ...), the lock lost, or the system's text.
bool listSaved(QWidget* parent);
// A password about to be given to a device: false, with a box, when it is
// empty, since a login with no password would then succeed.
bool newPasswordGiven(QWidget* parent, const QString& password);
// An account about to be written to a device: false, with a box naming
// `user`, when PasswordRules refuse its password.
bool accountPasswordGiven(QWidget* parent, const QString& user, const QString& password, bool enabled,
                          bool configures);
// After the device took a new password: the saved list takes it too, so the
// next login uses it, and one box says how both went: "执行成功！", or that
// the device has the password and the list could not be saved.
void keepNewPassword(QWidget* parent, const std::string& device, const std::string& password);

}  // namespace kit
