# The installation: `cmake --install BUILD --prefix DIR` lays out a working
# installation whose root DIR is the TMRDIR of its programs:
#
#   DIR/bin/                the programs (the launcher and the runtime take
#                           the server programs from $TMRDIR/bin)
#   DIR/lib/                the libraries other programs load (libQ5Serv.so,
#                           tmrmnt130.so)
#   DIR/lan/, DIR/tmrusers  the default installation tree (install/)
#   DIR/share/tamrol/systemd/tmrdsrv.service
#                           a unit for the listener daemon, TMRDIR set to DIR,
#                           TMRSVCPORT to TMR_SERVICE_PORT (default 5000)
#   DIR/share/tamrol/demo/DEMO
#                           the demo application's sources (demo/)
#   DIR/share/tamrol/sql/pg_application.sql
#                           what a PostgreSQL database needs before tabsync
#                           creates an application's tables on it (stmora)
#
# The programs are TMR_PROGRAMS (CMakeLists.txt); one that is not part of
# this build (a data server still to come) is skipped; the test programs
# and benches are never installed.
foreach(p ${TMR_PROGRAMS})
  if(TARGET ${p})
    install(TARGETS ${p} RUNTIME DESTINATION bin)
  endif()
endforeach()
foreach(l Q5Serv tmrmnt130)
  if(TARGET ${l})
    install(TARGETS ${l} LIBRARY DESTINATION lib)
  endif()
endforeach()

# The default tree; its README stays in the sources.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/install/ DESTINATION .
        PATTERN README.md EXCLUDE)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/demo/DEMO DESTINATION share/tamrol/demo)
install(FILES ${CMAKE_SOURCE_DIR}/servers/stmora/pg_application.sql DESTINATION share/tamrol/sql)

# The unit takes the prefix given at install time (cmake --install
# --prefix), not the one of the configuration, and the port of the service
# "tamrol" for machines whose services database does not know it (the
# cache variable TMR_SERVICE_PORT, or the environment's at install time).
set(TMR_SERVICE_PORT 5000 CACHE STRING "port of the service tamrol in the installed daemon's unit")
install(CODE "
  set(TMRDIR \"\${CMAKE_INSTALL_PREFIX}\")
  if(DEFINED ENV{TMR_SERVICE_PORT})
    set(TMR_SERVICE_PORT \"\$ENV{TMR_SERVICE_PORT}\")
  else()
    set(TMR_SERVICE_PORT \"${TMR_SERVICE_PORT}\")
  endif()
  configure_file(\"${CMAKE_SOURCE_DIR}/frontend/tmrdsrv/tmrdsrv.service.in\"
                 \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/share/tamrol/systemd/tmrdsrv.service\" @ONLY)
  message(STATUS \"Installing: \$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/share/tamrol/systemd/tmrdsrv.service\")
")
