#include "decipher_data.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "crc32.h"
#include "crypt_unit.h"
#include "key_derivation.h"

namespace lockmere {
namespace {

constexpr std::size_t kPiecesPerChunk = 64;
constexpr std::size_t kChunkSize = kPieceSize * kPiecesPerChunk;
constexpr std::size_t kPieceBlocks = kPieceSize / 8;
// Chunks in flight: one being read and deciphered, the others being written
// or checksummed.
constexpr int kSlots = 3;

int InitialPipeline() noexcept {
  return sysconf(_SC_NPROCESSORS_ONLN) > 1 ? 1 : 0;
}
std::atomic<int> g_pipeline{-1};

// Chunk buffers, zeroed before they are freed.
struct Buffers {
  explicit Buffers(int n) : count(n) {
    for (int i = 0; i < n; ++i) slot[i].reset(new (std::nothrow) unsigned char[kChunkSize]);
  }
  ~Buffers() {
    for (int i = 0; i < count; ++i) {
      if (slot[i]) ClearBuffer(slot[i].get(), kChunkSize);
    }
  }
  bool ok() const {
    for (int i = 0; i < count; ++i) {
      if (!slot[i]) return false;
    }
    return true;
  }
  std::unique_ptr<unsigned char[]> slot[kSlots];
  int count;
};

// The checksum thread: takes written chunks in order from a ring of slots and
// hands each slot back once its bytes are in the checksum.
class ChecksumThread {
 public:
  explicit ChecksumThread(Buffers& buffers) : buffers_(buffers) {}
  ~ChecksumThread() { Stop(); }

  bool Start() {
    try {
      thread_ = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
      return false;
    }
    return true;
  }

  // Waits for a free slot and returns it.
  unsigned char* Acquire() {
    std::unique_lock<std::mutex> lock(mutex_);
    cv_.wait(lock, [&] { return queued_ < buffers_.count; });
    return buffers_.slot[(head_ + queued_) % buffers_.count].get();
  }
  // Queues the acquired slot with its first n bytes for the checksum.
  void Submit(std::size_t n) {
    std::lock_guard<std::mutex> lock(mutex_);
    length_[(head_ + queued_) % buffers_.count] = n;
    ++queued_;
    cv_.notify_all();
  }
  // Waits until every queued chunk is in the checksum, ends the thread and
  // returns the checksum.
  uint32_t Finish() {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      cv_.wait(lock, [&] { return queued_ == 0; });
    }
    Stop();
    return crc_;
  }
  // Ends the thread at once; queued chunks are dropped.
  void Stop() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      quit_ = true;
      cv_.notify_all();
    }
    if (thread_.joinable()) thread_.join();
  }

 private:
  void Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      cv_.wait(lock, [&] { return quit_ || queued_ > 0; });
      if (quit_) return;
      const unsigned char* data = buffers_.slot[head_].get();
      const std::size_t n = length_[head_];
      lock.unlock();
      crc_ = Crc32Update(crc_, data, n);
      lock.lock();
      head_ = (head_ + 1) % buffers_.count;
      --queued_;
      cv_.notify_all();
    }
  }

  Buffers& buffers_;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable cv_;
  int head_ = 0;    // the oldest queued slot
  int queued_ = 0;  // slots queued or being checksummed
  std::size_t length_[kSlots] = {};
  bool quit_ = false;
  uint32_t crc_ = 0;
};

}  // namespace

void SetDecryptPipeline(bool on) noexcept {
  g_pipeline.store(on ? 1 : 0, std::memory_order_relaxed);
}

bool DecryptPipelineOn() noexcept {
  int v = g_pipeline.load(std::memory_order_relaxed);
  if (v < 0) {
    v = InitialPipeline();
    g_pipeline.store(v, std::memory_order_relaxed);
  }
  return v == 1;
}

DecipherOutcome DecipherData(FileIo& io, int src, int out, BlockCipher& cipher, int64_t blocks,
                             int64_t plainSize, const volatile bool* stop,
                             const std::function<void()>& pump) {
  DecipherOutcome outcome;
  auto fail = [&](CryptResult r) {
    outcome.result = r;
    return outcome;
  };
  // Chunk by chunk until the chunk that holds the last plain byte; the data
  // after the plain bytes in that chunk (the padding) are deciphered too.
  if (plainSize <= 0) return outcome;

  const bool pipelined = DecryptPipelineOn() && plainSize > static_cast<int64_t>(kChunkSize);
  Buffers buffers(pipelined ? kSlots : 1);
  if (!buffers.ok()) return fail(crNoMemory);
  ChecksumThread checksum(buffers);
  const bool threaded = pipelined && checksum.Start();

  uint32_t crc = 0;
  int64_t remainingPlain = plainSize;
  for (int64_t at = 0; at < blocks && remainingPlain > 0;) {
    const std::size_t chunkBlocks =
        static_cast<std::size_t>(std::min<int64_t>(kChunkSize / 8, blocks - at));
    unsigned char* buf = threaded ? checksum.Acquire() : buffers.slot[0].get();
    const std::size_t chunk = 8 * chunkBlocks;
    if (ReadFull(io, src, buf, chunk) != static_cast<ssize_t>(chunk)) return fail(crReadFailed);
    // Piece by piece, so the stop request and the message pump are served as
    // often as ever; blocks the wide kernel leaves at a piece's end go with
    // the next piece.
    std::size_t deciphered = 0;
    for (std::size_t end = 0; end < chunkBlocks;) {
      end = std::min(end + kPieceBlocks, chunkBlocks);
      std::size_t n = 0;
      if (!cipher.DecryptBlocks(buf + 8 * deciphered, end - deciphered, end == chunkBlocks, n,
                                stop)) {
        return fail(crAborted);
      }
      deciphered += n;
      if (pump) pump();
    }
    const std::size_t plain =
        static_cast<std::size_t>(std::min<int64_t>(static_cast<int64_t>(chunk), remainingPlain));
    outcome.wroteAny = true;
    if (!WriteFull(io, out, buf, plain)) return fail(crWriteFailed);
    remainingPlain -= static_cast<int64_t>(plain);
    if (threaded) {
      checksum.Submit(plain);
    } else {
      crc = Crc32Update(crc, buf, plain);
    }
    at += static_cast<int64_t>(chunkBlocks);
  }
  outcome.crc = threaded ? checksum.Finish() : crc;
  return outcome;
}

}  // namespace lockmere
