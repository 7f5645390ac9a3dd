#include "FsuStateRowWidget.h"

#include <QHBoxLayout>
#include <QLabel>

#include <algorithm>

FsuStateRowWidget::FsuStateRowWidget(const char* prefix, int number, QWidget* parent)
    : QWidget(parent), number_(number), nameLabel_(new QLabel(this)), stateLabel_(new QLabel(this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 1, 2, 1);
    auto* title = new QLabel(QString::fromUtf8("%1%2：").arg(QString::fromUtf8(prefix)).arg(number), this);
    // As wide as a two-digit number's title, so the names line up.
    title->setMinimumWidth(title->fontMetrics().horizontalAdvance(
        QString::fromUtf8("%1%2：").arg(QString::fromUtf8(prefix)).arg(88)));
    nameLabel_->setObjectName("nameLabel");
    // At least the classic widths; wider where the font needs it, so that a
    // long name or state is never clipped.
    nameLabel_->setMinimumWidth(60);
    stateLabel_->setObjectName("stateLabel");
    stateLabel_->setMinimumWidth(50);
    layout->addWidget(title);
    layout->addWidget(nameLabel_);
    layout->addWidget(stateLabel_);
    layout->addStretch();
}

FsuStateRowWidget::~FsuStateRowWidget() = default;

void FsuStateRowWidget::setTexts(const QString& name, const QString& state) {
    nameLabel_->setText(name);
    stateLabel_->setText(state);
    // A fixed minimum would let the row squeeze a long name under the state,
    // or cut a long state such as "UNKNOWN".
    stateLabel_->setMinimumWidth(std::max(50, stateLabel_->fontMetrics().horizontalAdvance(state) + 4));
    setNameWidth(nameWidth());
}

int FsuStateRowWidget::nameWidth() const {
    return std::max(60, nameLabel_->fontMetrics().horizontalAdvance(nameLabel_->text()) + 4);
}

void FsuStateRowWidget::setNameWidth(int width) {
    nameLabel_->setMinimumWidth(width);
    // The row's own least width changes with it now, not at the next pass of
    // its layout, so that the list can be sized for it at once.
    updateGeometry();
}

QString FsuStateRowWidget::name() const {
    return nameLabel_->text();
}

QString FsuStateRowWidget::state() const {
    return stateLabel_->text();
}
