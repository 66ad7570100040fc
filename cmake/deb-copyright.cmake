# Run by CPack (CPACK_PRE_BUILD_SCRIPTS) once it has installed the files it
# packs: in a .deb the licence is the package's copyright file, so
# CPACK_FRAMEPOKE_LICENSE_FILE (relative to the prefix) is renamed to
# copyright beside it. Other packages and plain installs keep the name.
if(CPACK_GENERATOR STREQUAL "DEB")
  set(framepoke_license
      ${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/${CPACK_FRAMEPOKE_LICENSE_FILE})
  if(NOT EXISTS ${framepoke_license})
    message(FATAL_ERROR "no ${framepoke_license} to rename to copyright")
  endif()
  get_filename_component(framepoke_doc_dir ${framepoke_license} DIRECTORY)
  file(RENAME ${framepoke_license} ${framepoke_doc_dir}/copyright)
endif()
