// A host program that uses the shared library the way a real host does: it
// loads it by path, finds the functions by name and reads the channel record
// through the pointer Deco_GetParam returns.
//
//   deco_host_test LIBRARY [STREAM.dstream ...]
//
// It checks the record's byte layout, the picture ring and
// audio calls and that Deco_Clear leaves no thread behind, then decodes each
// stream file and prints one digest line per unit on standard output, so that
// two builds of the library can be compared. Failed checks go to standard
// error; the exit status is 1 when any check failed.
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#include <tlhelp32.h>
#else
#include <dirent.h>
#include <unistd.h>
#endif

#include "deco/deco.h"
#include "library_loader.h"
#include "test_units.h"

namespace {

using namespace deco_test;

// Raised only by fail(). main() turns it into the exit status, so a failed check is remembered
// while the run goes on.
int g_failures = 0;

// Takes a printf format and its arguments, and returns to the caller: it never ends the program.
// Code that cannot continue after a failure has to return by itself.
void fail(const char *format, ...) {
    va_list args;
    va_start(args, format);
    std::fputs("FAIL: ", stderr);
    std::vfprintf(stderr, format, args);
    std::fputc('\n', stderr);
    va_end(args);
    ++g_failures;
}

// The condition is evaluated exactly once and in every build, so it may hold library calls with
// side effects, which an assert would drop under NDEBUG. The message arguments are evaluated only
// on failure. The do/while makes the macro a single statement, usable as a loop body without
// braces.
#define CHECK(condition, ...)                   \
    do {                                        \
        if (!(condition)) fail(__VA_ARGS__);    \
    } while (0)

// One pointer for each function looked up by name. decltype takes the types from deco.h, so a
// signature changed there reaches the calls below without an edit here; the lookup itself compares
// names only, not signatures.
struct Api {
    decltype(&Deco_Init) init;
    decltype(&Deco_Clear) clear;
    decltype(&Deco_CreatePlayer) createPlayer;
    decltype(&Deco_DeletePlayer) deletePlayer;
    decltype(&Deco_ChangeVideoParam) changeVideoParam;
    decltype(&Deco_GetParam) getParam;
    decltype(&Deco_GetBufNum) getBufNum;
    decltype(&Deco_SetBufNum) setBufNum;
    decltype(&Deco_SetDelayNum) setDelayNum;
    decltype(&Deco_GetPicture) getPicture;
    decltype(&Deco_GetCurPicture) getCurPicture;
    decltype(&Deco_GetLastPicture) getLastPicture;
    decltype(&Deco_GetUnuseBuffer) getUnuseBuffer;
    decltype(&Deco_PutStreamData) putStreamData;
    decltype(&Deco_PlayAudio) playAudio;
    decltype(&Deco_StopAudio) stopAudio;
    decltype(&Deco_SetVolume) setVolume;
    decltype(&Deco_GetVersion) getVersion;
    decltype(&Deco_GetChannelStats) getChannelStats;
    decltype(&Deco_GetOverlay) getOverlay;
    decltype(&Deco_SetChannelOption) setChannelOption;
    decltype(&Deco_GetChannelOption) getChannelOption;
    decltype(&Deco_ReportLoss) reportLoss;
    decltype(&Deco_CopyPicture) copyPicture;
};

// Function is deduced from the Api member passed in, which gives the cast its type. Nothing ties
// the name to the member, so each pair in resolve_api() has to match by hand.
template <typename Function>
bool resolve(LibraryHandle library, const char *name, Function &function) {
    function = reinterpret_cast<Function>(find_symbol(library, name));
    CHECK(function != nullptr, "the library does not export %s", name);
    return function != nullptr;
}

// Uses &= and not &&, because && would stop at the first missing name; this way one run reports
// every export that is absent. The pointers may be called only when the result is true.
bool resolve_api(LibraryHandle library, Api &api) {
    bool all = true;
    all &= resolve(library, "Deco_Init", api.init);
    all &= resolve(library, "Deco_Clear", api.clear);
    all &= resolve(library, "Deco_CreatePlayer", api.createPlayer);
    all &= resolve(library, "Deco_DeletePlayer", api.deletePlayer);
    all &= resolve(library, "Deco_ChangeVideoParam", api.changeVideoParam);
    all &= resolve(library, "Deco_GetParam", api.getParam);
    all &= resolve(library, "Deco_GetBufNum", api.getBufNum);
    all &= resolve(library, "Deco_SetBufNum", api.setBufNum);
    all &= resolve(library, "Deco_SetDelayNum", api.setDelayNum);
    all &= resolve(library, "Deco_GetPicture", api.getPicture);
    all &= resolve(library, "Deco_GetCurPicture", api.getCurPicture);
    all &= resolve(library, "Deco_GetLastPicture", api.getLastPicture);
    all &= resolve(library, "Deco_GetUnuseBuffer", api.getUnuseBuffer);
    all &= resolve(library, "Deco_PutStreamData", api.putStreamData);
    all &= resolve(library, "Deco_PlayAudio", api.playAudio);
    all &= resolve(library, "Deco_StopAudio", api.stopAudio);
    all &= resolve(library, "Deco_SetVolume", api.setVolume);
    all &= resolve(library, "Deco_GetVersion", api.getVersion);
    all &= resolve(library, "Deco_GetChannelStats", api.getChannelStats);
    all &= resolve(library, "Deco_GetOverlay", api.getOverlay);
    all &= resolve(library, "Deco_SetChannelOption", api.setChannelOption);
    all &= resolve(library, "Deco_GetChannelOption", api.getChannelOption);
    all &= resolve(library, "Deco_ReportLoss", api.reportLoss);
    all &= resolve(library, "Deco_CopyPicture", api.copyPicture);
    return all;
}

// Counts the threads of this process, the calling one included, or gives -1 when the system's list
// cannot be opened.
int thread_count() {
#if defined(_WIN32)
    // A thread snapshot covers the whole system whatever process ID is passed, hence the
    // comparison with the owner's ID in the loop.
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return -1;
    THREADENTRY32 entry;
    // Thread32First fails unless dwSize has been set beforehand.
    entry.dwSize = sizeof entry;
    int count = 0;
    const DWORD process = GetCurrentProcessId();
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID == process) ++count;
    }
    CloseHandle(snapshot);
    return count;
