/*
 * One row of the output list: an enable box, a port label, an action combo and a state combo in a
 * horizontal layout without margins. show puts a device's enable, action and state values into the
 * widgets, and read takes them back as the selected indexes.
 */
#include "IotOutputWidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>

#include "PageKitCombos.h"
#include "PageKitNumbers.h"

IotOutputWidget::IotOutputWidget(int port, QWidget* parent)
    : QWidget(parent),
      port_(port),
      layout_(new QHBoxLayout(this)),
      enableCheckBox_(new QCheckBox(this)),
      portLabel_(new QLabel(QString::fromUtf8("端口 ") + QString::number(port), this)),
      actionComboBox_(new QComboBox(this)),
      stateComboBox_(new QComboBox(this)) {
    enableCheckBox_->setObjectName("enableCheckBox");
    actionComboBox_->setObjectName("actionComboBox");
    stateComboBox_->setObjectName("stateComboBox");
    // Action and state are their items' indexes.
    actionComboBox_->addItems({QString::fromUtf8("跟随"), QString::fromUtf8("脉冲")});
    stateComboBox_->addItems({QString::fromUtf8("断开"), QString::fromUtf8("闭合")});
    // A new row shows "闭合" until show sets the device's value.
    stateComboBox_->setCurrentIndex(1);
    // Room for the widest number, so the combo boxes of all rows line up.
    portLabel_->setMinimumWidth(portLabel_->fontMetrics().horizontalAdvance(QString::fromUtf8("端口 64")));
    // Without margins, stacked rows sit close together in the list.
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->addWidget(enableCheckBox_);
    layout_->addWidget(portLabel_);
    layout_->addWidget(actionComboBox_);
    layout_->addWidget(stateComboBox_);
    // The trailing stretch keeps the widgets at the left edge.
    layout_->addStretch();
}

void IotOutputWidget::show(uint8_t enable, uint8_t action, uint8_t state) {
    kit::showFlag(enableCheckBox_, enable);
    // Action 0 selects "跟随" and 1 selects "脉冲"; state 0 selects "断开" and 1 selects "闭合".
    kit::selectByIndex(actionComboBox_, action);
    kit::selectByIndex(stateComboBox_, state);
}

void IotOutputWidget::read(uint8_t& enable, uint8_t& action, uint8_t& state) const {
    enable = kit::flag(enableCheckBox_);
    action = static_cast<uint8_t>(kit::comboIndex(actionComboBox_));
    // The indexes are read back as the values, so "脉冲" with "断开" gives action 1 and state 0.
    state = static_cast<uint8_t>(kit::comboIndex(stateComboBox_));
}
