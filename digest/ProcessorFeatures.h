#pragma once

// What the processor offers and the operating system enables, for the batch pass's choice of
// transform. A vector extension counts only when the system also saves its registers on a
// thread switch (XCR0, read through xgetbv), or a process would lose its state to any other.
namespace ProcessorFeatures {

bool hasAvx2();   // AVX2, with the YMM state saved
bool hasAvx512(); // AVX-512 F and VL, with the YMM, opmask and ZMM state saved

} // namespace ProcessorFeatures
