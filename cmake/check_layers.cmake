# The folder rules of the three layers, checked on every #include of src/:
#   src/game/  the game: the game-facing headers of src/pc/api (as <name.h>),
#              its own headers (as "name.h") and a few headers of the C++
#              standard library that touch no operating system; no path that
#              climbs out of its include path, no files, streams or clocks;
#   src/pc/    the emulated PC: its own headers ("pc/..."), the game-facing
#              headers and the C++ standard library, nothing of the host's
#              operating system, of SDL or of the browser;
#   src/host/F the host and its face F: the PC ("pc/..."), the shared host
#              parts ("host/common/...", "host/audio/..."), its own face
#              ("host/F/...") and whatever the host offers; the game only
#              through "game/game.h", in the face's main.cpp, which starts it.
# The compiler already finds nothing of the PC on the game's include path;
# this keeps the rest.
#   cmake -DROOT=<repo> [-DFILES=<file;...> -DLAYER=<game|pc|host/F>]
#         [-DSTAMP=<file>] -P check_layers.cmake
# FILES defaults to every file of src/, each under the rule of its folder;
# FILES given are checked under LAYER's rule.  STAMP is written when every
# include keeps its rule.
set(GAME_STD algorithm array cstddef cstdint cstring limits span string string_view
    type_traits utility)
file(GLOB api RELATIVE ${ROOT}/src/pc/api ${ROOT}/src/pc/api/*.h)
file(GLOB own ${ROOT}/src/game/*/*.h)
set(GAME_OWN "")
foreach(h ${own})
  get_filename_component(name ${h} NAME)
  list(APPEND GAME_OWN ${name})
endforeach()

# Whether the include INC (its text between the quotes or brackets, ANGLE
# telling which) keeps the rule of LAYER in FILE; OUT is set to TRUE or FALSE.
function(include_allowed layer file inc angle out)
  set(ok FALSE)
  get_filename_component(base ${file} NAME)
  list(FIND api "${inc}" is_api)
  if(layer STREQUAL "game")
    if(angle)
      list(FIND GAME_STD "${inc}" is_std)
      if(NOT is_api EQUAL -1 OR NOT is_std EQUAL -1)
        set(ok TRUE)
      endif()
    else()
      list(FIND GAME_OWN "${inc}" is_own)
      if(NOT is_own EQUAL -1)
        set(ok TRUE)
      endif()
    endif()
  elseif(layer STREQUAL "pc")
    if(angle)
      # The C++ standard library's headers have no extension.
      if(NOT is_api EQUAL -1 OR inc MATCHES "^[a-z_]+$")
        set(ok TRUE)
      endif()
    elseif(inc MATCHES "^pc/[a-z_0-9]+/[a-z_0-9]+\\.h$")
      set(ok TRUE)
    endif()
  elseif(layer MATCHES "^host/([a-z_]+)$")
    set(face ${CMAKE_MATCH_1})
    if(angle)
      set(ok TRUE)
    elseif(inc MATCHES "^(pc/[a-z_0-9]+|host/common|host/audio|host/${face})/[a-z_0-9]+\\.h$")
      set(ok TRUE)
    elseif(inc STREQUAL "game/game.h" AND base STREQUAL "main.cpp")
      set(ok TRUE)
    endif()
  else()
    message(FATAL_ERROR "no layer '${layer}' (game, pc, host/FACE)")
  endif()
  set(${out} ${ok} PARENT_SCOPE)
endfunction()

if(FILES)
  if(NOT LAYER)
    message(FATAL_ERROR "FILES needs LAYER")
  endif()
  set(checked "")
  foreach(f ${FILES})
    list(APPEND checked "${LAYER}|${f}")
  endforeach()
else()
  file(GLOB_RECURSE all ${ROOT}/src/*.h ${ROOT}/src/*.cpp)
  set(checked "")
  foreach(f ${all})
    file(RELATIVE_PATH rel ${ROOT}/src ${f})
    if(rel MATCHES "^game/")
      set(layer game)
    elseif(rel MATCHES "^pc/")
      set(layer pc)
    elseif(rel MATCHES "^host/([a-z_]+)/")
      set(layer host/${CMAKE_MATCH_1})
    else()
      message(FATAL_ERROR "${f} is in no layer's folder (src/game, src/pc, src/host/FACE)")
    endif()
    list(APPEND checked "${layer}|${f}")
  endforeach()
endif()

set(bad "")
foreach(entry ${checked})
  string(REPLACE "|" ";" parts "${entry}")
  list(GET parts 0 layer)
  list(GET parts 1 f)
  file(STRINGS ${f} lines REGEX "^[ \t]*#[ \t]*include")
  foreach(line ${lines})
    if(line MATCHES "<([^>]+)>")
      include_allowed(${layer} ${f} "${CMAKE_MATCH_1}" TRUE ok)
      set(shown "<${CMAKE_MATCH_1}>")
    elseif(line MATCHES "\"([^\"]+)\"")
      include_allowed(${layer} ${f} "${CMAKE_MATCH_1}" FALSE ok)
      set(shown "\"${CMAKE_MATCH_1}\"")
    else()
      set(ok FALSE)
      set(shown "${line}")
    endif()
    if(NOT ok)
      list(APPEND bad "${f} (${layer}): ${shown}")
    endif()
  endforeach()
endforeach()
if(bad)
  list(JOIN bad "\n  " msg)
  message(FATAL_ERROR "Includes that break the folder rules of the layers (see cmake/check_layers.cmake):\n  ${msg}")
endif()
if(STAMP)
  file(TOUCH ${STAMP})
endif()
