# gcc ships libbacktrace in its own directory; use it when it is there.
# Only its one header is put on the path, copied into the build tree: the
# directory it comes from holds gcc's own system headers, which break other
# compilers (clang finds the same files through the gcc installation).
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libbacktrace.a
                OUTPUT_VARIABLE QZM_BACKTRACE_LIB OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=include/backtrace.h
                OUTPUT_VARIABLE QZM_BACKTRACE_HDR OUTPUT_STRIP_TRAILING_WHITESPACE)
if(IS_ABSOLUTE "${QZM_BACKTRACE_LIB}" AND EXISTS "${QZM_BACKTRACE_LIB}"
   AND IS_ABSOLUTE "${QZM_BACKTRACE_HDR}" AND EXISTS "${QZM_BACKTRACE_HDR}")
  set(QZM_BACKTRACE_INCDIR "${PROJECT_BINARY_DIR}/backtrace-include")
  configure_file("${QZM_BACKTRACE_HDR}" "${QZM_BACKTRACE_INCDIR}/backtrace.h" COPYONLY)
  add_library(qzm_backtrace STATIC IMPORTED)
  set_target_properties(qzm_backtrace PROPERTIES
    IMPORTED_LOCATION "${QZM_BACKTRACE_LIB}"
    INTERFACE_INCLUDE_DIRECTORIES "${QZM_BACKTRACE_INCDIR}"
    INTERFACE_COMPILE_DEFINITIONS "QZM_HAVE_LIBBACKTRACE=1")
  set(QZM_HAVE_LIBBACKTRACE ON)
  message(STATUS "libbacktrace: ${QZM_BACKTRACE_LIB}")
else()
  add_library(qzm_backtrace INTERFACE)
  set(QZM_HAVE_LIBBACKTRACE OFF)
  message(STATUS "libbacktrace: not found, stack traces are not symbolised")
endif()
