/*
 * Serves minizip a zip archive held in memory through custom stream callbacks, and builds an
 * Archive from it. Each member keeps its compressed bytes and header fields, and the walk enforces
 * the member count, the total inflated size and non-overlapping extents before any member's bytes
 * are copied. Afterwards, `inflateMember` expands one member on demand and checks it against its
 * declared size and CRC. A caller marks the members it replaces as `fresh` and gives them content
 * pieces. `writeArchive` then builds new zip bytes in memory, copying kept members raw and
 * deflating fresh ones. `readRegularFile` supplies the file bytes that feed `readArchive`.
 */
#include "XlsxZip.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <iterator>
#include <memory>

#include <unzip.h>
#include <zip.h>
#include <zlib.h>

#include "Files/NothingAt.h"
#include "Files/ReadingFile.h"

namespace xlsx {

namespace {

// A seek within `size` bytes; minizip's codes (0 done, -1 refused).
long seekIn(size_t* pos, size_t size, ZPOS64_T offset, int origin) {
    // Offsets are unsigned, so no seek goes backwards; from the end, only offset 0 succeeds.
    // Example: size 100, pos 40, SEEK_CUR offset 70 gives 110 > 100, so the seek is refused and
    // pos stays 40.
    uint64_t base = 0;
    if (origin == ZLIB_FILEFUNC_SEEK_CUR)
        base = *pos;
    else if (origin == ZLIB_FILEFUNC_SEEK_END)
        base = size;
    else if (origin != ZLIB_FILEFUNC_SEEK_SET)
        return -1;
    // Testing `offset > size` first keeps `base + offset` from wrapping, since base is never above
    // size.
    if (offset > size || base + offset > size) return -1;
    *pos = static_cast<size_t>(base + offset);
    return 0;
}

// The bytes are not owned and must outlive the unzFile that reads them.
struct MemoryIn {
    const char* data;
    size_t size;
    size_t pos = 0;
};

// The "file name" handed to minizip is the memory itself.
voidpf ZCALLBACK inOpen(voidpf, const void* name, int) {
    // `name` is the `&in` given to `unzOpen2_64`, so the MemoryIn becomes the stream every other
    // callback receives.
    return const_cast<void*>(name);
}
uLong ZCALLBACK inRead(voidpf, voidpf stream, void* buf, uLong size) {
    auto* m = static_cast<MemoryIn*>(stream);
    // pos never passes size (seekIn and this read both keep it there), so the subtraction cannot
    // wrap; at the end n is 0.
    const size_t n = std::min<size_t>(size, m->size - m->pos);
    if (n) std::memcpy(buf, m->data + m->pos, n);
    m->pos += n;
    return static_cast<uLong>(n);
}
uLong ZCALLBACK inWrite(voidpf, voidpf, const void*, uLong) {
    return 0;
}
ZPOS64_T ZCALLBACK inTell(voidpf, voidpf stream) {
    return static_cast<MemoryIn*>(stream)->pos;
}
long ZCALLBACK inSeek(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
    auto* m = static_cast<MemoryIn*>(stream);
    return seekIn(&m->pos, m->size, offset, origin);
}
int ZCALLBACK memClose(voidpf, voidpf) {
    return 0;
}
int ZCALLBACK memError(voidpf, voidpf) {
    return 0;
}

// Writes land at pos. After a seek back they overwrite in place, and past the end they grow
// `data`.
struct MemoryOut {
    std::string data;
    size_t pos = 0;
};

// `opaque` is the `&mem` set as the last field of the function table in writeArchive.
voidpf ZCALLBACK outOpen(voidpf opaque, const void*, int) {
    return opaque;
}
uLong ZCALLBACK outRead(voidpf, voidpf, void*, uLong) {
    return 0;
}
uLong ZCALLBACK outWrite(voidpf, voidpf stream, const void* buf, uLong size) {
    auto* m = static_cast<MemoryOut*>(stream);
    if (m->pos + size > m->data.size()) m->data.resize(m->pos + size);
    std::memcpy(&m->data[m->pos], buf, size);
    m->pos += size;
    return size;
}
ZPOS64_T ZCALLBACK outTell(voidpf, voidpf stream) {
    return static_cast<MemoryOut*>(stream)->pos;
}
long ZCALLBACK outSeek(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
    auto* m = static_cast<MemoryOut*>(stream);
    return seekIn(&m->pos, m->data.size(), offset, origin);
}

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// A DOS timestamp packs the year since 1980 into bits 25-31, so 80 is taken off tm_year, which
// counts from 1900. Seconds are halved because their five bits hold only 0-29.
uLong dosNow() {
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    return (static_cast<uLong>(t.tm_year - 80) << 25) | (static_cast<uLong>(t.tm_mon + 1) << 21) |
           (static_cast<uLong>(t.tm_mday) << 16) | (static_cast<uLong>(t.tm_hour) << 11) |
           (static_cast<uLong>(t.tm_min) << 5) | (static_cast<uLong>(t.tm_sec / 2));
}

// Takes [begin, end) of the file for one member; false when another member
// holds any of it already.
bool takeExtent(std::map<uint64_t, uint64_t>* taken, uint64_t begin, uint64_t end) {
    // Example: with [100,200) taken, [150,250) fails on the earlier extent's end (200 > 150) and
    // [50,120) fails on the next start (100 < 120). [200,300) is taken, because extents that only
    // touch are allowed.
    const auto next = taken->lower_bound(begin);
    if (next != taken->end() && next->first < end) return false;
    if (next != taken->begin() && std::prev(next)->second > begin) return false;
    taken->emplace_hint(next, begin, end);
    return true;
}

}  // namespace

const Member* Archive::find(const std::string& name) const {
    // byName_ maps each lowercased name to its index in members_, so lookups ignore case.
    const auto it = byName_.find(lower(name));
    return it == byName_.end() ? nullptr : &members_[it->second];
}

Member* Archive::find(const std::string& name) {
    return const_cast<Member*>(static_cast<const Archive*>(this)->find(name));
}

bool Archive::add(Member member) {
    // The index is the size before push_back, which is where the member lands. A name already
    // present, in any case, leaves both containers unchanged.
    if (!byName_.emplace(lower(member.name), members_.size()).second) return false;
    members_.push_back(std::move(member));
    return true;
}

bool readArchive(const char* data, size_t size, Archive* archive) {
    MemoryIn in{data, size};
    zlib_filefunc64_def funcs{inOpen, inRead, inWrite, inTell, inSeek, memClose, memError, nullptr};
    unzFile uf = unzOpen2_64(&in, &funcs);
    if (!uf) return false;
    // unzClose runs on every return path below.
    std::unique_ptr<void, int (*)(unzFile)> closer(uf, unzClose);
    unz_global_info64 global{};
    if (unzGetGlobalInfo64(uf, &global) != UNZ_OK || global.number_entry > kMaxMembers) return false;
    // Each member's extent in the file, from its local header to the end of
    // its bytes (a local header is at least its fixed part and its name).
    std::map<uint64_t, uint64_t> extents;
    uint64_t inflated = 0;
    int status = unzGoToFirstFile(uf);
    size_t count = 0;
    while (status == UNZ_OK) {
        // The count in the directory's end record can lie as well.
        if (++count > kMaxMembers) return false;
        unz_file_info64 info{};
        // A zip name length is a 16-bit field, so 65535 bytes plus a terminator always fit.
        char name[65536];
        if (unzGetCurrentFileInfo64(uf, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK)
            return false;
        // Bit 0 of the general-purpose flags marks an encrypted member.
        if (info.flag & 1) return false;
        // A member claiming more compressed bytes than the whole buffer is refused before `stored`
        // is resized to that claim.
        if (info.compressed_size > size) return false;
        // Stored bytes are their own inflated size; the total counts on it.
        if (info.compression_method == 0 && info.compressed_size != info.uncompressed_size) return false;
        // Written as a subtraction so the sum cannot overflow; `inflated` stays at most
        // kMaxTotalBytes.
        if (info.uncompressed_size > kMaxTotalBytes - inflated) return false;
        inflated += info.uncompressed_size;
        Member m;
        // A name with an embedded NUL is cut at it.
        m.name.assign(name, std::min<size_t>(info.size_filename, std::strlen(name)));
        if (archive->find(m.name)) return false;
        m.method = static_cast<int>(info.compression_method);
        m.crc = info.crc;
        m.size = info.uncompressed_size;
        m.dosDate = info.dosDate;
        m.internalAttr = info.internal_fa;
        m.externalAttr = info.external_fa;
        int method = 0, level = 0;
        // raw = 1 makes the reads below return the compressed bytes as stored; the method and
        // level it reports are not used.
        if (unzOpenCurrentFile2(uf, &method, &level, 1) != UNZ_OK) return false;
        constexpr uint64_t kLocalHeadBytes = 30;
        const uint64_t dataAt = unzGetCurrentFileZStreamPos64(uf);
        // Example: data at 49 with a 19-byte name puts the header at 0. The check below refuses a
        // dataAt too small for this subtraction before headAt is used.
        const uint64_t headAt = dataAt - kLocalHeadBytes - info.size_filename;
        if (dataAt < kLocalHeadBytes + info.size_filename ||
            !takeExtent(&extents, headAt, dataAt + info.compressed_size))
            return false;
        m.stored.resize(static_cast<size_t>(info.compressed_size));
        size_t got = 0;
        while (got < m.stored.size()) {
            // Chunks of at most 1 MiB fit the unsigned length minizip takes. A zero or negative
            // read ends the loop, and the count check below catches the shortfall.
            const unsigned chunk = static_cast<unsigned>(std::min<size_t>(m.stored.size() - got, 1u << 20));
            const int n = unzReadCurrentFile(uf, &m.stored[got], chunk);
            if (n <= 0) break;
            got += static_cast<size_t>(n);
        }
        unzCloseCurrentFile(uf);
        if (got != m.stored.size()) return false;
        if (!archive->add(std::move(m))) return false;
        status = unzGoToNextFile(uf);
    }
    // An archive with no members is refused, as is a walk that ended in an error rather than at
    // the end of the list.
    return status == UNZ_END_OF_LIST_OF_FILE && !archive->members().empty();
}

bool inflateMember(const Member& m, size_t limit, std::string* out) {
    out->clear();
    // The declared size is held to `limit` before anything is allocated.
    if (m.size > limit) return false;
    const size_t size = static_cast<size_t>(m.size);
    if (m.method == 0) {
        if (m.stored.size() != size) return false;
        *out = m.stored;
    } else if (m.method == Z_DEFLATED) {
        // Room for the declared size, or for what the stored bytes could
        // ever hold (deflate packs at most 1,032 bytes into one) when that
        // is less; only the bytes written are touched.
        out->reserve(std::min<size_t>(size, m.stored.size() * 1032 + 64));
        z_stream z{};
        // Negative window bits select raw deflate, with no zlib header, as zip members are stored.
        if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return false;
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(m.stored.data()));
        z.avail_in = static_cast<uInt>(m.stored.size());
        char chunk[1 << 16];
        int rc = Z_OK;
        // A truncated stream ends with Z_BUF_ERROR rather than Z_STREAM_END and is refused below.
        while (rc == Z_OK) {
            z.next_out = reinterpret_cast<Bytef*>(chunk);
            z.avail_out = sizeof chunk;
            rc = inflate(&z, Z_NO_FLUSH);
            const size_t n = sizeof chunk - z.avail_out;
            // Counted as it comes: a member that inflates past its size is
            // refused before it can grow further.
            if (n > size - out->size()) {
                rc = Z_DATA_ERROR;
                break;
            }
            out->append(chunk, n);
        }
        inflateEnd(&z);
        if (rc != Z_STREAM_END) {
            out->clear();
            return false;
        }
    } else {
        return false;
    }
    // Stored members reach this check too, so their CRC is verified as well.
    if (out->size() != size ||
        crc32_z(0, reinterpret_cast<const Bytef*>(out->data()), out->size()) != m.crc) {
        out->clear();
        return false;
    }
    return true;
}

bool writeArchive(const Archive& archive, std::string* out) {
    MemoryOut mem;
    zlib_filefunc64_def funcs{outOpen, outRead, outWrite, outTell, outSeek, memClose, memError, &mem};
    zipFile zf = zipOpen2_64("", APPEND_STATUS_CREATE, nullptr, &funcs);
    if (!zf) return false;
    bool ok = true;
    for (const Member& m : archive.members()) {
        uint64_t size = m.size;
        // For a fresh member the size is the sum of its pieces, used here only to choose zip64.
        if (m.fresh) {
            size = 0;
            for (const std::string_view piece : m.content) size += piece.size();
        }
        zip_fileinfo zi{};
        zi.dosDate = m.fresh ? dosNow() : m.dosDate;
        zi.internal_fa = m.internalAttr;
        zi.external_fa = m.externalAttr;
        const int zip64 = size >= 0xffffffffu ? 1 : 0;
        // Kept members are opened raw with their original method, so their stored bytes go in
        // unchanged. Fresh members are deflated at the fastest level.
        if (zipOpenNewFileInZip2_64(zf, m.name.c_str(), &zi, nullptr, 0, nullptr, 0, nullptr,
                                    m.fresh ? Z_DEFLATED : m.method, Z_BEST_SPEED, m.fresh ? 0 : 1,
                                    zip64) != ZIP_OK) {
            ok = false;
            break;
        }
        const auto write = [&](std::string_view bytes) {
            for (size_t done = 0; ok && done < bytes.size();) {
                // Writes go in chunks of at most 16 MiB because minizip takes an unsigned length.
                // A failed chunk clears `ok`, which stops the loop.
                const unsigned chunk = static_cast<unsigned>(std::min<size_t>(bytes.size() - done, 1u << 24));
                ok = zipWriteInFileInZip(zf, bytes.data() + done, chunk) == ZIP_OK;
                done += chunk;
            }
        };
        if (m.fresh)
            for (const std::string_view piece : m.content) write(piece);
        else
            write(m.stored);
        // A raw member needs its inflated size and CRC given, since minizip never saw those bytes.
        const int closed = m.fresh ? zipCloseFileInZip(zf) : zipCloseFileInZipRaw64(zf, m.size, m.crc);
        if (!ok || closed != ZIP_OK) {
            ok = false;
            break;
        }
    }
    // zipClose runs even after a failure, so the handle is always released. `out` is set only on
    // success.
    if (zipClose(zf, nullptr) != ZIP_OK) ok = false;
    if (ok) *out = std::move(mem.data);
    return ok;
}

FileRead readRegularFile(const std::string& path, size_t limit, std::string* bytes) {
    // Swapping with an empty string frees the old buffer, not just its contents.
    std::string().swap(*bytes);
    tsl::ReadingFile file(path.c_str(), limit);
    if (!file.open()) {
        // Nothing at all at the name: a new workbook. A link to nothing is
        // refused, as anything else that is there and no regular file.
        const bool missing = file.status() == tsl::ReadingFile::Status::NotOpened && errno == ENOENT &&
                             tsl::NothingAt(path.c_str());
        return missing ? FileRead::kMissing : FileRead::kRefused;
    }
    bytes->resize(static_cast<size_t>(file.size()));
    // A failed read returns the buffer's memory rather than leaving partial bytes.
    if (!file.read(&(*bytes)[0], bytes->size())) {
        std::string().swap(*bytes);
        return FileRead::kRefused;
    }
    return FileRead::kRead;
}

}  // namespace xlsx
