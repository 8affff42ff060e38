# Applying a large sync reply end to end against raw sqlite3 inserts of the same rows.
tolvane_add_bench(syncapply ${CMAKE_CURRENT_LIST_DIR}/syncapply.cpp LIBS tolvane_devserver_proto)
