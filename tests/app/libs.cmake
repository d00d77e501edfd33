# A real network for the line information page of several row heights.
set(TEST_EXTRA_LIBS velmor_benchnet)
