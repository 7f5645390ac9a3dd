/*
 * One row of the input list: an enable box, a port label and a level combo box in a horizontal
 * layout without margins. show puts a device's enable flag and level into the widgets, and read
 * takes them back, with the level given as the selected index.
 */
#include "IotInputWidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>

#include "PageKitCombos.h"
#include "PageKitNumbers.h"

IotInputWidget::IotInputWidget(int port, QWidget* parent)
    : QWidget(parent),
      port_(port),
      layout_(new QHBoxLayout(this)),
      enableCheckBox_(new QCheckBox(this)),
      portLabel_(new QLabel(QString::fromUtf8("端口 ") + QString::number(port), this)),
      levelComboBox_(new QComboBox(this)) {
    enableCheckBox_->setObjectName("enableCheckBox");
    levelComboBox_->setObjectName("levelComboBox");
    // The level is its item's index.
    for (const char* level : {"低电平", "正常电平", "高电平"})
        levelComboBox_->addItem(QString::fromUtf8(level));
    // Room for the widest number, so the combo boxes of all rows line up.
    portLabel_->setMinimumWidth(portLabel_->fontMetrics().horizontalAdvance(QString::fromUtf8("端口 64")));
    // Without margins, stacked rows sit close together in the list.
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->addWidget(enableCheckBox_);
    layout_->addWidget(portLabel_);
    layout_->addWidget(levelComboBox_);
    // The trailing stretch keeps the three widgets at the left edge.
    layout_->addStretch();
}

void IotInputWidget::show(uint8_t enable, uint8_t level) {
    kit::showFlag(enableCheckBox_, enable);
    // Level 0 selects "低电平", 1 "正常电平" and 2 "高电平".
    kit::selectByIndex(levelComboBox_, level);
}

void IotInputWidget::read(uint8_t& enable, uint8_t& level) const {
    enable = kit::flag(enableCheckBox_);
    // The index is read back as the level, so "高电平" gives 2.
    level = static_cast<uint8_t>(kit::comboIndex(levelComboBox_));
}
