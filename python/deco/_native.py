"""ctypes declarations of the C interface: the structs of the public header
and the prototypes of its channel functions."""
import ctypes
import ctypes.util
import os

from .errors import LibraryNotFoundError

c_int32 = ctypes.c_int32
c_uint8 = ctypes.c_uint8
c_uint32 = ctypes.c_uint32
c_uint64 = ctypes.c_uint64
u8_ptr = ctypes.POINTER(c_uint8)


class StreamCursor(ctypes.Structure):
    _fields_ = [
        ("data", u8_ptr),
        ("length", c_int32),
        ("bitPos", c_int32),
        ("coefBlocks", (ctypes.c_int16 * 64) * 12),
    ]


class FrameStore(ctypes.Structure):
    _fields_ = [("y", u8_ptr), ("u", u8_ptr), ("v", u8_ptr), ("pcm", u8_ptr)]


class DecoPlayer(ctypes.Structure):
    """The channel record of Deco_GetParam, field for field as in deco.h."""
    _fields_ = [
        ("slot", c_int32), ("busy", c_int32), ("width", c_int32), ("height", c_int32),
        ("mbCols", c_int32), ("mbRows", c_int32), ("chromaWidth", c_int32),
        ("chromaHeight", c_int32), ("blocksPerMb", c_int32), ("optionFlags", c_int32 * 4),
        ("pictureType", c_int32), ("rowFlag", c_int32), ("quantiser", c_int32),
        ("weightMode", c_int32), ("frameRate", c_int32),
        ("osdYear", c_int32), ("osdMonth", c_int32), ("osdDay", c_int32),
        ("osdHour", c_int32), ("osdMinute", c_int32), ("osdSecond", c_int32),
        ("title", ctypes.c_char * 64),
        ("dateShown", c_uint8), ("titleShown", c_uint8), ("layoutByte", c_uint8),
        ("flagsByte", c_uint8),
        ("dateX", c_int32), ("dateY", c_int32), ("titleX", c_int32), ("titleY", c_int32),
        ("dateChanged", c_int32), ("titleChanged", c_int32),
        ("cursor", StreamCursor), ("cursorRef", ctypes.POINTER(StreamCursor)),
        ("maskTable", u8_ptr), ("maskBlock", u8_ptr),
        ("motionVectors", (((c_int32 * 90) * 73) * 5) * 2),
        ("mbTypes", (c_int32 * 90) * 73),
        ("headerValue22", c_int32), ("headerValue16", c_int32),
        ("inputBuffer", u8_ptr), ("writeOffset", c_int32), ("unitStart", c_int32),
        ("currentStore", FrameStore), ("referenceStore", FrameStore), ("targetStore", FrameStore),
        ("audioFrameCount", c_int32), ("reservedA", c_int32), ("reservedB", c_int32 * 129),
        ("waveSlot", c_int32), ("audioPlaying", c_int32), ("bufNum", c_int32),
        ("ringWrite", c_int32), ("ringRead", c_int32), ("ringBacklog", c_int32),
        ("delayNum", c_int32), ("refilling", c_int32), ("ringMemory", u8_ptr),
        ("textX", c_int32), ("textY", c_int32), ("text", ctypes.c_char * 256),
        ("reservedC", c_int32), ("endOfData", c_int32), ("adpcmFrames", u8_ptr),
        ("audioKind", c_int32),
    ]


STATS_COUNTERS = (
    "unitsTaken", "bytesTaken", "unitsWithoutPicture", "picturesDecoded",
    "picturesDelivered", "picturesDropped", "picturesSkippedBusy", "ringOverruns",
    "picturesHandedOut", "audioFramesDecoded", "audioFramesPlayed", "driftCorrections",
    "picturesDamaged", "unitsReportedLost", "picturesHeldForIntra", "picturesSkippedByReader",
    "waitingForIntra",
)

OPTION_WAIT_FOR_INTRA = 1


class DecoChannelStats(ctypes.Structure):
    _fields_ = [("size", c_uint32), ("reserved", c_uint32)] + [
        (name, c_uint64) for name in STATS_COUNTERS]


