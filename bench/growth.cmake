# How the farm load, a full sync, the four dashboards and the overview grow from the year-of-data farm to 5x and
# 25x of it, each step in a child process of its own for its peak memory. Run by hand: it takes many minutes.
tolvane_add_bench(growth ${CMAKE_CURRENT_LIST_DIR}/growth.cpp ${CMAKE_CURRENT_LIST_DIR}/dashboardlists.cpp ${CMAKE_CURRENT_LIST_DIR}/dashboardfinance.cpp ${CMAKE_CURRENT_LIST_DIR}/dashboardactivity.cpp ${CMAKE_CURRENT_LIST_DIR}/dashboardoverview.cpp LIBS tolvane_testsupport_server)
