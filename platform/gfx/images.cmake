# CPU images, image files, resampling and the software target.
if(NOT TARGET PkgConfig::STB)
  pkg_check_modules(STB REQUIRED IMPORTED_TARGET stb)
endif()

# PNG and JPEG are decoded by libpng and libjpeg-turbo, BMP and TGA by our own
# readers; stb only writes.
add_library(zd_gfximage STATIC
  imagefile.cpp
  imagebmp.cpp
  imagetga.cpp
  imagepng.cpp
  imagejpeg.cpp
  resample.cpp
  softtarget.cpp)
target_include_directories(zd_gfximage PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(zd_gfximage PUBLIC zd_core zd_math PRIVATE PkgConfig::STB PNG::PNG JPEG::JPEG)
# The software target and the filters must give the same bytes on every run
# and machine: no fused multiply-adds.
set_source_files_properties(resample.cpp softtarget.cpp PROPERTIES COMPILE_OPTIONS -ffp-contract=off)
