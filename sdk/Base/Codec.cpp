#include "Base/Codec.h"

#include <openssl/evp.h>

#include <pthread.h>

#include <atomic>
#include <cstring>
#include <new>
#include <stdexcept>

#include "Base/MessageHead.h"

namespace tsl {

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
const uint8_t kPayloadKey[16] = {'w', 's', 'e', 'l', '@', 'D', 'O', 'R',
                                 '-', '*', '-', '*', '1', '9', '7', '5'};

constexpr int8_t kInvalid = -1;
constexpr int8_t kPad = -2;

struct DecodeTable {
    int8_t v[256];
    constexpr DecodeTable() : v() {
        for (int i = 0; i < 256; ++i) v[i] = kInvalid;
        for (int i = 0; i < 26; ++i) v['A' + i] = static_cast<int8_t>(i);
        for (int i = 0; i < 26; ++i) v['a' + i] = static_cast<int8_t>(26 + i);
        for (int i = 0; i < 10; ++i) v['0' + i] = static_cast<int8_t>(52 + i);
        v['+'] = v['-'] = 62;
        v['/'] = v['_'] = 63;
        v['='] = v['.'] = kPad;
    }
};
constexpr DecodeTable kDecode;

std::atomic<uint64_t> g_cipherGeneration{1};

[[noreturn]] void ThrowInvalid() {
    throw std::runtime_error("Input is not valid base64-encoded data.");
}

}  // namespace

// The expanded key lives in two template contexts. A context may serve one
// call at a time only, so each thread keeps copies (the schedule is copied,
// never re-expanded), tagged with the generation of the cipher they came
// from.
struct Aes128::Impl {
    EVP_CIPHER_CTX* enc = nullptr;
    EVP_CIPHER_CTX* dec = nullptr;
    uint64_t generation = 0;
};

namespace {

// This thread's copies, as plain pointers: nothing of the library's runs as
// the thread ends, and nothing keeps the library loaded (a thread_local with
// a destructor would, for as long as any thread that ever used the codec
// lives). Generation 0: none yet.
struct ThreadCopy {
    uint64_t generation;
    EVP_CIPHER_CTX* enc;
    EVP_CIPHER_CTX* dec;
};
thread_local ThreadCopy t_copy;

// Each copy is also kept under a POSIX key whose destructor is libcrypto's
// own EVP_CIPHER_CTX_free, which frees it as its thread ends. The keys are
// made before and deleted after the library's unload sequence, so every
// thread the library started has freed its copies on its way out; the
// unloading thread frees its own, and a caller's thread still alive then
// keeps its two.
class ThreadCopies {
  public:
    static ThreadCopies& Instance() {
        static ThreadCopies copies;
        return copies;
    }
    ~ThreadCopies() {
        ThreadCopy& mine = t_copy;
        EVP_CIPHER_CTX_free(mine.enc);
        EVP_CIPHER_CTX_free(mine.dec);
        mine = {};
        pthread_key_delete(enc_);
        pthread_key_delete(dec_);
    }
    ThreadCopies(const ThreadCopies&) = delete;
    ThreadCopies& operator=(const ThreadCopies&) = delete;

    // Makes this thread's copies those of the cipher of `generation`.
    void Take(ThreadCopy& copy, uint64_t generation, const EVP_CIPHER_CTX* enc, const EVP_CIPHER_CTX* dec) {
        // Never left tagged while half copied.
        copy.generation = 0;
        Take(copy.enc, enc_, enc);
        Take(copy.dec, dec_, dec);
        copy.generation = generation;
    }

  private:
    ThreadCopies() {
        // A key's destructor is called as void(void*) with the pointer stored
        // under it, an EVP_CIPHER_CTX*: what EVP_CIPHER_CTX_free takes.
        auto free = reinterpret_cast<void (*)(void*)>(&EVP_CIPHER_CTX_free);
        if (pthread_key_create(&enc_, free) != 0 || pthread_key_create(&dec_, free) != 0)
            throw std::runtime_error("no key for the threads' cipher contexts");
    }

    static void Take(EVP_CIPHER_CTX*& copy, pthread_key_t key, const EVP_CIPHER_CTX* master) {
        if (!copy) {
            copy = EVP_CIPHER_CTX_new();
            if (!copy) throw std::bad_alloc();
            // Refused only once the key is gone, as the process ends.
            pthread_setspecific(key, copy);
        }
        if (EVP_CIPHER_CTX_copy(copy, master) != 1) throw std::bad_alloc();
    }

