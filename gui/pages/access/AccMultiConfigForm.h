// The page of rules that span doors: interlocks, anti-passback readers,
// multi-card combinations and linkage tasks.
#pragma once

#include <QWidget>

#include "DeviceHeld.h"
#include "TslAcc.h"
#include "ui_AccMultiConfigForm.h"

// Each kit::Group is named by its section label and passed to the Read and Write of that section's
// get and set. Delete and Clear run with plain kit::Command and kit::Clear instead.
class AccMultiConfigForm : public QWidget {
    Q_OBJECT
  public:
    explicit AccMultiConfigForm(QWidget* parent = nullptr);
    ~AccMultiConfigForm() override;

  private Q_SLOTS:
    void on_lockGetButton_clicked();
    void on_lockSetButton_clicked();
    void on_lockDelButton_clicked();
    void on_lockClearButton_clicked();
    void on_antiGetButton_clicked();
    void on_antiSetButton_clicked();
    void on_antiClearButton_clicked();
    void on_cardGetButton_clicked();
    void on_cardSetButton_clicked();
    void on_cardDelButton_clicked();
    void on_cardClearButton_clicked();
    void on_linkGetButton_clicked();
    void on_linkSetButton_clicked();
    void on_linkDelButton_clicked();
    void on_linkClearButton_clicked();

  private:
    Ui::AccMultiConfigFormClass ui;
    // Groups are initialised with this page as their owner, so they need no setup in the
    // constructor.
    kit::Group lock_{this, "多门互锁"};
    kit::Group anti_{this, "多门反潜"};
    kit::Group multiCard_{this, "多卡组合"};
    kit::Group linkage_{this, "联动"};
};
