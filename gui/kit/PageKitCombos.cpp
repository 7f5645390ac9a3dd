/*
 * Fills combo boxes with coded items, selects an item by data or index, refills id combos from the
 * current device on a click, and maps state values to texts. When no item has the value being
 * selected, the value is stored as a dynamic property and shown as placeholder text. comboData and
 * comboIndex read the current item first and fall back to that property, so a value that came from
 * a device and is written back unchanged stays the same. One shared event filter paints that
 * placeholder on boxes Qt 5 would leave blank.
 */
#include "PageKitCombos.h"

#include <QComboBox>
#include <QEvent>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QVariant>

#include "ClickedComboBox.h"
#include "DeviceHeld.h"
#include "PageKitNumbers.h"
#include "PageKitRecords.h"
#include "PageKitRunner.h"
#include "TslDev.h"

namespace kit {

namespace {
// Where a combo keeps a value none of its items has.
const char* const kKeptValue = "kitKeptValue";
}  // namespace

void addCodes(QComboBox* box, std::initializer_list<Code> codes) {
    for (const Code& c : codes)
        box->addItem(QString("%1-%2").arg(c.code).arg(QString::fromUtf8(c.text)), c.code);
}

void addItems(QComboBox* box, std::initializer_list<std::pair<const char*, qint64>> items) {
    for (const auto& item : items) box->addItem(QString::fromUtf8(item.first), item.second);
}

// An empty range (first > last) adds nothing; 1..4 with "号门" gives "1号门".."4号门" carrying 1..4.
void addNumbered(QComboBox* box, int first, int last, const char* suffix) {
    const QString tail = QString::fromUtf8(suffix);
    for (int n = first; n <= last; ++n) box->addItem(QString::number(n) + tail, n);
}

namespace {
// Paints a box with no selection as showing its placeholder text, which
// Qt 5's own painting leaves out for a box the user cannot type into.
class PlaceholderPainter : public QObject {
  public:
    // One filter object, created on first use, serves every box that keeps a value.
    static PlaceholderPainter& instance() {
        static PlaceholderPainter painter;
        return painter;
    }

    // The box paints itself (false) unless this is a paint event on a box with no selection and a
    // placeholder. The filter stays installed after a later selection and simply passes events
    // through then. Returning true skips Qt's own paint, which would draw an empty label.
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* box = qobject_cast<QComboBox*>(watched);
        if (!box || event->type() != QEvent::Paint || box->currentIndex() >= 0 ||
            box->placeholderText().isEmpty())
            return false;
        QStylePainter painter(box);
        painter.setPen(box->palette().color(QPalette::Text));
        QStyleOptionComboBox option;
        option.initFrom(box);
        option.editable = box->isEditable();
        option.frame = box->hasFrame();
        option.iconSize = box->iconSize();
        option.currentText = box->placeholderText();
        painter.drawComplexControl(QStyle::CC_ComboBox, option);
        painter.drawControl(QStyle::CE_ComboBoxLabel, option);
        return true;
    }
};

// A value no item has: no item is selected, and the box says which value it
// keeps, so what a set sends back is what the box shows.
void keep(QComboBox* box, const QVariant& value) {
    // An invalid QVariant clears the property, so comboData and comboIndex stop returning a value
    // kept earlier.
    box->setProperty(kKeptValue, value);
    box->setPlaceholderText(value.isValid() ? QString::fromUtf8("%1（未知）").arg(value.toLongLong())
                                            : QString());
    if (value.isValid()) box->installEventFilter(&PlaceholderPainter::instance());
}
}  // namespace

// Items with data 1..4 and value 7: findData gives -1, setCurrentIndex(-1) clears the selection,
// the box keeps 7 and shows "7（未知）", and comboData returns 7.
void selectByData(QComboBox* box, qint64 value) {
    const int index = box->findData(value);
    box->setCurrentIndex(index);
    keep(box, index < 0 ? QVariant(value) : QVariant());
}

// Any index outside 0..count-1, negative ones too, is kept rather than clamped: a 3-item box asked
// for 5 shows none, and comboIndex returns 5.
void selectByIndex(QComboBox* box, qint64 index) {
    const bool shown = index >= 0 && index < box->count();
    box->setCurrentIndex(shown ? static_cast<int>(index) : -1);
    keep(box, shown ? QVariant() : QVariant(index));
}

// With no selection and nothing kept, for example a box never set, the result is 0.
qint64 comboData(const QComboBox* box) {
    if (box->currentIndex() >= 0) return box->currentData().toLongLong();
    const QVariant kept = box->property(kKeptValue);
    return kept.isValid() ? kept.toLongLong() : 0;
}

qint64 comboIndex(const QComboBox* box) {
    if (box->currentIndex() >= 0) return box->currentIndex();
    const QVariant kept = box->property(kKeptValue);
    return kept.isValid() ? kept.toLongLong() : 0;
}

// Empty or non-numeric text reads as 0 through toInt.
qint64 idValue(const QComboBox* box) {
    return toInt(box->currentText());
}

void refillIds(QComboBox* box, uint32_t kind) {
    // The ids are the current device's: another device's switch empties the box again.
    Filling filling(box);
    box->clear();
    Np_IdListQuery query{};
    query.kind = kind;
    Np_IdList list{};
    // The box is cleared before the query. A failed call, or a nonzero result, leaves it empty
    // rather than showing ids that may be stale.
    int result = 0;
    if (!callCurrent(box, result, [&](int h) { return TSL_NET_DEV_GetIdList(h, query, &list); }) ||
        result != 0)
        return;
    const size_t n = clampCount(list.count, sizeof list.ids);
    for (size_t i = 0; i < n; ++i) box->addItem(QString::number(list.ids[i]));
}

// `box` is captured as a raw pointer; `context` ends the connection when it is destroyed. `fill`
// runs inside its own Filling scope.
void bindRefill(ClickedComboBox* box, QObject* context, std::function<void(QComboBox*)> fill) {
    QObject::connect(box, &ClickedComboBox::clicked, context, [box, fill = std::move(fill)] {
        Filling filling(box);
        fill(box);
    });
}

void bindIdRefill(ClickedComboBox* box, uint32_t kind, QObject* context) {
    QObject::connect(box, &ClickedComboBox::clicked, context, [box, kind] { refillIds(box, kind); });
}

// ---------------------------------------------------------------- states

QString stateText(std::initializer_list<StateText> table, qint64 value) {
    // A linear search where the first entry with the value wins, so a duplicate later in the table
    // is never shown.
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
