# Installs the service's unit and settings file for the prefix being
# installed to. It runs at install time, where CMAKE_INSTALL_PREFIX is this
# install's (the package's /usr under cpack): the paths in the files name
# the prefix's program and data, and the settings go to /etc/default under
# /usr, to PREFIX/etc/default elsewhere. file(INSTALL) puts DESTDIR before
# each destination.
set(prefix "${CMAKE_INSTALL_PREFIX}")
if(prefix STREQUAL "/usr")
  set(etc "/etc")
else()
  set(etc "${prefix}/etc")
endif()
set(work "${ORVELT_BINARY_DIR}/service")
file(MAKE_DIRECTORY "${work}/unit" "${work}/default")

file(READ "${ORVELT_SOURCE_DIR}/packaging/orvelt-serve.service" unit)
string(REPLACE "/usr/bin/orvelt-serve" "${prefix}/bin/orvelt-serve" unit "${unit}")
string(REPLACE "ORVELT_DATA=/usr/share/orvelt" "ORVELT_DATA=${prefix}/share/orvelt" unit "${unit}")
string(REPLACE "/usr/share/doc/orvelt/" "${prefix}/share/doc/orvelt/" unit "${unit}")
string(REPLACE "/etc/default/orvelt-serve" "${etc}/default/orvelt-serve" unit "${unit}")
file(WRITE "${work}/unit/orvelt-serve.service" "${unit}")

file(READ "${ORVELT_SOURCE_DIR}/packaging/orvelt-serve.default" settings)
string(REPLACE "ORVELT_DATA=/usr/share/orvelt" "ORVELT_DATA=${prefix}/share/orvelt" settings "${settings}")
file(WRITE "${work}/default/orvelt-serve" "${settings}")

file(INSTALL DESTINATION "${prefix}/lib/systemd/system" TYPE FILE
     PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ FILES "${work}/unit/orvelt-serve.service")
file(INSTALL DESTINATION "${etc}/default" TYPE FILE
     PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ FILES "${work}/default/orvelt-serve")
