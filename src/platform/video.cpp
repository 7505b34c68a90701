/*
 * Gives the program bounds-checked access to the machine's video bytes. The block copies and the
 * single-byte calls take the machine lock first, then have At turn segment and offset into a
 * pointer; At throws before a byte moves if the place is out of range.
 */
#include "platform/video.h"

#include <cstring>
#include <stdexcept>

#include "platform/machine.h"

namespace {

std::uint8_t* At(std::uint16_t segment, std::uint16_t offset, std::size_t count) {
  if (segment != MonoSegment && segment != ColourSegment)
    throw std::logic_error("video: no memory at that segment");
  // The sum is made in size_t, so it does not wrap at 16 bits.
  if (offset + count > Machine::VideoBytes) throw std::logic_error("video: beyond the screen");
  return TheMachine().Video + offset;
}

}  // namespace

void VideoRead(std::uint16_t segment, std::uint16_t offset, void* to, std::size_t count) {
  MachineLock lock;
  std::memcpy(to, At(segment, offset, count), count);
}

void VideoWrite(std::uint16_t segment, std::uint16_t offset, const void* from, std::size_t count) {
  MachineLock lock;
  std::memcpy(At(segment, offset, count), from, count);
}

void VideoPoke(std::uint16_t segment, std::uint16_t offset, std::uint8_t value) {
  MachineLock lock;
  *At(segment, offset, 1) = value;
}

std::uint8_t VideoPeek(std::uint16_t segment, std::uint16_t offset) {
  MachineLock lock;
  return *At(segment, offset, 1);
}

std::uint8_t PortRead(std::uint16_t port) { return port == StatusPort ? RetraceBit : 0xFF; }
