# plinkhaven_warnings(target): the project's warning set, errors under PLINKHAVEN_WERROR.
function(plinkhaven_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow=local -Wno-unused-parameter)
  if(PLINKHAVEN_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
