/*
 * Converts planar YUV 4:2:0 pixels to RGB in integer arithmetic and writes finished RGB images as
 * binary PPM.
 */
#include "picture_ppm.h"

#include <stdio.h>

static uint8_t clamp_byte(int v) { return (uint8_t)(v < 0 ? 0 : v > 255 ? 255 : v); }

void yuv420_pixel_rgb(const uint8_t *picture, int width, int height, int x, int y, uint8_t rgb[3]) {
    const uint8_t *u = picture + (long)width * height;
    const uint8_t *v = u + (long)(width / 2) * (height / 2);
    const int c = 298 * (picture[(long)y * width + x] - 16);
    const int d = u[(long)(y / 2) * (width / 2) + x / 2] - 128;
    const int e = v[(long)(y / 2) * (width / 2) + x / 2] - 128;
    /* The factors are scaled by 256, and 128 rounds: luma 235 without colour gives (65262 + 128)
       >> 8 = 255. */
    rgb[0] = clamp_byte((c + 409 * e + 128) >> 8);
    rgb[1] = clamp_byte((c - 100 * d - 208 * e + 128) >> 8);
    rgb[2] = clamp_byte((c + 516 * d + 128) >> 8);
}

int write_ppm(const char *path, const uint8_t *rgb, int width, int height) {
    FILE *out = fopen(path, "wb");
    size_t bytes = (size_t)width * (size_t)height * 3;
    int ok;
    if (!out) {
        perror(path);
        return -1;
    }
    ok = fprintf(out, "P6\n%d %d\n255\n", width, height) > 0 && fwrite(rgb, 1, bytes, out) == bytes;
    /* fclose flushes buffered bytes, so a write error may first show here. */
    if (fclose(out) != 0) ok = 0;
    if (!ok) {
        perror(path);
        return -1;
    }
    return 0;
}
