# plinkhaven_embed(lib NAME FILE [NAME FILE ...]): an interface library `lib` whose
# include folder holds one generated header NAME.h per file, defining the byte
# array NAME and its length NAME_size, made at build time by the program bin2c
# (tools/bin2c.cpp). In a cross build (the browser's) bin2c is the build
# machine's own, built beforehand and named by PLINKHAVEN_HOST_BIN2C.
if(CMAKE_CROSSCOMPILING)
  set(PLINKHAVEN_HOST_BIN2C "" CACHE FILEPATH "bin2c built for the build machine")
  if(NOT EXISTS "${PLINKHAVEN_HOST_BIN2C}")
    message(FATAL_ERROR "A cross build needs -DPLINKHAVEN_HOST_BIN2C=<bin2c built for this machine>")
  endif()
  add_executable(bin2c IMPORTED GLOBAL)
  set_target_properties(bin2c PROPERTIES IMPORTED_LOCATION ${PLINKHAVEN_HOST_BIN2C})
  set(PLINKHAVEN_BIN2C_DEPENDS ${PLINKHAVEN_HOST_BIN2C})
else()
  add_executable(bin2c ${CMAKE_CURRENT_LIST_DIR}/../tools/bin2c.cpp)
  plinkhaven_warnings(bin2c)
  set(PLINKHAVEN_BIN2C_DEPENDS bin2c)
endif()

function(plinkhaven_embed lib)
  set(out_dir ${CMAKE_CURRENT_BINARY_DIR}/${lib}_embedded)
  set(outs "")
  set(args ${ARGN})
  while(args)
    list(POP_FRONT args name file)
    set(out ${out_dir}/${name}.h)
    add_custom_command(
      OUTPUT ${out}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${out_dir}
      COMMAND bin2c ${file} ${out} ${name}
      DEPENDS ${PLINKHAVEN_BIN2C_DEPENDS} ${file}
      COMMENT "Embedding ${name}"
      VERBATIM)
    list(APPEND outs ${out})
  endwhile()
  add_custom_target(${lib}_generate DEPENDS ${outs})
  add_library(${lib} INTERFACE)
  target_include_directories(${lib} INTERFACE ${out_dir})
  add_dependencies(${lib} ${lib}_generate)
endfunction()
