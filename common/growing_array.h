// An array of plain values that grows with realloc. A large one then moves
// its pages instead of copying them into fresh ones (glibc remaps them),
// where a doubling std::vector or std::string would copy every byte and
// fault in every page again: a huge folder's listing and name lists grow
// this way.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>

template <typename T>
struct GrowingArray {
  static_assert(std::is_trivially_copyable_v<T>, "only values realloc may move");
  T* items = nullptr;
  std::size_t count = 0;
  std::size_t capacity = 0;

  GrowingArray() = default;
  GrowingArray(GrowingArray&& other) noexcept : items(other.items), count(other.count), capacity(other.capacity) {
    other.items = nullptr;
    other.count = other.capacity = 0;
  }
  GrowingArray& operator=(GrowingArray&& other) noexcept {
    if (this != &other) {
      std::free(items);
      items = other.items;
      count = other.count;
      capacity = other.capacity;
      other.items = nullptr;
      other.count = other.capacity = 0;
    }
    return *this;
  }
  GrowingArray(const GrowingArray&) = delete;
  GrowingArray& operator=(const GrowingArray&) = delete;
  ~GrowingArray() { std::free(items); }
};

// Makes room for `n` more values, doubling the room until they fit; out of
// memory is std::bad_alloc, as for any allocation of the program.
template <typename T>
void ensure_room(GrowingArray<T>* array, std::size_t n) {
  if (array->capacity - array->count >= n) return;
  // Never more than the address space can count in bytes (a 32-bit build
  // reaches that long before the memory runs out).
  constexpr std::size_t most = static_cast<std::size_t>(-1) / 2 / sizeof(T);
  if (n > most - array->count) throw std::bad_alloc();
  std::size_t capacity = array->capacity < 256 ? 256 : array->capacity;
  while (capacity - array->count < n) capacity = capacity > most / 2 ? most : capacity * 2;
  void* grown = std::realloc(array->items, capacity * sizeof(T));
  if (grown == nullptr) throw std::bad_alloc();
  array->items = static_cast<T*>(grown);
  array->capacity = capacity;
}

template <typename T>
void append(GrowingArray<T>* array, const T* values, std::size_t n) {
  if (n == 1 && array->count < array->capacity) {
    // One value where there is room, the common case: one check, one store.
    array->items[array->count++] = *values;
    return;
  }
  ensure_room(array, n);
  if (n > 0) std::memcpy(array->items + array->count, values, n * sizeof(T));
  array->count += n;
}
