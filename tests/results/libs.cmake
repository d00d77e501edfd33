# The main-window tests open these windows from the real main window.
set(TEST_EXTRA_LIBS velmor_app)
