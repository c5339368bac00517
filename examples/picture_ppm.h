/* Writing decoded pictures (planar YUV 4:2:0) as binary PPM files. */
#ifndef EXAMPLES_PICTURE_PPM_H
#define EXAMPLES_PICTURE_PPM_H

#include <stdint.h>

/* Converts one pixel of a width x height picture to RGB (BT.601, studio
 * range). */
void yuv420_pixel_rgb(const uint8_t *picture, int width, int height, int x, int y, uint8_t rgb[3]);

/* Writes an RGB image of width x height (3 bytes per pixel) to path; 0, or
 * -1 with a message on stderr. */
int write_ppm(const char *path, const uint8_t *rgb, int width, int height);

#endif
