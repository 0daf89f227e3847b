// Scratch buffers of the imaging kernels, taken from the image allocator and given back when
// their owner goes out of scope.
#pragma once

#include "imaging/image.h"

#include <cstddef>
#include <cstdint>
#include <memory>

struct ReleaseScratch {
    void operator()(void* block) const { releaseImageMemory(block); }
};
using ScratchBlock = std::unique_ptr<void, ReleaseScratch>;

// count elements of T held by block, 32-byte aligned for the vector loads.
template <class T> T* scratchArray(ScratchBlock& block, std::size_t count) {
    block.reset(allocateImageMemory(count * sizeof(T) + 32));
    const auto address = reinterpret_cast<std::uintptr_t>(block.get());
    return reinterpret_cast<T*>((address + 31) & ~std::uintptr_t{31});
}
