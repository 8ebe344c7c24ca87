# Run at install time (from install(CODE)): writes the desktop entries with
# the installed program's full path, so they work whether or not <prefix>/bin
# is on the PATH of whatever opens them. CMAKE_INSTALL_PREFIX is the prefix of
# this install (`cmake --install --prefix` counts); TOLVA_APP_RESOURCES names
# the folder of the templates.
set(exe "${CMAKE_INSTALL_PREFIX}/bin/tarnwick")
# A path with characters the Exec rules reserve is quoted (and those inside
# escaped); a plain one is written as it is, since simple launchers such as
# xdg-open's generic route read the first word without unquoting it.
if(exe MATCHES "[ \t\n\"'\\\\><~|&;$*?#()`]")
  string(REPLACE "\\" "\\\\" quoted "${exe}")
  string(REPLACE "\"" "\\\"" quoted "${quoted}")
  string(REPLACE "`" "\\`" quoted "${quoted}")
  string(REPLACE "$" "\\$" quoted "${quoted}")
  set(TOLVA_INSTALLED_EXE "\"${quoted}\"")
else()
  set(TOLVA_INSTALLED_EXE "${exe}")
endif()
foreach(entry tarnwick tarnwick-pin)
  set(target "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/share/applications/${entry}.desktop")
  configure_file("${TOLVA_APP_RESOURCES}/${entry}.desktop.in" "${target}" @ONLY)
  message(STATUS "Installing: ${target}")
endforeach()
