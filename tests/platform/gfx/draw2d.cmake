# Tests of the drawing helpers: texture files, sprites, lines, text drawn
# through the device, effects.
zd_test(gfxdraw_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/devicefont_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/effect_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/line_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sprite_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/texturefile_test.cpp
  LIBS zd_gfxdraw)
