# The window tests also open the windows from the main window.
set(TEST_EXTRA_LIBS velmor_app)
