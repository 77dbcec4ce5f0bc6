// A growing array of plain items in pages of its own. It grows by mremap,
// which moves the pages already written instead of copying them, so growing
// never holds an old array and a new one at once; pages reserved but never
// written cost nothing, and the pages go back to the system as soon as the
// block goes. A listing of a million names grows so to its final size and no
// further, where a std::vector's doubling holds both copies for a moment and
// the allocator may keep the freed one.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <string_view>
#include <type_traits>
#include <utility>

namespace filedesk {

template <class T>
class PageBlock {
  static_assert(std::is_trivially_copyable_v<T>, "the pages are moved, not the items");

 public:
  PageBlock() = default;
  PageBlock(PageBlock&& other) noexcept
      : items_(std::exchange(other.items_, nullptr)),
        size_(std::exchange(other.size_, 0)),
        bytes_(std::exchange(other.bytes_, 0)) {}
  PageBlock& operator=(PageBlock&& other) noexcept {
    if (this == &other) return *this;
    Unmap();
    items_ = std::exchange(other.items_, nullptr);
    size_ = std::exchange(other.size_, 0);
    bytes_ = std::exchange(other.bytes_, 0);
    return *this;
  }
  PageBlock(const PageBlock&) = delete;
  PageBlock& operator=(const PageBlock&) = delete;
  ~PageBlock() { Unmap(); }

  std::size_t size() const { return size_; }
  std::size_t mapped_bytes() const { return bytes_; }
  bool empty() const { return size_ == 0; }
  T* data() { return items_; }
  const T* data() const { return items_; }
  T* begin() { return items_; }
  T* end() { return items_ + size_; }
  const T* begin() const { return items_; }
  const T* end() const { return items_ + size_; }
  T& operator[](std::size_t i) {
    assert(i < size_);
    return items_[i];
  }
  const T& operator[](std::size_t i) const {
    assert(i < size_);
    return items_[i];
  }

  // A new item at the end, value-initialised. Throws std::bad_alloc when the
  // system has no more memory to give.
  T& emplace_back() {
    Reserve(size_ + 1);
    items_[size_] = T();
    return items_[size_++];
  }
  void push_back(const T& item) { append(&item, 1); }
  void append(const T* items, std::size_t count) {
    if (count > 0) std::memcpy(extend(count), items, count * sizeof(T));
  }
  // Room for count more items at the end, to be written there: until they
  // are, they hold whatever the pages held.
  T* extend(std::size_t count) {
    Reserve(size_ + count);
    T* room = items_ + size_;
    size_ += count;
    return room;
  }
  // Keeps the first count items; the pages stay for a later growth.
  void truncate(std::size_t count) {
    assert(count <= size_);
    size_ = count;
  }

 private:
  void Unmap() noexcept {
    if (items_) munmap(items_, bytes_);  // a mapping of its own: it cannot fail
  }

  // Room for at least count items: the pages doubled until they hold them.
  void Reserve(std::size_t count) {
    if (count <= bytes_ / sizeof(T)) return;
    if (count > SIZE_MAX / 2 / sizeof(T)) throw std::bad_alloc();
    std::size_t bytes = bytes_ ? bytes_ : static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    while (bytes / sizeof(T) < count) bytes *= 2;
    void* grown = items_ ? mremap(items_, bytes_, bytes, MREMAP_MAYMOVE) : MapPages(bytes);
    if (grown == MAP_FAILED) throw std::bad_alloc();
    items_ = static_cast<T*>(grown);
    bytes_ = bytes;
  }

  static void* MapPages(std::size_t bytes) {
    // cppcheck-suppress invalidFunctionArg ; an anonymous mapping takes no file: -1
    return mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  }

  T* items_ = nullptr;
  std::size_t size_ = 0;
  std::size_t bytes_ = 0;  // of the pages mapped
};

// The text of a block of characters.
inline std::string_view TextOf(const PageBlock<char>& block) {
  return {block.data(), block.size()};
}

}  // namespace filedesk
