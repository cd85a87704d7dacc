# Fails when a file of the game's own code includes anything but the
# game-facing headers of src/platform/api (as <name.h>), the game's own
# headers (as "name.h") and a few headers of the C++ standard library that
# touch no operating system.  The compiler already finds no other header of
# the platform on the game's include path; this also keeps out a path that
# climbs out of it and the standard library's files, streams and clocks.
#   cmake -DROOT=<repo> [-DFILES=<file;...>] [-DSTAMP=<file>] -P check_game_includes.cmake
# FILES defaults to every file of src/game, src/bitfile and src/timing; STAMP
# is written when the check passes.
set(ALLOWED_STD algorithm array cstddef cstdint cstring limits span string string_view
    type_traits utility)
file(GLOB api RELATIVE ${ROOT}/src/platform/api ${ROOT}/src/platform/api/*.h)
file(GLOB own RELATIVE ${ROOT}/src ${ROOT}/src/game/*.h ${ROOT}/src/bitfile/*.h
     ${ROOT}/src/timing/*.h)
set(ALLOWED_OWN "")
foreach(h ${own})
  get_filename_component(name ${h} NAME)
  list(APPEND ALLOWED_OWN ${name})
endforeach()
if(NOT FILES)
  file(GLOB_RECURSE FILES ${ROOT}/src/game/* ${ROOT}/src/bitfile/* ${ROOT}/src/timing/*)
endif()

set(bad "")
foreach(f ${FILES})
  file(STRINGS ${f} lines REGEX "^[ \t]*#[ \t]*include")
  foreach(line ${lines})
    if(line MATCHES "<([^>]+)>")
      set(inc "${CMAKE_MATCH_1}")
      list(FIND api "${inc}" a)
      list(FIND ALLOWED_STD "${inc}" s)
      if(a EQUAL -1 AND s EQUAL -1)
        list(APPEND bad "${f}: <${inc}>")
      endif()
    elseif(line MATCHES "\"([^\"]+)\"")
      list(FIND ALLOWED_OWN "${CMAKE_MATCH_1}" i)
      if(i EQUAL -1)
        list(APPEND bad "${f}: \"${CMAKE_MATCH_1}\"")
      endif()
    else()
      list(APPEND bad "${f}: ${line}")
    endif()
  endforeach()
endforeach()
if(bad)
  list(JOIN bad "\n  " msg)
  message(FATAL_ERROR "The game may include only the game-facing headers, its own and a few of the standard library:\n  ${msg}")
endif()
if(STAMP)
  file(TOUCH ${STAMP})
endif()
