"""Python binding of the deco decoder library over ctypes.

    stream = deco.read_stream("samples/deco-sample.dstream")
    with deco.Library(), deco.Channel(stream.width, stream.height, stream.frame_rate, 8, 1) as channel:
        for unit in stream:
            channel.put(unit)
            planes = channel.picture()
"""
from .channel import Channel
from .errors import ChannelClosedError, DecoError, LibraryNotFoundError, LibraryStateError, RefusedError
from .library import Library
from .stream_file import MAX_UNIT, StreamFile, StreamFileError, read_stream

__all__ = ["Library", "Channel", "DecoError", "LibraryNotFoundError", "LibraryStateError",
           "ChannelClosedError", "RefusedError", "StreamFile", "StreamFileError", "read_stream",
           "MAX_UNIT"]
