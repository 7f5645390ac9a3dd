/*
 * Overwrites every byte of each listed secret field with '*', skipping bytes at or beyond the
 * payload's length.
 */
#include "Base/Credentials.h"

namespace tsl {

void MaskSecrets(const SecretList& secrets, uint8_t* payload, uint32_t length) {
    for (size_t f = 0; f < secrets.count; ++f) {
        const uint32_t from = secrets.start + secrets.fields[f].offset;
        for (uint32_t i = from; i < from + secrets.fields[f].width && i < length; ++i) payload[i] = '*';
    }
}

}  // namespace tsl