class DecoOverlay(ctypes.Structure):
    _fields_ = [("size", c_uint32)] + [
        (name, c_int32) for name in
        ("osdYear", "osdMonth", "osdDay", "osdHour", "osdMinute", "osdSecond")] + [
        (name, c_uint8) for name in ("dateShown", "titleShown", "layoutByte", "flagsByte")] + [
        (name, c_int32) for name in
        ("dateX", "dateY", "titleX", "titleY", "textX", "textY", "dateChanged", "titleChanged")] + [
        ("title", ctypes.c_char * 64), ("text", ctypes.c_char * 256)]


class DecoPictureCopy(ctypes.Structure):
    _fields_ = [("size", c_uint32), ("width", c_int32), ("height", c_int32),
                ("planes", u8_ptr * 3), ("pitches", c_int32 * 3)]


def _prototypes(lib):
    """Argument and result types of the functions the binding calls."""
    out_ptr = ctypes.POINTER(u8_ptr)
    table = {
        "Deco_Init": (c_int32, []),
        "Deco_Clear": (c_int32, []),
        "Deco_GetVersion": (c_int32, []),
        "Deco_CreatePlayer": (c_int32, [c_int32] * 5),
        "Deco_DeletePlayer": (None, [c_int32]),
        "Deco_ChangeVideoParam": (c_int32, [c_int32] * 3),
        "Deco_GetParam": (ctypes.POINTER(DecoPlayer), [c_int32]),
        "Deco_GetBufNum": (c_int32, [c_int32]),
        "Deco_SetBufNum": (c_int32, [c_int32, c_int32]),
        "Deco_SetDelayNum": (c_int32, [c_int32, c_int32]),
        "Deco_GetPicture": (c_int32, [c_int32, out_ptr]),
        "Deco_GetCurPicture": (c_int32, [c_int32, out_ptr]),
        "Deco_GetLastPicture": (c_int32, [c_int32, out_ptr]),
        "Deco_PutStreamData": (c_int32, [c_int32, ctypes.c_char_p, c_int32]),
        "Deco_PlayAudio": (c_int32, [c_int32]),
        "Deco_StopAudio": (c_int32, [c_int32]),
        "Deco_SetVolume": (c_int32, [c_int32]),
        "Deco_GetChannelStats": (c_int32, [c_int32, ctypes.POINTER(DecoChannelStats)]),
        "Deco_GetOverlay": (c_int32, [c_int32, ctypes.POINTER(DecoOverlay)]),
        "Deco_SetChannelOption": (c_int32, [c_int32] * 3),
        "Deco_GetChannelOption": (c_int32, [c_int32, c_int32, ctypes.POINTER(c_int32)]),
        "Deco_ReportLoss": (c_int32, [c_int32]),
        "Deco_CopyPicture": (c_int32, [c_int32, ctypes.POINTER(DecoPictureCopy)]),
    }
    for name, (restype, argtypes) in table.items():
        try:
            function = getattr(lib, name)
        except AttributeError:
            raise LibraryNotFoundError(
                f"{lib._name} has no {name}: it is not deco's library, or an older one") from None
        function.restype = restype
        function.argtypes = argtypes
    return lib


def library_path():
    """The shared library to load: DECO_LIBRARY, else what the loader finds."""
    explicit = os.environ.get("DECO_LIBRARY")
    if explicit:
        return explicit
    found = ctypes.util.find_library("deco")
    if found:
        return found
    return "deco.dll" if os.name == "nt" else "libdeco.so.0"


def load(path=None):
    """Loads the library (C calling convention on every platform);
    LibraryNotFoundError, saying where it looked, when it cannot."""
    chosen = path or library_path()
    try:
        return _prototypes(ctypes.CDLL(chosen))
    except OSError as error:
        if path:
            where = f"{path} (given to deco.Library)"
        elif os.environ.get("DECO_LIBRARY"):
            where = f"{chosen} (from DECO_LIBRARY)"
        else:
            where = (f"{chosen} on the loader's search path (LD_LIBRARY_PATH and the system's "
                     "library folders); set DECO_LIBRARY to the library's path, for example "
                     "DECO_LIBRARY=/usr/local/lib/libdeco.so.0")
        raise LibraryNotFoundError(f"cannot load the deco library {where}: {error}") from None
