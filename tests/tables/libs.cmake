# The window tests also open the tables from the main window, and read
# generated networks.
set(TEST_EXTRA_LIBS velmor_app velmor_benchnet)
