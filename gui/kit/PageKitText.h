// Page kit: text of record fields. Fields are fixed-width byte arrays; text
// goes into them cut on a whole character, and edits that feed them are held
// to their byte length as the user types.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>

class QLineEdit;
class QTextEdit;

namespace kit {

enum class TextRule {
    Utf8,
    Local,     // the devices' 8-bit code page, GBK, decoded explicitly
    Detected,  // UTF-8 when the bytes are valid UTF-8, else GBK
};

// Text of a fixed-width field: up to the first NUL, never past `width`.
QString text(const void* field, size_t width, TextRule rule = TextRule::Utf8);
template <size_t N>
QString text(const char (&field)[N], TextRule rule = TextRule::Utf8) {
    return text(field, N, rule);
}
// The longest prefix of `text` whose UTF-8 form fits `maxBytes`, cut on a
// whole character (a surrogate pair goes together).
QString cutToBytes(const QString& text, int maxBytes);
// Bounded copy into a field of `width` bytes: up to `width` bytes of whole
// characters, the rest of the field zeroed. A text that fills its field has
// no NUL, as the devices send it: keeping one would cut the last character of
// every full text read and written back (a door's 8-character codes).
void copyText(void* field, size_t width, const QString& text);
template <size_t N>
void copyText(char (&field)[N], const QString& value) {
    copyText(field, N, value);
}
// The cutter behind a length-limited edit's textEdited slot.
void cutEdit(QLineEdit* edit, int maxBytes);

// The limiter behind a multi-line edit's textChanged slot: when the plain
// text's UTF-8 form is longer than `maxBytes`, whole characters go from
// before the cursor (what was just typed or pasted), then from the end when
// that is not enough (text the page itself put there, cursor at 0). The text
// stays plain and the edit's own textChanged is not re-entered.
void limitTextEdit(QTextEdit* edit, int maxBytes);

}  // namespace kit
