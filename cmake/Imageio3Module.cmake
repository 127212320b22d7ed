# The version script of every family module: CreateClassOnce alone.
set(IMAGEIO3_MODULE_EXPORTS ${CMAKE_CURRENT_LIST_DIR}/module_exports.map)

# A module of the family: a shared library named as the family names it
# (resample3.so for "resample3.dll") that exports CreateClassOnce and nothing else
# unless EXPORTS names another version script.
function(imageio3_add_module name)
  cmake_parse_arguments(ARG "" "EXPORTS;OUTPUT_NAME;OUTPUT_DIRECTORY" "SOURCES;LIBRARIES" ${ARGN})
  if(NOT ARG_EXPORTS)
    set(ARG_EXPORTS ${IMAGEIO3_MODULE_EXPORTS})
  endif()
  add_library(${name} SHARED ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE imageio3_protocol ${ARG_LIBRARIES})
  target_link_options(${name} PRIVATE -Wl,--version-script=${ARG_EXPORTS} ${IMAGEIO3_NO_UNDEFINED})
  set_target_properties(${name} PROPERTIES PREFIX "" LINK_DEPENDS ${ARG_EXPORTS})
  if(ARG_OUTPUT_NAME)
    set_target_properties(${name} PROPERTIES OUTPUT_NAME ${ARG_OUTPUT_NAME})
  endif()
  if(ARG_OUTPUT_DIRECTORY)
    set_target_properties(${name} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${ARG_OUTPUT_DIRECTORY})
  endif()
endfunction()

# Gives every target that compiles sources, in `folder` and the folders below it,
# the project's warnings.
function(imageio3_use_warnings folder)
  get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
      target_link_libraries(${target} PRIVATE imageio3_warnings)
    endif()
  endforeach()
  get_property(folders DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
  foreach(below ${folders})
    imageio3_use_warnings(${below})
  endforeach()
endfunction()
