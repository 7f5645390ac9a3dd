/*
 * Edits one user account using two line edits and four check boxes laid out in a grid. setUserData
 * copies a Np_FsuUserData record into the widgets, and getUserData writes their contents back into
 * the caller's record, with the two permission boxes packed into a bit mask of kConfigure and
 * kUpgrade. The "明文" box switches the password between masked and plain display through a slot
 * that connectSlotsByName connects by object name.
 */
#include "FsuUserWidget.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

#include "PageKitNumbers.h"
#include "PageKitRecords.h"
#include "PageKitText.h"

namespace {
// The object name is what lets connectSlotsByName attach on_passwordCheckBox_stateChanged to the
// password box.
QCheckBox* checkBox(const char* name, const char* text, QWidget* parent) {
    auto* box = new QCheckBox(QString::fromUtf8(text), parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

// Both account fields are 16 bytes: an account read whole is shown whole.
QLineEdit* lineEdit(const char* name, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setMaxLength(sizeof Np_FsuUserData::name);
    return edit;
}
}  // namespace

FsuUserWidget::FsuUserWidget(QWidget* parent)
    : QWidget(parent),
      usernameEdit_(lineEdit("usernameEdit", this)),
      passwordEdit_(lineEdit("passwordEdit", this)),
      validCheckBox_(checkBox("validCheckBox", "启用", this)),
      passwordCheckBox_(checkBox("passwordCheckBox", "明文", this)),
      configCheckBox_(checkBox("configCheckBox", "配置", this)),
      updateCheckBox_(checkBox("updateCheckBox", "升级", this)) {
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QString::fromUtf8("用户名"), this), 0, 0);
    grid->addWidget(usernameEdit_, 0, 1);
    grid->addWidget(validCheckBox_, 0, 2);
    grid->addWidget(new QLabel(QString::fromUtf8("用户权限"), this), 0, 3);
    grid->addWidget(configCheckBox_, 0, 4);
    grid->addWidget(new QLabel(QString::fromUtf8("密码"), this), 1, 0);
    auto* password = new QHBoxLayout;
    password->addWidget(passwordEdit_);
    password->addWidget(passwordCheckBox_);
    // The password edit and its plain-text box share columns 1 and 2 of row 1, below the username
    // and its enable box.
    grid->addLayout(password, 1, 1, 1, 2);
    grid->addWidget(updateCheckBox_, 1, 4);
    // Stretching the empty row 2 keeps the two rows at the top of the tab.
    grid->setRowStretch(2, 1);

    // Typing in the username is limited to ASCII letters and digits.
    usernameEdit_->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[A-Za-z0-9]+")), usernameEdit_));
    passwordEdit_->setEchoMode(QLineEdit::Password);
    passwordEdit_->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
    // Typed passwords are limited to ASCII letters, digits and the listed symbols, so a space
    // cannot be typed.
    passwordEdit_->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral(R"([A-Za-z0-9!@#$%^&*()_+{}|:"<>?`\-=[\];',./~]+)")),
        passwordEdit_));

    // This must run after every child has been created and named, or the slot finds no sender.
    QMetaObject::connectSlotsByName(this);
}

FsuUserWidget::~FsuUserWidget() = default;

void FsuUserWidget::on_passwordCheckBox_stateChanged(int state) {
    // Only Checked shows the password; any other state masks it again.
    passwordEdit_->setEchoMode(state == Qt::Checked ? QLineEdit::Normal : QLineEdit::Password);
}

void FsuUserWidget::setUserData(const Np_FsuUserData& user) {
    usernameEdit_->setText(kit::text(user.name));
    passwordEdit_->setText(kit::text(user.password));
    kit::showFlag(validCheckBox_, user.valid);
    const int32_t permissions = kit::load<int32_t>(KIT_CFIELD(user, permissions));
    // Each box tests its own bit. A stored value of 3 ticks both boxes, and bits other than 1 and
    // 2 are not shown.
    configCheckBox_->setChecked(permissions & kConfigure);
    updateCheckBox_->setChecked(permissions & kUpgrade);
}

void FsuUserWidget::getUserData(Np_FsuUserData& user) const {
    kit::copyText(user.name, usernameEdit_->text());
    kit::copyText(user.password, passwordEdit_->text());
    user.valid = kit::flag(validCheckBox_);
    const int32_t permissions =
        (configCheckBox_->isChecked() ? kConfigure : 0) | (updateCheckBox_->isChecked() ? kUpgrade : 0);
    kit::store<int32_t>(KIT_FIELD(user, permissions), permissions);
}
