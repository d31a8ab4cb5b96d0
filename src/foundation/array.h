#pragma once
// Dynamic arrays: a length and one contiguous memory-manager block.
//
//   cARRAY_STRUCTURE<T>       T stored inline (trivially copyable records)
//   cARRAY_MEMORY<T>          T* raw memory-manager blocks, owned: freed at length 0
//   cARRAY_CLASS<T>           T* objects, owned: deleted at length 0
//   cARRAY_CLASS_NO_DELETE<T> T* objects owned elsewhere: only the slots are cleared
//
// setLength(n) resizes the block with MemoryManager::ReAlloc, which always
// moves it and zeroes the new slots.  Shrinking to a length above 0 only drops
// the slots beyond it: their elements are not released, so a caller that
// shrinks an owning array releases those elements first.  Growth is the
// caller's (each table grows by its own step).  Indices are not checked
// (operator[] asserts); Get of the pointer arrays answers null out of range.
#include <cassert>
#include <cstdint>
#include <type_traits>

#include "foundation/memory_manager.h"

namespace array_detail {

// The shared body: a length and a block of `length` elements of type E.
// Release(E&) is what setLength(0) and Free do to each element.
template <typename E, typename Release>
class ArrayBase {
public:
    static_assert(std::is_trivially_copyable_v<E>, "array elements move with memcpy");

    ArrayBase() = default;
    ~ArrayBase() { Free(); }
    ArrayBase(const ArrayBase&) = delete;
    ArrayBase& operator=(const ArrayBase&) = delete;

    void setLength(int32_t n) {
        assert(n >= 0);
        if (n == length) return;
        if (n == 0) {
            Free();
            return;
        }
        items = static_cast<E*>(MemoryManager::ReAlloc(items, static_cast<size_t>(n) * sizeof(E), __FILE__, __LINE__));
        length = n;
    }

    // Releases every element as setLength(0) does and frees the block.
    void Free() {
        if (items != nullptr) {
            for (int32_t i = 0; i < length; ++i) Release()(items[i]);
            MemoryManager::Free(items);
        }
        items = nullptr;
        length = 0;
    }

    E& operator[](int32_t i) {
        assert(i >= 0 && i < length);
        return items[i];
    }
    const E& operator[](int32_t i) const {
        assert(i >= 0 && i < length);
        return items[i];
    }

    int32_t length = 0;
    E* items = nullptr;  // null while length is 0
};

struct KeepElement {
    template <typename E>
    void operator()(E&) const {}
};
struct ClearSlot {
    template <typename T>
    void operator()(T*& slot) const { slot = nullptr; }
};
struct FreeBlock {
    template <typename T>
    void operator()(T*& slot) const {
        MemoryManager::Free(slot);
        slot = nullptr;
    }
};
struct DeleteObject {
    template <typename T>
    void operator()(T*& slot) const {
        delete slot;
        slot = nullptr;
    }
};

// The pointer arrays' Get: the element, or null out of range.
template <typename T, typename Release>
class PointerArray : public ArrayBase<T*, Release> {
public:
    T* Get(int32_t i) const { return (i >= 0 && i < this->length) ? this->items[i] : nullptr; }
};

}  // namespace array_detail

template <typename T>
class cARRAY_STRUCTURE : public array_detail::ArrayBase<T, array_detail::KeepElement> {};

template <typename T = void>
class cARRAY_MEMORY : public array_detail::PointerArray<T, array_detail::FreeBlock> {};

template <typename T>
class cARRAY_CLASS : public array_detail::PointerArray<T, array_detail::DeleteObject> {};

template <typename T>
class cARRAY_CLASS_NO_DELETE : public array_detail::PointerArray<T, array_detail::ClearSlot> {};
