# Fails when anything under ROOT/platform includes a header from a higher
# layer (Neural, Evolution, ode-ext, system, Zandrift) or links one of the
# libraries those folders define. The platform layer must build on its own.
#
#   cmake -DROOT=<source tree> -P no_upward_dependencies.cmake
if(NOT ROOT)
  message(FATAL_ERROR "ROOT (the source tree) is not set")
endif()

set(upper_folders Neural Evolution ode-ext system Zandrift)
list(JOIN upper_folders "|" upper_alternatives)
set(violations "")

# Headers: #include "Neural/..." or <Zandrift/...>, also through "../".
file(GLOB_RECURSE sources "${ROOT}/platform/*.h" "${ROOT}/platform/*.hpp" "${ROOT}/platform/*.c"
     "${ROOT}/platform/*.cpp" "${ROOT}/platform/*.inl")
list(SORT sources)
foreach(source IN LISTS sources)
  file(STRINGS "${source}" lines
       REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"](\\.\\./)*(${upper_alternatives})/")
  file(RELATIVE_PATH name "${ROOT}" "${source}")
  foreach(line IN LISTS lines)
    list(APPEND violations "${name}: ${line}")
  endforeach()
endforeach()

# Libraries: every add_library of the higher folders.
set(libraries "")
foreach(folder IN LISTS upper_folders)
  file(GLOB_RECURSE lists "${ROOT}/${folder}/CMakeLists.txt" "${ROOT}/${folder}/*.cmake")
  foreach(list_file IN LISTS lists)
    file(STRINGS "${list_file}" lines REGEX "add_library[ \t]*\\(")
    foreach(line IN LISTS lines)
      if(line MATCHES "add_library[ \t]*\\([ \t]*([A-Za-z0-9_.+-]+)")
        list(APPEND libraries "${CMAKE_MATCH_1}")
      endif()
    endforeach()
  endforeach()
endforeach()

# ... named anywhere but in a comment of the platform's CMake files.
file(GLOB_RECURSE platform_lists "${ROOT}/platform/CMakeLists.txt" "${ROOT}/platform/*.cmake")
list(SORT platform_lists)
foreach(list_file IN LISTS platform_lists)
  file(STRINGS "${list_file}" lines)
  file(RELATIVE_PATH name "${ROOT}" "${list_file}")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "#.*$" "" code "${line}")
    foreach(library IN LISTS libraries)
      string(REPLACE "+" "\\+" pattern "${library}")
      string(REPLACE "." "\\." pattern "${pattern}")
      if(code MATCHES "(^|[^A-Za-z0-9_.+-])${pattern}([^A-Za-z0-9_.+-]|$)")
        list(APPEND violations "${name}: links ${library}: ${line}")
      endif()
    endforeach()
  endforeach()
endforeach()

list(LENGTH violations count)
if(count GREATER 0)
  list(JOIN violations "\n  " report)
  message(FATAL_ERROR "platform/ depends on a higher layer:\n  ${report}\nfound ${count} upward dependencies")
endif()
message(STATUS "platform/ has no upward dependencies")
