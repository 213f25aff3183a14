# Fonts: FreeType faces, the glyph atlas, text layout and the CPU text
# compositor. Independent of the graphics device.
if(NOT TARGET PkgConfig::FREETYPE)
  pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
endif()

add_library(zd_gfxfont STATIC
  ${CMAKE_CURRENT_LIST_DIR}/font.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fontatlas.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fontcompose.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fontlayout.cpp)
target_include_directories(zd_gfxfont PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(zd_gfxfont PUBLIC zd_core PRIVATE PkgConfig::FREETYPE)
