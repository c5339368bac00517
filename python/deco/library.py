"""The started library: one per process, as the C library is."""
import weakref

from . import _native
from .errors import LibraryStateError, RefusedError


class Library:
    """Deco_Init on creation, Deco_Clear on close(); use it as a context
    manager. The C library is one per process, so a second Library while one
    is open is refused: share the open one (Library.current())."""

    _current = None

    def __init__(self, path=None):
        """Loads the shared library (path, else DECO_LIBRARY, else the
        loader's search) and starts it."""
        if Library._current is not None:
            raise LibraryStateError(
                "a deco.Library is open already (one per process): use deco.Library.current() "
                "or close the open one first")
        self.native = _native.load(path)
        if self.native.Deco_Init() != 0:
            raise LibraryStateError("Deco_Init failed: its memory or its audio thread could not be had")
        self._channels = weakref.WeakSet()
        self.closed = False
        Library._current = self

    @classmethod
    def current(cls):
        """The open Library; LibraryStateError when none is open."""
        if cls._current is None:
            raise LibraryStateError("no deco.Library is open: open one with deco.Library()")
        return cls._current

    def version(self):
        """(major, minor, patch) of the loaded library."""
        v = self.native.Deco_GetVersion()
        return (v >> 16, (v >> 8) & 0xFF, v & 0xFF)

    def set_volume(self, volume):
        """Sets the output volume, 0 (silent) to 65535 (full), both sides."""
        if not 0 <= volume <= 0xFFFF:
            raise RefusedError(f"volume {volume} is outside 0..65535")
        self._require_open()
        self.native.Deco_SetVolume(volume)

    def _require_open(self):
        if self.closed:
            raise LibraryStateError("this deco.Library was closed")

    def _adopt(self, channel):
        """Registers a channel, so that close() can mark it closed."""
        self._require_open()
        self._channels.add(channel)
        return len(self._channels)

    def close(self):
        """Closes the channels still open and ends the library; returns
        Deco_Clear's device status (0, or the system's wave-out error code).
        A second close does nothing and returns 0."""
        if self.closed:
            return 0
        for channel in list(self._channels):
            channel._forget("its deco.Library was closed")
        status = self.native.Deco_Clear()
        self.closed = True
        if Library._current is self:
            Library._current = None
        return status

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def __repr__(self):
        version = ".".join(map(str, self.version()))
        return f"<deco.Library {version}, {'closed' if self.closed else 'open'}>"
