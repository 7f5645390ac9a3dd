// While the request rows move to their typed form: each new row must build
// the command, payload shape, module and sizes the row it replaces built.
#pragma once

#include "Base/Request.h"

namespace tsl::lowering {

struct Operation {
    uint32_t cmd;
    Payload payload;
    uint32_t requestSize;
    uint32_t replySize;
};

constexpr Operation Bare(uint32_t cmd) {
    return {cmd, Payload::None, 0, 0};
}
template <class Record>
constexpr Operation Write(uint32_t cmd) {
    return {cmd, Payload::Whole, sizeof(Record), 0};
}
template <class Reply>
constexpr Operation Read(uint32_t cmd) {
    return {cmd, Payload::None, 0, sizeof(Reply)};
}
template <class Reply>
constexpr Operation KeyedRead(uint32_t cmd) {
    return {cmd, Payload::RecordKey8, kKeyPayloadSize, sizeof(Reply)};
}
constexpr Operation Indexed(uint32_t cmd) {
    return {cmd, Payload::Key8, kKeyPayloadSize, 0};
}
template <class Request, class Reply>
constexpr Operation Query(uint32_t cmd) {
    return {cmd, Payload::Whole, sizeof(Request), sizeof(Reply)};
}

// A Bytes row lowers to a Whole payload of the caller's count.
template <class Req, class Rep>
constexpr bool Lowers(const Row<Req, Rep>& row, IdentityModule module, const Operation& op) {
    const bool shape =
        row.payload == Payload::Bytes ? op.payload == Payload::Whole : row.payload == op.payload;
    const bool request = row.payload == Payload::Bytes || row.requestSize() == op.requestSize;
    return row.module == module && row.cmd == op.cmd && shape && request && row.replySize == op.replySize;
}

}  // namespace tsl::lowering