#else
    // Linux keeps one directory here per thread of the process, named by its thread ID.
    DIR *tasks = opendir("/proc/self/task");
    if (!tasks) return -1;
    int count = 0;
    while (dirent *entry = readdir(tasks)) {
        // Leaves out the entries "." and "..", which would add two to the count.
        if (entry->d_name[0] != '.') ++count;
    }
    closedir(tasks);
    return count;
#endif
}

void sleep_for_ms(int milliseconds) {
#if defined(_WIN32)
    Sleep(DWORD(milliseconds));
#else
    // usleep counts in microseconds, Sleep in milliseconds.
    usleep(useconds_t(milliseconds) * 1000);
#endif
}

// Deco_Clear joins its own thread but does not wait for the system's: a
// thread of winmm may end a moment later. The count once it has held still
// for 200 ms (at most 5 s).
int settled_thread_count() {
    int count = thread_count();
    // still grows by 10 for each reading equal to the one before and falls back to 0 on a change,
    // so it takes 20 equal readings in a row to finish. waited adds up the requested sleeps only,
    // which bounds the loop to 500 rounds; after that the latest count is returned even if it is
    // still moving.
    for (int still = 0, waited = 0; still < 200 && waited < 5000; waited += 10) {
        sleep_for_ms(10);
        const int now = thread_count();
        still = now == count ? still + 10 : 0;
        count = now;
    }
    return count;
}

// 64-bit FNV-1a: xor the byte in, then multiply, wrapping modulo 2^64. Passing an earlier result
// as hash continues it, as if both blocks had been hashed as one; host_fields_digest() chains its
// parts this way. With zero bytes the hash comes back unchanged.
std::uint64_t fnv1a(const void *data, std::size_t bytes, std::uint64_t hash = 0xCBF29CE484222325ull) {
    const auto *p = static_cast<const std::uint8_t *>(data);
    for (std::size_t i = 0; i < bytes; ++i) {
        hash ^= p[i];
        hash *= 0x100000001B3ull;
    }
    return hash;
}

// The record as raw bytes at its published offsets: the 32-bit layout on a
// 32-bit build, the 64-bit one (pointers 8 bytes) on a 64-bit build.
std::size_t at(std::size_t offset32, std::size_t offset64) { return sizeof(void *) == 4 ? offset32 : offset64; }

// Reads by byte offset and not through the struct's members, so the check does not depend on the
// header agreeing with the library. memcpy keeps the read valid for any alignment and type.
std::int32_t raw_int(const DecoPlayer *record, std::size_t offset) {
    std::int32_t value;
    std::memcpy(&value, reinterpret_cast<const std::uint8_t *>(record) + offset, sizeof value);
    return value;
}

// uintptr_t is 4 or 8 bytes wide like the pointers of the build, so the offset must be the one
// at() picks for that width.
std::uintptr_t raw_pointer(const DecoPlayer *record, std::size_t offset) {
    std::uintptr_t value;
    std::memcpy(&value, reinterpret_cast<const std::uint8_t *>(record) + offset, sizeof value);
    return value;
}

std::uint8_t raw_byte(const DecoPlayer *record, std::size_t offset) {
    return reinterpret_cast<const std::uint8_t *>(record)[offset];
}

// Points into the live record without copying; the text is read up to its terminating zero, and a
// later unit may change it.
const char *raw_text(const DecoPlayer *record, std::size_t offset) {
    return reinterpret_cast<const char *>(record) + offset;
}

// Addresses are compared as integers, so that distances such as "y plus W*H" can be tested without
// pointer arithmetic across types.
std::uintptr_t address(const void *p) { return reinterpret_cast<std::uintptr_t>(p); }

// Where check_fresh_record() stops scanning. The last field tested in check_layout(), audioKind,
// ends at 291732 + 4 = 291736 in the 32-bit layout. In the 64-bit one it ends at 291820, which
// padding to a multiple of 8 brings to 291824.
constexpr std::size_t kRecordBytes = sizeof(void *) == 4 ? 291736 : 291824;
// 19200 bytes. digest_stream() hashes this much after every unit, however many frames the unit
// brought.
constexpr std::size_t kPcmAreaBytes = 30 * 640;

// Looks at channel 63, the last valid index, without creating a player on it. It has to run after
// Deco_Init and before any player could take that channel; main() calls it first for this reason.
void check_fresh_record(const Api &api) {
    const DecoPlayer *record = api.getParam(63);
    CHECK(record != nullptr, "Deco_GetParam(63) is null after Deco_Init");
    if (!record) return;
    CHECK(raw_int(record, 0) == -1, "fresh record: slot %d, not -1", raw_int(record, 0));
    // The scan starts at 4 because bytes 0 to 3 hold the slot, whose -1 is stored as four 0xFF
    // bytes. Counting instead of stopping at the first hit puts the extent of the damage into one
    // message.
    std::size_t nonZero = 0;
    for (std::size_t i = 4; i < kRecordBytes; ++i) nonZero += raw_byte(record, i) != 0;
    CHECK(nonZero == 0, "fresh record: %zu bytes after the slot are not 0", nonZero);
}

