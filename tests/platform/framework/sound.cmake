# Tests of the sound manager (on OpenAL's silent null device).
zd_test(sound_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/sound_test.cpp
  LIBS zd_sound)
