// The typed front of the exchange for the rows of one family: each request
// takes its row's own records and no others, so a row of another family, a
// record of another type or size, or a text buffer of another count does not
// build.
#pragma once

#include <cstdint>
#include <type_traits>

#include "Base/Request.h"

namespace tsl {

class Device;

// Self is the device class that takes F's rows.
template <class F, class Self>
class RowExchange {
  public:
    // A reply record is written only on success and only in full. A null one
    // succeeds without a length check, but not in a keyed read, whose key it
    // holds (ERR_SDK_UNKNOWN). On a connection that has ended, or ends while
    // it waits, a request fails at once with ERR_SOCKET_NOT_CONNECTED.
    template <Payload P>
    int32_t Perform(const Row<F, None, None, P>& row) {
        return device().Exchange(row, nullptr, 0, nullptr);
    }
    template <class Req, Payload P>
    int32_t Perform(const Row<F, Req, None, P>& row, const Req& in) {
        return device().Exchange(row, &in, 0, nullptr);
    }
    template <class Rep, Payload P>
    int32_t Perform(const Row<F, None, Rep, P>& row, Rep* out) {
        return device().Exchange(row, nullptr, 0, out);
    }
    template <class Req, class Rep, Payload P>
    int32_t Perform(const Row<F, Req, Rep, P>& row, const Req& in, Rep* out) {
        return device().Exchange(row, &in, 0, out);
    }
    // The row alone decides the key's width.
    template <class K, Payload P>
    int32_t Perform(const Row<F, Key<K>, None, P>& row, typename std::common_type<KeyOf<K>>::type key) {
        return device().Exchange(row, nullptr, key.value(), nullptr);
    }
    template <Payload P>
    int32_t Perform(const Row<F, Bytes, None, P>& row, const uint8_t* data, uint32_t length) {
        return device().ExchangeBytes(row, data, length);
    }

  private:
    Device& device() { return static_cast<Self&>(*this); }
};

}  // namespace tsl
