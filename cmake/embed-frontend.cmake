# The page's build, embedded into the program: the page build writes its files, each file is
# compressed with Brotli and written into a generated C++ table; the window icon PNG comes
# from the same build. The fixture mode embeds a ready folder of page files as they are (the
# bridge benchmark's page).
#
# Included: defines kelvaro_embed_frontend(). Run with -P: does the work (see the bottom).

set(KELVARO_EMBED_SCRIPT ${CMAKE_CURRENT_LIST_FILE})

# kelvaro_embed_frontend(<table.cpp> <icon.cpp> <dist dir>): the command that makes both files.
function(kelvaro_embed_frontend table_cpp icon_cpp dist_dir)
  set(ui ${PROJECT_SOURCE_DIR}/ui)
  # Globbed with CONFIGURE_DEPENDS so that a new or removed page file (build.mjs included)
  # re-runs the configuration and the embed step. The page bundles the engine modules it
  # shares with the preparation engine from their one place, so a change to them rebuilds
  # the page too.
  file(GLOB_RECURSE page_inputs CONFIGURE_DEPENDS
       ${ui}/build.mjs ${ui}/index.html ${ui}/src/*.js ${ui}/styles/* ${ui}/assets/*
       ${ui}/package-lock.json ${PROJECT_SOURCE_DIR}/src/capcut/engine/*.mjs)
  find_program(RSVG_CONVERT rsvg-convert REQUIRED)
  add_custom_command(
    OUTPUT ${table_cpp} ${icon_cpp}
    COMMAND ${CMAKE_COMMAND}
            -DMODE=page -DUI_DIR=${ui} -DNODE=${NODE} -DBROTLI=${BROTLI_TOOL} -DWEB_HOST=${KELVARO_WEB_HOST}
            -DRSVG=${RSVG_CONVERT}
            -DICON_SVG=${PROJECT_SOURCE_DIR}/ui/assets/icon.svg
            -DDIST=${dist_dir} -DTABLE_CPP=${table_cpp} -DICON_CPP=${icon_cpp}
            -P ${KELVARO_EMBED_SCRIPT}
    DEPENDS ${KELVARO_EMBED_SCRIPT} ${page_inputs}
            ${PROJECT_SOURCE_DIR}/ui/assets/icon.svg
    COMMENT "Building and embedding the page"
    VERBATIM)
endfunction()

if(NOT CMAKE_SCRIPT_MODE_FILE)
  return()
endif()

# ---- script mode -------------------------------------------------------------------------

function(run_checked)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE code ERROR_VARIABLE err OUTPUT_VARIABLE out)
  if(NOT code EQUAL 0)
    message(FATAL_ERROR "${ARGN} failed (${code}):\n${out}\n${err}")
  endif()
endfunction()

# Bytes of a file as a C array initialiser.
function(c_bytes file out_var)
  file(READ ${file} hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  # Break lines every 32 bytes to keep the generated file readable by tools.
  string(REGEX REPLACE "((0x..,){32})" "\\1\n" bytes "${bytes}")
  set(${out_var} "${bytes}" PARENT_SCOPE)
endfunction()

# Standard padded Base64 of the bytes given as lower-case hex.
function(hex_to_base64 hex out_var)
  set(alphabet "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/")
  string(LENGTH "${hex}" hex_len)
  math(EXPR byte_count "${hex_len} / 2")
  set(out "")
  set(i 0)
  while(i LESS byte_count)
    set(group 0)
    set(n 0)
    foreach(k 0 1 2)
      math(EXPR idx "${i} + ${k}")
      if(idx LESS byte_count)
        math(EXPR off "${idx} * 2")
        string(SUBSTRING "${hex}" ${off} 2 h)
        math(EXPR v "0x${h}")
        math(EXPR n "${n} + 1")
      else()
        set(v 0)
      endif()
      math(EXPR group "(${group} << 8) | ${v}")
    endforeach()
    foreach(shift 18 12 6 0)
      math(EXPR pos "(${group} >> ${shift}) & 63")
      string(SUBSTRING "${alphabet}" ${pos} 1 c)
      string(APPEND out "${c}")
    endforeach()
    if(n EQUAL 1)
      string(REGEX REPLACE "..$" "==" out "${out}")
    elseif(n EQUAL 2)
      string(REGEX REPLACE ".$" "=" out "${out}")
    endif()
    math(EXPR i "${i} + 3")
  endwhile()
  set(${out_var} "${out}" PARENT_SCOPE)
endfunction()

# The generated functions' names; the benchmarks embed a page of their own beside the program's.
if(NOT TABLE_FUNCTION)
  set(TABLE_FUNCTION embedded_frontend)
endif()
if(NOT ICON_FUNCTION)
  set(ICON_FUNCTION window_icon_png)
endif()

# 1. The page's files and the icon, fresh, so no stale tagged asset is embedded.
file(REMOVE_RECURSE ${DIST})
file(MAKE_DIRECTORY ${DIST})
get_filename_component(work ${DIST} DIRECTORY)
set(icon_png ${work}/window-icon.png)
file(REMOVE ${icon_png})
if(MODE STREQUAL "page")
  set(host_args)
  if(WEB_HOST)
    set(host_args --web-host ${WEB_HOST})
  endif()
  run_checked(${NODE} ${UI_DIR}/build.mjs ${DIST} --icon ${icon_png} ${host_args})
else()
  file(COPY ${FIXTURE_DIR}/ DESTINATION ${DIST})
  run_checked(${RSVG} -w 256 -h 256 ${ICON_SVG} -o ${icon_png})
endif()
if(NOT EXISTS ${DIST}/index.html OR NOT EXISTS ${icon_png})
  message(FATAL_ERROR "The page build wrote no index.html or no window icon")
endif()

# 2. Each file compressed; the table sorted by key (byte order).
file(GLOB_RECURSE files RELATIVE ${DIST} ${DIST}/*)
list(SORT files)
set(brotli_dir ${work}/brotli)
file(REMOVE_RECURSE ${brotli_dir})
set(arrays "")
set(entries "")
set(hashes "")
set(n 0)
foreach(rel IN LISTS files)
  set(src ${DIST}/${rel})
  set(packed ${brotli_dir}/${rel}.br)
  get_filename_component(packed_dir ${packed} DIRECTORY)
  file(MAKE_DIRECTORY ${packed_dir})
  run_checked(${BROTLI} --best --force --output=${packed} ${src})
  file(SIZE ${src} decoded_size)
  c_bytes(${packed} bytes)
  string(APPEND arrays "alignas(16) const unsigned char file_${n}[] = {\n${bytes}\n};\n")
  string(APPEND entries "    {\"/${rel}\", {file_${n}, sizeof(file_${n})}, ${decoded_size}},\n")
  if(rel MATCHES "^assets/.*\\.js$")
    file(SHA256 ${src} digest)
    hex_to_base64(${digest} digest64)
    string(APPEND hashes "    \"'sha256-${digest64}'\",\n")
  endif()
  math(EXPR n "${n} + 1")
endforeach()
if(hashes STREQUAL "")
  set(hash_span "{}")
  set(hash_array "")
else()
  set(hash_array "constexpr std::string_view kScriptHashes[] = {\n${hashes}};\n")
  set(hash_span "kScriptHashes")
endif()

file(WRITE ${TABLE_CPP}.tmp "// Generated by cmake/embed-frontend.cmake from the page build. Do not edit.
#include \"config/embedded_frontend.h\"

#include <string_view>

namespace kelvaro::config {

namespace {

${arrays}
constexpr EmbeddedFile kFiles[] = {
${entries}};

${hash_array}
}  // namespace

FileTable ${TABLE_FUNCTION}() { return {kFiles, ${hash_span}}; }

}  // namespace kelvaro::config
")
file(RENAME ${TABLE_CPP}.tmp ${TABLE_CPP})

c_bytes(${icon_png} icon_bytes)
file(WRITE ${ICON_CPP}.tmp "// Generated by cmake/embed-frontend.cmake: the window icon PNG. Do not edit.
#include \"config/embedded_frontend.h\"

namespace kelvaro::config {

namespace {

alignas(16) const unsigned char kIcon[] = {
${icon_bytes}
};

}  // namespace

std::span<const unsigned char> ${ICON_FUNCTION}() { return kIcon; }

}  // namespace kelvaro::config
")
file(RENAME ${ICON_CPP}.tmp ${ICON_CPP})
