# Installing and packaging: the module, its siblings and imgcodec in one library
# folder that finds itself through $ORIGIN, the public host headers, the imageio
# tool, a CMake package and a pkg-config file for hosts, and a Debian package.
include(CMakePackageConfigHelpers)

set(IMAGEIO3_MODULES imageio3)
foreach(sibling resample3 relay3 dicomio3)
  if(TARGET ${sibling})
    list(APPEND IMAGEIO3_MODULES ${sibling})
  endif()
endforeach()

set_target_properties(imgcodec PROPERTIES VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR})
set_target_properties(${IMAGEIO3_MODULES} PROPERTIES INSTALL_RPATH "$ORIGIN")
install(TARGETS ${IMAGEIO3_MODULES} LIBRARY DESTINATION ${IMAGEIO3_INSTALL_MODULEDIR})
install(TARGETS imgcodec LIBRARY DESTINATION ${IMAGEIO3_INSTALL_MODULEDIR} NAMELINK_SKIP)
install(TARGETS imageio RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/host/include/imageio3 DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

set(IMAGEIO3_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/imageio3)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/imageio3Config.cmake.in
                              ${CMAKE_BINARY_DIR}/package/imageio3Config.cmake
                              INSTALL_DESTINATION ${IMAGEIO3_CMAKEDIR}
                              PATH_VARS CMAKE_INSTALL_INCLUDEDIR IMAGEIO3_INSTALL_MODULEDIR)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/package/imageio3ConfigVersion.cmake
                                 COMPATIBILITY SameMinorVersion)
install(FILES ${CMAKE_BINARY_DIR}/package/imageio3Config.cmake ${CMAKE_BINARY_DIR}/package/imageio3ConfigVersion.cmake
        DESTINATION ${IMAGEIO3_CMAKEDIR})

# The .pc file finds its prefix from where it lies, so a moved install stays right.
set(IMAGEIO3_PC_LIBS "")
if(CMAKE_DL_LIBS)
  set(IMAGEIO3_PC_LIBS "-l${CMAKE_DL_LIBS}")
endif()
file(RELATIVE_PATH IMAGEIO3_PC_TO_PREFIX ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
string(REGEX REPLACE "/$" "" IMAGEIO3_PC_TO_PREFIX ${IMAGEIO3_PC_TO_PREFIX})
configure_file(${CMAKE_CURRENT_LIST_DIR}/imageio3.pc.in ${CMAKE_BINARY_DIR}/package/imageio3.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/package/imageio3.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

set(CPACK_PACKAGE_NAME imageio3)
set(CPACK_PACKAGE_VENDOR "imageio3 developers")
set(CPACK_PACKAGE_CONTACT "imageio3 developers <imageio3@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "image read/write component loaded at run time, with the imageio tool")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION}.0)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_LIBRARY_OUTPUT_DIRECTORY})
# Metafile text is drawn with these fonts, found through fontconfig at run time.
set(CPACK_DEBIAN_PACKAGE_DEPENDS fonts-urw-base35)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
include(CPack)
