# Loading a generated farm of 20 000 animals through the farm data store against bare SELECTs of the same rows.
tolvane_add_bench(farmload ${CMAKE_CURRENT_LIST_DIR}/farmload.cpp LIBS tolvane_testsupport_server)
