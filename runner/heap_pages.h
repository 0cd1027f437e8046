#pragma once

namespace sorvani::runner {

// A page the process touches for the first time costs a page fault, and on a virtual machine
// a fault can take 10 µs: a start touches some 9 MiB of heap, over 2,000 pages. The main
// heap's next 32 MiB are reserved at once and advised for 2 MiB pages (where the kernel gives
// them on request), so the start faults once per 2 MiB there, and blocks of up to 4 MiB come
// from that heap instead of fresh mappings. Called first thing in main.
void reserveHeapInLargePages();

// Once the first frame is painted: the free pages of the start's passing allocations (texts,
// style sheets, layouts) go back to the system, and the heap grows and trims as usual.
void settleHeapAfterStart();

}  // namespace sorvani::runner
