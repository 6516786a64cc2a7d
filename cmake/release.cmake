# The artists' package of a Windows build: the DLL with its version resource, stripped of
# debug sections and symbols, with INSTALL.txt and LICENSE.txt, zipped as
# ORB_DIST_DIR/orbtools-VERSION-win64.zip (cmake -E tar, nothing beyond CMake needed).
# The names are set in every build: the native test suite checks the package.
set(ORB_PRODUCT_NAME Orbtools)
set(ORB_PACKAGE orbtools-${PROJECT_VERSION}-win64)
if(NOT WIN32)
  return()
endif()
set(ORB_DIST_DIR ${CMAKE_BINARY_DIR}/dist CACHE PATH "Where the Windows build puts its zip")
set(ORB_PACKAGE_ZIP ${ORB_DIST_DIR}/${ORB_PACKAGE}.zip)

set(release_dir ${CMAKE_BINARY_DIR}/release)
configure_file(${CMAKE_CURRENT_LIST_DIR}/release/version.rc.in ${release_dir}/version.rc @ONLY)
target_sources(orbtools PRIVATE ${release_dir}/version.rc)
# Text files as Windows editors expect them.
configure_file(${CMAKE_CURRENT_LIST_DIR}/release/INSTALL.txt.in ${release_dir}/INSTALL.txt @ONLY
               NEWLINE_STYLE CRLF)
configure_file(${CMAKE_SOURCE_DIR}/LICENSE ${release_dir}/LICENSE.txt @ONLY NEWLINE_STYLE CRLF)

if(NOT CMAKE_STRIP)
  message(FATAL_ERROR "No strip tool for the Windows build (x86_64-w64-mingw32-strip)")
endif()
# Staged in the build tree and zipped beside the target, then renamed: the zip in ORB_DIST_DIR
# is always a whole one.
set(stage ${release_dir}/stage)
add_custom_command(
  OUTPUT ${ORB_PACKAGE_ZIP}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${stage}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${stage}/${ORB_PACKAGE} ${ORB_DIST_DIR}
  COMMAND ${CMAKE_STRIP} --strip-all -o ${stage}/${ORB_PACKAGE}/orbtools.dll $<TARGET_FILE:orbtools>
  COMMAND ${CMAKE_COMMAND} -E copy ${release_dir}/INSTALL.txt ${release_dir}/LICENSE.txt
          ${stage}/${ORB_PACKAGE}
  COMMAND ${CMAKE_COMMAND} -E chdir ${stage} ${CMAKE_COMMAND} -E tar cf ${ORB_PACKAGE}.zip
          --format=zip ${ORB_PACKAGE}
  COMMAND ${CMAKE_COMMAND} -E copy ${stage}/${ORB_PACKAGE}.zip ${ORB_PACKAGE_ZIP}.part
  COMMAND ${CMAKE_COMMAND} -E rename ${ORB_PACKAGE_ZIP}.part ${ORB_PACKAGE_ZIP}
  DEPENDS orbtools ${release_dir}/INSTALL.txt ${release_dir}/LICENSE.txt
  COMMENT "Packaging ${ORB_PACKAGE_ZIP}"
  VERBATIM)
add_custom_target(release_zip ALL DEPENDS ${ORB_PACKAGE_ZIP})
