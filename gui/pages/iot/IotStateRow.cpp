#include "IotStateRow.h"

#include <QHBoxLayout>
#include <QLabel>

IotStateRow::IotStateRow(const char* kind, int port, QWidget* parent)
    : QWidget(parent),
      layout_(new QHBoxLayout(this)),
      port_(port),
      portLabel_(new QLabel(QString::fromUtf8(kind) + ' ' + QString::number(port), this)),
      stateLabel_(new QLabel(QString::fromUtf8("状态:"), this)) {
    // Every row's columns line up, each as wide as the widest text it shows
    // in the row's font: a two-digit port, a state the device does not name.
    portLabel_->setMinimumWidth(portLabel_->fontMetrics().horizontalAdvance(QString::fromUtf8(kind) + " 64"));
    stateLabel_->setMinimumWidth(
        stateLabel_->fontMetrics().horizontalAdvance(QString::fromUtf8("状态：UNKNOWN")));
    stateLabel_->setObjectName("stateLabel");
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->addWidget(portLabel_);
    layout_->addWidget(stateLabel_);
}

QString IotStateRow::stateText() const {
    return stateLabel_->text();
}

void IotStateRow::showState(std::initializer_list<kit::StateText> texts, int value) {
    stateLabel_->setText(QString::fromUtf8("状态：") + kit::stateText(texts, value));
}
