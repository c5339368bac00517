// PLACEHOLDER (to be replaced by the software mixer): no device opens.
#include "platform/wave_out.h"

namespace deco {

namespace { constexpr int kNoDevice = 2; }  // MMSYSERR_BADDEVICEID

int wave_device_open(WaveDevice *device, const WaveFormat *, std::uint32_t) {
    *device = nullptr;
    return kNoDevice;
}
int wave_device_prepare(WaveDevice, WaveHeader *, unsigned) { return kNoDevice; }
int wave_device_unprepare(WaveDevice, WaveHeader *, unsigned) { return kNoDevice; }
int wave_device_write(WaveDevice, WaveHeader *, unsigned) { return kNoDevice; }
int wave_device_reset(WaveDevice) { return kNoDevice; }
int wave_device_set_volume(WaveDevice, std::uint32_t) { return kNoDevice; }
int wave_device_close(WaveDevice) { return kNoDevice; }

}  // namespace deco
