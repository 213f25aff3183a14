# Tests of the .x reader and its animation, on the fixtures beside them.
zd_test(xfile_tests
  SOURCES xfile_test.cpp xanimation_test.cpp
  LIBS zd_xfile)