    pthread_key_t enc_{};
    pthread_key_t dec_{};
};

const ThreadCopy& CopiesOf(uint64_t generation, const EVP_CIPHER_CTX* enc, const EVP_CIPHER_CTX* dec) {
    ThreadCopy& copy = t_copy;
    if (copy.generation != generation) ThreadCopies::Instance().Take(copy, generation, enc, dec);
    return copy;
}

}  // namespace

void PrepareThreadCiphers() {
    ThreadCopies::Instance();
}

Aes128::Aes128(const uint8_t key[16]) : impl_(new Impl) {
    impl_->enc = EVP_CIPHER_CTX_new();
    impl_->dec = EVP_CIPHER_CTX_new();
    if (!impl_->enc || !impl_->dec ||
        EVP_EncryptInit_ex(impl_->enc, EVP_aes_128_ecb(), nullptr, key, nullptr) != 1 ||
        EVP_DecryptInit_ex(impl_->dec, EVP_aes_128_ecb(), nullptr, key, nullptr) != 1) {
        EVP_CIPHER_CTX_free(impl_->enc);
        EVP_CIPHER_CTX_free(impl_->dec);
        throw std::runtime_error("AES-128 key schedule could not be built");
    }
    EVP_CIPHER_CTX_set_padding(impl_->enc, 0);
    EVP_CIPHER_CTX_set_padding(impl_->dec, 0);
    impl_->generation = g_cipherGeneration.fetch_add(1);
}

Aes128::~Aes128() {
    EVP_CIPHER_CTX_free(impl_->enc);
    EVP_CIPHER_CTX_free(impl_->dec);
}

// With padding off and whole blocks in, ECB keeps no state between calls, so
// Update alone is the complete operation.
void Aes128::EncryptBlocks(uint8_t* data, size_t count) const {
    int outLen = 0;
    if (EVP_EncryptUpdate(CopiesOf(impl_->generation, impl_->enc, impl_->dec).enc, data, &outLen, data,
                          static_cast<int>(count * 16)) != 1)
        throw std::runtime_error("AES-128 encryption failed");
}

void Aes128::DecryptBlocks(uint8_t* data, size_t count) const {
    int outLen = 0;
    if (EVP_DecryptUpdate(CopiesOf(impl_->generation, impl_->enc, impl_->dec).dec, data, &outLen, data,
                          static_cast<int>(count * 16)) != 1)
        throw std::runtime_error("AES-128 decryption failed");
}

// Never destroyed: receive threads may still decipher while the process exits.
const Aes128& PayloadCipher() {
    static const Aes128* cipher = new Aes128(kPayloadKey);
    return *cipher;
}

void Base64EncodeInto(const uint8_t* src, size_t count, char* dst) {
    size_t i = 0;
    for (; i + 3 <= count; i += 3) {
        uint32_t v = (uint32_t(src[i]) << 16) | (uint32_t(src[i + 1]) << 8) | src[i + 2];
        *dst++ = kAlphabet[(v >> 18) & 63];
        *dst++ = kAlphabet[(v >> 12) & 63];
        *dst++ = kAlphabet[(v >> 6) & 63];
        *dst++ = kAlphabet[v & 63];
    }
    size_t rest = count - i;
    if (rest == 1) {
        uint32_t v = uint32_t(src[i]) << 16;
        *dst++ = kAlphabet[(v >> 18) & 63];
        *dst++ = kAlphabet[(v >> 12) & 63];
        *dst++ = '=';
        *dst++ = '=';
    } else if (rest == 2) {
        uint32_t v = (uint32_t(src[i]) << 16) | (uint32_t(src[i + 1]) << 8);
        *dst++ = kAlphabet[(v >> 18) & 63];
        *dst++ = kAlphabet[(v >> 12) & 63];
        *dst++ = kAlphabet[(v >> 6) & 63];
        *dst++ = '=';
    }
}