// Every field at its offset, after a unit with known header values,
// PCM audio, an overlay block and a second text.
void check_layout(const Api &api) {
    // The record is checked twice: right after creation, when its values follow from these
    // arguments alone, and again after one unit has been decoded.
    const int index = api.createPlayer(704, 576, 25, 50, 10);
    CHECK(index >= 0, "Deco_CreatePlayer(704, 576, 25, 50, 10) failed");
    if (index < 0) return;
    const DecoPlayer *record = api.getParam(index);
    const auto base = address(record);

    // Two offsets per field, since pointers move whatever follows them. The pointer cursor.data
    // sits at 188 in the 32-bit layout but needs a multiple of 8 in the 64-bit one, so 192;
    // cursor.length after it then moves from 192 to 200.
    struct Expected {
        std::size_t offset32, offset64;
        std::int32_t value;
        const char *field;
        std::size_t offset() const { return at(offset32, offset64); }
    };
    // Derived from the arguments: 704 / 16 = 44 and 576 / 16 = 36 macroblocks, chroma planes of
    // half the size at 352 x 288, and 25, 50 and 10 stored as frameRate, bufNum and delayNum. The
    // ring is empty and starts out refilling.
    const Expected created[] = {
        {0, 0, index, "slot"},       {4, 4, 0, "busy"},          {8, 8, 704, "width"},
        {12, 12, 576, "height"},      {16, 16, 44, "mbCols"},      {20, 20, 36, "mbRows"},
        {24, 24, 352, "chromaWidth"}, {28, 28, 288, "chromaHeight"}, {32, 32, 6, "blocksPerMb"},
        {68, 68, 25, "frameRate"},    {180, 180, 1, "dateChanged"}, {184, 184, 1, "titleChanged"},
        {192, 200, 0, "cursor.length"}, {290840, 290864, 0, "writeOffset"}, {290844, 290868, 0, "unitStart"},
        {291424, 291496, 0, "audioPlaying"}, {291428, 291500, 50, "bufNum"}, {291432, 291504, 0, "ringWrite"},
        {291436, 291508, 0, "ringRead"},  {291440, 291512, 0, "ringBacklog"}, {291444, 291516, 10, "delayNum"},
        {291448, 291520, 1, "refilling"}, {291732, 291816, 0, "audioKind"},
    };
    for (const Expected &e : created) {
        CHECK(raw_int(record, e.offset()) == e.value, "created record: %s at byte %zu is %d, not %d",
              e.field, e.offset(), raw_int(record, e.offset()), e.value);
    }
    // cursorRef holds the address of the cursor inside this same record, so it is compared with
    // the record's own base plus the cursor's offset.
    CHECK(raw_pointer(record, at(1736, 1744)) == base + at(188, 192), "cursorRef does not point at the cursor");
    // Only the distance between the two can be known here, as the block's address differs from run
    // to run.
    const std::uintptr_t maskTable = raw_pointer(record, at(1740, 1752));
    const std::uintptr_t maskBlock = raw_pointer(record, at(1744, 1760));
    CHECK(maskBlock != 0 && maskTable == maskBlock + 384, "maskTable is not maskBlock + 384");
    // Before any unit is taken the unused area begins at offset 0, so the address handed out,
    // inputBuffer and cursor.data must all be the same.
    std::uint8_t *area = nullptr;
    CHECK(api.getUnuseBuffer(index, &area) == 0, "Deco_GetUnuseBuffer does not return offset 0");
    CHECK(area && raw_pointer(record, at(290836, 290856)) == address(area),
          "inputBuffer is not the unused area");
    CHECK(raw_pointer(record, at(188, 192)) == address(area), "cursor.data is not the input buffer");
    // currentStore's four pointers: y, u, v, pcm.
    const std::size_t store = at(290848, 290872), pointer = sizeof(void *);
    const std::uintptr_t y = raw_pointer(record, store);
    // 704 * 576 = 405504, so u is expected 405504 bytes after y, v 506880 after it and pcm 608256
    // after it, all within one block. Multiplying before dividing keeps these exact.
    const std::uintptr_t pixels = 704 * 576;
    CHECK(y != 0 && raw_pointer(record, store + pointer) == y + pixels &&
              raw_pointer(record, store + 2 * pointer) == y + pixels * 5 / 4 &&
              raw_pointer(record, store + 3 * pointer) == y + pixels * 3 / 2,
          "currentStore: u, v, pcm are not at y + W*H, + W*H/4, + W*H/4");
    // referenceStore follows the four pointers of currentStore directly: 290848 + 4 * 4 = 290864,
    // or 290872 + 4 * 8 = 290904. It needs memory of its own, because the two stores trade places
    // when a unit is decoded.
    CHECK(raw_pointer(record, at(290864, 290904)) != 0 && raw_pointer(record, at(290864, 290904)) != y,
          "referenceStore is not a second block");
    CHECK(raw_pointer(record, at(291452, 291528)) != 0, "ringMemory is null");
    CHECK(raw_pointer(record, at(291728, 291808)) != 0, "adpcmFrames is null");

    // The header values differ from one another, so fields that were swapped show up. 0x2ABCDE
    // fills 22 bits and 0xBEEF fills 16, both with the top bit set: a field cut short or
    // sign-extended would not compare equal.
    UnitPlan plan;
    plan.width = 704;
    plan.height = 576;
    plan.header.value22 = 0x2ABCDE;
    plan.header.value16 = 0xBEEF;
    plan.header.weightMode = 1;
    plan.header.options = 0xA;  // flags 1 and 3
    plan.header.quantiser = 13;
    plan.pcmFrames = 5;
    // plan keeps only pointers to the overlay and the second text, so both have to live until
    // make_unit() has run.
    const Overlay overlay;
    SecondText second;
    second.x = 100;
    second.y = 50;
    second.text = "second text";
    plan.overlay = &overlay;
    plan.secondText = &second;
    const std::vector<std::uint8_t> unit = make_unit(plan);
    CHECK(api.putStreamData(index, unit.data(), std::int32_t(unit.size())) == 0, "Deco_PutStreamData failed");

    // The next multiple of 8 strictly above the unit's size: 1001 bytes give 1008, and 1000 bytes
    // give 1008 as well, not 1000. Both writeOffset and unitStart are expected there.
    const std::int32_t nextOffset = std::int32_t((unit.size() + 8) & ~std::size_t(7));
    // Option bits 1 and 3 arrive as optionFlags[0] and [2], with the other two at 0. The date,
    // time and positions are not set in this function; they belong to the default Overlay from
    // test_units.h, and a change there has to be matched here.
    const Expected decoded[] = {
        {36, 36, 1, "optionFlags[0]"}, {40, 40, 0, "optionFlags[1]"}, {44, 44, 1, "optionFlags[2]"},
        {48, 48, 0, "optionFlags[3]"}, {52, 52, 0, "pictureType"},    {60, 60, 13, "quantiser"},
        {64, 64, 1, "weightMode"},     {72, 72, 2007, "osdYear"},     {76, 76, 3, "osdMonth"},
        {80, 80, 14, "osdDay"},        {84, 84, 9, "osdHour"},        {88, 88, 30, "osdMinute"},
        {92, 92, 5, "osdSecond"},      {164, 164, 384, "dateX"},       {168, 168, 72, "dateY"},
        {172, 172, 608, "titleX"},      {176, 176, 144, "titleY"},      {290828, 290848, 0x2ABCDE, "headerValue22"},
        {290832, 290852, 0xBEEF, "headerValue16"}, {290840, 290864, nextOffset, "writeOffset"},
        {290844, 290868, nextOffset, "unitStart"}, {290896, 290968, 5, "audioFrameCount"},
        {291456, 291536, 100, "textX"},    {291460, 291540, 50, "textY"},     {291732, 291816, 0, "audioKind"},
    };
    for (const Expected &e : decoded) {
        CHECK(raw_int(record, e.offset()) == e.value, "after a unit: %s at byte %zu is %d, not %d", e.field,
              e.offset(), raw_int(record, e.offset()), e.value);
    }
    // These four fields are one byte each at 160 to 163, so they need raw_byte(); raw_int() at 160
    // would read all of them as one number.
    const Expected bytes[] = {
        {160, 160, 0x80, "dateShown"},  {161, 161, 0x40, "titleShown"},
        {162, 162, 0x9A, "layoutByte"}, {163, 163, 0xC6, "flagsByte"},
    };
    for (const Expected &e : bytes) {
        CHECK(raw_byte(record, e.offset()) == e.value, "after a unit: %s at byte %zu is 0x%02X, not 0x%02X",
              e.field, e.offset(), raw_byte(record, e.offset()), unsigned(e.value));
    }
    // The title lies ahead of the first pointer in the record, so its offset is the same in both
    // layouts; the second text lies behind many and needs at().
    CHECK(std::strcmp(raw_text(record, 96), "ABCDE") == 0, "title at byte 96 is not ABCDE");
    CHECK(std::strcmp(raw_text(record, at(291464, 291544)), "second text") == 0, "text is not the second text");

    // The stores were exchanged: the picture is in what was the reference.
    std::uint8_t *last = nullptr;
    // currentStore is read again from the record here, because y above still holds the address
    // from before the exchange.
    api.getLastPicture(index, &last);
    CHECK(last && address(last) == raw_pointer(record, store), "Deco_GetLastPicture is not currentStore.y");
    // The third group of four pointers, right behind referenceStore: 290864 + 16 = 290880, or
    // 290904 + 32 = 290936.
    CHECK(raw_pointer(record, at(290880, 290936)) == raw_pointer(record, store), "targetStore is not currentStore");
    if (last) {
        // One step either way is accepted, so the check does not hang on the exact rounding of the
        // transform.
        CHECK(last[0] >= 15 && last[0] <= 17, "first pixel %d, not the first block's DC 16", last[0]);
    }
    // The first PCM sample as the trailer carried it, low byte first.
    const auto *pcm = reinterpret_cast<const std::uint8_t *>(raw_pointer(record, store + 3 * pointer));
    // pcm[2] is the low byte of the second 16-bit sample: 97 * 13 = 1261, and 1261 - 4 * 256 =
    // 237. This must come before Deco_DeletePlayer, while the store still belongs to the channel.
    CHECK(pcm && pcm[0] == 0 && pcm[2] == std::uint8_t(97 * 13), "the PCM area does not hold the frames");
    api.deletePlayer(index);
    // The record itself stays readable after the player is gone; the slot going back to -1 is what
    // tells a host that the channel is free.
    CHECK(raw_int(record, 0) == -1, "slot at byte 0 is not -1 after Deco_DeletePlayer");
}

