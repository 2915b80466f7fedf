# The man page, the changelog and the copyright file, installed with the
# program: the man page from doc/tessarow.1.in with the version and the
# build-time settings filled in, the changelog from NEWS.md in the format
# Debian's tools read, both compressed the way Debian ships them.
include(GNUInstallDirs)

set(TESSAROW_PACKAGE_MAINTAINER "tessarow developers <tessarow@keldor.example>" CACHE STRING
    "Name and address that sign the changelog entries and the package")

find_program(GZIP_PROGRAM gzip REQUIRED)
set(doc_dir ${CMAKE_BINARY_DIR}/doc)
set(news ${PROJECT_SOURCE_DIR}/NEWS.md)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${news} ${PROJECT_SOURCE_DIR}/doc/tessarow.1.in)

# "Thu, 17 Dec 2026 00:00:00 +0000" for 2026-12-17, and "Thu, 17 Dec 2026
# 18:30:00 +0000" for 2026-12-17 18:30 (UTC): the date form of a changelog
# trailer, computed here so no locale can change the names. The time tells
# apart two entries of one day, which a changelog must order.
function(tessarow_changelog_date out iso)
  string(REGEX MATCH "^([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])( ([0-2][0-9]):([0-5][0-9]))?$" matched "${iso}")
  if(NOT matched)
    message(FATAL_ERROR "NEWS.md: '${iso}' is not a date of the form YYYY-MM-DD or YYYY-MM-DD HH:MM")
  endif()
  set(time "00:00:00")
  if(CMAKE_MATCH_4)
    set(time "${CMAKE_MATCH_5}:${CMAKE_MATCH_6}:00")
  endif()
  math(EXPR year "${CMAKE_MATCH_1}")
  math(EXPR month "${CMAKE_MATCH_2}")
  math(EXPR day "${CMAKE_MATCH_3}")
  # Sakamoto's day-of-week method, 0 being Sunday.
  set(offsets 0 3 2 5 0 3 5 1 4 6 2 4)
  math(EXPR index "${month} - 1")
  list(GET offsets ${index} offset)
  set(y ${year})
  if(month LESS 3)
    math(EXPR y "${y} - 1")
  endif()
  math(EXPR weekday "(${y} + ${y} / 4 - ${y} / 100 + ${y} / 400 + ${offset} + ${day}) % 7")
  set(weekdays Sun Mon Tue Wed Thu Fri Sat)
  set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  list(GET weekdays ${weekday} weekday_name)
  list(GET months ${index} month_name)
  set(${out} "${weekday_name}, ${CMAKE_MATCH_3} ${month_name} ${year} ${time} +0000" PARENT_SCOPE)
endfunction()

# Reads NEWS.md: "## VERSION (DATE)" opens an entry, "- " an item, two
# spaces continue it. Sets TESSAROW_RELEASE_DATE (the newest entry's date
# without its time, which must be PROJECT_VERSION's) and writes the changelog.
function(tessarow_read_news changelog)
  file(READ ${news} text)
  set(out "")
  set(version "")
  set(trailer "")
  set(newest "")
  # Line by line without a CMake list, which would take semicolons and
  # brackets in the text as its own syntax.
  while(NOT text STREQUAL "")
    string(FIND "${text}" "\n" end)
    if(end EQUAL -1)
      set(line "${text}")
      set(text "")
    else()
      string(SUBSTRING "${text}" 0 ${end} line)
      math(EXPR end "${end} + 1")
      string(SUBSTRING "${text}" ${end} -1 text)
    endif()
    if(line MATCHES "^## ([^ ]+) \\(([^)]+)\\)$")
      set(entry_version ${CMAKE_MATCH_1})
      set(entry_date ${CMAKE_MATCH_2})
      if(NOT newest)
        set(newest ${entry_version})
        string(REGEX REPLACE " .*" "" release_date "${entry_date}")
        set(TESSAROW_RELEASE_DATE ${release_date} PARENT_SCOPE)
      endif()
      tessarow_changelog_date(stamp ${entry_date})
      string(APPEND out "${trailer}tessarow (${entry_version}) unstable; urgency=medium\n\n")
      set(trailer "\n -- ${TESSAROW_PACKAGE_MAINTAINER}  ${stamp}\n\n")
      set(version ${entry_version})
    elseif(version AND line MATCHES "^- (.*)$")
      string(APPEND out "  * ${CMAKE_MATCH_1}\n")
    elseif(version AND line MATCHES "^  ([^ ].*)$")
      string(APPEND out "    ${CMAKE_MATCH_1}\n")
    elseif(version AND NOT line STREQUAL "")
      message(FATAL_ERROR "NEWS.md: under ${version}, neither an item nor its continuation: '${line}'")
    endif()
    string(LENGTH "${line}" length)
    if(version AND length GREATER 76)
      message(FATAL_ERROR "NEWS.md: line longer than 76 characters: '${line}'")
    endif()
  endwhile()
  if(NOT newest STREQUAL PROJECT_VERSION)
    message(FATAL_ERROR "NEWS.md: the newest entry is '${newest}', the project's version ${PROJECT_VERSION}: "
                        "add an entry for it")
  endif()
  string(APPEND out "${trailer}")
  string(REGEX REPLACE "\n\n$" "\n" out "${out}")
  # Rewritten only when it changes, so the compressed copy is not remade.
  file(WRITE ${changelog}.part "${out}")
  configure_file(${changelog}.part ${changelog} COPYONLY)
  file(REMOVE ${changelog}.part)
endfunction()

# A build-time value as roff text: backslashes, hyphens and double quotes
# would otherwise be taken as roff syntax. (The page puts \% before each,
# so that no line end hyphenates a name.)
function(tessarow_roff_text out value)
  string(REPLACE "\\" "\\e" value "${value}")
  string(REPLACE "-" "\\-" value "${value}")
  string(REPLACE "\"" "\\(dq" value "${value}")
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

tessarow_read_news(${doc_dir}/changelog)
tessarow_roff_text(TESSAROW_MAN_SEARCH_BASE "${TESSAROW_SEARCH_BASE}")
tessarow_roff_text(TESSAROW_MAN_UPN_SUFFIX "${TESSAROW_UPN_SUFFIX}")
tessarow_roff_text(TESSAROW_MAN_DEFAULT_SERVER "${TESSAROW_DEFAULT_SERVER}")
configure_file(${PROJECT_SOURCE_DIR}/doc/tessarow.1.in ${doc_dir}/tessarow.1 @ONLY)

# gzip -9n: no name or time stamp inside, so the same sources give the same
# bytes.
set(compressed)
foreach(file tessarow.1 changelog)
  add_custom_command(
    OUTPUT ${doc_dir}/${file}.gz
    COMMAND ${GZIP_PROGRAM} -9nkf ${doc_dir}/${file}
    DEPENDS ${doc_dir}/${file}
    COMMENT "Compressing ${file}"
    VERBATIM)
  list(APPEND compressed ${doc_dir}/${file}.gz)
endforeach()
add_custom_target(tessarow_documentation ALL DEPENDS ${compressed})

install(FILES ${doc_dir}/tessarow.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${doc_dir}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
