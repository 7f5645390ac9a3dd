/*
 * One row of the alarm filter: a label numbered by input and a combo box of three filter modes.
 * The mode is the combo box's item index, so setMode and mode read and write only that index, and
 * the row holds no other value.
 */
#include "FsuAlarmWidget.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>

#include "PageKitCombos.h"

FsuAlarmWidget::FsuAlarmWidget(int number, QWidget* parent)
    : QWidget(parent), number_(number), combo_(new QComboBox(this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 1, 2, 1);
    auto* title = new QLabel(QString::fromUtf8("%1 输入配置").arg(number), this);
    // One width for every row, so the combo boxes line up under each other.
    title->setMinimumWidth(title->fontMetrics().horizontalAdvance(QString::fromUtf8("16 输入配置")));
    layout->addWidget(title);
    combo_->setObjectName("modeComboBox");
    for (const char* item : {"0-不配置", "1-显示检测", "2-过滤检测"})
        combo_->addItem(QString::fromUtf8(item));
    layout->addWidget(combo_);
    layout->addStretch();
}

FsuAlarmWidget::~FsuAlarmWidget() = default;

void FsuAlarmWidget::setMode(qint64 mode) {
    kit::selectByIndex(combo_, mode);
}

qint64 FsuAlarmWidget::mode() const {
    return kit::comboIndex(combo_);
}
