// The tests' build keeps its asserts: the top CMakeLists.txt turns them on wherever the tests
// are built. A build without them stops here instead of running the tests with dead asserts.

#include <QtGlobal>

#if defined(NDEBUG)
#error "the tests' build must not define NDEBUG: assert() would not run"
#endif
#if defined(QT_NO_DEBUG) && !defined(QT_FORCE_ASSERTS)
#error "the tests' build must keep Q_ASSERT (QT_FORCE_ASSERTS)"
#endif
