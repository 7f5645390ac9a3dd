// The rules of every password field: masked with "*", at most 15 characters,
// only ASCII letters, digits and the punctuation the devices accept.
#pragma once

class QLineEdit;

class QString;

void applyPasswordRules(QLineEdit* edit);
// Whether a device account may be given `password`: an enabled account that
// may change the device's settings never has an empty one, or anyone could
// log in with those rights.
bool accountPasswordAccepted(const QString& password, bool enabled, bool configures);
// Clear text when `shown`, masked otherwise.
void showPassword(QLineEdit* edit, bool shown);
