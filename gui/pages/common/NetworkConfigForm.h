// The page of the settings every device shares: name and model, clock,
// network interfaces, NTP client and the two RS485 ports.
#pragma once

#include <QWidget>

#include "DeviceHeld.h"
#include "ui_NetworkConfigForm.h"

// Only a pointer is held, so the timer's full header is needed in the source file alone.
class QTimer;

class NetworkConfigForm : public QWidget {
    Q_OBJECT
  public:
    explicit NetworkConfigForm(QWidget* parent = nullptr);
    ~NetworkConfigForm() override;

  private Q_SLOTS:
    void on_timeGetButton_clicked();
    void on_timeSetButton_clicked();
    void on_timeSyncCheckBox_stateChanged(int state);
    void on_netGetButton_clicked();
    void on_netSetButton_clicked();
    void on_ntpGetButton_clicked();
    void on_ntpSetButton_clicked();
    void on_rs485GetButton_clicked();
    void on_rs485SetButton_clicked();
    void on_baseGetButton_clicked();
    void on_baseSetButton_clicked();
    void on_nameEdit_textEdited(const QString& text);
    void on_modelEdit_textEdited(const QString& text);

  private:
    void showClock();
    bool firstCard() const;

    // Owned by the form and deleted in its destructor; it runs only while the sync box is checked.
    QTimer* clock_;
    Ui::NetworkConfigFormClass ui;
    // Each group is passed to the Read.of and Write.of calls of its section's get and set buttons;
    // the clock calls use none.
    kit::Group network_{this, "网络配置"};
    kit::Group ntp_{this, "NTP配置"};
    kit::Group rs485_{this, "RS485配置"};
    kit::Group base_{this, "基础信息"};
};
