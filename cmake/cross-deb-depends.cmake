# The Depends line of a cross-built .deb.
#
# dpkg-shlibdeps cannot give it: it looks for the target's libraries where a
# multiarch system keeps them (/usr/lib/<triple>), and the copies the cross
# compiler links against (/usr/<triple>/lib) belong to packages such as
# libc6-arm64-cross whose shlibs name "libc6:arm64 (>= 2.36)" or no version
# at all. So the line is worked out here the way dpkg-shlibdeps does it: for
# every versioned symbol the program imports, the package version that first
# had it, from the symbols files of the build machine's own libc6, libgcc-s1
# and libstdc++6. Those list the same symbols for every Debian architecture,
# apart from each architecture's oldest glibc symbols (GLIBC_2.17 on arm64,
# GLIBC_2.2.5 on amd64); a symbol the build machine's file lacks counts with
# the version of its version node.
#
# Used two ways:
#   include()d by CPack through the CPACK_PROJECT_CONFIG_FILE of a cross
#     build, where it sets CPACK_DEBIAN_PACKAGE_DEPENDS and, from the
#     compiler's target, CPACK_DEBIAN_PACKAGE_ARCHITECTURE;
#   cmake -DBINARY=prog[;prog...] -DOBJDUMP=objdump -P cross-deb-depends.cmake
#     prints the line for any programs, which lets the package test hold it
#     against dpkg-shlibdeps for the native one.

# The Debian package whose symbols file covers each library a C++ program
# built here may need.
set(framepoke_deb_library_packages
    libc.so.6 libc6 libm.so.6 libc6 libgcc_s.so.1 libgcc-s1 libstdc++.so.6 libstdc++6)

