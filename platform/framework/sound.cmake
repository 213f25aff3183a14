# The sound manager on OpenAL.
pkg_check_modules(OPENAL REQUIRED IMPORTED_TARGET openal)
add_library(zd_sound STATIC
  ${CMAKE_CURRENT_LIST_DIR}/sound.cpp)
target_link_libraries(zd_sound PUBLIC zd_core PkgConfig::OPENAL)
