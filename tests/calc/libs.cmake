# The generated networks of the benchmarks also test the fast paths.
set(TEST_EXTRA_LIBS velmor_benchnet)
