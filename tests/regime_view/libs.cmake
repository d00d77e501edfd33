# The window tests also draw generated networks.
set(TEST_EXTRA_LIBS velmor_app velmor_benchnet)
