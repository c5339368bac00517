// Wave-out devices on winmm. Each device is opened on the wave mapper with
// its notifications posted to the thread that opened the library.
#include "platform/wave_out.h"

namespace deco {

int wave_device_open(WaveDevice *device, const WaveFormat *format, std::uint32_t callbackThreadId) {
    const MMRESULT result =
        waveOutOpen(device, WAVE_MAPPER, format, callbackThreadId, 0, CALLBACK_THREAD);
    if (result != MMSYSERR_NOERROR) *device = nullptr;
    return int(result);
}

int wave_device_prepare(WaveDevice device, WaveHeader *header, unsigned headerSize) {
    return int(waveOutPrepareHeader(device, header, headerSize));
}

int wave_device_unprepare(WaveDevice device, WaveHeader *header, unsigned headerSize) {
    return int(waveOutUnprepareHeader(device, header, headerSize));
}

int wave_device_write(WaveDevice device, WaveHeader *header, unsigned headerSize) {
    return int(waveOutWrite(device, header, headerSize));
}

int wave_device_reset(WaveDevice device) { return int(waveOutReset(device)); }

int wave_device_set_volume(WaveDevice device, std::uint32_t volume) {
    return int(waveOutSetVolume(device, volume));
}

int wave_device_close(WaveDevice device) { return int(waveOutClose(device)); }

// winmm sets WHDR_DONE on its own thread once the buffer has played or was
// reset; the library sets it before the first write.
bool wave_device_sounding(WaveDevice device, const WaveHeader *header) {
    if (!device || !header) return false;
    const DWORD flags = *static_cast<const volatile DWORD *>(&header->dwFlags);
    return (flags & WHDR_DONE) == 0;
}

}  // namespace deco
