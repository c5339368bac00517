// Wave-out devices with the meaning of winmm's waveOut* calls: a device
// sounds a buffer from the moment it is written, a reset stops it at once,
// and each device has its own 16-bit volume per side. Results are 0 on
// success, non-zero on failure (MMSYSERR_* codes on Windows).
#pragma once
#include <cstdint>

#if defined(_WIN32)
#include <windows.h>
#include <mmsystem.h>
#endif

namespace deco {

#if defined(_WIN32)
using WaveFormat = WAVEFORMATEX;
using WaveHeader = WAVEHDR;
using WaveDevice = HWAVEOUT;
#else
// The same fields, in the same order, as WAVEFORMATEX.
struct WaveFormat {
    std::uint16_t wFormatTag;
    std::uint16_t nChannels;
    std::uint32_t nSamplesPerSec;
    std::uint32_t nAvgBytesPerSec;
    std::uint16_t nBlockAlign;
    std::uint16_t wBitsPerSample;
    std::uint16_t cbSize;
};

// The same fields, in the same order, as WAVEHDR.
struct WaveHeader {
    char *lpData;
    std::uint32_t dwBufferLength;
    std::uint32_t dwBytesRecorded;
    std::uintptr_t dwUser;
    std::uint32_t dwFlags;
    std::uint32_t dwLoops;
    WaveHeader *lpNext;
    std::uintptr_t reserved;
};

struct PlatformWaveDevice;
using WaveDevice = PlatformWaveDevice *;
#endif

constexpr std::uint16_t kWaveFormatPcm = 1;
constexpr std::uint32_t kWaveHeaderPrepared = 0x00000002;  // WHDR_PREPARED
constexpr unsigned kWaveHeaderSize = 32;                   // sizeof(WAVEHDR) on 32-bit Windows

// Opens a device on the system's default output; notifications go to the
// thread `callbackThreadId` (Windows: CALLBACK_THREAD). On failure *device
// is left null.
int wave_device_open(WaveDevice *device, const WaveFormat *format, std::uint32_t callbackThreadId);
int wave_device_prepare(WaveDevice device, WaveHeader *header, unsigned headerSize);
int wave_device_unprepare(WaveDevice device, WaveHeader *header, unsigned headerSize);
int wave_device_write(WaveDevice device, WaveHeader *header, unsigned headerSize);
int wave_device_reset(WaveDevice device);
// Left volume in the low 16 bits, right volume in the high 16 bits.
int wave_device_set_volume(WaveDevice device, std::uint32_t volume);
int wave_device_close(WaveDevice device);
// True while the buffer of `header`, written to `device`, has not yet been
// sounded to its end (nor stopped by a reset); false for a device that is
// not open.
bool wave_device_sounding(WaveDevice device, const WaveHeader *header);

}  // namespace deco
