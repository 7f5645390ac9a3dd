#include "PageKitNumbers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QDoubleValidator>
#include <QLineEdit>
#include <QLocale>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

#include <cmath>

#include "CustomIntValidator.h"
#include "DeviceHeld.h"
#include "PageKitCombos.h"
#include "PageKitMessages.h"

namespace kit {

namespace {
// False for text that is no number; blank text reads as 0.
bool readInt(const QString& text, qint64& value) {
    const QString trimmed = text.trimmed();
    bool ok = true;
    value = trimmed.isEmpty() ? 0 : trimmed.toLongLong(&ok, 10);
    return ok;
}

bool readDouble(const QString& text, double& value) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        value = 0.0;
        return true;
    }
    bool ok = false;
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    value = c.toDouble(trimmed, &ok);
    return ok && std::isfinite(value);
}

// The ends of a float field's range: as printed, and as the numbers that text reads as.
struct FloatRange {
    QString loText;
    QString hiText;
    double lo;
    double hi;
};

// The float the record gets for `limit`, in the fewest digits that give it
// back through the conversion the pages store with. Printed rounded to 6
// digits, FLT_MAX would read as less than itself.
QString floatEnd(double limit) {
    const float end = static_cast<float>(limit);
    for (int digits = 6;; ++digits) {
        const QString text = QString::number(static_cast<double>(end), 'g', digits);
        double back = 0.0;
        if (digits >= 9 || (readDouble(text, back) && static_cast<float>(back) == end)) return text;
    }
}

FloatRange floatRange(double lo, double hi) {
    FloatRange r{floatEnd(lo), floatEnd(hi), 0.0, 0.0};
    readDouble(r.loText, r.lo);
    readDouble(r.hiText, r.hi);
    return r;
}

QString decimalRangeText(const QString& name, const FloatRange& range) {
    return QString::fromUtf8("%1的取值范围为%2~%3").arg(name, range.loText, range.hiText);
}
}  // namespace

qint64 toInt(const QString& text) {
    qint64 v = 0;
    return readInt(text, v) ? v : 0;
}

double toDouble(const QString& text) {
    double v = 0.0;
    return readDouble(text, v) ? v : 0.0;
}

bool isDecimal(const QString& text, double lo, double hi) {
    const FloatRange range = floatRange(lo, hi);
    double v = 0.0;
    return readDouble(text, v) && v >= range.lo && v <= range.hi;
}

bool isIpv4Address(const QString& text) {
    static const QRegularExpression dotted(
        QStringLiteral("\\A([0-9]{1,3})\\.([0-9]{1,3})\\.([0-9]{1,3})\\.([0-9]{1,3})\\z"));
    const QRegularExpressionMatch m = dotted.match(text.trimmed());
    if (!m.hasMatch()) return false;
    for (int part = 1; part <= 4; ++part)
        if (m.captured(part).toInt() > 255) return false;
    return true;
}

QString floatText(double value) {
    return QString::number(value, 'g', 6);
}

QString rangeText(const QString& name, qint64 lo, qint64 hi) {
    return QString::fromUtf8("%1的取值范围为%2~%3").arg(name).arg(lo).arg(hi);
}

QString Fields::editText(const QLineEdit* edit) {
    return edit ? edit->text() : QString();
}

qint64 Fields::check(const QString& text, const QString& name, qint64 lo, qint64 hi) {
    // An unsigned 32-bit field's top is beyond qint64's reach only in theory;
    // toLongLong covers every field the records have. Text that is no number
    // ("12a") is refused like one too big: sent as 0 it would be reported as
    // done.
    qint64 value = 0;
    const bool number = readInt(text, value);
    if (!ok_) return 0;
    if (!number || value < lo || value > hi) {
        refuse(rangeText(name, lo, hi));
        return 0;
    }
    return value;
}

