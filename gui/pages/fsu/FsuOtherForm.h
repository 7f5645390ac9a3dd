// The monitoring unit's remaining operations: output and siren control, the
// structure file and the register maps it carries, the register table as a
// CSV file, the clearing of the table head and the descriptions, and the
// data the unit pushes on its own, shown as it comes.
#pragma once

#include <QStandardItemModel>
#include <QWidget>

#include <cstdint>

#include "CallbackRelay.h"
#include "DeviceHeld.h"
#include "PageKitEvents.h"
#include "TslFsu.h"
#include "ui_FsuOtherForm.h"

class FsuOtherForm : public QWidget {
    Q_OBJECT
  public:
    explicit FsuOtherForm(QWidget* parent = nullptr);
    ~FsuOtherForm() override;

  private slots:
    void on_alarmControlButton_clicked();
    void on_alarm17ControlButton_clicked();
    void on_downloadButton_clicked();
    void on_uploadButton_clicked();
    void on_mapGetButton_clicked();
    void on_mapDataSpinBox_valueChanged(int value);
    void on_mapClearButton_clicked();
    void on_modbusExportButton_clicked();
    void on_modbusImportButton_clicked();
    void on_modbusHeadClearButton_clicked();
    void on_modbusDescClearButton_clicked();
    void on_modbusSubButton_clicked();
    void on_modbusUnsubButton_clicked();

  private:
    // The Modbus, analog, input and output data, in the rows of the table.
    static constexpr int kPushedKinds = 4;

    void control(uint8_t output, const QComboBox* command);
    template <class Record>
    void showPushed(kit::LiveQueue<Record>& pushed, int kind);
    // The data of the previous device is neither shown nor taken any more.
    void dropPushed();
    void clearPushedRows();
    void showMapRange(const Np_FsuRegisterMap& map);
    void showMapAddress(const Np_FsuRegisterMap& map, int entry);

    // Every SDK callback reaches the page through this, cut first in the
    // destructor; the last records outlive the page in the SDK's hands.
    CallbackRelay relay_{this};
    // Only the last record of a kind waits until the page draws it, so a
    // unit that pushes fast fills neither memory nor the GUI thread.
    kit::LiveQueue<Np_FsuModbusData> modbusPushed_;
    kit::LiveQueue<Np_FsuAnalogData> analogPushed_;
    kit::LiveQueue<Np_FsuInputData> inputPushed_;
    kit::LiveQueue<Np_FsuOutputData> outputPushed_;
    kit::DeviceTag pushing_;  // the device whose data the page takes
    QStandardItemModel pushedModel_;
    Ui::FsuOtherFormClass ui;
    // The last map read, one address shown at a time.
    kit::EntryTable<Np_FsuRegisterMap> map_{this, "Modbus映射"};
};
