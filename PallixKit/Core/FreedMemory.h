#pragma once

namespace pallix {

// Asks the allocator, on a thread of its own, to give the pages of freed
// memory back to the system.
//
// glibc keeps what is freed in the arena of the thread that allocated it, for
// that thread's later use, whoever frees it: the commits a long listing parsed
// on a worker thread stay resident after the interface thread has moved them
// on, although nothing uses that memory any more.
void returnFreedMemory();

}  // namespace pallix
