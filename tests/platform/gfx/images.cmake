# Tests of images and the software target.
zd_test(gfximage_tests
  SOURCES image_resample_test.cpp image_file_test.cpp image_decode_test.cpp softtarget_test.cpp
  LIBS zd_gfximage PNG::PNG)
