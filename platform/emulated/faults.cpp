/*
 * Keeps failures planned ahead and tells, call by call, whether one is due. fail_next() queues a
 * failure that take() counts down, hands out once and removes. Space limits and bad bytes are not
 * used up by being asked about: they stay in force until clear().
 */
#include "faults.h"

#include <algorithm>

namespace emu {

namespace {

// Host paths are compared in their canonical form, so a test may name the
// file as it likes.
std::filesystem::path canonical_or_same(const std::filesystem::path& path) {
  std::error_code error;
  auto result = std::filesystem::weakly_canonical(path, error);
  return error ? path : result;
}

}  // namespace

void FaultPlan::fail_next(Service service, uint16_t error, unsigned after) {
  pending_.push_back({service, error, after});
}

void FaultPlan::limit_free_space(char drive, uint64_t bytes) {
  free_space_[drive] = bytes;
}

void FaultPlan::fail_read_at(const std::filesystem::path& host_file, uint32_t offset,
                             uint16_t error) {
  bad_bytes_.push_back({canonical_or_same(host_file), offset, error});
}

void FaultPlan::clear() {
  pending_.clear();
  free_space_.clear();
  bad_bytes_.clear();
}

uint16_t FaultPlan::take(Service service) {
  ++calls_;
  // Every call counts down the plans that wait for a later call; the first
  // plan whose turn has come fires.
  auto hit = pending_.end();
  for (auto it = pending_.begin(); it != pending_.end(); ++it) {
    if (it->service != service) continue;
    if (it->after > 0) {
      --it->after;
    } else if (hit == pending_.end()) {
      // The loop goes on past a hit, so this call counts for the later plans too: with after 0 and
      // 1 queued, this call fails and so does the next.
      hit = it;
    }
  }
  if (hit == pending_.end()) return 0;
  const uint16_t error = hit->error;
  pending_.erase(hit);
  return error;
}

std::optional<uint64_t> FaultPlan::free_space(char drive) const {
  auto it = free_space_.find(drive);
  if (it == free_space_.end()) return std::nullopt;
  return it->second;
}

void FaultPlan::use_space(char drive, uint64_t bytes) {
  auto it = free_space_.find(drive);
  // Stops at 0, where the unsigned count would otherwise wrap.
  if (it != free_space_.end()) it->second -= std::min(it->second, bytes);
}

void FaultPlan::release_space(char drive, uint64_t bytes) {
  auto it = free_space_.find(drive);
  if (it != free_space_.end()) it->second += bytes;
}

uint16_t FaultPlan::read_error(const std::filesystem::path& host_file, uint32_t position,
                               uint32_t count) const {
  if (bad_bytes_.empty() || count == 0) return 0;
  const auto file = canonical_or_same(host_file);
  for (const auto& bad : bad_bytes_) {
    // Testing offset >= position first keeps the difference from wrapping, and there is no
    // position + count to overflow. Position 100 with count 10 matches offset 109 (9 < 10) but not
    // 110.
    if (bad.file == file && bad.offset >= position && bad.offset - position < count) {
      return bad.error;
    }
  }
  return 0;
}

}  // namespace emu
