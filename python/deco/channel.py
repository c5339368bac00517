"""One decoding channel of the open library."""
import ctypes
import re

import numpy as np

from . import _native
from .errors import ChannelClosedError, DecoError, RefusedError
from .library import Library
from .stream_file import MAX_UNIT

CHANNELS = 64
MAX_WIDTH, MAX_HEIGHT, MAX_AREA = 1408, 1152, 414720


def size_refusal(width, height):
    """Why the library refuses a picture size, or None when it takes it."""
    if width % 2 or height % 2:
        return f"{width}x{height}: both sides must be even"
    if not (16 <= width <= MAX_WIDTH and 16 <= height <= MAX_HEIGHT):
        return f"{width}x{height}: the sides must be 16..{MAX_WIDTH} by 16..{MAX_HEIGHT}"
    if width * height > MAX_AREA:
        return f"{width}x{height}: more than {MAX_AREA:,} pixels"
    return None


def snake_case(name):
    """osdYear -> osd_year, picturesDecoded -> pictures_decoded."""
    return re.sub(r"(?<!^)(?=[A-Z])", "_", name).lower()


class Channel:
    """One decoding channel: Deco_CreatePlayer(width, height, rate, slots,
    delay). Use it as a context manager, or call close()."""

    def __init__(self, width, height, rate, slots, delay, library=None):
        """Opens a channel of the given picture size and frame rate with a
        ring of slots pictures and a playout delay of delay pictures, on
        library (default: the open Library)."""
        self.library = library or Library.current()
        self._n = self.library.native
        self.width, self.height = width, height
        self._closed_because = None
        open_channels = self.library._adopt(self)
        self.index = self._n.Deco_CreatePlayer(width, height, rate, slots, delay)
        if self.index < 0:
            self.library._channels.discard(self)
            reason = size_refusal(width, height)
            if reason is None and slots < 0:
                reason = f"a ring of {slots} slots: the count must be 0 or more"
            if reason is None and delay < 0:
                reason = f"a delay of {delay} pictures: it must be 0 or more"
            if reason is None and open_channels > CHANNELS:
                reason = f"all {CHANNELS} channels are open"
            if reason is None:
                reason = "its memory could not be had"
            raise RefusedError(f"Deco_CreatePlayer refused the channel: {reason}")

    def _forget(self, why):
        self.index = -1
        self._closed_because = why

    def close(self):
        """Closes the channel and frees its memory; a second close does nothing."""
        if self.index >= 0:
            self._n.Deco_DeletePlayer(self.index)
            self.library._channels.discard(self)
            self._forget("it was closed")

    @property
    def closed(self):
        """True once the channel, or its library, was closed."""
        return self.index < 0

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def __repr__(self):
        where = "closed" if self.closed else f"channel {self.index}"
        return f"<deco.Channel {self.width}x{self.height}, {where}>"

    def _require_open(self):
        if self.index < 0:
            raise ChannelClosedError(f"the channel is closed: {self._closed_because}")
        return self.index

    def _call(self, name, *arguments, reason="the library refused the call"):
        """Calls Deco_* on the channel; RefusedError naming reason on -1."""
        index = self._require_open()
        if getattr(self._n, name)(index, *arguments) != 0:
            raise RefusedError(f"{name} on channel {index}: {reason}")

    def put(self, unit):
        """Hands one stream unit (bytes-like, at most MAX_UNIT bytes) to the
        channel, which decodes it on this thread."""
        data = bytes(unit)
        if len(data) > MAX_UNIT:
            self._require_open()
            raise RefusedError(f"a unit of {len(data):,} bytes: a unit holds at most {MAX_UNIT:,}")
        self._call("Deco_PutStreamData", data, len(data))

    def _planes(self, name):
        pointer = _native.u8_ptr()
        self._call(name, ctypes.byref(pointer))
        if not pointer:
            return None
        # The picture's size is the record's, which Deco_ChangeVideoParam changes.
        record = self.record()
        w, h = record.width, record.height
        size = w * h * 3 // 2
        flat = np.ctypeslib.as_array(pointer, shape=(size,)).copy()
        y = flat[: w * h].reshape(h, w)
        u = flat[w * h: w * h + (w // 2) * (h // 2)].reshape(h // 2, w // 2)
        v = flat[w * h + (w // 2) * (h // 2):].reshape(h // 2, w // 2)
        return y, u, v

    def picture(self):
        """Deco_GetPicture: copied (y, u, v) planes of the picture due now,
        or None when none is due."""
        return self._planes("Deco_GetPicture")

    def copy_picture(self):
        """Deco_CopyPicture: the picture due, as picture() chooses it, copied
        by the library straight into new (y, u, v) arrays while the decoder
        cannot overwrite it; None when none is due."""
        record = self.record()
        w, h = record.width, record.height
        planes = (np.empty((h, w), np.uint8), np.empty((h // 2, w // 2), np.uint8),
                  np.empty((h // 2, w // 2), np.uint8))
        copy = _native.DecoPictureCopy(size=ctypes.sizeof(_native.DecoPictureCopy))
        for k, plane in enumerate(planes):
            copy.planes[k] = plane.ctypes.data_as(_native.u8_ptr)
            copy.pitches[k] = plane.shape[1]
        result = self._n.Deco_CopyPicture(self._require_open(), ctypes.byref(copy))
        if result < 0:
            raise RefusedError(f"Deco_CopyPicture on channel {self.index}: the library refused the copy")
        return planes if result == 1 else None

    @property
    def wait_for_intra(self):
        """Whether the channel holds its last good picture after a lost or
        damaged unit until an intra picture decodes undamaged."""
        value = ctypes.c_int32()
        self._call("Deco_GetChannelOption", _native.OPTION_WAIT_FOR_INTRA, ctypes.byref(value))
        return value.value == 1

    @wait_for_intra.setter
    def wait_for_intra(self, on):
        self._call("Deco_SetChannelOption", _native.OPTION_WAIT_FOR_INTRA, int(bool(on)))

    def report_loss(self):
        """Deco_ReportLoss: a unit of the channel was lost whole (a gap in the
        transport); with wait_for_intra on the channel waits for an intra
        picture."""
        self._call("Deco_ReportLoss")

    def current_picture(self):
        """Deco_GetCurPicture: the picture handed out last, copied."""
        return self._planes("Deco_GetCurPicture")

    def last_picture(self):
        """Deco_GetLastPicture: the newest frame store, copied; None when the
        channel has decoded nothing."""
        return self._planes("Deco_GetLastPicture")

    def set_delay(self, delay):
        """Sets the playout delay in pictures (0 or more): with more waiting
        the oldest are dropped, with fewer the ring refills."""
        self._call("Deco_SetDelayNum", delay, reason=f"a delay of {delay} pictures: it must be 0 or more")

    def set_slots(self, slots):
        """Gives the ring slots pictures (0 or more) and empties it."""
        reason = (f"a ring of {slots} slots: the count must be 0 or more" if slots < 0
                  else f"a ring of {slots} slots could not be allocated")
        self._call("Deco_SetBufNum", slots, reason=reason)

    def slots(self):
        """The ring's slot count."""
        return self._n.Deco_GetBufNum(self._require_open())

    def resize(self, width, height):
        """Changes the picture size; a larger size replaces and empties the ring."""
        reason = size_refusal(width, height) or "a ring for the larger pictures could not be allocated"
        self._call("Deco_ChangeVideoParam", width, height, reason=reason)
        self.width, self.height = width, height

    def play_audio(self):
        """Starts the channel's audio (one channel at a time is meant to play)."""
        self._call("Deco_PlayAudio")

    def stop_audio(self):
        """Stops the channel's audio and silences the output at once."""
        self._call("Deco_StopAudio")

    def overlay(self):
        """Deco_GetOverlay as a dict with snake_case keys (osd_year, title,
        date_changed, ...); title and text as bytes. Clears the record's
        changed flags (the dict has them as they were)."""
        out = _native.DecoOverlay(size=ctypes.sizeof(_native.DecoOverlay))
        self._call("Deco_GetOverlay", ctypes.byref(out))
        return {snake_case(name): getattr(out, name)
                for name, _ in _native.DecoOverlay._fields_ if name != "size"}

    def stats(self):
        """Deco_GetChannelStats as a dict of the counters with snake_case
        keys (units_taken, pictures_decoded, ...)."""
        out = _native.DecoChannelStats(size=ctypes.sizeof(_native.DecoChannelStats))
        self._call("Deco_GetChannelStats", ctypes.byref(out))
        return {snake_case(name): getattr(out, name) for name in _native.STATS_COUNTERS}

    def record(self):
        """The channel's DecoPlayer record (ctypes, not a copy, the C field
        names): read it only on the thread that feeds the channel."""
        pointer = self._n.Deco_GetParam(self._require_open())
        if not pointer:
            raise DecoError(f"Deco_GetParam({self.index}) gave null")
        return pointer.contents
