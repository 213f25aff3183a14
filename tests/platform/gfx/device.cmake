# Tests of the graphics device: the OpenGL device rendering headless, and the
# recording device.
zd_test(gfxdevice_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/device_gl_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/device_fixed_function_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/device_recording_test.cpp
  LIBS zd_gfx)
