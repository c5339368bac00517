// The .dstream file: a 24-byte header (magic, version, size, rate) and
// length-prefixed units. Read unit by unit, so that memory holds the unit at
// hand and never the file.
#pragma once
#include "format/unit_format.h"
#include <cstdint>
#include <cstdio>
#include <deque>
#include <string>
#include <vector>

namespace dtool {

constexpr std::uint32_t kMaxUnitBytes = deco::kMaxUnitLength;
constexpr std::uint32_t kStreamHeaderBytes = 24;
// The rates a stream file may declare: import writes no other, a Y4M frame
// rate and the library's audio pacing need at least one picture a second.
constexpr std::uint32_t kMinFrameRate = 1, kMaxFrameRate = 1000;

// A stream file being read. The header is checked by stream_open; the units
// come one at a time from stream_next_unit.
struct StreamReader {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t frameRate = 0;
    // A file that can seek has its unit lengths walked at open: its count of
    // whole units and its damage are known before the first unit is read.
    // From a pipe both are known only when the reading reaches the end.
    bool counted = false;
    std::size_t unitCount = 0;
    // A unit that is cut, or whose length is impossible, ends the readable
    // part: unitsBeforeDamage whole units come before it.
    bool damaged = false;
    std::uint64_t damageOffset = 0;
    std::size_t unitsBeforeDamage = 0;
    std::string damage;     // what is wrong there, naming the byte offset
    std::string readError;  // a read that failed (the system's reason); the units end there too

    // The unit stream_next_unit handed out, its number and the offset of its
    // length field.
    std::vector<std::uint8_t> unit;
    std::size_t unitIndex = 0;
    std::uint64_t unitOffset = 0;
    std::size_t unitsRead = 0;  // handed out since the open or the last rewind

    std::FILE *file = nullptr;
    bool ownsFile = false;
    bool seekable = false;
    std::uint64_t fileStart = 0;  // where the header begins in the file
    std::uint64_t fileBytes = 0;  // from the header on, when seekable
    std::uint64_t next = 0;       // offset of the next length field not yet read
    struct Ahead {
        std::vector<std::uint8_t> bytes;
        std::uint64_t offset = 0;
    };
    std::deque<Ahead> ahead;  // units read by stream_peek, not yet handed out
};

// Opens a file ("-" is standard input) and checks its header. On failure
// returns false with a message that names the byte offset (the caller adds
// the file name); nothing stays open.
bool stream_open(StreamReader &r, const std::string &path, std::string &error);
// The same on a file already open; owns says whether stream_close closes it.
bool stream_open_file(StreamReader &r, std::FILE *file, bool owns, std::string &error);
// The next whole unit into r.unit; false at the end, at damage or when a
// read fails (r.readError).
bool stream_next_unit(StreamReader &r);
// The unit `index` places after the last one handed out, read ahead and kept
// for stream_next_unit; null when the units end before it.
const std::vector<std::uint8_t> *stream_peek(StreamReader &r, std::size_t index);
// Back to the first unit; false for a pipe.
bool stream_rewind(StreamReader &r);
void stream_close(StreamReader &r);

// A whole stream file in memory, for benchmarks, tests and the writer.
struct StreamFile {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t frameRate = 0;
    std::vector<std::vector<std::uint8_t>> units;
    bool damaged = false;
    std::size_t damageOffset = 0;
    std::string damage;
};

// Parses a whole file image through the reader above: the same checks and
// messages; damage after the header returns true with the units before it.
bool parse_stream_file(const std::vector<std::uint8_t> &image, StreamFile &out, std::string &error);
std::vector<std::uint8_t> serialise_stream_file(const StreamFile &file);

// Reads a whole file; "-" is standard input.
bool read_file_bytes(const std::string &path, std::vector<std::uint8_t> &out, std::string &error);

}  // namespace dtool
