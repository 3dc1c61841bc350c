# The Debian package of a clinic workstation: `cmake --build build --target package` makes
# lumetra_<version>_amd64.deb.
#
#   /opt/lumetra/            lumetra, lumetra-cli, ViruZere.so, Modulos/, Mapas/, ajuda/,
#                            Exemplos/ and provision/ (the workstation's provisioning steps)
#   /usr/bin/                lumetra and lumetra-cli (links)
#   /etc/lumetra/lumetra.conf  ESTACAO: where each user's workstation is laid out
#   /usr/share/              the desktop entry, its icon and the manual page of lumetra-cli
#
# The prefix is read-only for the program: the first start lays the workstation out under
# ESTACAO with links back to the executables, modules and examples.

set(LUMETRA_PACKAGE_PREFIX "opt/lumetra")
set(pkg "${CMAKE_BINARY_DIR}/package-files")
file(MAKE_DIRECTORY "${pkg}")

install(TARGETS lumetra lumetra-cli RUNTIME DESTINATION "${LUMETRA_PACKAGE_PREFIX}")
get_property(lumetra_modules GLOBAL PROPERTY LUMETRA_MODULES)
foreach(entry ${lumetra_modules})
  string(REPLACE "|" ";" parts "${entry}")
  list(GET parts 0 module)
  list(LENGTH parts n)
  set(subdir "")
  if(n GREATER 1)
    list(GET parts 1 subdir)
  endif()
  install(TARGETS ${module} LIBRARY DESTINATION "${LUMETRA_PACKAGE_PREFIX}/${subdir}")
endforeach()
# The map buttons' pictures are made by the build beside the map modules.
install(DIRECTORY "${LUMETRA_STAGE_DIR}/Mapas/" DESTINATION "${LUMETRA_PACKAGE_PREFIX}/Mapas"
        FILES_MATCHING PATTERN "*.bmp")
install(DIRECTORY "${CMAKE_SOURCE_DIR}/tools/workstation/files/ajuda" DESTINATION "${LUMETRA_PACKAGE_PREFIX}")

# The example exams are measured by the simulated instrument when the stage is provisioned;
# the package takes the stage's, provisioning it first where that has not been done.
install(CODE "
  if(NOT EXISTS \"${LUMETRA_STAGE_DIR}/Exemplos/Normal01d.txt\")
    execute_process(COMMAND bash \"${CMAKE_SOURCE_DIR}/tools/provision.sh\" \"${LUMETRA_STAGE_DIR}\"
                    RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR \"provisioning the stage for the example exams failed\")
    endif()
  endif()")
install(DIRECTORY "${LUMETRA_STAGE_DIR}/Exemplos/" DESTINATION "${LUMETRA_PACKAGE_PREFIX}/Exemplos"
        FILES_MATCHING PATTERN "*.txt")

# Provisioning steps, in the layout tools/provision.sh expects (ROOT/tools/...).
install(PROGRAMS "${CMAKE_SOURCE_DIR}/tools/provision.sh" DESTINATION "${LUMETRA_PACKAGE_PREFIX}/provision/tools")
install(DIRECTORY "${CMAKE_SOURCE_DIR}/tools/workstation" DESTINATION "${LUMETRA_PACKAGE_PREFIX}/provision/tools"
        USE_SOURCE_PERMISSIONS)

file(CREATE_LINK "/${LUMETRA_PACKAGE_PREFIX}/lumetra" "${pkg}/lumetra" SYMBOLIC)
file(CREATE_LINK "/${LUMETRA_PACKAGE_PREFIX}/lumetra-cli" "${pkg}/lumetra-cli" SYMBOLIC)
install(FILES "${pkg}/lumetra" "${pkg}/lumetra-cli" DESTINATION "usr/bin")
install(FILES "${CMAKE_SOURCE_DIR}/tools/package/lumetra.conf" DESTINATION "etc/lumetra")
install(FILES "${CMAKE_SOURCE_DIR}/tools/package/lumetra.desktop" DESTINATION "usr/share/applications")
install(FILES "${CMAKE_SOURCE_DIR}/tools/package/lumetra.png" DESTINATION "usr/share/icons/hicolor/256x256/apps")
configure_file("${CMAKE_SOURCE_DIR}/tools/package/lumetra-cli.1" "${pkg}/lumetra-cli.1" @ONLY)
add_custom_command(OUTPUT "${pkg}/lumetra-cli.1.gz"
  COMMAND gzip -9nkf "${pkg}/lumetra-cli.1"
  DEPENDS "${pkg}/lumetra-cli.1")
add_custom_target(lumetra_manual ALL DEPENDS "${pkg}/lumetra-cli.1.gz")
install(FILES "${pkg}/lumetra-cli.1.gz" DESTINATION "usr/share/man/man1")

set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "lumetra")
set(CPACK_PACKAGE_VERSION "${LUMETRA_VERSION_TEXT}")
set(CPACK_PACKAGE_VENDOR "Lumetra")
set(CPACK_PACKAGE_CONTACT "Suporte Lumetra <suporte@lumetra.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Lumetra: topógrafo de córnea de anéis de Placido para clínicas")
set(CPACK_PACKAGE_DESCRIPTION "Banco de dados clínico (médicos, pacientes, exames, laudos), exames de cada olho, mapas da córnea coloridos e comparações, o laudo médico impresso, calibração do instrumento, backup e exportação DICOM. Inclui os módulos de referência que simulam o instrumento.")
set(CPACK_PACKAGING_INSTALL_PREFIX "/")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME "DEB-DEFAULT")
set(CPACK_DEBIAN_PACKAGE_SECTION "science")
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE "amd64")
# Libraries the executables and modules link are found by dpkg-shlibdeps (Qt 6, the Firebird
# client, DCMTK, libjpeg); what is loaded at run time or run as a program is named here: the
# embedded Firebird engine, gbak, Qt's Portuguese texts and its X11 platform plug-in.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "firebird3.0-server-core, firebird3.0-utils, libfbclient2, qt6-qpa-plugins, qt6-translations-l10n, fonts-dejavu-core, bash, tar")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, cups-client")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    "${CMAKE_SOURCE_DIR}/tools/package/postinst;${CMAKE_SOURCE_DIR}/tools/package/postrm")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
