// Page kit: combo boxes whose items carry a code, id combos refilled from
// the device, and the texts of state values.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

class ClickedComboBox;
class QComboBox;
class QObject;

namespace kit {

struct Code {
    qint64 code;
    const char* text;
};
// Items that read "1-普通卡" and carry the code as data.
void addCodes(QComboBox* box, std::initializer_list<Code> codes);
// Items with their own text and data.
void addItems(QComboBox* box, std::initializer_list<std::pair<const char*, qint64>> items);
// Items "<n><suffix>" for n = first..last, each with n as data ("1号门" 1).
void addNumbered(QComboBox* box, int first, int last, const char* suffix);
// Shows the item whose data (or index) is `value`; when none has it the box
// shows no selection, says "<value>（未知）" in its place and keeps the value,
// which comboData / comboIndex give back until something is selected, so a
// set writes back unchanged what the box shows.
void selectByData(QComboBox* box, qint64 value);
void selectByIndex(QComboBox* box, qint64 index);
qint64 comboData(const QComboBox* box);
qint64 comboIndex(const QComboBox* box);
// The current text of an id combo as a number (0 when empty).
qint64 idValue(const QComboBox* box);

// Refills a list with the current device's items on every left press,
// `fill` putting them in. They are that device's: once another is current
// the list stands as before its first refill again, and a choice of it read
// through Fields::choice is refused until one is made anew.
void bindRefill(ClickedComboBox* box, QObject* context, std::function<void(QComboBox* box)> fill);
// Refills an id combo (plain decimal ids) from the device on every left press.
void bindIdRefill(ClickedComboBox* box, uint32_t kind, QObject* context);
void refillIds(QComboBox* box, uint32_t kind);

// ---------------------------------------------------------------- state texts

struct StateText {
    qint64 value;
    const char* text;
};
// The text of a state value; "UNKNOWN" for a value the table does not cover.
QString stateText(std::initializer_list<StateText> table, qint64 value);
QString stateText(const std::vector<StateText>& table, qint64 value);

}  // namespace kit
