# What makes the build faster without changing what it builds: a compiler
# cache when one is installed, and a faster linker where the system has one.
# Neither is required: without them the build is the same, only slower.
include(CheckLinkerFlag)

# A compiler cache (ccache) when it is installed. Off with -DVELMORA_CCACHE=OFF,
# or when the environment variable VELMORA_NO_CCACHE is set (to anything but 0)
# at a build tree's first configuration (for measuring a cold build): the choice
# is kept in the tree's cache, so a later configuration without the variable
# does not change the compile commands. CMAKE_CXX_COMPILER_LAUNCHER, when
# given, is left alone.
if(DEFINED ENV{VELMORA_NO_CCACHE} AND NOT "$ENV{VELMORA_NO_CCACHE}" STREQUAL "0")
    set(ccache_default OFF)
else()
    set(ccache_default ON)
endif()
option(VELMORA_CCACHE "Use ccache when it is installed" ${ccache_default})
if(VELMORA_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
    find_program(VELMORA_CCACHE_PROGRAM ccache)
    mark_as_advanced(VELMORA_CCACHE_PROGRAM)
    if(VELMORA_CCACHE_PROGRAM)
        # The precompiled headers: ccache can take them only with this
        # sloppiness (and misses them, harmlessly, without it). It is set for
        # our compiles alone, through the environment of each call.
        set(CMAKE_CXX_COMPILER_LAUNCHER
            ${CMAKE_COMMAND} -E env CCACHE_SLOPPINESS=pch_defines,time_macros
            ${VELMORA_CCACHE_PROGRAM})
        message(STATUS "Compiler cache: ${VELMORA_CCACHE_PROGRAM}")
    endif()
endif()

# The linker: lld where the compiler can use it (-fuse-ld=lld), else the
# system's default, quietly. It links a GUI test in about a quarter of the time
# of GNU ld. VELMORA_LINKER names another (gold, mold) or "default" for the
# compiler's own choice. Not mold by itself: Debian 12's mold 1.10.1 gives some
# of our test executables a RELRO segment that begins in an unmapped page (the
# thread-local .tbss ahead of it), and they fail to start ("cannot apply
# additional memory protection after relocation"). Not for the Windows
# cross-build either: mingw-w64 links with its own ld.
set(VELMORA_LINKER "auto" CACHE STRING "Linker: auto (lld where usable, else the default), lld, gold, mold or default")
set_property(CACHE VELMORA_LINKER PROPERTY STRINGS auto lld gold mold default)
if(NOT CMAKE_CROSSCOMPILING AND NOT MSVC AND NOT VELMORA_LINKER STREQUAL "default")
    if(VELMORA_LINKER STREQUAL "auto")
        set(linker lld)
    else()
        set(linker ${VELMORA_LINKER})
    endif()
    string(TOUPPER "${linker}" upper)
    check_linker_flag(CXX "-fuse-ld=${linker}" VELMORA_HAVE_LINKER_${upper})
    if(VELMORA_HAVE_LINKER_${upper})
        add_link_options(-fuse-ld=${linker})
        message(STATUS "Linker: ${linker}")
    elseif(NOT VELMORA_LINKER STREQUAL "auto")
        message(WARNING "VELMORA_LINKER=${linker}: the compiler cannot use it; linking with the default")
    endif()
endif()
