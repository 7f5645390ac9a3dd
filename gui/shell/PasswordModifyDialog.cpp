/*
 * Sets a new password on the current device. Both edits must match and pass the password rules,
 * and the call runs through kit::wait. A failure is reported, and a success is kept for the device
 * through kit::keepNewPassword.
 */
#include "PasswordModifyDialog.h"

#include "DeviceRegistry.h"
#include "PageKitMessages.h"
#include "PageKitRunner.h"
#include "PasswordRules.h"
#include "TslDev.h"

PasswordModifyDialog::PasswordModifyDialog(QWidget* parent) : QDialog(parent) {
    ui.setupUi(this);
    applyPasswordRules(ui.passwordEdit);
    applyPasswordRules(ui.rePasswordEdit);
}

PasswordModifyDialog::~PasswordModifyDialog() = default;

void PasswordModifyDialog::on_setButton_clicked() {
    const QString password = ui.passwordEdit->text();
    if (!kit::newPasswordGiven(this, password)) return;
    if (password != ui.rePasswordEdit->text()) {
        kit::warn(this, QString::fromUtf8("两次密码不一致！"));
        return;
    }
    DeviceRegistry& registry = DeviceRegistry::instance();
    const QByteArray text = password.toUtf8();
    const std::string device = registry.currentName();
    const int handle = registry.currentHandle();
    int result = 0;
    // The saved password changes for the device the call went to.
    if (!kit::wait(this, [&] { result = TSL_NET_DEV_SetPassword(handle, text.constData()); })) return;
    if (result < 0)
        kit::showFailure(this, result, kit::FailText::Write);
    else
        kit::keepNewPassword(this, device, text.toStdString());
    // The dialog closes after a failure as well as after a success.
    close();
}

void PasswordModifyDialog::on_cancelButton_clicked() {
    close();
}

// One box shows or hides both edits together.
void PasswordModifyDialog::on_passwordCheckBox_stateChanged(int state) {
    showPassword(ui.passwordEdit, state == Qt::Checked);
    showPassword(ui.rePasswordEdit, state == Qt::Checked);
}
