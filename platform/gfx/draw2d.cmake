# Drawing helpers on the device: textures and surfaces from and to image
# files, sprites, lines, text drawn through the device, the text helper and
# the effect and vertex-shader files.
add_library(zd_gfxdraw STATIC
  ${CMAKE_CURRENT_LIST_DIR}/devicefont.cpp
  ${CMAKE_CURRENT_LIST_DIR}/drawstate.cpp
  ${CMAKE_CURRENT_LIST_DIR}/effect.cpp
  ${CMAKE_CURRENT_LIST_DIR}/line.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sprite.cpp
  ${CMAKE_CURRENT_LIST_DIR}/texthelper.cpp
  ${CMAKE_CURRENT_LIST_DIR}/texturefile.cpp)
target_include_directories(zd_gfxdraw PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(zd_gfxdraw PUBLIC zd_gfx zd_gfxfont zd_gfximage zd_core zd_math)