// The ring and audio calls; the audio calls must be harmless whether or not
// a sound device opened.
void check_ring_and_audio(const Api &api) {
    // From here on fields are read through the struct of deco.h, whereas check_layout() used raw
    // offsets.
    const int index = api.createPlayer(176, 144, 25, 50, 10);
    CHECK(index >= 0, "Deco_CreatePlayer(176, 144, 25, 50, 10) failed");
    if (index < 0) return;
    const DecoPlayer *record = api.getParam(index);
    CHECK(api.getBufNum(index) == 50, "Deco_GetBufNum is not 50");
    // The ring is cut to 4 slots and the delay to 2 before the first unit, so two units are enough
    // to reach the first hand-out.
    CHECK(api.setBufNum(index, 4) == 0 && record->bufNum == 4, "Deco_SetBufNum(4) failed");
    CHECK(api.setDelayNum(index, 2) == 0 && record->delayNum == 2, "Deco_SetDelayNum(2) failed");

    UnitPlan plan;
    plan.pcmFrames = 5;
    // A non-null start value: the check for nullptr below passes only if Deco_GetPicture really
    // writes to the pointer.
    std::uint8_t *picture = reinterpret_cast<std::uint8_t *>(1);
    for (int unit = 0; unit < 2; ++unit) {
        plan.seed = unit;
        const std::vector<std::uint8_t> bytes = make_unit(plan);
        api.putStreamData(index, bytes.data(), std::int32_t(bytes.size()));
        // After the first unit one picture waits, short of the delay of 2, so nothing may be
        // handed out. The second unit brings the count to 2.
        if (unit == 0) {
            api.getPicture(index, &picture);
            CHECK(picture == nullptr, "Deco_GetPicture hands out a picture before the delay is reached");
        }
    }
    api.getPicture(index, &picture);
    CHECK(picture == record->ringMemory, "Deco_GetPicture with 2 waiting does not hand out slot 0");
    // One hand-out moves ringRead from 0 to 1 and the backlog from 2 to 1. refilling is now 0,
    // since the delay has been reached.
    CHECK(record->ringRead == 1 && record->ringBacklog == 1 && record->refilling == 0,
          "after the first hand-out: ringRead %d, ringBacklog %d, refilling %d", record->ringRead,
          record->ringBacklog, record->refilling);
    std::uint8_t *current = nullptr;
    api.getCurPicture(index, &current);
    CHECK(current == record->ringMemory, "Deco_GetCurPicture is not the slot handed out");
    std::uint8_t *last = nullptr;
    api.getLastPicture(index, &last);
    CHECK(last == record->currentStore.y, "Deco_GetLastPicture is not the newest picture");
    // last still holds the valid address from the call before, so this shows that an index out of
    // range clears the pointer instead of leaving it.
    api.getLastPicture(64, &last);
    CHECK(last == nullptr, "Deco_GetLastPicture(64) is not null");
    CHECK(api.getParam(64) == nullptr && api.getParam(-1) == nullptr, "Deco_GetParam outside 0..63 is not null");

    CHECK(api.playAudio(index) == 0, "Deco_PlayAudio does not return 0");
    CHECK(record->audioPlaying == 1 && record->waveSlot == 0, "Deco_PlayAudio does not start the channel");
    CHECK(api.setVolume(0x12345678) == 0, "Deco_SetVolume does not return 0");
    // Four units of 5 frames make the 20 frames named in the message. The two units sent before
    // Deco_PlayAudio are not part of that number.
    for (int unit = 0; unit < 4; ++unit) {
        plan.seed = 10 + unit;
        const std::vector<std::uint8_t> bytes = make_unit(plan);
        api.putStreamData(index, bytes.data(), std::int32_t(bytes.size()));
    }
    CHECK(record->waveSlot == 0, "20 frames leave waveSlot at %d, not 0", record->waveSlot);
    // Long enough for the pacing thread to hand two buffers to their devices.
    sleep_for_ms(900);
    CHECK(api.stopAudio(index) == 0 && record->audioPlaying == 0, "Deco_StopAudio does not stop the channel");
    // Stopping a channel that is already stopped has to succeed too.
    CHECK(api.stopAudio(index) == 0, "a second Deco_StopAudio does not return 0");
    // The volume call takes no channel and must return 0 even now, with this channel stopped.
    CHECK(api.setVolume(0xFFFF) == 0, "Deco_SetVolume(0xFFFF) does not return 0");
    api.deletePlayer(index);
}

