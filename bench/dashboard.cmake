# The dashboard jobs on a year of farm data against bare SELECTs of the same rows; in the suite at a small scale.
tolvane_add_bench(dashboard ${CMAKE_CURRENT_LIST_DIR}/dashboard.cpp ${CMAKE_CURRENT_LIST_DIR}/dashboardlists.cpp ${CMAKE_CURRENT_LIST_DIR}/dashboardfinance.cpp ${CMAKE_CURRENT_LIST_DIR}/dashboardactivity.cpp ${CMAKE_CURRENT_LIST_DIR}/dashboardoverview.cpp LIBS tolvane_testsupport_server)
add_test(NAME bench_dashboard_smoke COMMAND bench_dashboard --scale=1 --rounds=3 --benchmark_filter=none)
