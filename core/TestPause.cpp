#include "TestPause.h"

#include <QByteArray>
#include <QtGlobal>

#include <cstdio>
#include <unistd.h>

namespace lumetra {

void testPausePoint(const char* point)
{
    if (qgetenv("LUMETRA_TEST_MARKER") != "1")
        return;
    const QByteArray wanted = qgetenv("LUMETRA_TEST_PAUSE");
    if (wanted.isEmpty() || wanted != point)
        return;
    std::fprintf(stderr, "lumetra: pausa %s %lld\n", point, static_cast<long long>(::getpid()));
    std::fflush(stderr);
    for (;;)
        ::pause();
}

} // namespace lumetra
