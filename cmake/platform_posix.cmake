# POSIX: modules are shared objects whose dynamic symbols a version script limits.
set(IMAGEIO3_PEDANTIC -Wpedantic)
set(IMAGEIO3_LIBRARY_PREFIX "lib")  # of the codec library

function(imageio3_export_only target)
  set(script ${CMAKE_BINARY_DIR}/exports/${target}.map)
  list(JOIN ARGN "; " names)
  file(CONFIGURE OUTPUT ${script} CONTENT "{\n  global: ${names};\n  local: *;\n};\n")
  target_link_options(${target} PRIVATE -Wl,--version-script=${script})
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${script})
endfunction()