// The version, the counters and the overlay copy of the extension calls.
void check_extension_calls(const Api &api) {
    CHECK(api.getVersion() == DECO_VERSION, "Deco_GetVersion is %x, the header says %x", unsigned(api.getVersion()),
          unsigned(DECO_VERSION));
    // With a delay of 1 a picture is due as soon as one waits in the ring.
    const int index = api.createPlayer(176, 144, 25, 4, 1);
    CHECK(index >= 0, "Deco_CreatePlayer(176, 144, 25, 4, 1) failed");
    if (index < 0) return;
    const Overlay overlay;
    UnitPlan plan;
    plan.pcmFrames = 3;
    plan.overlay = &overlay;
    std::uint64_t bytes = 0;
    for (int unit = 0; unit < 3; ++unit) {
        plan.seed = 20 + unit;
        std::vector<std::uint8_t> data = make_unit(plan);
        // The last unit ends inside its macroblocks: decoded, then dropped.
        if (unit == 2) data.resize(200);
        // Added after the last unit has been cut to 200 bytes, so the sum matches what the library
        // is really given.
        bytes += data.size();
        api.putStreamData(index, data.data(), std::int32_t(data.size()));
    }
    // Forty zero bytes hold no unit start. They still count as a unit taken, with their bytes, but
    // as one without a picture.
    const std::uint8_t noStart[40] = {0};
    api.putStreamData(index, noStart, sizeof noStart);
    bytes += sizeof noStart;
    // Takes one of the two delivered pictures and leaves the other in the ring for the copy
    // further down.
    std::uint8_t *picture = nullptr;
    api.getPicture(index, &picture);

    DecoChannelStats stats;
    std::memset(&stats, 0, sizeof stats);
    // The caller states the size of its struct in the struct itself. One 8 bytes below the first
    // version's size has to be refused with -1; the full size is then accepted.
    stats.size = DECO_CHANNEL_STATS_V1_SIZE - 8;
    CHECK(api.getChannelStats(index, &stats) == -1, "Deco_GetChannelStats takes a short struct");
    stats.size = sizeof stats;
    CHECK(api.getChannelStats(index, &stats) == 0, "Deco_GetChannelStats failed");
    // Three units plus the zero block make 4 taken. Of 3 pictures decoded, 2 are delivered and the
    // cut one is dropped. Audio comes to 2 * 3 = 6 frames, as the cut unit adds none, and none are
    // played because Deco_PlayAudio is never called on this channel.
    CHECK(stats.unitsTaken == 4 && stats.bytesTaken == bytes && stats.unitsWithoutPicture == 1 &&
              stats.picturesDecoded == 3 && stats.picturesDelivered == 2 && stats.picturesDropped == 1 &&
              stats.ringOverruns == 0 && stats.picturesHandedOut == 1 && stats.audioFramesDecoded == 6 &&
              stats.audioFramesPlayed == 0,
          "channel stats: units %llu bytes %llu without picture %llu decoded %llu delivered %llu dropped %llu "
          "handed out %llu audio %llu",
          (unsigned long long)stats.unitsTaken, (unsigned long long)stats.bytesTaken,
          (unsigned long long)stats.unitsWithoutPicture, (unsigned long long)stats.picturesDecoded,
          (unsigned long long)stats.picturesDelivered, (unsigned long long)stats.picturesDropped,
          (unsigned long long)stats.picturesHandedOut, (unsigned long long)stats.audioFramesDecoded);

    DecoOverlay copy;
    std::memset(&copy, 0, sizeof copy);
    copy.size = sizeof copy;
    CHECK(api.getOverlay(index, &copy) == 0, "Deco_GetOverlay failed");
    // The date is expected at 176 - 152 - 16 = 8. Both changed flags must be 1 in the copy,
    // although the call resets them in the record.
    CHECK(copy.osdYear == 2007 && copy.osdSecond == 5 && std::strcmp(copy.title, "ABCDE") == 0 &&
              copy.dateX == 176 - 152 - 16 && copy.dateChanged == 1 && copy.titleChanged == 1,
          "Deco_GetOverlay: year %d second %d title '%s' dateX %d changed %d %d", copy.osdYear, copy.osdSecond,
          copy.title, copy.dateX, copy.dateChanged, copy.titleChanged);
    const DecoPlayer *record = api.getParam(index);
    // Reading the overlay acknowledges the change: the flags in the record are 0 once the copy has
    // been made.
    CHECK(record->dateChanged == 0 && record->titleChanged == 0, "Deco_GetOverlay leaves the changed flags set");

    // The last picture was dropped: switched on, the wait begins at once.
    std::int32_t option = -1;
    CHECK(api.setChannelOption(index, DECO_OPTION_WAIT_FOR_INTRA, 1) == 0 &&
              api.getChannelOption(index, DECO_OPTION_WAIT_FOR_INTRA, &option) == 0 && option == 1,
          "Deco_SetChannelOption / Deco_GetChannelOption: %d", option);
    // Counts as one lost unit in the statistics read below.
    CHECK(api.reportLoss(index) == 0, "Deco_ReportLoss failed");
    // One packed picture of 176 * 144 * 3 / 2 = 38016 bytes: u starts at 25344 and v at 31680,
    // with pitches equal to the row widths.
    std::vector<std::uint8_t> planes(176 * 144 * 3 / 2, 0);
    DecoPictureCopy target;
    std::memset(&target, 0, sizeof target);
    target.size = sizeof target;
    target.planes[0] = planes.data();
    target.planes[1] = planes.data() + 176 * 144;
    target.planes[2] = planes.data() + 176 * 144 * 5 / 4;
    target.pitches[0] = 176;
    target.pitches[1] = target.pitches[2] = 88;
    // The second delivered picture still waits in the ring.
    CHECK(api.copyPicture(index, &target) == 1 && target.width == 176 && target.height == 144,
          "Deco_CopyPicture did not copy the waiting picture");
    // The ring is empty now. 0 means that nothing is due, as distinct from the -1 given for a bad
    // argument.
    CHECK(api.copyPicture(index, &target) == 0, "Deco_CopyPicture copied a picture that is not due");
    // The copy raised picturesHandedOut from 1 to 2, just as Deco_GetPicture does. The wait was
    // already on at that time, so it does not hold back pictures that were in the ring before.
    CHECK(api.getChannelStats(index, &stats) == 0 && stats.unitsReportedLost == 1 && stats.waitingForIntra == 1 &&
              stats.picturesHandedOut == 2,
          "stats after the wait: lost %llu waiting %llu handed out %llu", (unsigned long long)stats.unitsReportedLost,
          (unsigned long long)stats.waitingForIntra, (unsigned long long)stats.picturesHandedOut);
    api.deletePlayer(index);
}

