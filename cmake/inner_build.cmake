# The command that builds a build folder of this source tree (the page's, the Windows program's)
# from inside the outer build, with the outer build's share of jobs: under make the inner make
# joins the outer one's job server (it is started as $(MAKE), so make hands it the server), under
# any other tool cmake --build takes CMAKE_BUILD_PARALLEL_LEVEL from the environment as the outer
# cmake --build does. Never every core whatever the outer build was given.
function(odhad_inner_build_command out dir)
  if(CMAKE_GENERATOR MATCHES "Make")
    set(${out} "$(MAKE)" -C ${dir} PARENT_SCOPE)
  else()
    set(${out} ${CMAKE_COMMAND} --build ${dir} PARENT_SCOPE)
  endif()
endfunction()
