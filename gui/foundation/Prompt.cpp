/*
 * Holds the real Prompt and Clock as file statics. current() returns an installed double when one
 * is set, else the real one. Because the pointers are atomic, install and current may run on
 * different threads without a data race on the pointer itself; an installed object must outlive
 * its installation, since nothing here owns it. Each default method forwards straight to a modal
 * QMessageBox or QFileDialog call.
 */
#include "Prompt.h"

#include <QDateTime>
#include <QFileDialog>
#include <QMessageBox>
#include <QSettings>

#include <atomic>

namespace {
Prompt realPrompt;
std::atomic<Prompt*> installedPrompt{nullptr};
Clock realClock;
std::atomic<const Clock*> installedClock{nullptr};
}  // namespace

void Prompt::information(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox::information(parent, title, text, QMessageBox::Ok, QMessageBox::NoButton);
}

void Prompt::warning(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox::warning(parent, title, text, QMessageBox::Ok, QMessageBox::NoButton);
}

// Any answer but Yes, closing the box included, returns false.
bool Prompt::question(QWidget* parent, const QString& title, const QString& text) {
    return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::NoButton) == QMessageBox::Yes;
}

QString Prompt::openFileName(QWidget* parent, const QString& caption, const QString& dir,
                             const QString& filter) {
    return QFileDialog::getOpenFileName(parent, caption, dir, filter);
}

QString Prompt::saveFileName(QWidget* parent, const QString& caption, const QString& dir,
                             const QString& filter) {
    return QFileDialog::getSaveFileName(parent, caption, dir, filter);
}

Prompt& Prompt::current() {
    Prompt* p = installedPrompt.load();
    return p ? *p : realPrompt;
}

void Prompt::install(Prompt* prompt) {
    installedPrompt.store(prompt);
}

void Prompt::keepQtSettingsInMemory() {
    // No folder can ever be at /dev/null: no file is there to be opened,
    // and Qt, unable to make the folder, writes nothing.
    const QString nowhere = QStringLiteral("/dev/null");
    // Both scopes are redirected, so neither the user's settings file nor the system-wide one is
    // read.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, nowhere);
    QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, nowhere);
}

// Whole seconds of UTC time, from Qt's current clock.
qint64 Clock::secondsSinceEpoch() const {
    return QDateTime::currentSecsSinceEpoch();
}

const Clock& Clock::current() {
    const Clock* c = installedClock.load();
    return c ? *c : realClock;
}

void Clock::install(const Clock* clock) {
    installedClock.store(clock);
}
