/*
 * Reads a file of a 24-byte header followed by units, each behind a 4-byte little-endian length.
 * stream_open must succeed before units are read; stream_next_unit then steps through them, and
 * stream_rewind returns to the first. The offset field follows the next length prefix and places
 * error messages.
 */
#include "stream_file.h"

#include <string.h>

static uint32_t le32(const uint8_t *p) {
    /* Widened before the shift, since a byte of 0x80 or more shifted by 24 would overflow int. */
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

static int fail(const StreamFile *stream, long offset, const char *what) {
    fprintf(stderr, "%s: byte %ld: %s\n", stream->path, offset, what);
    return -1;
}

int stream_open(StreamFile *stream, const char *path) {
    uint8_t header[24];
    memset(stream, 0, sizeof *stream);
    /* The pointer is kept, not the text, so the string must outlive the stream. */
    stream->path = path;
    stream->file = fopen(path, "rb");
    if (!stream->file) {
        perror(path);
        return -1;
    }
    if (fread(header, 1, sizeof header, stream->file) != sizeof header) {
        fail(stream, 0, "shorter than the 24-byte header");
    } else if (memcmp(header, "DECOSTRM", 8) != 0) {
        fail(stream, 0, "not a stream file (no DECOSTRM)");
    } else if (le32(header + 8) != 1) {
        fail(stream, 8, "stream file version is not 1");
    } else if (le32(header + 12) > 0x7FFFFFFF || le32(header + 16) > 0x7FFFFFFF ||
               le32(header + 20) > 0x7FFFFFFF) {
        fail(stream, 12, "picture size or frame rate out of range");
    } else {
        stream->width = (int32_t)le32(header + 12);
        stream->height = (int32_t)le32(header + 16);
        stream->frameRate = (int32_t)le32(header + 20);
        stream->offset = 24;
        return 0;
    }
    fclose(stream->file);
    stream->file = NULL;
    return -1;
}

int stream_next_unit(StreamFile *stream, uint8_t *unit, int32_t *length) {
    uint8_t prefix[4];
    size_t got = fread(prefix, 1, sizeof prefix, stream->file);
    uint32_t declared;
    /* No bytes at the end of the file is the normal end; one to three are a cut prefix. */
    if (got == 0 && feof(stream->file)) return 0;
    if (got != sizeof prefix) return fail(stream, stream->offset, "unit length cut short");
    declared = le32(prefix);
    /* Checked before the read, which would otherwise overrun the caller's buffer. */
    if (declared > STREAM_MAX_UNIT) return fail(stream, stream->offset, "unit longer than 262,140 bytes");
    if (fread(unit, 1, declared, stream->file) != declared) {
        return fail(stream, stream->offset, "unit runs past the end of the file");
    }
    *length = (int32_t)declared;
    stream->offset += 4 + (long)declared;
    return 1;
}

int stream_rewind(StreamFile *stream) {
    if (fseek(stream->file, 24, SEEK_SET) != 0) return fail(stream, 24, "cannot seek");
    stream->offset = 24;
    return 0;
}

void stream_close(StreamFile *stream) {
    if (stream->file) fclose(stream->file);
    stream->file = NULL;
}