// Beyond the calls' answers above: an inter picture held while the channel
// waits, and the picture copy at pitches wider than the rows, which must
// equal the picture Deco_GetPicture hands out for the same units on a twin
// channel and leave the bytes past each row alone.
void check_intra_wait_and_copy(const Api &api) {
    // Twin channels with equal settings. Only the first gets the option, the loss and the inter
    // picture; the intra pictures go to both, and their results must then be the same.
    const int copied = api.createPlayer(176, 144, 25, 4, 1);
    const int handed = api.createPlayer(176, 144, 25, 4, 1);
    CHECK(copied >= 0 && handed >= 0, "Deco_CreatePlayer(176, 144, 25, 4, 1) failed");
    if (copied < 0 || handed < 0) return;
    std::int32_t value = -1;
    CHECK(api.setChannelOption(copied, DECO_OPTION_WAIT_FOR_INTRA, 1) == 0 &&
              api.getChannelOption(copied, DECO_OPTION_WAIT_FOR_INTRA, &value) == 0 && value == 1,
          "DECO_OPTION_WAIT_FOR_INTRA does not read back as 1 (%d)", value);
    // The option takes 0 or 1 here; 2 is refused with -1.
    CHECK(api.setChannelOption(copied, DECO_OPTION_WAIT_FOR_INTRA, 2) == -1, "the option takes the value 2");
    CHECK(api.reportLoss(copied) == 0 && api.reportLoss(64) == -1, "Deco_ReportLoss does not return 0, -1");

    UnitPlan plan;
    // An inter picture builds on an earlier one, so it cannot end the wait: it is counted as held
    // and the channel goes on waiting.
    plan.header.inter = 1;
    const std::vector<std::uint8_t> inter = make_unit(plan);
    api.putStreamData(copied, inter.data(), std::int32_t(inter.size()));
    DecoChannelStats stats;
    std::memset(&stats, 0, sizeof stats);
    stats.size = sizeof stats;
    CHECK(api.getChannelStats(copied, &stats) == 0 && stats.unitsReportedLost == 1 && stats.waitingForIntra == 1 &&
              stats.picturesHeldForIntra == 1,
          "after a loss and an inter picture: lost %llu, waiting %llu, held %llu",
          (unsigned long long)stats.unitsReportedLost, (unsigned long long)stats.waitingForIntra,
          (unsigned long long)stats.picturesHeldForIntra);

    // The rows are 176, 88 and 88 bytes wide, which leaves 5, 3 and 7 spare bytes. The three
    // pitches differ, so using the pitch of another plane would show.
    constexpr int kPitches[3] = {181, 91, 95};
    std::vector<std::uint8_t> planes[3];
    DecoPictureCopy copy;
    std::memset(&copy, 0, sizeof copy);
    copy.size = sizeof copy;
    for (int p = 0; p < 3; ++p) {
        // Filled with 0xEE as a marker, so that writes beyond a row can be seen. Luma has 144
        // rows, each chroma plane 72.
        planes[p].assign(std::size_t(kPitches[p]) * (p ? 72 : 144), 0xEE);
        copy.planes[p] = planes[p].data();
        copy.pitches[p] = kPitches[p];
    }
    // With a delay of 1 a delivered picture would be due at once, so the 0 shows that the held one
    // never reached the ring.
    CHECK(api.copyPicture(copied, &copy) == 0, "Deco_CopyPicture copies while the channel waits");
    plan.header.inter = 0;
    std::uint8_t *shown = nullptr;
    int status = 0;
    // Both channels are emptied after every unit to keep them in step. status, shown and the
    // planes keep the results of the last round only, so the comparison below is about the second
    // picture.
    for (int unit = 0; unit < 2; ++unit) {
        plan.seed = 30 + unit;
        const std::vector<std::uint8_t> intra = make_unit(plan);
        api.putStreamData(copied, intra.data(), std::int32_t(intra.size()));
        api.putStreamData(handed, intra.data(), std::int32_t(intra.size()));
        status = api.copyPicture(copied, &copy);
        api.getPicture(handed, &shown);
    }
    CHECK(status == 1 && shown && copy.width == 176 && copy.height == 144,
          "Deco_CopyPicture after two intra pictures: %d, %d x %d", status, copy.width, copy.height);
    // The picture handed out is packed: u follows the 25344 bytes of y, and v starts at 31680.
    const std::uint8_t *source[3] = {shown, shown + 176 * 144, shown + 176 * 144 * 5 / 4};
    for (int p = 0; shown && p < 3; ++p) {
        const int width = p ? 88 : 176, rows = p ? 72 : 144;
        for (int r = 0; r < rows; ++r) {
            // The copy advances by its pitch, the source by the plain row width.
            const std::uint8_t *row = planes[p].data() + std::size_t(r) * kPitches[p];
            // Of the spare bytes the first and the last are tested, which for plane 0 are bytes
            // 176 and 180 of each row.
            CHECK(std::memcmp(row, source[p] + std::size_t(r) * width, std::size_t(width)) == 0 &&
                      row[width] == 0xEE && row[kPitches[p] - 1] == 0xEE,
                  "Deco_CopyPicture: plane %d row %d is not the picture handed out, or bytes past it changed", p, r);
        }
    }
    // The other fields are still valid, so the -1 can only come from the missing plane.
    copy.planes[1] = nullptr;
    CHECK(api.copyPicture(copied, &copy) == -1, "Deco_CopyPicture takes a null plane");
    api.deletePlayer(handed);
    api.deletePlayer(copied);
}

