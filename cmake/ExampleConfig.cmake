# The example Sphinx configuration of an installed Tolvane, made from examples/sphinx.conf (which is written
# for the source tree) by putting installed paths in place of the source tree's.
#
# tolvane_example_config(<input> <output> <system> <command> <data folder>): <system> is POSIX or WINDOWS;
# <command> becomes the value of xmlpipe_command, and the index, the logs and the pid file go into <data
# folder>. Every text replaced must be found, so that a change of the shipped file cannot go unnoticed.

function(tolvane_replace_once text_variable old new)
  string(FIND "${${text_variable}}" "${old}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "examples/sphinx.conf no longer holds: ${old}")
  endif()
  string(REPLACE "${old}" "${new}" replaced "${${text_variable}}")
  set(${text_variable} "${replaced}" PARENT_SCOPE)
endfunction()

function(tolvane_example_config input output system command data)
  file(READ "${input}" conf)
  string(FIND "${conf}" "\nsource shares\n" body_start)
  string(SUBSTRING "${conf}" ${body_start} -1 conf)
  set(separator "/")
  set(start "#   indexer --config sphinx.conf shares\n#   searchd --config sphinx.conf")
  set(code_page "")
  if(system STREQUAL "WINDOWS")
    set(separator "\\")
    string(APPEND start " --console")
    # The zip's README.txt, doc/windows.md, must still have the part this configuration points to.
    file(READ "${PROJECT_SOURCE_DIR}/doc/windows.md" readme)
    string(FIND "${readme}" "\n## The code page of the sample, and of your own database\n" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "doc/windows.md no longer holds the part the Windows sphinx.conf points to")
    endif()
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
    tolvane_replace_once(conf
      "\t# CHANGE: the converter, the database, and a locale naming the Windows code page the database\n\t# was written in (ru_RU.UTF-8 gives Windows-1251, en_US.UTF-8 gives Windows-1252; see ENVIRONMENT\n\t# in the manual page).\n"
      "\t# CHANGE: the converter and the database; the code page is the system's own. indexer runs this\n\t# line through \"cmd /c\", which strips the first and the last double quote of a line that starts\n\t# with one: hence the outer pair of quotes around the quoted converter and the quoted database.\n\t# cmd also puts the value of a defined environment variable in place of %NAME%, inside quotes\n\t# too: Tolvane then gets another path than the one written (see README.txt).\n")
  endif()
  tolvane_replace_once(conf "LC_ALL=ru_RU.UTF-8 build/Tolvane examples/shares.dat" "${command}")
  foreach(file shares_parts shares searchd.log query.log searchd.pid)
    tolvane_replace_once(conf "build/sphinx/${file}" "${data}${separator}${file}")
  endforeach()
  tolvane_replace_once(conf "binlog_path\t\t= build/sphinx\n" "binlog_path\t\t= ${data}\n")
  set(header
"#
# Sphinx 2.2 configuration: a full-text index of a share database, fed by Tolvane, and a search daemon
# that answers SphinxQL queries on the loopback interface.
#
# As installed, it indexes the sample database that comes with Tolvane. Copy it, change the lines
# marked CHANGE (the index, the logs and the pid file need a folder that indexer and searchd may
# write), and run:
#
${start}
#   mysql -h 127.0.0.1 -P 9306 -e \"SELECT id FROM shares WHERE MATCH('@fname брат')\"
#   searchd --config sphinx.conf --stop
#
${code_page}")
  file(WRITE "${output}" "${header}${conf}")
endfunction()
