# The browser build: the game on the web face, as eggcatch.html in the build
# folder with the page's own script page.js, the program eggcatch.js with
# eggcatch.wasm, the speaker's player speaker-player.js, and the game's files
# packed as eggcatch.data (loaded by eggcatch.data.js) into the root of the
# file system, the program's current folder.  eggcatch.js only defines
# createEggcatch: page.js starts one program run with it, and a fresh one for
# every "Play again".  Included by the top CMakeLists.txt when building with
# emscripten.

set(EGGCATCH_WEB_DATA_DIR "${CMAKE_SOURCE_DIR}/data" CACHE PATH
    "Folder whose files are packed as the game's current folder")

set(EGGCATCH_WEB_LIBRARIES eggcatch_game eggcatch_host eggcatch_machine eggcatch_audio)

# The run-time's stops throw to end the program: catching them needs
# exceptions in every object and at the link.
foreach(lib ${EGGCATCH_WEB_LIBRARIES})
  target_compile_options(${lib} PRIVATE -fexceptions)
endforeach()

set(_web ${CMAKE_SOURCE_DIR}/web)
add_executable(eggcatch_web
  src/host/web/main.cpp
  src/host/web/web_face.cpp
  src/host/web/page_settings.cpp
  src/host/web/dom_key.cpp
  src/host/web/yield_pacer.cpp
  src/host/web/speaker_feed.cpp)
target_compile_options(eggcatch_web PRIVATE -fexceptions)
target_link_libraries(eggcatch_web PRIVATE ${EGGCATCH_WEB_LIBRARIES})
set_target_properties(eggcatch_web PROPERTIES
  OUTPUT_NAME eggcatch
  SUFFIX .html
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
target_link_options(eggcatch_web PRIVATE
  -fexceptions
  # Waits sleep and hand the page back to the browser.
  -sASYNCIFY
  -sASYNCIFY_STACK_SIZE=65536
  -sENVIRONMENT=web
  -sALLOW_MEMORY_GROWTH=1
  # The game's files come in a package of their own (eggcatch.data.js).
  -sFORCE_FILESYSTEM=1
  # Debian's emscripten fails writing a minified page.
  -sMINIFY_HTML=0
  # One program run an instance, each with memory of its own.
  -sMODULARIZE=1
  -sEXPORT_NAME=createEggcatch
  --shell-file ${_web}/shell.html)
set_property(TARGET eggcatch_web APPEND PROPERTY LINK_DEPENDS ${_web}/shell.html)
# The link runs emscripten's JavaScript optimizer under Node.js, which needs
# Debian's acorn from the folder where Debian installs its Node.js modules.
set(EGGCATCH_NODE_PATH "$ENV{NODE_PATH}" CACHE STRING "Where Node.js finds acorn for the link")
if(NOT EGGCATCH_NODE_PATH AND EXISTS /usr/share/nodejs/acorn)
  set(EGGCATCH_NODE_PATH /usr/share/nodejs CACHE STRING "Where Node.js finds acorn for the link" FORCE)
endif()
if(EGGCATCH_NODE_PATH)
  set_target_properties(eggcatch_web PROPERTIES
    CXX_LINKER_LAUNCHER "${CMAKE_COMMAND};-E;env;NODE_PATH=${EGGCATCH_NODE_PATH}")
endif()

# The game's files, each at the root under its own name: the pictures and
# the driver file, as many of them as the folder holds.
find_program(EGGCATCH_PYTHON NAMES python3 python REQUIRED)
set(EGGCATCH_FILE_PACKAGER "${EMSCRIPTEN_ROOT_PATH}/tools/file_packager.py")
file(GLOB EGGCATCH_WEB_FILES LIST_DIRECTORIES false CONFIGURE_DEPENDS
  "${EGGCATCH_WEB_DATA_DIR}/*.bit" "${EGGCATCH_WEB_DATA_DIR}/*.BIT"
  "${EGGCATCH_WEB_DATA_DIR}/*.bgi" "${EGGCATCH_WEB_DATA_DIR}/*.BGI")
list(REMOVE_DUPLICATES EGGCATCH_WEB_FILES)

# Packs `files` into dir/eggcatch.data with its loader dir/eggcatch.data.js.
function(eggcatch_pack_files dir)
  set(preload)
  foreach(f ${ARGN})
    get_filename_component(name ${f} NAME)
    list(APPEND preload --preload "${f}@/${name}")
  endforeach()
  add_custom_command(
    OUTPUT ${dir}/eggcatch.data ${dir}/eggcatch.data.js
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND bash ${CMAKE_SOURCE_DIR}/cmake/pack_files.sh ${EGGCATCH_PYTHON} ${EGGCATCH_FILE_PACKAGER}
            ${dir}/eggcatch.data
            ${preload} --js-output=${dir}/eggcatch.data.js
    DEPENDS ${ARGN} ${CMAKE_SOURCE_DIR}/cmake/pack_files.sh
    COMMENT "Packing the game's files into ${dir}/eggcatch.data"
    VERBATIM)
endfunction()

eggcatch_pack_files(${CMAKE_BINARY_DIR} ${EGGCATCH_WEB_FILES})
# The page's own files: its script, the sound player, the service worker
# that keeps the game for offline play, the web app manifest and its icons
# (made from the hen picture by packaging/eggcatch_icon.cpp, as the
# package's are, and kept in web/icons/).
set(_page_scripts page.js controls.js speaker-player.js service-worker.js eggcatch.webmanifest
  icons/eggcatch-192.png icons/eggcatch-512.png)
set(_page_script_copies)
# The licence beside the page, which links to it.
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/LICENSE
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/LICENSE ${CMAKE_BINARY_DIR}/LICENSE
  DEPENDS ${CMAKE_SOURCE_DIR}/LICENSE
  VERBATIM)
