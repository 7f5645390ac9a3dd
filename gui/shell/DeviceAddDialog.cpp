#include "DeviceAddDialog.h"

#include "DeviceTypes.h"
#include "PageKitMessages.h"
#include "PageKitNumbers.h"
#include "PasswordRules.h"

namespace {
constexpr int kOfferedPort = 6500;  // for a found device that names none
constexpr int kLowestPort = 1;
constexpr int kHighestPort = 65535;
}  // namespace

DeviceAddDialog::DeviceAddDialog(bool edit, const Device& device, QWidget* parent)
    : QDialog(parent), device_(device) {
    ui.setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    for (int i = 0; i < kTypeCount; ++i)
        ui.devTypeComboBox->addItem(QString::fromUtf8(kTypeNames[i]), kFirstType + i);

    if (edit) {
        setWindowTitle(QString::fromUtf8("设备属性"));
        ui.addButton->setText(QString::fromUtf8("修改"));
        ui.devNameEdit->setReadOnly(true);  // the registry's key
        ui.devTypeComboBox->setEnabled(false);
        ui.usernameEdit->setText(QString::fromStdString(device.username));
    } else {
        setWindowTitle(QString::fromUtf8("设备添加"));
        ui.usernameEdit->setText(QStringLiteral("admin"));
    }
    const int type = ui.devTypeComboBox->findData(device.type);
    if (type >= 0) ui.devTypeComboBox->setCurrentIndex(type);
    ui.devNameEdit->setText(QString::fromStdString(device.name));
    ui.devIpEdit->setText(QString::fromStdString(device.ip));
    // An edit shows the port the list holds, 0 too, so that "修改" refuses it
    // rather than saving a port the user never saw.
    ui.devPortEdit->setText(QString::number(!edit && device.port == 0 ? kOfferedPort : device.port));
    applyPasswordRules(ui.passwordEdit);
    ui.passwordEdit->setText(QString::fromStdString(device.password));
}

DeviceAddDialog::~DeviceAddDialog() = default;

void DeviceAddDialog::setActivateMode() {
    setWindowTitle(QString::fromUtf8("设备添加并激活"));
    ui.addButton->setText(QString::fromUtf8("添加并激活"));
    activating_ = true;
}

// What is refused leaves the form open as typed, and nothing is handed on.
void DeviceAddDialog::on_addButton_clicked() {
    kit::Fields f(this);
    const QString ip = f.address(ui.devIpEdit, QString::fromUtf8("设备地址"));
    const int port =
        f.number<int32_t>(ui.devPortEdit, QString::fromUtf8("设备端口"), kLowestPort, kHighestPort);
    if (!f.ok()) return;
    const QString password = ui.passwordEdit->text();
    // Activation gives the device this password.
    if (activating_ && !kit::newPasswordGiven(this, password)) return;
    Device d = device_;
    d.name = ui.devNameEdit->text().toStdString();
    d.ip = ip.toStdString();
    d.username = ui.usernameEdit->text().toStdString();
    d.password = password.toStdString();
    d.port = port;
    d.type = ui.devTypeComboBox->currentData().toInt();
    emit AddDevice(d);
    close();
}

void DeviceAddDialog::on_cancelButton_clicked() {
    close();
}

void DeviceAddDialog::on_passwordCheckBox_stateChanged(int state) {
    showPassword(ui.passwordEdit, state == Qt::Checked);
}
