/*
 * Reads and writes stream files, taking one unit at a time from a file or a pipe. Opening checks
 * the header and, when the file can seek, walks the length fields, so damage is known before any
 * unit is loaded. After that read_unit is the one place that takes units from the file:
 * stream_peek queues its results in r.ahead, and stream_next_unit empties that queue before it
 * reads on. Offsets count from the header, not from the start of the underlying file. A short read
 * is damage when the data simply ends and a read error when the system reports a failure.
 */
#include "stream_file.h"

#include <cerrno>
#include <cstring>
#include <sys/types.h>

namespace dtool {

namespace {

std::uint32_t load_le32(const std::uint8_t *p) {
    // The top byte is widened to unsigned first, since shifting a set bit 7 by 24 would not fit an
    // int.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

void store_le32(std::vector<std::uint8_t> &out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Reads n bytes or as many as there are; a failed read sets readError.
std::size_t read_some(StreamReader &r, void *to, std::size_t n) {
    std::size_t got = std::fread(to, 1, n, r.file);
    // A short count without an error flag is the end of the data and leaves readError empty, which
    // is how callers tell truncation from failure. EIO stands in when errno holds no reason.
    if (got < n && std::ferror(r.file)) r.readError = std::strerror(errno ? errno : EIO);
    return got;
}

bool seek_to(StreamReader &r, std::uint64_t offset) {
    if (fseeko(r.file, static_cast<off_t>(r.fileStart + offset), SEEK_SET) == 0) return true;
    r.readError = std::strerror(errno);
    return false;
}

void set_damage(StreamReader &r, std::uint64_t offset, const std::string &what, std::size_t unitsBefore) {
    r.damaged = true;
    r.damageOffset = offset;
    r.unitsBeforeDamage = unitsBefore;
    r.damage = "byte " + std::to_string(offset) + ": " + what;
}

// Checks a unit's length field read at offset; false (with the damage set)
// when the length is impossible.
bool length_fits(StreamReader &r, std::uint64_t offset, std::uint32_t length, std::size_t unitsBefore) {
    // Tested before any buffer is sized, so a length from a pipe cannot ask for more than the
    // limit.
    if (length > kMaxUnitBytes) {
        set_damage(r, offset,
                   "unit of " + std::to_string(length) + " bytes exceeds the limit of " + std::to_string(kMaxUnitBytes),
                   unitsBefore);
        return false;
    }
    // Callers have made sure that the four length bytes exist, so the subtraction cannot wrap.
    // With 100 file bytes and a field at 24, at most 72 bytes may follow.
    if (r.seekable && length > r.fileBytes - offset - 4) {
        set_damage(r, offset, "unit of " + std::to_string(length) + " bytes runs past the end of the file",
                   unitsBefore);
        return false;
    }
    return true;
}

// Units read from the file since the open or the last rewind.
std::size_t units_parsed(const StreamReader &r) { return r.unitsRead + r.ahead.size(); }

// The unit at r.next into bytes; false at the end, at damage or on a read
// error.
bool read_unit(StreamReader &r, std::vector<std::uint8_t> &bytes, std::uint64_t &offset) {
    // Damage found by the walk at open lies ahead of the reading, so the units before damageOffset
    // are still delivered.
    if (!r.readError.empty() || (r.damaged && r.next >= r.damageOffset)) return false;
    if (r.seekable && r.next >= r.fileBytes) return false;
    std::uint8_t field[4];
    std::size_t got = read_some(r, field, 4);
    if (got < 4) {
        // No bytes at all is a regular end; one to three are a cut length field.
        if (got > 0 && r.readError.empty()) set_damage(r, r.next, "truncated unit length", units_parsed(r));
        return false;
    }
    std::uint32_t length = load_le32(field);
    if (!length_fits(r, r.next, length, units_parsed(r))) return false;
    bytes.resize(length);
    if (read_some(r, bytes.data(), length) < length) {
        if (r.readError.empty()) {
            set_damage(r, r.next, "unit of " + std::to_string(length) + " bytes runs past the end of the file",
                       units_parsed(r));
        }
        return false;
    }
    // Offset and r.next change only once the unit is whole, so after a failure r.next still points
    // at the length field of the bad unit.
    offset = r.next;
    r.next += 4 + length;
    return true;
}

// Walks the length fields of a file that can seek: the count of whole units
// and the damage, before any unit is read. The fields are read through a
// window of the file, so that small units cost no seek each.
bool walk_lengths(StreamReader &r) {
    constexpr std::size_t kWindowBytes = 4096;
    std::uint8_t window[kWindowBytes];
    std::uint64_t windowStart = 0, windowBytes = 0;
    std::uint64_t at = kStreamHeaderBytes;
    std::size_t count = 0;
    while (at < r.fileBytes) {
        if (r.fileBytes - at < 4) {
            set_damage(r, at, "truncated unit length", count);
            break;
        }
        // The window is refilled when the field is not wholly inside it. A window from 24 with
        // 4096 bytes ends at 4120, so a field at 4118 starts a new one there.
        if (at < windowStart || at + 4 > windowStart + windowBytes) {
            windowStart = at;
            windowBytes = seek_to(r, at) ? read_some(r, window, kWindowBytes) : 0;
            // The file size promised these four bytes, so their absence is a read error and not
            // damage.
            if (windowBytes < 4) {
                if (r.readError.empty()) r.readError = "the file ends early";
                return false;
            }
        }
        std::uint32_t length = load_le32(&window[at - windowStart]);
        // Damage ends the walk but not the open: count then holds the whole units before it.
        if (!length_fits(r, at, length, count)) break;
        at += 4 + static_cast<std::uint64_t>(length);
        ++count;
    }
    r.counted = true;
    r.unitCount = count;
    // The walk has moved the file position, and read_unit reads from wherever the file stands.
    return seek_to(r, kStreamHeaderBytes);
}

bool open_failed(StreamReader &r, std::string &error, std::string message) {
    error = std::move(message);
    stream_close(r);
    return false;
}

}  // namespace

bool stream_open_file(StreamReader &r, std::FILE *file, bool owns, std::string &error) {
    // The reset does not close a file that r still holds, so close a reader before opening it
    // again.
    r = StreamReader{};
    r.file = file;
    r.ownsFile = owns;
    // ftello fails on a pipe, which leaves seekable false. Standard input redirected from a file
    // may begin past 0, hence fileStart.
    off_t start = ftello(file);
    if (start >= 0 && fseeko(file, 0, SEEK_END) == 0) {
        off_t end = ftello(file);
        r.seekable = end >= start && fseeko(file, start, SEEK_SET) == 0;
        r.fileStart = static_cast<std::uint64_t>(start);
        r.fileBytes = static_cast<std::uint64_t>(end - start);
    }
    // Clears what the seek attempts may have left, so that ferror in read_some speaks of reads
    // alone.
    clearerr(file);
    std::uint8_t header[kStreamHeaderBytes];
    std::size_t got = read_some(r, header, sizeof header);
    // Comes before the length test, because a failed read also returns too few bytes.
    if (!r.readError.empty()) return open_failed(r, error, r.readError);
    if (got < sizeof header) {
        return open_failed(r, error, "file of " + std::to_string(got) + " bytes is shorter than the 24-byte header");
    }
    if (std::memcmp(header, "DECOSTRM", 8) != 0) {
        return open_failed(r, error, "byte 0: not a stream file (magic is not DECOSTRM)");
    }
    std::uint32_t version = load_le32(&header[8]);
    if (version != 1) return open_failed(r, error, "byte 8: unsupported version " + std::to_string(version));
    // Width and height are taken as they are; stream_size_warning compares them with the units.
    r.width = load_le32(&header[12]);
    r.height = load_le32(&header[16]);
    r.frameRate = load_le32(&header[20]);
    if (r.frameRate < kMinFrameRate || r.frameRate > kMaxFrameRate) {
        return open_failed(r, error, "byte 20: frame rate " + std::to_string(r.frameRate) + " is outside " +
                                         std::to_string(kMinFrameRate) + ".." + std::to_string(kMaxFrameRate) +
                                         " pictures per second");
    }
    r.next = kStreamHeaderBytes;
    if (r.seekable && !walk_lengths(r)) return open_failed(r, error, r.readError);
    return true;
}

bool stream_open(StreamReader &r, const std::string &path, std::string &error) {
    if (path == "-") return stream_open_file(r, stdin, false, error);
    std::FILE *file = std::fopen(path.c_str(), "rb");
    if (!file) {
        error = std::strerror(errno);
        return false;
    }
    return stream_open_file(r, file, true, error);
}

bool stream_next_unit(StreamReader &r) {
    if (!r.ahead.empty()) {
        // Peeked units come earlier in the file than r.next, so they must go out first.
        r.unit = std::move(r.ahead.front().bytes);
        r.unitOffset = r.ahead.front().offset;
        r.ahead.pop_front();
    } else if (!read_unit(r, r.unit, r.unitOffset)) {
        // After false r.unit may hold part of a cut unit.
        return false;
    }
    r.unitIndex = r.unitsRead++;
    return true;
}

// Index 0 is the next unit to be handed out. The pointer survives further peeks, as a deque's
// push_back moves no elements, but ends when that unit is handed out or the reader is rewound or
// closed.
const std::vector<std::uint8_t> *stream_peek(StreamReader &r, std::size_t index) {
    while (r.ahead.size() <= index) {
        StreamReader::Ahead unit;
        if (!read_unit(r, unit.bytes, unit.offset)) return nullptr;
        r.ahead.push_back(std::move(unit));
    }
    return &r.ahead[index].bytes;
}

bool stream_rewind(StreamReader &r) {
    if (!r.seekable || !seek_to(r, kStreamHeaderBytes)) return false;
    clearerr(r.file);
    r.next = kStreamHeaderBytes;
    // Queued units belong to the old position and would otherwise come before the first unit.
    r.ahead.clear();
    r.unitsRead = 0;
    return true;
}

void stream_close(StreamReader &r) {
    if (r.file && r.ownsFile) std::fclose(r.file);
    // With the pointer cleared, a second close does nothing.
    r.file = nullptr;
    r.ahead.clear();
}

bool parse_stream_file(const std::vector<std::uint8_t> &image, StreamFile &out, std::string &error) {
    out = StreamFile{};
    // fmemopen may refuse a size of 0, so the message that the header check would give is made
    // here.
    if (image.empty()) {
        error = "file of 0 bytes is shorter than the 24-byte header";
        return false;
    }
    // The cast is only for fmemopen's signature: the stream is opened for reading and does not
    // write to the image.
    std::FILE *file = fmemopen(const_cast<std::uint8_t *>(image.data()), image.size(), "rb");
    if (!file) {
        error = std::strerror(errno);
        return false;
    }
    StreamReader r;
    if (!stream_open_file(r, file, true, error)) return false;
    out.width = r.width;
    out.height = r.height;
    out.frameRate = r.frameRate;
    while (stream_next_unit(r)) out.units.push_back(std::move(r.unit));
    out.damaged = r.damaged;
    out.damageOffset = static_cast<std::size_t>(r.damageOffset);
    out.damage = r.damage;
    stream_close(r);
    return true;
}

// Fields go out in the order stream_open_file reads them. Neither the rate nor the unit lengths
// are checked, so values outside the limits give a file that the reader rejects or calls damaged.
std::vector<std::uint8_t> serialise_stream_file(const StreamFile &file) {
    std::vector<std::uint8_t> out(reinterpret_cast<const std::uint8_t *>("DECOSTRM"),
                                  reinterpret_cast<const std::uint8_t *>("DECOSTRM") + 8);
    store_le32(out, 1);
    store_le32(out, file.width);
    store_le32(out, file.height);
    store_le32(out, file.frameRate);
    for (const auto &unit : file.units) {
        store_le32(out, static_cast<std::uint32_t>(unit.size()));
        out.insert(out.end(), unit.begin(), unit.end());
    }
    return out;
}

bool read_file_bytes(const std::string &path, std::vector<std::uint8_t> &out, std::string &error) {
    bool standardInput = path == "-";
    std::FILE *f = standardInput ? stdin : std::fopen(path.c_str(), "rb");
    if (!f) {
        error = std::strerror(errno);
        return false;
    }
    out.clear();
    std::uint8_t buffer[65536];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) out.insert(out.end(), buffer, buffer + n);
    // fread returns 0 both at the end and on failure; the flag must be read before fclose ends the
    // stream.
    bool failed = std::ferror(f) != 0;
    if (!standardInput) std::fclose(f);
    if (failed) {
        error = std::strerror(errno ? errno : EIO);
        return false;
    }
    return true;
}

}  // namespace dtool
