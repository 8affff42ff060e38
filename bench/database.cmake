# Upserts through the typed layer against raw sqlite3 prepared inserts of the same rows.
tolvane_add_bench(database_upsert ${CMAKE_CURRENT_LIST_DIR}/database_upsert.cpp)
