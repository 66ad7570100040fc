# Stops the configuration when a target of the project's own code is built
# without the warning flags: every library and program in this source tree
# links framepoke_warnings (see CMakeLists.txt). Code of others added as a
# subdirectory from outside the tree (GoogleTest's sources) is not checked.
function(framepoke_check_warnings dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      get_target_property(links ${target} LINK_LIBRARIES)
      if(NOT framepoke_warnings IN_LIST links)
        message(FATAL_ERROR "target ${target} (${dir}) does not link framepoke_warnings: add it "
                            "to the target's target_link_libraries, PRIVATE")
      endif()
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    cmake_path(IS_PREFIX PROJECT_SOURCE_DIR "${subdir}" NORMALIZE inside)
    if(inside)
      framepoke_check_warnings(${subdir})
    endif()
  endforeach()
endfunction()
framepoke_check_warnings(${PROJECT_SOURCE_DIR})
