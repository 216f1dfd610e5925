// Zeroing of secrets before their memory is released.
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <vector>

namespace lockmere {

// Overwrites n bytes with zeros in a way the compiler cannot drop as a dead store.
void SecureZero(void* p, std::size_t n) noexcept;

// Allocator that zeroes every block before handing it back, so containers that
// reallocate never leave an old copy of a secret behind.
template <class T>
struct ZeroingAllocator {
  using value_type = T;
  ZeroingAllocator() noexcept = default;
  template <class U>
  ZeroingAllocator(const ZeroingAllocator<U>&) noexcept {}
  T* allocate(std::size_t n) { return std::allocator<T>{}.allocate(n); }
  void deallocate(T* p, std::size_t n) noexcept {
    SecureZero(p, n * sizeof(T));
    std::allocator<T>{}.deallocate(p, n);
  }
  template <class U>
  bool operator==(const ZeroingAllocator<U>&) const noexcept {
    return true;
  }
};

// A byte string for passwords and key material. Its storage is always on the
// heap (no small-string buffer that would escape the zeroing) and is zeroed
// when it shrinks, is replaced or is destroyed.
class SecureBytes {
 public:
  SecureBytes() = default;
  SecureBytes(const void* data, std::size_t n) { Assign(data, n); }
  SecureBytes(const SecureBytes&) = default;
  SecureBytes(SecureBytes&&) noexcept = default;
  SecureBytes& operator=(const SecureBytes& other) {
    if (this != &other) Assign(other.data(), other.size());
    return *this;
  }
  SecureBytes& operator=(SecureBytes&& other) noexcept {
    Clear();
    bytes_ = std::move(other.bytes_);
    return *this;
  }
  ~SecureBytes() { Clear(); }

  void Assign(const void* data, std::size_t n) {
    Clear();
    bytes_.resize(n);
    if (n) std::memcpy(bytes_.data(), data, n);
  }
  // Zeroes the content and empties the string.
  void Clear() noexcept {
    if (!bytes_.empty()) SecureZero(bytes_.data(), bytes_.size());
    bytes_.clear();
  }
  void Resize(std::size_t n) {
    if (n < bytes_.size()) SecureZero(bytes_.data() + n, bytes_.size() - n);
    bytes_.resize(n);
  }

  unsigned char* data() noexcept { return bytes_.data(); }
  const unsigned char* data() const noexcept { return bytes_.data(); }
  std::size_t size() const noexcept { return bytes_.size(); }
  bool empty() const noexcept { return bytes_.empty(); }
  unsigned char& operator[](std::size_t i) { return bytes_[i]; }
  unsigned char operator[](std::size_t i) const { return bytes_[i]; }

 private:
  std::vector<unsigned char, ZeroingAllocator<unsigned char>> bytes_;
};

// Fixed-size key material on the stack, zeroed when it goes out of scope.
template <std::size_t N>
struct SecureArray {
  unsigned char bytes[N] = {};
  ~SecureArray() { SecureZero(bytes, N); }
  unsigned char* data() noexcept { return bytes; }
  const unsigned char* data() const noexcept { return bytes; }
  static constexpr std::size_t size() noexcept { return N; }
};

}  // namespace lockmere
