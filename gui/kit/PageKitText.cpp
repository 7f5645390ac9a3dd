/*
 * Converts between fixed-width byte fields and QString, and holds line and multi-line edits to a
 * byte budget. `text` reads a field up to its first NUL and decodes it as UTF-8, as GBK, or as
 * UTF-8 with a GBK fallback. `copyText` writes the UTF-8 form back, cut by `cutToBytes`. `cutEdit`
 * and `limitTextEdit` apply the same measure to widgets while the user types. Every limit here
 * counts UTF-8 bytes, not characters.
 */
#include "PageKitText.h"

#include <QLineEdit>
#include <QSignalBlocker>
#include <QTextCodec>
#include <QTextCursor>
#include <QTextEdit>

#include <cstring>

namespace kit {

namespace {
QTextCodec* gbk() {
    // Looked up once. It is null when Qt has no GBK codec, which is why both GBK branches test it
    // before use.
    static QTextCodec* codec = QTextCodec::codecForName("GBK");
    return codec;
}

// Length of `bytes` up to the first NUL, never past `width`.
size_t boundedLength(const void* field, size_t width) {
    const void* nul = std::memchr(field, 0, width);
    // With no NUL inside the field, the whole width is text, as a full field carries no
    // terminator.
    return nul ? static_cast<size_t>(static_cast<const char*>(nul) - static_cast<const char*>(field)) : width;
}

// Dynamic property set while `limitTextEdit` rewrites an edit; a call that finds it set returns at
// once.
const char* const kLimiting = "kitLimiting";

// Characters (a surrogate pair counts as one) that end at `pos`.
int charBefore(const QString& text, int pos) {
    if (pos >= 2 && text.at(pos - 1).isLowSurrogate() && text.at(pos - 2).isHighSurrogate()) return 2;
    return 1;
}
}  // namespace

QString text(const void* field, size_t width, TextRule rule) {
    const QByteArray bytes(static_cast<const char*>(field), static_cast<int>(boundedLength(field, width)));
    switch (rule) {
        case TextRule::Utf8:
            return QString::fromUtf8(bytes);
        case TextRule::Local:
            return gbk() ? gbk()->toUnicode(bytes) : QString::fromLatin1(bytes);
        case TextRule::Detected: {
            QTextCodec::ConverterState state;
            const QString decoded =
                QTextCodec::codecForMib(106)->toUnicode(bytes.constData(), bytes.size(), &state);
            if (state.invalidChars == 0 && state.remainingChars == 0) return decoded;
            // Invalid UTF-8 is decoded as GBK, or kept as the lossy UTF-8 decode when no GBK codec
            // exists.
            return gbk() ? gbk()->toUnicode(bytes) : decoded;
        }
    }
    return QString();
}

QString cutToBytes(const QString& value, int maxBytes) {
    if (value.toUtf8().size() <= maxBytes) return value;
    QString t = value;
    // Each pass re-encodes and drops one character from the end: "中文" (6 bytes) with a budget of 4
    // loses "文" and keeps 3 bytes. A budget of 0 or less gives an empty string.
    while (!t.isEmpty() && t.toUtf8().size() > maxBytes) {
        // Drop a whole character: both halves of a surrogate pair go together.
        int drop = 1;
        if (t.size() >= 2 && t.at(t.size() - 1).isLowSurrogate() && t.at(t.size() - 2).isHighSurrogate())
            drop = 2;
        t.chop(drop);
    }
    return t;
}

void copyText(void* field, size_t width, const QString& value) {
    // Zeroing first clears the old bytes and gives a shorter text its terminator.
    std::memset(field, 0, width);
    const QByteArray bytes = cutToBytes(value, static_cast<int>(width)).toUtf8();
    std::memcpy(field, bytes.constData(), static_cast<size_t>(bytes.size()));
}

void cutEdit(QLineEdit* edit, int maxBytes) {
    const QString current = edit->text();
    const QString cut = cutToBytes(current, maxBytes);
    // The text is set only when it was actually cut, so an edit within budget keeps its cursor.
    if (cut != current) edit->setText(cut);
}

void limitTextEdit(QTextEdit* edit, int maxBytes) {
    if (edit->property(kLimiting).toBool()) return;
    QString text = edit->toPlainText();
    if (text.toUtf8().size() <= maxBytes) return;

    int pos = edit->textCursor().position();
    if (pos > text.size()) pos = text.size();
    // Characters are removed just before the cursor. For example, "abc中文" (9 bytes) with a budget
    // of 6 and the cursor at the end loses "文" and leaves "abc中".
    while (pos > 0 && text.toUtf8().size() > maxBytes) {
        const int n = charBefore(text, pos);
        text.remove(pos - n, n);
        pos -= n;
    }
    // Covers the case where the cursor reached 0 and the text is still too long: the rest is cut
    // from the end.
    text = cutToBytes(text, maxBytes);
    if (pos > text.size()) pos = text.size();

    edit->setProperty(kLimiting, true);
    {
        // Blocks the textChanged signal that `setPlainText` would emit, so the slot calling this
        // does not run again on its own rewrite.
        const QSignalBlocker blocker(edit);
        edit->setPlainText(text);
        QTextCursor cursor = edit->textCursor();
        cursor.setPosition(pos);
        edit->setTextCursor(cursor);
    }
    edit->setProperty(kLimiting, false);
}

}  // namespace kit
