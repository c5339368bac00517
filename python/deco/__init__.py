"""Python binding of the deco decoder library over ctypes.

    with deco.Library() as lib, deco.Channel(352, 288, 25, 8, 1) as channel:
        channel.put(unit)
        planes = channel.picture()
"""
import ctypes

import numpy as np

from . import _native
from .stream_file import MAX_UNIT, StreamFile, StreamFileError, read_stream

__all__ = ["Library", "Channel", "DecoError", "StreamFile", "StreamFileError", "read_stream",
           "MAX_UNIT"]


class DecoError(RuntimeError):
    """A call of the library returned its failure result."""


class Library:
    """The started library: Deco_Init on creation, Deco_Clear on close().

    The C library is one per process; so is a started Library."""

    _current = None

    def __init__(self, path=None):
        self.native = _native.load(path)
        if self.native.Deco_Init() != 0:
            raise DecoError("Deco_Init failed")
        Library._current = self

    @classmethod
    def current(cls):
        if cls._current is None:
            raise DecoError("no deco.Library is started")
        return cls._current

    def version(self):
        """(major, minor, patch) of the loaded library."""
        v = self.native.Deco_GetVersion()
        return (v >> 16, (v >> 8) & 0xFF, v & 0xFF)

    def set_volume(self, volume):
        if self.native.Deco_SetVolume(volume) != 0:
            raise DecoError("Deco_SetVolume failed")

    def close(self):
        """Deletes the channels still open and ends the library; returns
        Deco_Clear's device status."""
        status = self.native.Deco_Clear()
        if Library._current is self:
            Library._current = None
        return status

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


class Channel:
    """One decoding channel: Deco_CreatePlayer(width, height, rate, slots, delay)."""

    def __init__(self, width, height, rate, slots, delay, library=None):
        self.library = library or Library.current()
        self._n = self.library.native
        self.width, self.height = width, height
        self.index = self._n.Deco_CreatePlayer(width, height, rate, slots, delay)
        if self.index < 0:
            raise DecoError(f"Deco_CreatePlayer({width}, {height}, {rate}, {slots}, {delay}) refused")

    def close(self):
        if self.index >= 0:
            self._n.Deco_DeletePlayer(self.index)
            self.index = -1

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def _check(self, result, what):
        if result != 0:
            raise DecoError(f"{what} failed on channel {self.index}")

    def put(self, unit):
        """Hands one stream unit (bytes-like) to the channel; decodes it."""
        data = bytes(unit)
        self._check(self._n.Deco_PutStreamData(self.index, data, len(data)), "Deco_PutStreamData")

    def _planes(self, function, name):
        pointer = _native.u8_ptr()
        self._check(function(self.index, ctypes.byref(pointer)), name)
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
        """Deco_GetPicture: copied (y, u, v) planes of the picture due, or None."""
        return self._planes(self._n.Deco_GetPicture, "Deco_GetPicture")

    def copy_picture(self):
        """Deco_CopyPicture: the picture due, as Deco_GetPicture chooses it,
        copied by the library straight into new (y, u, v) arrays while the
        decoder cannot overwrite it; None when none is due."""
        record = self.record()
        w, h = record.width, record.height
        planes = (np.empty((h, w), np.uint8), np.empty((h // 2, w // 2), np.uint8),
                  np.empty((h // 2, w // 2), np.uint8))
        copy = _native.DecoPictureCopy(size=ctypes.sizeof(_native.DecoPictureCopy))
        for k, plane in enumerate(planes):
            copy.planes[k] = plane.ctypes.data_as(_native.u8_ptr)
            copy.pitches[k] = plane.shape[1]
        result = self._n.Deco_CopyPicture(self.index, ctypes.byref(copy))
        if result < 0:
            raise DecoError(f"Deco_CopyPicture failed on channel {self.index}")
        return planes if result == 1 else None

    @property
    def wait_for_intra(self):
        """Whether the channel holds its last good picture after a lost or
        damaged unit until an intra picture decodes undamaged."""
        value = ctypes.c_int32()
        self._check(self._n.Deco_GetChannelOption(self.index, _native.OPTION_WAIT_FOR_INTRA,
                                                  ctypes.byref(value)), "Deco_GetChannelOption")
        return value.value == 1

    @wait_for_intra.setter
    def wait_for_intra(self, on):
        self._check(self._n.Deco_SetChannelOption(self.index, _native.OPTION_WAIT_FOR_INTRA, int(bool(on))),
                    "Deco_SetChannelOption")

    def report_loss(self):
        """Deco_ReportLoss: a unit of the channel was lost whole (a gap in the
        transport); with wait_for_intra on the channel waits for an intra
        picture."""
        self._check(self._n.Deco_ReportLoss(self.index), "Deco_ReportLoss")

    def current_picture(self):
        """Deco_GetCurPicture: the picture handed out last, copied."""
        return self._planes(self._n.Deco_GetCurPicture, "Deco_GetCurPicture")

    def last_picture(self):
        """Deco_GetLastPicture: the newest frame store, copied."""
        return self._planes(self._n.Deco_GetLastPicture, "Deco_GetLastPicture")

    def set_delay(self, delay):
        self._check(self._n.Deco_SetDelayNum(self.index, delay), "Deco_SetDelayNum")

    def set_slots(self, slots):
        self._check(self._n.Deco_SetBufNum(self.index, slots), "Deco_SetBufNum")

    def slots(self):
        return self._n.Deco_GetBufNum(self.index)

    def resize(self, width, height):
        self._check(self._n.Deco_ChangeVideoParam(self.index, width, height), "Deco_ChangeVideoParam")
        self.width, self.height = width, height

    def play_audio(self):
        self._check(self._n.Deco_PlayAudio(self.index), "Deco_PlayAudio")

    def stop_audio(self):
        self._check(self._n.Deco_StopAudio(self.index), "Deco_StopAudio")

    def overlay(self):
        """Deco_GetOverlay as a dict; title and text as bytes. Clears the
        record's changed flags (the dict has them as they were)."""
        out = _native.DecoOverlay(size=ctypes.sizeof(_native.DecoOverlay))
        self._check(self._n.Deco_GetOverlay(self.index, ctypes.byref(out)), "Deco_GetOverlay")
        return {name: getattr(out, name) for name, _ in _native.DecoOverlay._fields_ if name != "size"}

    def stats(self):
        """Deco_GetChannelStats as a dict of the counters."""
        out = _native.DecoChannelStats(size=ctypes.sizeof(_native.DecoChannelStats))
        self._check(self._n.Deco_GetChannelStats(self.index, ctypes.byref(out)), "Deco_GetChannelStats")
        return {name: getattr(out, name) for name in _native.STATS_COUNTERS}

    def record(self):
        """The channel's DecoPlayer record (ctypes, not a copy): read it only
        on the thread that feeds the channel."""
        pointer = self._n.Deco_GetParam(self.index)
        if not pointer:
            raise DecoError(f"Deco_GetParam({self.index}) gave null")
        return pointer.contents