list(APPEND _page_script_copies ${CMAKE_BINARY_DIR}/LICENSE)
foreach(script ${_page_scripts})
  add_custom_command(
    OUTPUT ${CMAKE_BINARY_DIR}/${script}
    COMMAND ${CMAKE_COMMAND} -E copy ${_web}/${script} ${CMAKE_BINARY_DIR}/${script}
    DEPENDS ${_web}/${script}
    VERBATIM)
  list(APPEND _page_script_copies ${CMAKE_BINARY_DIR}/${script})
endforeach()
add_custom_target(eggcatch_web_files ALL DEPENDS
  ${CMAKE_BINARY_DIR}/eggcatch.data ${CMAKE_BINARY_DIR}/eggcatch.data.js
  ${_page_script_copies})

# For the browser tests: the same page with every file but backgrnd.bit, in
# test-pages/no-background/.  Not built by default.
set(_nobg ${CMAKE_BINARY_DIR}/test-pages/no-background)
set(_nobg_files ${EGGCATCH_WEB_FILES})
list(FILTER _nobg_files EXCLUDE REGEX "/backgrnd\\.bit$")
eggcatch_pack_files(${_nobg} ${_nobg_files})
set(_page_parts eggcatch.html eggcatch.js eggcatch.wasm page.js controls.js speaker-player.js service-worker.js
  eggcatch.webmanifest)
set(_nobg_parts)
foreach(part ${_page_parts})
  list(APPEND _nobg_parts ${_nobg}/${part})
endforeach()
add_custom_command(
  OUTPUT ${_nobg_parts}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${_nobg}
  COMMAND ${CMAKE_COMMAND} -E copy ${_page_parts} ${_nobg}
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
  DEPENDS eggcatch_web ${_page_script_copies}
  VERBATIM)
add_custom_target(eggcatch_web_test_pages DEPENDS
  ${_nobg_parts} ${_nobg}/eggcatch.data ${_nobg}/eggcatch.data.js)
