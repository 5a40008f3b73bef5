# Writes the Debian package's changelog from CHANGELOG.md: every release
# heading ("## VERSION - YYYY-MM-DD") becomes an entry, every "### Group" a
# "[ Group ]" line, every "- item" (with its continuation lines) a "*" item.
#
#   cmake -DIN=CHANGELOG.md -DOUT=changelog.Debian -DPACKAGE=name
#         -DMAINTAINER="Name <mail>" -P DebianChangelog.cmake
file(STRINGS "${IN}" lines ENCODING UTF-8)
set(out "")
set(entry_open FALSE)
set(trailer "")


macro(close_entry)
  if(entry_open)
    string(APPEND out "\n${trailer}\n")
    set(entry_open FALSE)
  endif()
endmacro()

foreach(line IN LISTS lines)
  if(line MATCHES "^## ([^ ]+) - ([0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9])$")
    close_entry()
    if(NOT out STREQUAL "")
      string(APPEND out "\n")
    endif()
    set(version "${CMAKE_MATCH_1}")
    execute_process(COMMAND date -u -R -d "${CMAKE_MATCH_2} 00:00:00 UTC"
                    OUTPUT_VARIABLE when OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    string(APPEND out "${PACKAGE} (${version}) unstable; urgency=medium\n\n")
    set(trailer " -- ${MAINTAINER}  ${when}")
    set(entry_open TRUE)
  elseif(NOT entry_open)
    # The file's title and introduction
  elseif(line MATCHES "^### (.*)$")
    string(APPEND out "\n  [ ${CMAKE_MATCH_1} ]\n")
  elseif(line MATCHES "^- (.*)$")
    string(APPEND out "  * ${CMAKE_MATCH_1}\n")
  elseif(line MATCHES "^  +(.*)$")
    string(APPEND out "    ${CMAKE_MATCH_1}\n")
  elseif(NOT line STREQUAL "")
    string(APPEND out "  * ${line}\n")
  endif()
endforeach()
close_entry()
if(out STREQUAL "")
  message(FATAL_ERROR "${IN} has no release heading \"## VERSION - YYYY-MM-DD\"")
endif()
file(WRITE "${OUT}" "${out}")