qint64 Fields::checkEdit(const QLineEdit* edit, const QString& name, qint64 lo, qint64 hi) {
    if (startedFresh(edit)) {
        refuse(rangeText(name, lo, hi));
        return 0;
    }
    return check(editText(edit), name, lo, hi);
}

qint64 Fields::checkId(const QComboBox* box, const QString& name, qint64 lo, qint64 hi) {
    // An id typed into the box is read as an edit is, so one a switch emptied is refused too.
    if (const QLineEdit* typed = box->lineEdit()) return checkEdit(typed, name, lo, hi);
    return check(box->currentText(), name, lo, hi);
}

double Fields::decimal(const QLineEdit* edit, const QString& name, double lo, double hi) {
    if (startedFresh(edit)) {
        refuse(decimalRangeText(name, floatRange(lo, hi)));
        return 0.0;
    }
    return decimalOf(editText(edit), name, lo, hi);
}

qint64 Fields::choice(const QComboBox* box, const QString& name) {
    // However the list came to be empty (never opened, a device with no
    // channels, a switch), no item is no choice: its data would read as 0.
    if (!box || box->currentIndex() < 0) {
        refuse(QString::fromUtf8("请选择%1").arg(name));
        return 0;
    }
    return comboData(box);
}

QString Fields::text(const QLineEdit* edit, const QString& name) {
    if (startedFresh(edit)) refuse(QString::fromUtf8("请输入%1").arg(name));
    return editText(edit);
}

QString Fields::address(const QLineEdit* edit, const QString& name) {
    const QString text = editText(edit).trimmed();
    if (!isIpv4Address(text)) {
        refuse(QString::fromUtf8("%1应为点分十进制的IPv4地址，每段的取值范围为0~255").arg(name));
        return QString();
    }
    return text;
}

double Fields::decimalOf(const QString& text, const QString& name, double lo, double hi) {
    double value = 0.0;
    const bool number = readDouble(text, value);
    if (!ok_) return 0.0;
    const FloatRange range = floatRange(lo, hi);
    if (!number || value < range.lo || value > range.hi) {
        refuse(decimalRangeText(name, range));
        return 0.0;
    }
    return value;
}

void Fields::refuse(const QString& text) {
    if (!ok_) return;  // one warning per press
    ok_ = false;
    warn(parent_, text);
}

QValidator* intValidator(qint64 lo, qint64 hi, QObject* parent) {
    if (lo >= std::numeric_limits<int>::min() && hi <= std::numeric_limits<int>::max())
        return new CustomIntValidator(static_cast<int>(lo), static_cast<int>(hi), parent);
    // Wider than int: digits only (with a sign where negatives are allowed);
    // the range is checked when the operation reads the edit.
    return new QRegularExpressionValidator(QRegularExpression(lo < 0 ? "-?[0-9]{0,19}" : "[0-9]{0,20}"),
                                           parent);
}

void limit(QLineEdit* edit, qint64 lo, qint64 hi) {
    edit->setValidator(intValidator(lo, hi, edit));
}

QDoubleValidator* decimalValidator(double lo, double hi, int decimals, QObject* parent) {
    auto* v = new QDoubleValidator(lo, hi, decimals, parent);
    v->setNotation(QDoubleValidator::StandardNotation);
    // The C locale reads "1,5" as 15 with a group separator; refuse those.
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    v->setLocale(c);
    return v;
}

void showScaled(QDoubleSpinBox* box, qint64 raw, double factor) {
    box->setValue(static_cast<double>(raw) * factor);
}

qint64 scaledValue(const QDoubleSpinBox* box, double factor) {
    return std::llround(box->value() / factor);
}

// ---------------------------------------------------------------- flags

void showFlag(QCheckBox* box, qint64 value, Sense sense) {
    const bool on = value != 0;
    box->setChecked(sense == Sense::Plain ? on : !on);
}

uint8_t flag(const QCheckBox* box, Sense sense) {
    const bool checked = box->isChecked();
    return (sense == Sense::Plain ? checked : !checked) ? 1 : 0;
}

}  // namespace kit
