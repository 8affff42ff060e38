# The overview panel on the 20 000-animal farm: UI-thread time of a scope change against building the groups alone.
tolvane_add_bench(overview ${CMAKE_CURRENT_LIST_DIR}/overview.cpp LIBS tolvane_ui tolvane_testsupport_server)
