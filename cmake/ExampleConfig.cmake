# The example Sphinx configurations, made from their templates (examples/sphinx.conf.in and
# examples/sphinx-distributed.conf.in) as the manual page is made from doc/Tolvane.1.in, for three places:
#   TREE     the copies kept in examples/, which run from the top of the source tree (tools/regenerate writes
#            them: cmake -DTOLVANE_CONF_PLACE=TREE -DTOLVANE_CONF_OUTPUT=<folder> -P cmake/ExampleConfig.cmake)
#   POSIX    an installation: the installed converter and sample, the index and logs in /var/lib/tolvane
#   WINDOWS  the Windows zip, unpacked to C:\Program Files\Tolvane, the index and logs in C:\Sphinx\data
#
# tolvane_example_configs(<place> <output folder> [<converter command>]) writes sphinx.conf and
# sphinx-distributed.conf into the folder; the converter command is the value of xmlpipe_command, which the
# tree's and the zip's copies know themselves.

set(TOLVANE_CONF_TEMPLATES "${CMAKE_CURRENT_LIST_DIR}/../examples")

function(tolvane_example_configs place output)
  set(CONF_SEP "/")
  set(CONF_COMMAND_COMMENT
"\t# CHANGE: the converter, the database, and a locale naming the Windows code page the database
\t# was written in (ru_RU.UTF-8 gives Windows-1251, en_US.UTF-8 gives Windows-1252; see ENVIRONMENT
\t# in the manual page).")
  if(place STREQUAL "TREE")
    set(CONF_COMMAND "LC_ALL=ru_RU.UTF-8 build/Tolvane examples/shares.dat")
    set(CONF_DATA "build/sphinx")
    set(CONF_HEADER
"# As shipped, it indexes the sample database examples/shares.dat with the converter built in build/,
# and keeps the index, logs and pid file in build/sphinx/. Relative paths are taken from the folder that
# indexer and searchd are started in, so run them from the top of the source tree:
#
#   mkdir -p build/sphinx
#   indexer --config examples/sphinx.conf shares
#   searchd --config examples/sphinx.conf
#   mysql -h 127.0.0.1 -P 9306 -e \"SELECT id FROM shares WHERE MATCH('@fname брат')\"
#   searchd --config examples/sphinx.conf --stop
#
# For your own database, change the lines marked CHANGE: best with absolute paths, so that both
# programs work from any folder.
#
")
  elseif(place STREQUAL "POSIX" OR place STREQUAL "WINDOWS")
    set(CONF_COMMAND "${ARGV2}")
    set(start "#   indexer --config sphinx.conf shares\n#   searchd --config sphinx.conf")
    set(code_page "")
    if(place STREQUAL "WINDOWS")
      set(CONF_SEP "\\")
      set(CONF_DATA "C:\\Sphinx\\data")
      string(APPEND start " --console")
      set(CONF_COMMAND_COMMENT
"\t# CHANGE: the converter and the database; the code page is the system's own. indexer runs this
\t# line through \"cmd /c\", which strips the first and the last double quote of a line that starts
\t# with one: hence the outer pair of quotes around the quoted converter and the quoted database.
\t# cmd also puts the value of a defined environment variable in place of %NAME%, inside quotes
\t# too: Tolvane then gets another path than the one written (see README.txt).")
      set(code_page
"# The sample database holds Cyrillic texts, written under code page 1251. Tolvane.exe reads stored texts
# in this system's ANSI code page, the one of \"Language for non-Unicode programs\" (Control Panel, Region,
# Administrative): where that is another code page, the feed holds other letters and the query above finds
# nothing. To try the sample, set that language to one of code page 1251, such as Russian, or convert the
# sample where 1251 is the ANSI code page and index the feed from its file (README.txt, \"The code page
# of the sample, and of your own database\"). A database of your own needs the ANSI code page of the
# Windows system that wrote it.
#
")
      # The zip's README.txt, doc/windows.md, must still have the part this configuration points to.
      file(READ "${TOLVANE_CONF_TEMPLATES}/../doc/windows.md" readme)
      string(FIND "${readme}" "\n## The code page of the sample, and of your own database\n" at)
      if(at EQUAL -1)
        message(FATAL_ERROR "doc/windows.md no longer holds the part the Windows sphinx.conf points to")
      endif()
    else()
      set(CONF_DATA "/var/lib/tolvane")
    endif()
    set(CONF_HEADER
"# As installed, it indexes the sample database that comes with Tolvane. Copy it, change the lines
# marked CHANGE (the index, the logs and the pid file need a folder that indexer and searchd may
# write), and run:
#
${start}
#   mysql -h 127.0.0.1 -P 9306 -e \"SELECT id FROM shares WHERE MATCH('@fname брат')\"
#   searchd --config sphinx.conf --stop
#
${code_page}")
  else()
    message(FATAL_ERROR "tolvane_example_configs: no place ${place} (TREE, POSIX, WINDOWS)")
  endif()
  foreach(name sphinx.conf sphinx-distributed.conf)
    configure_file("${TOLVANE_CONF_TEMPLATES}/${name}.in" "${output}/${name}" @ONLY)
  endforeach()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  tolvane_example_configs("${TOLVANE_CONF_PLACE}" "${TOLVANE_CONF_OUTPUT}")
endif()
