/*
 * Page helpers over the device registry and message prompts: message boxes, the Steps runner,
 * number and range checks for form fields, flags, comma lists, fixed-width text fields, and combo
 * boxes. Steps keeps one outcome across several calls: it asks first when told to and records the
 * device at its first call. Later calls stop as Gone once the reply is no longer that device's,
 * and the success message comes only from finish. Combo values that no item shows go into a
 * "kitKept" property, which DeviceHeld's Filling captures and puts back with the widget on a
 * device switch.
 */
#include "PageKit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QDoubleValidator>
#include <QLineEdit>
#include <QLocale>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QTextCodec>

#include <cmath>

#include "ClickedComboBox.h"
#include "CustomIntValidator.h"
#include "DeviceRegistry.h"
#include "PageKitRunner.h"
#include "Prompt.h"

namespace kit {

// The title of every information, warning and failure box shown through title().
const char* const kTitle = "提示";

namespace {
// Starts with DeviceHeld's "kitKept" prefix, so a value kept here is saved and restored along with
// the combo's shown state when the device switches.
const char* const kKeptValue = "kitKeptValue";

QString title() {
    return QString::fromUtf8(kTitle);
}

QTextCodec* gbk() {
    // Looked up once. It may be null where the codec is missing, which is why text() checks it on
    // each use.
    static QTextCodec* codec = QTextCodec::codecForName("GBK");
    return codec;
}

// Length of `bytes` up to the first NUL, never past `width`.
size_t boundedLength(const void* field, size_t width) {
    const void* nul = std::memchr(field, 0, width);
    return nul ? static_cast<size_t>(static_cast<const char*>(nul) - static_cast<const char*>(field)) : width;
}
}  // namespace

// ---------------------------------------------------------------- messages

QString errorText(int code) {
    // The registry's error text is read as local 8-bit bytes, not as UTF-8.
    return QString::fromLocal8Bit(DeviceRegistry::errorText(code).c_str());
}

QString failureText(const char* pattern, int code) {
    // The pattern takes the code as %1 and its error text as %2.
    return QString::fromUtf8(pattern).arg(code).arg(errorText(code));
}

QString failureText(int code, FailText form) {
    return failureText(form == FailText::Read ? kSpacedFailure : kTightFailure, code);
}

void showSuccess(QWidget* parent) {
    Prompt::current().information(parent, title(), QString::fromUtf8("执行成功！"));
}

void showFailure(QWidget* parent, int code, FailText form) {
    warn(parent, failureText(code, form));
}

void inform(QWidget* parent, const QString& text) {
    Prompt::current().information(parent, title(), text);
}

void warn(QWidget* parent, const QString& text) {
    Prompt::current().warning(parent, title(), text);
}

bool confirm(QWidget* parent) {
    return Prompt::current().question(parent, QString::fromUtf8("二次确认"),
                                      QString::fromUtf8("请确认是否进行操作！！！"));
}

bool listSaved(QWidget* parent) {
    // Returns true without a message on success; on failure the caller gets false after the
    // warning.
    if (DeviceRegistry::instance().list().saved()) return true;
    warn(parent, QString::fromUtf8("设备列表保存失败！"));
    return false;
}

void keepNewPassword(QWidget* parent, const std::string& device, const std::string& password) {
    DeviceRegistry& registry = DeviceRegistry::instance();
    Device saved;
    saved.name = device;
    // A device no longer in the list has no saved password to change.
    if (registry.get(saved) == 0) {
        saved.password = password;
        registry.update(saved);
        if (!registry.list().saved()) {
            warn(parent, QString::fromUtf8("设备密码已修改，但设备列表保存失败！"));
            return;
        }
    }
    showSuccess(parent);
}

// ---------------------------------------------------------------- runner

int currentHandle() {
    return DeviceRegistry::instance().currentHandle();
}

Outcome run(QWidget* parent, const Op& op, const std::function<int(int)>& call,
            const std::function<void()>& fill, const std::function<void()>& always) {
    // A single operation: one Steps object runs one call and reports success only if nothing
    // declined, failed or lost the device.
    Steps steps(parent, op.ask);
    steps.run(op.check, call, fill, always);
    return steps.finish();
}

bool report(QWidget* parent, const Check& check, int result) {
    // Checks a result obtained elsewhere, with no call of its own; true only when the check passes
    // and success was shown.
    Steps steps(parent);
    steps.take(check, result);
    return static_cast<bool>(steps.finish());
}

bool Steps::begin() {
    // Once declined, failed or gone, every later step is a no-op that returns the same outcome.
    if (state_ != Outcome::Done) return false;
    if (!started_) {
        started_ = true;
        // Only the first step asks for confirmation. Its device is the one every later step's
        // reply must still belong to.
        if (ask_ == Ask::First && !confirm(page_)) {
            state_ = Outcome::Declined;
            return false;
        }
        device_ = currentDevice();
    } else if (!repliesTo(device_)) {
        state_ = Outcome::Gone;
        return false;
    }
    return true;
}

Outcome Steps::run(const Check& check, const std::function<int(int)>& call, const std::function<void()>& fill,
                   const std::function<void()>& always) {
    if (!begin()) return state_;
    int result = 0;
    // A false return from callCurrent ends the steps as Gone, with no warning here.
    if (!callCurrent(page_, result, call)) return state_ = Outcome::Gone;
    // always runs before the result is checked, so it runs for failing results too, but not when
    // the call never happened.
    if (always) always();
    if (!take(check, result)) return state_;
    // fill only follows a result that passed the check.
    if (fill) fill();
    return state_;
}

Outcome Steps::take(const Check& check, int result) {
    if (state_ != Outcome::Done) return state_;
    started_ = true;
    // Only the first failure warns: fail itself returns when the state is no longer Done.
    if (check.fails(result)) fail(check, result);
    return state_;
}

void Steps::fail(const Check& check, int code) {
    if (state_ != Outcome::Done) return;
    started_ = true;
    state_ = Outcome::Failed;
    warn(page_, failureText(check.failure, code));
}

Outcome Steps::finish(const std::function<void()>& fill) {
    if (state_ != Outcome::Done) return state_;
    // The final fill comes before the success box, so the page shows its values when the user
    // reads the message.
    if (fill) fill();
    showSuccess(page_);
    return state_;
}

Outcome step(QWidget* parent, const Check& check, const std::function<int(int)>& call,
             const std::function<void()>& fill) {
    return Steps(parent).run(check, call, fill);
}

// ---------------------------------------------------------------- numbers

namespace {
// False for text that is no number; blank text reads as 0.
bool readInt(const QString& text, qint64& value) {
    const QString trimmed = text.trimmed();
    bool ok = true;
    // Blank or all-space text gives 0 and true; "12a" gives false. The base is fixed at 10, so
    // "0x10" is refused.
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
    // Group separators are refused, so "1,5" fails instead of reading as 15. Infinities and NaN
    // are refused too.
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
    // Tries 6 digits, then more, until the text reads back as the same float. At 9 digits the text
    // is returned without that test, which ends the loop.
    for (int digits = 6;; ++digits) {
        const QString text = QString::number(static_cast<double>(end), 'g', digits);
        double back = 0.0;
        if (digits >= 9 || (readDouble(text, back) && static_cast<float>(back) == end)) return text;
    }
}

FloatRange floatRange(double lo, double hi) {
    // lo and hi are what the printed ends read as, so the check uses the very numbers the range
    // message shows.
    FloatRange r{floatEnd(lo), floatEnd(hi), 0.0, 0.0};
    readDouble(r.loText, r.lo);
    readDouble(r.hiText, r.hi);
    return r;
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
    // Blank text reads as 0, so it passes whenever 0 is in range.
    return readDouble(text, v) && v >= range.lo && v <= range.hi;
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
    // Parsed before the ok_ test. After an earlier refusal every field returns 0 and adds no
    // warning.
    const bool number = readInt(text, value);
    if (!ok_) return 0;
    // Example: "300" with range 0 to 255 is refused with a message naming 0 and 255, and the field
    // gives 0.
    if (!number || value < lo || value > hi) {
        refuse(rangeText(name, lo, hi));
        return 0;
    }
    return value;
}

double Fields::decimal(const QLineEdit* edit, const QString& name, double lo, double hi) {
    return decimalOf(editText(edit), name, lo, hi);
}

double Fields::decimalOf(const QString& text, const QString& name, double lo, double hi) {
    double value = 0.0;
    const bool number = readDouble(text, value);
    if (!ok_) return 0.0;
    const FloatRange range = floatRange(lo, hi);
    if (!number || value < range.lo || value > range.hi) {
        refuse(QString::fromUtf8("%1的取值范围为%2~%3").arg(name, range.loText, range.hiText));
        return 0.0;
    }
    return value;
}

void Fields::refuse(const QString& text) {
    // ok_ is cleared before warning, so a press shows at most one range message however many
    // fields are out of range.
    if (!ok_) return;  // one warning per press
    ok_ = false;
    warn(parent_, text);
}

QValidator* intValidator(qint64 lo, qint64 hi, QObject* parent) {
    // Ranges inside int get CustomIntValidator. A wider range only limits what can be typed to
    // digits (19 with an optional minus, or 20), and Fields::check enforces the bounds.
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
    // Standard notation, so exponent forms such as "1e5" cannot be typed.
    v->setNotation(QDoubleValidator::StandardNotation);
    // The C locale reads "1,5" as 15 with a group separator; refuse those.
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    v->setLocale(c);
    return v;
}

void showScaled(QDoubleSpinBox* box, qint64 raw, double factor) {
    // Example: raw 125 with factor 0.1 shows 12.5.
    box->setValue(static_cast<double>(raw) * factor);
}

qint64 scaledValue(const QDoubleSpinBox* box, double factor) {
    // Rounds to the nearest integer, so 12.5 / 0.1 comes back as 125 even where the division lands
    // just below it.
    return std::llround(box->value() / factor);
}

// ---------------------------------------------------------------- flags

void showFlag(QCheckBox* box, qint64 value, Sense sense) {
    const bool on = value != 0;
    // In the other sense a ticked box means 0, so a field whose 0 means on can show as ticked for
    // on.
    box->setChecked(sense == Sense::Plain ? on : !on);
}

uint8_t flag(const QCheckBox* box, Sense sense) {
    const bool checked = box->isChecked();
    return (sense == Sense::Plain ? checked : !checked) ? 1 : 0;
}

// ---------------------------------------------------------------- lists

qint64 listPiece(const QString& piece) {
    static const QRegularExpression digits("^[0-9]+$");
    const QString trimmed = piece.trimmed();
    // Empty pieces, signs and spaces inside digits give -1, and the caller skips them.
    if (!digits.match(trimmed).hasMatch()) return -1;
    bool ok = false;
    const qulonglong v = trimmed.toULongLong(&ok);
    // Digits too large for quint64 or qint64 saturate to qint64's maximum, above any rule.max, so
    // the piece is skipped instead of wrapping.
    return !ok || v > static_cast<qulonglong>(std::numeric_limits<qint64>::max())
               ? std::numeric_limits<qint64>::max()
               : static_cast<qint64>(v);
}

std::vector<unsigned> parseList(const QString& text, size_t room, const ListRule& rule) {
    std::vector<unsigned> values;
    // Bad pieces are dropped silently, and the list stops at room. Example: "3, x,0,7,9" with room
    // 2 and skipZero gives 3 and 7.
    for (const QString& piece : text.split(',')) {
        if (values.size() >= room) break;
        const qint64 v = listPiece(piece);
        if (v < 0 || v > rule.max) continue;
        if (v == 0 && rule.skipZero) continue;
        values.push_back(static_cast<unsigned>(v));
    }
    return values;
}

QString joinList(const std::vector<unsigned>& values) {
    QStringList parts;
    for (unsigned v : values) parts << QString::number(v);
    return parts.join(',');
}

QString listText(const unsigned char* entries, size_t width, qint64 count, size_t room,
                 const ListRule& rule) {
    std::vector<unsigned> values;
    const size_t n = clampCount(count, room);
    for (size_t i = 0; i < n; ++i) {
        // Two-byte entries are read with load, one-byte entries directly. count is first bounded
        // by clampCount against room.
        const unsigned v = width == 2 ? load<uint16_t>(entries + 2 * i) : entries[i];
        // With skipZero, a zero ends the list as a terminator; later entries are not read.
        if (v == 0 && rule.skipZero) break;
        values.push_back(v);
    }
    return joinList(values);
}

size_t storeList(unsigned char* entries, size_t width, size_t room, const QString& text,
                 const ListRule& rule) {
    const std::vector<unsigned> values = parseList(text, room, rule);
    // Only the first values.size() entries are written; entries after them keep what they held.
    // The return value is that count.
    for (size_t i = 0; i < values.size(); ++i) {
        if (width == 2)
            store<uint16_t>(entries + 2 * i, static_cast<uint16_t>(values[i]));
        else
            entries[i] = static_cast<unsigned char>(values[i]);
    }
    return values.size();
}

// ---------------------------------------------------------------- text

QString text(const void* field, size_t width, TextRule rule) {
    // The bytes stop at the first NUL or at width, so a field filled to the end with no NUL is
    // still read safely.
    const QByteArray bytes(static_cast<const char*>(field), static_cast<int>(boundedLength(field, width)));
    switch (rule) {
        case TextRule::Utf8:
            return QString::fromUtf8(bytes);
        case TextRule::Local:
            // Without GBK the bytes are read as Latin-1, one character per byte.
            return gbk() ? gbk()->toUnicode(bytes) : QString::fromLatin1(bytes);
        case TextRule::Detected: {
            QTextCodec::ConverterState state;
            const QString decoded =
                QTextCodec::codecForMib(106)->toUnicode(bytes.constData(), bytes.size(), &state);
            // The MIB 106 decoding is kept only when no byte was invalid or left over; otherwise
            // GBK is tried, and that decoding is the fallback if GBK is missing.
            if (state.invalidChars == 0 && state.remainingChars == 0) return decoded;
            return gbk() ? gbk()->toUnicode(bytes) : decoded;
        }
    }
    return QString();
}

QString cutToBytes(const QString& value, int maxBytes) {
    // Text that already fits comes back unchanged without chopping.
    if (value.toUtf8().size() <= maxBytes) return value;
    QString t = value;
    // Chops from the end until the UTF-8 form fits. Example: "ab中" is 5 bytes; with a maximum of 4
    // it becomes "ab".
    while (!t.isEmpty() && t.toUtf8().size() > maxBytes) {
        // Drop a whole character: both halves of a surrogate pair go together.
        int drop = 1;
        if (t.size() >= 2 && t.at(t.size() - 1).isLowSurrogate() && t.at(t.size() - 2).isHighSurrogate())
            drop = 2;
        t.chop(drop);
    }
    return t;
}

QByteArray utf8Cut(const QString& value, int maxBytes) {
    return cutToBytes(value, maxBytes).toUtf8();
}

void copyText(void* field, size_t width, const QString& value) {
    // The field is zeroed first, so stale bytes never follow the new text.
    std::memset(field, 0, width);
    if (width == 0) return;
    // One byte is kept free: width 8 holds at most 7 bytes of text and always ends in a NUL.
    const QByteArray bytes = utf8Cut(value, static_cast<int>(width - 1));
    std::memcpy(field, bytes.constData(), static_cast<size_t>(bytes.size()));
}

void copyTextFull(void* field, size_t width, const QString& value) {
    std::memset(field, 0, width);
    // May fill the whole width with no NUL; text() reads such fields bounded by width.
    const QByteArray bytes = utf8Cut(value, static_cast<int>(width));
    std::memcpy(field, bytes.constData(), static_cast<size_t>(bytes.size()));
}

void cutEdit(QLineEdit* edit, int maxBytes) {
    const QString current = edit->text();
    const QString cut = cutToBytes(current, maxBytes);
    // setText is only called on a change, so text already within the limit is left as it is.
    if (cut != current) edit->setText(cut);
}

// ---------------------------------------------------------------- combos

void addCodes(QComboBox* box, std::initializer_list<Code> codes) {
    for (const Code& c : codes)
        box->addItem(QString("%1-%2").arg(c.code).arg(QString::fromUtf8(c.text)), c.code);
}

void addItems(QComboBox* box, std::initializer_list<std::pair<const char*, qint64>> items) {
    for (const auto& item : items) box->addItem(QString::fromUtf8(item.first), item.second);
}

void addNumbered(QComboBox* box, int first, int last, const char* suffix) {
    const QString tail = QString::fromUtf8(suffix);
    for (int n = first; n <= last; ++n) box->addItem(QString::number(n) + tail, n);
}

void selectByData(QComboBox* box, qint64 value) {
    const int index = box->findData(value);
    box->setCurrentIndex(index);
    // Example: value 9 with no item holding it shows no selection and keeps 9, so comboData gives
    // 9 back instead of changing the device's value.
    box->setProperty(kKeptValue, index < 0 ? QVariant(value) : QVariant());
}

void selectByIndex(QComboBox* box, qint64 index) {
    const bool shown = index >= 0 && index < box->count();
    box->setCurrentIndex(shown ? static_cast<int>(index) : -1);
    // An index outside the items is kept the same way, so comboIndex can return it unchanged.
    box->setProperty(kKeptValue, shown ? QVariant() : QVariant(index));
}

qint64 comboData(const QComboBox* box) {
    if (box->currentIndex() >= 0) return box->currentData().toLongLong();
    const QVariant kept = box->property(kKeptValue);
    // With no selection and nothing kept, the value is 0.
    return kept.isValid() ? kept.toLongLong() : 0;
}

qint64 comboIndex(const QComboBox* box) {
    if (box->currentIndex() >= 0) return box->currentIndex();
    const QVariant kept = box->property(kKeptValue);
    return kept.isValid() ? kept.toLongLong() : 0;
}

qint64 idValue(const QComboBox* box) {
    // Reads the shown id text; text that is no number gives 0.
    return toInt(box->currentText());
}

void refillIds(QComboBox* box, uint32_t kind) {
    // The box is cleared first, so a failed query or a nonzero result leaves it empty instead of
    // showing ids from earlier.
    box->clear();
    Np_IdListQuery query{};
    query.kind = kind;
    Np_IdList list{};
    int result = 0;
    if (!callCurrent(box, result, [&](int h) { return TSL_NET_DEV_GetIdList(h, query, &list); }) ||
        result != 0)
        return;
    // The reported count is bounded by clampCount before the ids are read.
    const size_t n = clampCount(list.count, sizeof list.ids);
    for (size_t i = 0; i < n; ++i) box->addItem(QString::number(list.ids[i]));
}

void bindIdRefill(ClickedComboBox* box, uint32_t kind, QObject* context) {
    // The list is refetched on every click, and the connection ends with context.
    QObject::connect(box, &ClickedComboBox::clicked, context, [box, kind] { refillIds(box, kind); });
}

// ---------------------------------------------------------------- states

QString stateText(std::initializer_list<StateText> table, qint64 value) {
    // The first entry with the value wins; a value not in the table reads as "UNKNOWN".
    for (const StateText& s : table)
        if (s.value == value) return QString::fromUtf8(s.text);
    return QStringLiteral("UNKNOWN");
}

QString stateText(const std::vector<StateText>& table, qint64 value) {
    for (const StateText& s : table)
        if (s.value == value) return QString::fromUtf8(s.text);
    return QStringLiteral("UNKNOWN");
}

}  // namespace kit
