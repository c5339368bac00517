"""The binding's exceptions; every one is a DecoError."""


class DecoError(Exception):
    """Something the deco library or the binding refused; the message says
    which check failed."""


class LibraryNotFoundError(DecoError, OSError):
    """The shared library could not be loaded (set DECO_LIBRARY to its path)."""


class LibraryStateError(DecoError):
    """The library is not open, or is open already: one per process."""


class ChannelClosedError(DecoError):
    """A call on a channel that was closed, or whose library was closed."""


class RefusedError(DecoError, ValueError):
    """The library refused a value (a size, a count, a unit); the message
    names the check."""
