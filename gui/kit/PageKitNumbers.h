// Page kit: numbers between widgets and record fields. Edits that feed a
// record are read through Fields, which refuses what the field cannot hold;
// validators keep such text from being typed at all; spin boxes and check
// boxes carry scaled values and flags.
#pragma once

#include <QString>

#include <cstdint>
#include <limits>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QDoubleValidator;
class QLineEdit;
class QObject;
class QValidator;
class QWidget;

namespace kit {

// Decimal readers for text already checked (or a validator's): text that is
// not a number gives 0. Edits that feed a record go through Fields, which
// refuses such text.
qint64 toInt(const QString& text);
// Decimal text in the C locale (the desktop's locale never changes what a
// field receives); not a number gives 0.
double toDouble(const QString& text);
// Whether Fields takes the text as a decimal within [lo, hi]. Decimals fill
// 32-bit float fields: the limits are the floats the record gets for them
// (99999.999999 is 100000), printed in the fewest digits, 6 at least, that
// give those floats back, and a number is taken when it lies within the
// printed ends. So a warning's range holds every number taken and none
// refused, and no float past the limits' floats reaches a device.
bool isDecimal(const QString& text, double lo, double hi);
// Whether the text is a dotted IPv4 address: four parts of one to three
// decimal digits, each 0 to 255, around which blanks are ignored.
bool isIpv4Address(const QString& text);
// Up to 6 significant digits, the shorter of fixed and exponent form.
QString floatText(double value);

// Reads number edits into record fields. A value outside its field's range,
// or text that is no number, is refused at the press: one warning naming the
// field and its range, and the operation stops with nothing sent. A blank
// edit reads as 0, unless a device switch emptied it (startedFresh): then it
// is refused, as a blank text is, since no device gave or user chose a zero.
class Fields {
  public:
    explicit Fields(QWidget* parent) : parent_(parent) {}

    // The edit's number for a field of type T (its whole range).
    template <class T>
    T number(const QLineEdit* edit, const QString& name) {
        return number<T>(edit, name, static_cast<qint64>(std::numeric_limits<T>::min()),
                         static_cast<qint64>(std::numeric_limits<T>::max()));
    }
    // ... within [lo, hi] (inside T's range).
    template <class T>
    T number(const QLineEdit* edit, const QString& name, qint64 lo, qint64 hi) {
        return static_cast<T>(checkEdit(edit, name, lo, hi));
    }
    template <class T>
    T numberOf(const QString& text, const QString& name, qint64 lo, qint64 hi) {
        return static_cast<T>(check(text, name, lo, hi));
    }
    // A decimal edit within [lo, hi] as a float field takes it (C locale).
    double decimal(const QLineEdit* edit, const QString& name, double lo, double hi);
    double decimalOf(const QString& text, const QString& name, double lo, double hi);
    // The id an id combo shows (typed or chosen) for a field of type T.
    template <class T>
    T id(const QComboBox* box, const QString& name) {
        return static_cast<T>(checkId(box, name, static_cast<qint64>(std::numeric_limits<T>::min()),
                                      static_cast<qint64>(std::numeric_limits<T>::max())));
    }
    // The data of the item a list refilled from the device shows (a
    // channel), refused ("请选择<name>") while no item is chosen.
    qint64 choice(const QComboBox* box, const QString& name);
    // The edit's text, refused ("请输入<name>") when a switch emptied it.
    QString text(const QLineEdit* edit, const QString& name);
    // The edit's dotted IPv4 address without the blanks around it; anything
    // else is refused with a warning naming the field and its form.
    QString address(const QLineEdit* edit, const QString& name);
    // Refuses the operation with a warning of the page's own.
    void refuse(const QString& text);

    // False when something was refused; the warning has been shown then.
    bool ok() const { return ok_; }

  private:
    qint64 check(const QString& text, const QString& name, qint64 lo, qint64 hi);
    qint64 checkEdit(const QLineEdit* edit, const QString& name, qint64 lo, qint64 hi);
    qint64 checkId(const QComboBox* box, const QString& name, qint64 lo, qint64 hi);
    static QString editText(const QLineEdit* edit);

    QWidget* parent_;
    bool ok_ = true;
};

// The range text shown when a number is refused, e.g. "延时的取值范围为0~255".
QString rangeText(const QString& name, qint64 lo, qint64 hi);

// Validators sized to a field: typing outside the range is refused at once.
QValidator* intValidator(qint64 lo, qint64 hi, QObject* parent);
template <class T>
QValidator* intValidatorFor(QObject* parent) {
    return intValidator(static_cast<qint64>(std::numeric_limits<T>::min()),
                        static_cast<qint64>(std::numeric_limits<T>::max()), parent);
}
void limit(QLineEdit* edit, qint64 lo, qint64 hi);
template <class T>
void limitTo(QLineEdit* edit) {
    limit(edit, static_cast<qint64>(std::numeric_limits<T>::min()),
          static_cast<qint64>(std::numeric_limits<T>::max()));
}
// Decimal input in the C locale, so "1,5" cannot be typed on a comma-decimal desktop.
QDoubleValidator* decimalValidator(double lo, double hi, int decimals, QObject* parent);

// Scaled fields in double spin boxes: shown as raw * factor, written back as
// value / factor rounded to the nearest unit (an exact value stays the same).
void showScaled(QDoubleSpinBox* box, qint64 raw, double factor);
qint64 scaledValue(const QDoubleSpinBox* box, double factor);

// ---------------------------------------------------------------- flags

enum class Sense { Plain, Inverted };
void showFlag(QCheckBox* box, qint64 value, Sense sense = Sense::Plain);
uint8_t flag(const QCheckBox* box, Sense sense = Sense::Plain);

}  // namespace kit
