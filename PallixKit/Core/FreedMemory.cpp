#include "Core/FreedMemory.h"

#include <QThreadPool>

#include <atomic>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace pallix {

void returnFreedMemory()
{
#if defined(__GLIBC__)
    // Trimming walks every arena, a few milliseconds on a large heap: never on
    // the interface thread, nor on Qt's shared pool, whose threads the raster
    // engine waits for while painting. Asks made while one is pending join it.
    static QThreadPool* const pool = [] {
        auto* made = new QThreadPool;
        made->setMaxThreadCount(1);
        return made;
    }();
    static std::atomic<bool> pending = false;
    if (pending.exchange(true))
        return;
    pool->start([] {
        pending = false;
        ::malloc_trim(0);
    });
#endif
}

}  // namespace pallix
