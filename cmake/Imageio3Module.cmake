# A module of the family: a shared library named as the family names it
# (resample3.dll, resample3.so on POSIX) in the folder of the module and the real
# siblings unless OUTPUT_DIRECTORY names another, exporting CreateClassOnce and
# nothing else unless EXPORTS lists other names.
function(imageio3_add_module name)
  cmake_parse_arguments(ARG "" "OUTPUT_NAME;OUTPUT_DIRECTORY" "SOURCES;LIBRARIES;EXPORTS" ${ARGN})
  if(NOT ARG_EXPORTS)
    set(ARG_EXPORTS CreateClassOnce)
  endif()
  if(NOT ARG_OUTPUT_DIRECTORY)
    set(ARG_OUTPUT_DIRECTORY ${CMAKE_LIBRARY_OUTPUT_DIRECTORY})
  endif()
  add_library(${name} SHARED ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE imageio3_protocol ${ARG_LIBRARIES})
  imageio3_module_file(${name} ${ARG_OUTPUT_DIRECTORY} ${ARG_EXPORTS})
  if(ARG_OUTPUT_NAME)
    set_target_properties(${name} PROPERTIES OUTPUT_NAME ${ARG_OUTPUT_NAME})
  endif()
endfunction()

# The file of a module: no "lib" prefix, in `folder`, with only the named exports
# (imageio3_export_only comes from the platform's cmake file).
function(imageio3_module_file target folder)
  imageio3_export_only(${target} ${ARGN})
  target_link_options(${target} PRIVATE ${IMAGEIO3_NO_UNDEFINED})
  # A DLL is a run-time file to CMake, a shared object a library file.
  set_target_properties(${target} PROPERTIES PREFIX "" LIBRARY_OUTPUT_DIRECTORY ${folder}
                                             RUNTIME_OUTPUT_DIRECTORY ${folder})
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
