/*
 * Sets up masked, length-capped, character-limited password fields and decides whether an
 * account's password may be empty.
 */
#include "PasswordRules.h"

#include <QLineEdit>
#include <QRegExp>
#include <QRegExpValidator>

void applyPasswordRules(QLineEdit* edit) {
    edit->setEchoMode(QLineEdit::Password);
    // 42 is the code of '*', the mask character.
    edit->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
    edit->setMaxLength(15);
    // The trailing + requires at least one character. The escaped - and ] are literal inside the
    // class.
    const QRegExp allowed(QStringLiteral(R"re([A-Za-z0-9!@#$%^&*()_+{}|:"<>?`\-=[\];',./~]+)re"),
                          Qt::CaseSensitive);
    edit->setValidator(new QRegExpValidator(allowed, edit));
}

// Refuses only when all three hold: the account is enabled, it configures, and the password is
// empty.
bool accountPasswordAccepted(const QString& password, bool enabled, bool configures) {
    return !(enabled && configures && password.isEmpty());
}

void showPassword(QLineEdit* edit, bool shown) {
    edit->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
}