// Appends to bytes. False means that the file could not be opened; an empty file gives true and no
// bytes, which digest_stream() then refuses by its length. Binary mode keeps Windows from
// translating line ends in the data.
bool read_file(const char *path, std::vector<std::uint8_t> &bytes) {
    std::FILE *file = std::fopen(path, "rb");
    if (!file) return false;
    std::uint8_t chunk[65536];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes.insert(bytes.end(), chunk, chunk + got);
    std::fclose(file);
    return true;
}

// Built byte by byte, so neither the byte order nor the alignment of the machine matters; unit
// lengths can sit at any offset in the file. The bytes 18 00 00 00 in hex give 24. The casts come
// before the shifts to keep the top byte out of a sign bit.
std::uint32_t le32(const std::uint8_t *p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

// The fields a host reads, as one digest.
std::uint64_t host_fields_digest(const DecoPlayer *r) {
    // The values are gathered into an array without padding, so 32-bit and 64-bit builds hash the
    // same bytes although their records differ. Adding, removing or reordering an entry changes
    // every digest and makes earlier output useless for comparison.
    const std::int32_t values[] = {r->width, r->height, r->headerValue22, r->headerValue16, r->osdYear,
                                   r->osdMonth, r->osdDay, r->osdHour, r->osdMinute, r->osdSecond,
                                   r->dateX, r->dateY, r->titleX, r->titleY, r->dateChanged,
                                   r->titleChanged, r->ringBacklog, r->textX, r->textY};
    std::uint64_t hash = fnv1a(values, sizeof values);
    const std::uint8_t flags[] = {r->dateShown, r->titleShown, r->layoutByte, r->flagsByte};
    hash = fnv1a(flags, sizeof flags, hash);
    // The whole arrays are hashed, not just the text up to its zero, so bytes left behind the
    // terminator count as well.
    hash = fnv1a(r->title, sizeof r->title, hash);
    return fnv1a(r->text, sizeof r->text, hash);
}

// Decodes a stream file and prints one line per unit: the newest picture,
// the PCM area, the picture handed out by the ring and the host's fields.
void digest_stream(const Api &api, const char *path) {
    std::vector<std::uint8_t> file;
    if (!read_file(path, file)) {
        fail("%s: cannot be read", path);
        return;
    }
    // The header takes 24 bytes: the 8-byte mark, then version, width, height and rate at 8, 12,
    // 16 and 20. The length is tested first because the other reads rely on it.
    if (file.size() < 24 || std::memcmp(file.data(), "DECOSTRM", 8) != 0 || le32(&file[8]) != 1) {
        fail("%s: byte 0: not a stream file of version 1", path);
        return;
    }
    const std::int32_t width = std::int32_t(le32(&file[12]));
    const std::int32_t height = std::int32_t(le32(&file[16]));
    const std::int32_t rate = std::int32_t(le32(&file[20]));
    // The delay of 1 lets the ring hand out a picture right after the unit that brought it.
    const int index = api.createPlayer(width, height, rate, 4, 1);
    if (index < 0) {
        fail("%s: Deco_CreatePlayer(%d, %d) failed", path, width, height);
        return;
    }
    const DecoPlayer *record = api.getParam(index);
    // Only the part after the last slash is printed, so the output does not depend on the
    // directory the file was given in.
    const char *name = std::strrchr(path, '/');
    name = name ? name + 1 : path;
    // One and a half bytes per pixel: 176 x 144 gives 38016. Computed only after Deco_CreatePlayer
    // has accepted the dimensions.
    const std::size_t pictureBytes = std::size_t(3) * std::size_t(width) * std::size_t(height) / 2;
    std::size_t offset = 24;
    for (int unit = 0; offset < file.size(); ++unit) {
        // With fewer than 4 bytes left there is no length to read, and the stand-by value
        // 0xFFFFFFFF is certain to fail the next test.
        const std::uint32_t length = offset + 4 <= file.size() ? le32(&file[offset]) : 0xFFFFFFFFu;
        // The order matters: with 2 bytes left, file.size() - offset - 4 would wrap to a huge
        // number, but the first comparison has then already ended the test.
        if (length > 262140 || length > file.size() - offset - 4) {
            fail("%s: byte %zu: unit length runs past the end of the file", path, offset);
            break;
        }
        api.putStreamData(index, file.data() + offset + 4, std::int32_t(length));
        offset += 4 + length;
        std::uint8_t *last = nullptr;
        api.getLastPicture(index, &last);
        std::uint8_t *shown = nullptr;
        // Called once per unit, so the ring is drained at the rate it is filled.
        api.getPicture(index, &shown);
        // A missing picture prints as 0. The PCM address is taken from the record anew for each
        // unit, because decoding exchanges the stores. The channel index is left out, so it cannot
        // make two runs differ.
        std::printf("%s unit %d picture %016llx pcm %016llx shown %016llx fields %016llx\n", name, unit,
                    (unsigned long long)(last ? fnv1a(last, pictureBytes) : 0),
                    (unsigned long long)fnv1a(record->currentStore.pcm, kPcmAreaBytes),
                    (unsigned long long)(shown ? fnv1a(shown, pictureBytes) : 0),
                    (unsigned long long)host_fields_digest(record));
    }
    api.deletePlayer(index);
}

}  // namespace

