set(TEST_EXTRA_LIBS velmor_app velmor_benchnet)
