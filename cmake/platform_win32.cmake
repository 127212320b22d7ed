# 32-bit Windows: modules are DLLs whose exports a module-definition file lists,
# undecorated. GCC's pedantic mode objects to
# thiscall outside a class, which is how every slot is written: the POSIX builds
# keep that check.
set(IMAGEIO3_PEDANTIC)
set(IMAGEIO3_LIBRARY_PREFIX "")  # of the codec library

function(imageio3_export_only target)
  set(definitions ${CMAKE_BINARY_DIR}/exports/${target}.def)
  list(JOIN ARGN "\n  " names)
  file(CONFIGURE OUTPUT ${definitions} CONTENT "EXPORTS\n  ${names}\n")
  target_sources(${target} PRIVATE ${definitions})
endfunction()
