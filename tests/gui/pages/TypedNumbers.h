// Texts a user may leave in a register table's number edit, typed key by key
// through the edit's validator: what the edit then holds, and whether a write
// of the table must refuse it.
#pragma once

namespace guitest {

struct TypedNumber {
    const char* typed;
    const char* shown;
    bool refused;
    float value;  // what a write sends when it is not refused
};

inline const TypedNumber kTypedNumbers[] = {
    {"-", "-", true, 0.0f},
    {".", ".", true, 0.0f},
    {"-.", "-.", true, 0.0f},
    {"+", "+", true, 0.0f},
    {"1e", "1", false, 1.0f},  // the validator takes no exponent
    {"", "", false, 0.0f},     // blank reads as 0
    {"-12.5", "-12.5", false, -12.5f},
};

// Texts at the ends of a register's range, whose limits +-99999.999999 are
// the floats +-100000: a number the device gets as one of them is taken, and
// so is the text the table then shows for it.
inline const TypedNumber kRangeEnds[] = {
    {"99999.999", "99999.999", false, 100000.0f},
    {"100000", "100000", false, 100000.0f},
    {"-99999.999999", "-99999.999999", false, -100000.0f},
    {"-100000", "-100000", false, -100000.0f},
    {"100000.5", "100000.5", true, 0.0f},
    {"-123456", "-123456", true, 0.0f},
};

}  // namespace guitest