// Returns 2 for a wrong command line, 1 when the library cannot be loaded, an export is missing or
// a check failed, and 0 otherwise.
int main(int argc, char **argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s LIBRARY [STREAM.dstream ...]\n", argv[0]);
        return 2;
    }
    LibraryHandle library = load_library(argv[1]);
    if (!library) {
        std::fprintf(stderr, "FAIL: cannot load %s\n", argv[1]);
        return 1;
    }
    Api api;
    // Nothing below tests a pointer before calling it, so one missing export ends the run here.
    if (!resolve_api(library, api)) return 1;

    // The first start loads the system's sound drivers, whose own threads
    // may stay; the threads are counted after it.
    CHECK(api.init() == 0, "Deco_Init failed");
    api.clear();
    // The baseline is taken with the library cleared, the same state in which the second count is
    // made.
    const int threadsBefore = settled_thread_count();
    CHECK(api.init() == 0, "Deco_Init after Deco_Clear failed");
    check_fresh_record(api);
    // The streams run on the newly started library, ahead of the checks that create channels of
    // their own.
    for (int i = 2; i < argc; ++i) digest_stream(api, argv[i]);
    check_layout(api);
    check_ring_and_audio(api);
    check_extension_calls(api);
    check_intra_wait_and_copy(api);
    api.clear();
    // The players have been deleted and the library cleared, so a higher count than before means
    // that a thread was left running.
    const int threadsAfter = settled_thread_count();
    CHECK(threadsAfter == threadsBefore, "%d threads after Deco_Clear, %d before Deco_Init", threadsAfter,
          threadsBefore);
    // Has to follow the last call, since the pointers in api lead into the library's code.
    unload_library(library);

    if (g_failures) std::fprintf(stderr, "%d checks failed\n", g_failures);
    // The count itself is not returned: POSIX keeps only 8 bits of an exit status, so 256 failures
    // would read as success.
    return g_failures ? 1 : 0;
}
