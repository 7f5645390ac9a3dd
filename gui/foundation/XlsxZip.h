// The archive under a workbook: read from a file or from bytes within limits
// no crafted file can push past, and written back with every member it keeps
// copied compressed, byte for byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace xlsx {

// A workbook file bigger than this is refused unread: the whole archive is
// held in memory, twice while it is written back.
constexpr size_t kMaxFileBytes = size_t(128) << 20;
// No part is inflated past this, whatever its header says: far more than
// any sheet an export leaves to be appended to.
constexpr size_t kMaxPartBytes = size_t(256) << 20;
// All members together inflate to no more than this. A sheet and its shared
// strings, the two parts a read inflates, may each reach the bound of one
// part; the rest of a real workbook (styles, relations, a few small sheets)
// is a small fraction of it. The members are copied compressed into the file
// written, so a directory that claims more would reach whoever opens that.
constexpr size_t kMaxTotalBytes = 2 * kMaxPartBytes;
// A workbook has a few dozen members; a crafted one with millions would cost
// time and memory for each.
constexpr size_t kMaxMembers = 65535;

struct Member {
    std::string name;
    std::string stored;  // the compressed bytes as found
    // New content, written in this order and deflated, when `fresh`; the
    // pieces point into memory that must outlive the writing.
    std::vector<std::string_view> content;
    bool fresh = false;
    int method = 0;
    unsigned long crc = 0;
    uint64_t size = 0;  // inflated
    unsigned long dosDate = 0;
    unsigned long internalAttr = 0;
    unsigned long externalAttr = 0;
};

class Archive {
  public:
    // Part names ignore case.
    const Member* find(const std::string& name) const;
    Member* find(const std::string& name);
    // False when a member of that name is there already.
    bool add(Member member);
    const std::vector<Member>& members() const { return members_; }

  private:
    std::vector<Member> members_;
    std::map<std::string, size_t> byName_;
};

// Every member's stored bytes. Encrypted members, duplicate names, members
// that share bytes of the file (a directory can name one member's bytes many
// times, each copy costing its full size), more than kMaxMembers members or
// kMaxTotalBytes inflated, and anything else minizip cannot walk make the
// bytes no archive; each is found before the member's bytes are copied.
bool readArchive(const char* data, size_t size, Archive* archive);

// The inflated content of a member, refused as soon as it passes its
// declared size (headers can lie) or `limit`, and checked against its CRC.
bool inflateMember(const Member& member, size_t limit, std::string* out);

// The archive as zip bytes: kept members copied compressed as they were,
// fresh ones deflated.
bool writeArchive(const Archive& archive, std::string* out);

enum class FileRead { kRead, kMissing, kRefused };

// The bytes of a regular file of at most `limit` bytes. The file is opened
// without blocking and its size asked before anything is read, so a FIFO, a
// device, a socket, a folder or a file too big costs nothing. kMissing only
// when nothing at all is at the path (a dangling link is refused).
FileRead readRegularFile(const std::string& path, size_t limit, std::string* bytes);

}  // namespace xlsx
