/* Reading a stream file: a 24-byte header ("DECOSTRM", version 1, width,
 * height, frame rate; unsigned 32-bit little-endian) and then units, each a
 * 4-byte little-endian length followed by that many bytes. */
#ifndef EXAMPLES_STREAM_FILE_H
#define EXAMPLES_STREAM_FILE_H

#include <stdint.h>
#include <stdio.h>

#define STREAM_MAX_UNIT 262140

typedef struct StreamFile {
    FILE *file;
    const char *path;
    long offset;          /* of the next unit's length prefix */
    int32_t width;
    int32_t height;
    int32_t frameRate;
} StreamFile;

/* Opens path and reads its header; 0, or -1 with a message on stderr. */
int stream_open(StreamFile *stream, const char *path);

/* Reads the next unit into unit (room for STREAM_MAX_UNIT bytes) and its
 * length into length. 1 for a unit, 0 at the end of the file, -1 with a
 * message on stderr for a unit that is too long or runs past the end. */
int stream_next_unit(StreamFile *stream, uint8_t *unit, int32_t *length);

/* Starts again at the first unit; 0, or -1. */
int stream_rewind(StreamFile *stream);

void stream_close(StreamFile *stream);

#endif
