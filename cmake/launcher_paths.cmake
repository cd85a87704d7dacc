# Where the launcher (packaging/eggcatch.in) finds the program and the data:
# shared by the configure step (the man page's paths) and the install step
# (the launcher itself, made when the prefix is known).  A folder is
# relative to CMAKE_INSTALL_PREFIX unless it is an absolute path.

# OUT: the absolute path of `dir`.
function(eggcatch_full_path out dir)
  if(IS_ABSOLUTE "${dir}")
    set(full "${dir}")
  else()
    set(full "${CMAKE_INSTALL_PREFIX}/${dir}")
  endif()
  cmake_path(NORMAL_PATH full)
  string(REGEX REPLACE "(.)/$" "\\1" full "${full}")
  set(${out} "${full}" PARENT_SCOPE)
endfunction()

# OUT: `target` as the launcher in `bin_dir` names it, as a shell word's
# text inside double quotes: "$here/..." (the launcher's own folder) when
# both lie under the prefix, else the target's absolute path.
function(eggcatch_launcher_path out bin_dir target)
  if(IS_ABSOLUTE "${bin_dir}" OR IS_ABSOLUTE "${target}")
    eggcatch_full_path(path "${target}")
    set(lead "")
  else()
    file(RELATIVE_PATH path "/prefix/${bin_dir}" "/prefix/${target}")
    set(lead "$here/")
  endif()
  # Inside double quotes the shell gives \, ", $ and ` their meaning.
  string(REGEX REPLACE "([\\\\\"$`])" "\\\\\\1" path "${path}")
  set(${out} "${lead}${path}" PARENT_SCOPE)
endfunction()
