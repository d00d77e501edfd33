# The generated networks of the benchmarks also test the quick readers.
set(TEST_EXTRA_LIBS velmor_benchnet)