int64_t Base64DecodeInto(const char* src, size_t count, uint8_t* dst) {
    const uint8_t* s = reinterpret_cast<const uint8_t*>(src);
    uint8_t* out = dst;
    size_t g = 0;
    // Fast path over whole groups that hold no padding.
    while (g + 4 <= count) {
        int8_t w = kDecode.v[s[g]], x = kDecode.v[s[g + 1]], y = kDecode.v[s[g + 2]], z = kDecode.v[s[g + 3]];
        if ((w | x | y | z) < 0) break;
        uint32_t v = (uint32_t(w) << 18) | (uint32_t(x) << 12) | (uint32_t(y) << 6) | uint32_t(z);
        out[0] = uint8_t(v >> 16);
        out[1] = uint8_t(v >> 8);
        out[2] = uint8_t(v);
        out += 3;
        g += 4;
    }
    for (; g < count; g += 4) {
        // A lone last character would pair with the terminator: invalid.
        if (g + 1 >= count) return -1;
        int8_t w = kDecode.v[s[g]], x = kDecode.v[s[g + 1]];
        if (w < 0 || x < 0) return -1;
        *out++ = uint8_t((w << 2) | (x >> 4));
        if (g + 2 >= count) continue;
        int8_t y = kDecode.v[s[g + 2]];
        if (y == kPad) continue;
        if (y < 0) return -1;
        *out++ = uint8_t(((x & 0x0F) << 4) | (y >> 2));
        if (g + 3 >= count) continue;
        int8_t z = kDecode.v[s[g + 3]];
        if (z == kPad) continue;
        if (z < 0) return -1;
        *out++ = uint8_t(((y & 0x03) << 6) | z);
    }
    return out - dst;
}

int Base64CharValue(char c) {
    int8_t v = kDecode.v[static_cast<uint8_t>(c)];
    if (v < 0) ThrowInvalid();
    return v;
}

std::string Base64Encode(const uint8_t* data, size_t count) {
    std::string text(4 * ((count + 2) / 3), '\0');
    Base64EncodeInto(data, count, text.data());
    return text;
}

std::string Base64Decode(const std::string& text) {
    std::string bytes(text.size() / 4 * 3 + 3, '\0');
    int64_t n = Base64DecodeInto(text.data(), text.size(), reinterpret_cast<uint8_t*>(bytes.data()));
    if (n < 0) ThrowInvalid();
    bytes.resize(static_cast<size_t>(n));
    return bytes;
}

int32_t EncodePayload(const uint8_t* src, int32_t count, uint8_t* dst, uint32_t* outCount) {
    try {
        const Aes128& cipher = PayloadCipher();
        if (count == 0) {
            *outCount = 0;
            return 0;
        }
        if (count < 0) return -1;
        const size_t padded = (static_cast<size_t>(count) & ~size_t(15)) + 16;
        const size_t encoded = 4 * ((padded + 2) / 3);
        // The blocks are made in the destination's tail and the text written
        // from its start: each group of four characters ends before the
        // three bytes it is made of, or those after them, begin; so one
        // buffer, which may hold the source too, serves every step.
        uint8_t* work = dst + (encoded - padded);
        std::memmove(work, src, static_cast<size_t>(count));
        std::memset(work + count, static_cast<int>(padded - count), padded - count);
        cipher.EncryptBlocks(work, padded / 16);
        Base64EncodeInto(work, padded, reinterpret_cast<char*>(dst));
        *outCount = static_cast<uint32_t>(encoded);
        return 0;
    } catch (...) {
        return -1;
    }
}

int32_t DecodePayload(const uint8_t* src, int32_t count, uint8_t* dst, uint32_t* outCount) {
    try {
        const Aes128& cipher = PayloadCipher();
        if (count == 0) {
            *outCount = 0;
            return 0;
        }
        if (count < 0) return -1;
        // Decoding writes behind the read position, so src == dst is safe.
        int64_t n = Base64DecodeInto(reinterpret_cast<const char*>(src), static_cast<size_t>(count), dst);
        if (n <= 0 || n % 16 != 0) return -1;
        cipher.DecryptBlocks(dst, static_cast<size_t>(n) / 16);
        // A padding count no correct peer sends is refused like bad text.
        uint8_t pad = dst[n - 1];
        if (pad == 0 || pad > 16) return -1;
        *outCount = static_cast<uint32_t>(n - pad);
        return 0;
    } catch (...) {
        return -1;
    }
}

int32_t EncodeRequest(MessageHead head, const void* payload, uint8_t* out) {
    uint32_t encoded = 0;
    if (EncodePayload(static_cast<const uint8_t*>(payload), static_cast<int32_t>(head.length),
                      out + kHeadSize, &encoded) != 0)
        return -1;
    head.length = encoded;
    WriteHead(out, head);
    return 0;
}

}  // namespace tsl
