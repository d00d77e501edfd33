# The window tests also open the tables from the main window.
set(TEST_EXTRA_LIBS velmor_app)