# Sets `out` to the Depends line for the programs `binaries` (a list), read
# with `objdump` (one that knows their architecture).
function(framepoke_deb_depends out binaries objdump)
  set(dump "")
  foreach(binary IN LISTS binaries)
    execute_process(COMMAND ${objdump} -p -T ${binary}
                    OUTPUT_VARIABLE one_dump RESULT_VARIABLE status ERROR_VARIABLE error)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "${objdump} -p -T ${binary} failed: ${error}")
    endif()
    string(APPEND dump "${one_dump}")
  endforeach()
  execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE build_arch
                  OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "dpkg --print-architecture failed: a cross-built .deb needs a Debian build machine")
  endif()
  string(REPLACE ";" "\\;" dump "${dump}")
  string(REPLACE "\n" ";" lines "${dump}")

  # Which library each version node comes from ("required from libc.so.6:"
  # followed by its nodes), then the imported symbols with their nodes.
  set(needed "")
  set(library "")
  set(symbols "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^  NEEDED +([^ ]+)$")
      list(APPEND needed ${CMAKE_MATCH_1})
    elseif(line MATCHES "^  required from ([^ ]+):$")
      set(library ${CMAKE_MATCH_1})
    elseif(library AND line MATCHES "^    0x[0-9a-f]+ 0x[0-9a-f]+ [0-9]+ ([^ ]+)$")
      set(node_library_${CMAKE_MATCH_1} ${library})
    elseif(line MATCHES "\\*UND\\*[ \t]+[0-9a-f]+[ \t]+\\(?([A-Za-z0-9_.]+)\\)?[ \t]+([^ \t]+)$")
      if(NOT CMAKE_MATCH_1 STREQUAL "Base")
        list(APPEND symbols "${CMAKE_MATCH_2}@${CMAKE_MATCH_1}")
      endif()
    endif()
  endforeach()

  set(packages "")
  foreach(soname IN LISTS needed)
    list(FIND framepoke_deb_library_packages ${soname} at)
    if(at EQUAL -1)
      message(FATAL_ERROR "${binary} needs ${soname}; name its Debian package in ${CMAKE_CURRENT_FUNCTION_LIST_FILE}")
    endif()
    math(EXPR at "${at} + 1")
    list(GET framepoke_deb_library_packages ${at} package)
    execute_process(COMMAND dpkg-query --control-path ${package}:${build_arch} symbols
                    OUTPUT_VARIABLE symbols_file OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT EXISTS "${symbols_file}")
      message(FATAL_ERROR "no symbols file of ${package}:${build_arch} (is it installed?)")
    endif()
    # The part of the file that belongs to this library: from its
    # "soname template" line up to the next library's.
    file(STRINGS ${symbols_file} file_lines)
    set(section "")
    set(template "")
    set(inside FALSE)
    foreach(line IN LISTS file_lines)
      if(line MATCHES "^([^ |*#][^ ]*) (.*)$")
        set(inside FALSE)
        if(CMAKE_MATCH_1 STREQUAL soname)
          set(inside TRUE)
          set(template "${CMAKE_MATCH_2}")
        endif()
      elseif(inside AND line MATCHES "^ ")
        string(APPEND section "${line}\n")
      endif()
    endforeach()
    if(NOT template MATCHES "^([^ ]+) #MINVER#$")
      message(FATAL_ERROR "${symbols_file}: no '${soname} <package> #MINVER#' line")
    endif()
    set(dependency ${CMAKE_MATCH_1})

    set(minimum "")
    foreach(symbol IN LISTS symbols)
      string(REGEX REPLACE "^.*@" "" node "${symbol}")
      if(NOT node_library_${node} STREQUAL soname)
        continue()
      endif()
      string(FIND "${section}" " ${symbol} " found)
      if(found EQUAL -1)
        string(FIND "${section}" " ${node}@${node} " found)
      endif()
      if(found EQUAL -1)
        message(FATAL_ERROR "${symbols_file} has neither ${symbol} nor its version node")
      endif()
      string(SUBSTRING "${section}" ${found} -1 rest)
      if(NOT rest MATCHES "^ [^ ]+ ([0-9][0-9.]*)[ \n]")
        message(FATAL_ERROR "${symbols_file}: no plain version for ${symbol}")
      endif()
      if(minimum STREQUAL "" OR CMAKE_MATCH_1 VERSION_GREATER minimum)
        set(minimum ${CMAKE_MATCH_1})
      endif()
    endforeach()
    # libc.so.6 and libm.so.6 both give libc6: the higher version counts.
    if(NOT DEFINED minimum_${dependency})
      set(minimum_${dependency} "${minimum}")
      list(APPEND packages ${dependency})
    elseif(minimum VERSION_GREATER minimum_${dependency})
      set(minimum_${dependency} "${minimum}")
    endif()
  endforeach()

  list(SORT packages)
  set(line "")
  foreach(package IN LISTS packages)
    if(line)
      string(APPEND line ", ")
    endif()
    string(APPEND line "${package}")
    if(NOT minimum_${package} STREQUAL "")
      string(APPEND line " (>= ${minimum_${package}})")
    endif()
  endforeach()
  set(${out} "${line}" PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  framepoke_deb_depends(line "${BINARY}" ${OBJDUMP})
  execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${line}")
elseif(CPACK_GENERATOR STREQUAL "DEB")
  execute_process(COMMAND dpkg-architecture -t ${CPACK_FRAMEPOKE_CROSS_TARGET} -qDEB_HOST_ARCH
                  OUTPUT_VARIABLE CPACK_DEBIAN_PACKAGE_ARCHITECTURE OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE status ERROR_VARIABLE error)
  if(NOT status EQUAL 0 OR CPACK_DEBIAN_PACKAGE_ARCHITECTURE STREQUAL "")
    message(FATAL_ERROR "no Debian architecture for ${CPACK_FRAMEPOKE_CROSS_TARGET} "
                        "(dpkg-architecture, Debian package dpkg-dev): ${error}")
  endif()
  framepoke_deb_depends(CPACK_DEBIAN_PACKAGE_DEPENDS "${CPACK_FRAMEPOKE_CROSS_BINARY}"
                        ${CPACK_FRAMEPOKE_CROSS_OBJDUMP})
endif()
