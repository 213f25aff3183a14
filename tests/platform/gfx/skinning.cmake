# Tests of skinned drawing: fixed-function blending, the shipped skinning
# shaders and effect on the headless device, and the device's shader inputs.
zd_test(gfxskinning_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/skinning_test.cpp
  LIBS zd_gfxdraw)
