# PLINKHAVEN_DEBIAN_BUILDFLAGS: compile and link with the flags Debian's
# dpkg-buildflags gives a package build (fortify, the stack protector, full
# RELRO with bind-now, and whatever else the machine's dpkg adds; PIE is
# Debian's compiler default),
# as a Debian maintainer's build would. For the packaged build only: fortify
# wants an optimised build, and the sanitizers bring checks of their own.
option(PLINKHAVEN_DEBIAN_BUILDFLAGS "Build with the hardening flags of Debian's dpkg-buildflags" OFF)
if(PLINKHAVEN_DEBIAN_BUILDFLAGS)
  find_program(PLINKHAVEN_DPKG_BUILDFLAGS dpkg-buildflags REQUIRED)
  # Every hardening feature, bind-now included (Debian's default leaves it out);
  # a DEB_BUILD_MAINT_OPTIONS of the caller's still adds to it.
  set(maint_options "hardening=+all $ENV{DEB_BUILD_MAINT_OPTIONS}")
  foreach(kind CPPFLAGS CFLAGS CXXFLAGS LDFLAGS)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env "DEB_BUILD_MAINT_OPTIONS=${maint_options}"
                            ${PLINKHAVEN_DPKG_BUILDFLAGS} --get ${kind}
                    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE debian_${kind} OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  endforeach()
  # Before the build type's own flags, so that Release keeps its optimisation;
  # not cached, so a second configure does not add them twice.
  string(PREPEND CMAKE_C_FLAGS "${debian_CPPFLAGS} ${debian_CFLAGS} ")
  string(PREPEND CMAKE_CXX_FLAGS "${debian_CPPFLAGS} ${debian_CXXFLAGS} ")
  foreach(kind EXE SHARED MODULE)
    string(PREPEND CMAKE_${kind}_LINKER_FLAGS "${debian_LDFLAGS} ")
  endforeach()
  message(STATUS "Debian's build flags: ${debian_CPPFLAGS} ${debian_CXXFLAGS} ${debian_LDFLAGS}")
endif()
