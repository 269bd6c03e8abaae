/* Fixture helper for the DCT filter tests, built and run by make_dct_fixtures.sh.
 *   dct_fixture_tool encode cmyk|ycck W H in.raw out.jpg   4-component JPEG (Adobe segment) from raw CMYK
 *   dct_fixture_tool decode in.jpg out.raw                 raw components, integer DCT, replicated chroma;
 *                                                          4-component images come out as CMYK, as djpeg
 *                                                          cannot write them */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <jpeglib.h>

static int encode(const char* kind, int w, int h, const char* in, const char* out) {
  FILE* fi = fopen(in, "rb");
  FILE* fo = fopen(out, "wb");
  if (!fi || !fo) return 1;
  unsigned char* pixels = malloc((size_t)w * h * 4);
  if (fread(pixels, 1, (size_t)w * h * 4, fi) != (size_t)w * h * 4) return 1;
  struct jpeg_compress_struct c;
  struct jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  jpeg_stdio_dest(&c, fo);
  c.image_width = (JDIMENSION)w;
  c.image_height = (JDIMENSION)h;
  c.input_components = 4;
  c.in_color_space = JCS_CMYK;
  jpeg_set_defaults(&c);
  jpeg_set_colorspace(&c, strcmp(kind, "ycck") == 0 ? JCS_YCCK : JCS_CMYK);
  jpeg_set_quality(&c, 90, TRUE);
  jpeg_start_compress(&c, TRUE);
  while (c.next_scanline < c.image_height) {
    JSAMPROW row = pixels + (size_t)c.next_scanline * w * 4;
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  fclose(fo);
  fclose(fi);
  free(pixels);
  return 0;
}

static int decode(const char* in, const char* out) {
  FILE* fi = fopen(in, "rb");
  FILE* fo = fopen(out, "wb");
  if (!fi || !fo) return 1;
  struct jpeg_decompress_struct d;
  struct jpeg_error_mgr err;
  d.err = jpeg_std_error(&err);
  jpeg_create_decompress(&d);
  jpeg_stdio_src(&d, fi);
  jpeg_read_header(&d, TRUE);
  d.dct_method = JDCT_ISLOW;
  d.do_fancy_upsampling = FALSE;
  if (d.num_components == 4) d.out_color_space = JCS_CMYK;
  jpeg_start_decompress(&d);
  size_t stride = (size_t)d.output_width * d.output_components;
  JSAMPROW row = malloc(stride);
  while (d.output_scanline < d.output_height) {
    jpeg_read_scanlines(&d, &row, 1);
    fwrite(row, 1, stride, fo);
  }
  jpeg_finish_decompress(&d);
  jpeg_destroy_decompress(&d);
  free(row);
  fclose(fo);
  fclose(fi);
  return 0;
}

int main(int argc, char** argv) {
  if (argc == 7 && strcmp(argv[1], "encode") == 0) return encode(argv[2], atoi(argv[3]), atoi(argv[4]), argv[5], argv[6]);
  if (argc == 4 && strcmp(argv[1], "decode") == 0) return decode(argv[2], argv[3]);
  fprintf(stderr, "usage: see the comment at the top\n");
  return 2;
}
