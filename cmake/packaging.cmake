# What is installed, and the packages CPack makes of it: on Linux, rtspurl with its manual page
# and bash completion (cmake --install, cpack -G DEB); on Windows, the two programs, the README
# and the examples in one zip with their SHA-256 sums (cpack -G ZIP).
include(GNUInstallDirs)

# `cmake --install` and CPack take what the build made, and build nothing (not the tests): ./run
# and ./test build the programs first.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(CPACK_PACKAGE_VENDOR "Veltoro")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "endereços RTSP de gravadores e câmeras IP")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CHECKSUM SHA256)  # beside the package: NAME.sha256
set(GERADOR_PACKAGE_CONTACT "maintainers <maintainers@users.noreply.c-seed-e86da0fc.example>"
    CACHE STRING "The package's maintainer, as Debian's control file names one")

if(NOT WIN32)
  # The manual page and the completion, written by a program of the option table itself.
  add_executable(rtspurl-manual src/cli/manual_main.cpp)
  target_link_libraries(rtspurl-manual PRIVATE gerador_cli)
  # The page's and the changelog's date: the last commit's, so that two builds of one commit make
  # the same files.
  execute_process(COMMAND git log -1 --format=%cs%n%cD WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                  OUTPUT_VARIABLE commit_dates OUTPUT_STRIP_TRAILING_WHITESPACE
                  ERROR_QUIET RESULT_VARIABLE git_failed)
  if(NOT git_failed AND commit_dates MATCHES "^([0-9-]+)\n(.+)$")
    set(manual_date ${CMAKE_MATCH_1})
    set(changelog_date ${CMAKE_MATCH_2})
  else()
    string(TIMESTAMP manual_date "%Y-%m-%d" UTC)  # SOURCE_DATE_EPOCH when it is set
    string(TIMESTAMP changelog_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
  endif()
  set(manual ${CMAKE_BINARY_DIR}/rtspurl.1)
  set(completion ${CMAKE_BINARY_DIR}/rtspurl.bash)
  add_custom_command(
    OUTPUT ${manual} ${manual}.gz
    COMMAND rtspurl-manual man ${manual_date} ${manual}
    # -n: no name or time inside, so the same page makes the same bytes.
    COMMAND gzip -9nkf ${manual}
    DEPENDS rtspurl-manual
    COMMENT "Writing rtspurl's manual page"
    VERBATIM)
  add_custom_command(
    OUTPUT ${completion}
    COMMAND rtspurl-manual bash ${completion}
    DEPENDS rtspurl-manual
    COMMENT "Writing rtspurl's bash completion"
    VERBATIM)
  add_custom_target(rtspurl-docs ALL DEPENDS ${manual}.gz ${completion})

  install(TARGETS rtspurl RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${manual}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${completion} DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
          RENAME rtspurl)
  install(FILES resources/package/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/rtspurl)
  # Debian's changelog of a package whose version has no Debian revision: one entry, this version.
  configure_file(resources/package/changelog.in ${CMAKE_BINARY_DIR}/changelog @ONLY)
  add_custom_command(
    OUTPUT ${CMAKE_BINARY_DIR}/changelog.gz
    COMMAND gzip -9nkf ${CMAKE_BINARY_DIR}/changelog
    DEPENDS ${CMAKE_BINARY_DIR}/changelog
    VERBATIM)
  add_custom_target(rtspurl-changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/changelog.gz)
  install(FILES ${CMAKE_BINARY_DIR}/changelog.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/rtspurl)

  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGE_NAME rtspurl)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # rtspurl_<version>_amd64.deb
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)  # the libraries' packages, as dpkg-shlibdeps finds them
  set(CPACK_DEBIAN_PACKAGE_SECTION video)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${GERADOR_PACKAGE_CONTACT})
  # After the summary, which CPack makes the first line.
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
      "O rtspurl escreve o endereço RTSP do vídeo ao vivo de um gravador (DVR/NVR) ou\n"
      "de uma câmera IP, como cada fabricante o monta, para um canal, um gravador\n"
      "inteiro ou uma planilha de aparelhos, em texto, CSV, JSON, M3U ou configurações\n"
      "do go2rtc, do Frigate e do MediaMTX. Quando pedido, testa cada endereço como um\n"
      "player faria, acha as câmeras da rede e pergunta a elas os próprios endereços\n"
      "(ONVIF).")
  string(REPLACE ";" "" CPACK_DEBIAN_PACKAGE_DESCRIPTION "${CPACK_DEBIAN_PACKAGE_DESCRIPTION}")
else()
  install(TARGETS GeradorURL rtspurl RUNTIME DESTINATION .)
  # The README as text with Windows' line ends, for Notepad.
  file(READ README.md readme)
  string(REPLACE "\n" "\r\n" readme "${readme}")
  file(WRITE ${CMAKE_BINARY_DIR}/LEIA-ME.txt "${readme}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS README.md)
  install(FILES ${CMAKE_BINARY_DIR}/LEIA-ME.txt DESTINATION .)
  install(DIRECTORY exemplos DESTINATION .)
  # Last: the sums of everything above, as sha256sum -c reads them.
  install(CODE [[
    set(root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
    file(GLOB_RECURSE files RELATIVE "${root}" "${root}/*")
    list(REMOVE_ITEM files SHA256SUMS.txt)
    list(SORT files)
    set(sums "")
    foreach(f IN LISTS files)
      file(SHA256 "${root}/${f}" sum)
      string(APPEND sums "${sum}  ${f}\n")
    endforeach()
    file(WRITE "${root}/SHA256SUMS.txt" "${sums}")
  ]])
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_NAME GeradorURL)
  set(CPACK_PACKAGE_FILE_NAME GeradorURL-${PROJECT_VERSION}-windows-x64)
endif()

include(CPack)
