// The tests' build keeps its asserts: the top CMakeLists.txt turns them on wherever the tests
// are built. A build of the tests without them stops here instead of running with dead asserts.
// (A build without the tests, VMERP_BUILD_TESTS=OFF, may have them off.)

#include <QtGlobal>

#ifdef VMERP_CHECK_LIVE_ASSERTS
#if defined(NDEBUG)
#error "the tests' build must not define NDEBUG: assert() would not run"
#endif
#if defined(QT_NO_DEBUG) && !defined(QT_FORCE_ASSERTS)
#error "the tests' build must keep Q_ASSERT (QT_FORCE_ASSERTS)"
#endif
#endif
