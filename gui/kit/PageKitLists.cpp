#include "PageKitLists.h"

#include <QStringList>

namespace kit {

QString roomText(const QString& name, size_t room) {
    return QString::fromUtf8("%1最多%2个").arg(name).arg(static_cast<qulonglong>(room));
}

std::vector<unsigned> numberList(Fields& fields, const QString& text, size_t room, qint64 hi,
                                 const ListWording& words) {
    std::vector<unsigned> values;
    if (text.trimmed().isEmpty()) {
        fields.refuse(words.none);
        return values;
    }
    const QStringList parts = text.split(',');
    for (int i = 0; i < parts.size(); ++i) {
        const qint64 v = listPiece(parts[i]);
        if (v < 0) {
            fields.refuse(QString::fromUtf8("第%1个%2").arg(i + 1).arg(rangeText(words.value, 0, hi)));
            break;
        }
        if (v > hi) {
            fields.refuse(rangeText(words.value, 0, hi));
            break;
        }
        if (values.size() >= room) {
            fields.refuse(words.tooMany);
            break;
        }
        values.push_back(static_cast<unsigned>(v));
    }
    if (!fields.ok()) values.clear();
    return values;
}

}  // namespace kit
