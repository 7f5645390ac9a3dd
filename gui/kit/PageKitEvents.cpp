/*
 * Turns device events and log records into rows of text for Qt item models. Each column's cell
 * kind picks how the bytes at its offset in a record are read and worded, and columnCells walks a
 * table's columns in their order, so the cells line up with columnHeaders over the same array.
 * logCells builds the log row and adds the user column only where logNamesUser does the same for
 * logHeaders. rowItems wraps texts as read-only items, and NewestRows keeps a model capped at its
 * room with the newest row on top.
 */
#include "PageKitEvents.h"

#include <QStandardItem>

#include "DeviceRegistry.h"
#include "PageKitCombos.h"
#include "PageKitNumbers.h"
#include "PageKitRecords.h"
#include "PageKitText.h"
#include "PageKitTimes.h"

namespace kit {

namespace {
QStringList utf8List(std::initializer_list<const char*> texts) {
    QStringList out;
    for (const char* t : texts) out << QString::fromUtf8(t);
    return out;
}

// Texts a device fills are read by the detected rule: a device that writes
// GBK shows its text, and whatever the bytes, the cell holds valid text.
QString deviceText(const void* field, size_t width) {
    return text(field, width, TextRule::Detected);
}
template <size_t N>
QString deviceText(const char (&field)[N]) {
    return deviceText(field, N);
}
}  // namespace

QString eventCodeText(int code) {
    // The registry's std::string is read as local 8-bit text, not UTF-8.
    return QString::fromLocal8Bit(DeviceRegistry::eventText(code).c_str());
}

QString sourceTypeText(qint64 code) {
    return stateText({{1, "1-设备"}, {2, "2-输入"}, {3, "3-输出"}, {4, "4-ADC"}, {5, "5-MODBUS"}}, code);
}

QString directionText(qint64 direction) {
    if (direction == 1) return QString::fromUtf8("进");
    if (direction == 2) return QString::fromUtf8("出");
    return QString();
}

QStringList columnHeaders(const Column* columns, size_t count) {
    QStringList headers;
    for (size_t i = 0; i < count; ++i) headers << QString::fromUtf8(columns[i].header);
    return headers;
}

namespace {
// The field starts at the record's address plus the column's offset. Integer, EventText and
// SourceType read four bytes as int32_t, Byte and Direction read one byte, and the text kinds read
// c.size bytes.
QString cellText(const Column& c, const unsigned char* record) {
    const unsigned char* field = record + c.offset;
    switch (c.cell) {
        case Cell::Integer:
            return QString::number(load<int32_t>(field));
        case Cell::Byte:
            return QString::number(*field);
        case Cell::EventText:
            return eventCodeText(load<int32_t>(field));
        case Cell::Time:
            return timeText(load<Np_Time>(field));
        case Cell::Text:
            return text(field, c.size, TextRule::Utf8);
        case Cell::DeviceText:
            return deviceText(field, c.size);
        case Cell::Direction:
            return directionText(*field);
        case Cell::SourceType:
            return sourceTypeText(load<int32_t>(field));
        case Cell::Decimal:
            return floatText(loadFloat(field));
        case Cell::Empty:
            return QString();
    }
    // Reached only for a Cell value outside the listed kinds, so every path still returns a
    // string.
    return QString();
}
}  // namespace

QStringList columnCells(const Column* columns, size_t count, const void* record) {
    QStringList cells;
    for (size_t i = 0; i < count; ++i)
        cells << cellText(columns[i], static_cast<const unsigned char*>(record));
    return cells;
}

QStringList logHeaders(int deviceType) {
    // The user column sits before the content, as logCells places its cell, so headers and cells
    // keep the same count.
    if (logNamesUser(deviceType)) return utf8List({"Ip地址", "日志类型", "触发时间", "操作用户", "内容"});
    return utf8List({"Ip地址", "日志类型", "触发时间", "内容"});
}

QString logTypeText(qint64 type) {
    if (type == 1) return QString::fromUtf8("系统操作");
    if (type == 2) return QString::fromUtf8("配置");
    if (type == 4) return QString::fromUtf8("事件");
    return QStringLiteral("Unknown");
}

QStringList logCells(const Np_LogInfo& r, int deviceType) {
    QStringList cells{deviceText(r.ipAddress), logTypeText(load<int32_t>(KIT_CFIELD(r, logType))),
                      timeText(r.time)};
    // Added only under the same logNamesUser test as the header, or every later cell would fall
    // under the wrong column.
    if (logNamesUser(deviceType)) cells << deviceText(r.userName);
    cells << deviceText(r.content);
    return cells;
}

void setHeaders(QStandardItemModel* model, const QStringList& headers) {
    model->setColumnCount(headers.size());
    model->setHorizontalHeaderLabels(headers);
}

// The items are not editable, so a shown event or log cell cannot be typed over. The model takes
// ownership once the list is inserted as a row.
QList<QStandardItem*> rowItems(const QStringList& cells) {
    QList<QStandardItem*> items;
    for (const QString& c : cells) {
        auto* item = new QStandardItem(c);
        item->setEditable(false);
        items << item;
    }
    return items;
}

// ---------------------------------------------------------------- live rows

NewestRows::NewestRows(const QStringList& headers, int room) : room_(room) {
    // The column count is set before the labels, so every header has a column even while the model
    // is empty.
    setHeaders(&model_, headers);
}

void NewestRows::add(const std::vector<QStringList>& rows) {
    // Only the last `fresh` rows of a batch can stay. For example, with room 100 and a batch of
    // 250, the first 150 are never inserted.
    const int fresh = std::min(static_cast<int>(rows.size()), room_);
    if (fresh == 0) return;
    // Old rows are dropped from the bottom, where the oldest sit. For example, with 80 rows shown,
    // 30 fresh and room 100, excess is 10 and the bottom 10 rows go.
    const int excess = model_.rowCount() + fresh - room_;
    if (excess > 0) model_.removeRows(model_.rowCount() - excess, excess);
    // Arrival order, each on top: the newest ends at row 0.
    for (size_t i = rows.size() - static_cast<size_t>(fresh); i < rows.size(); ++i)
        model_.insertRow(0, rowItems(rows[i]));
}

void NewestRows::clear() {
    // Removes only rows: the column count and headers set in the constructor stay.
    model_.removeRows(0, model_.rowCount());
}

}  // namespace kit
