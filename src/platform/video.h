// Text video memory and the display status port, as the program reaches them directly.
// Segment B000h (mode 7) and B800h (every other mode) both reach the one screen.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr std::uint16_t MonoSegment = 0xB000;
inline constexpr std::uint16_t ColourSegment = 0xB800;
inline constexpr std::uint16_t StatusPort = 0x3DA;
inline constexpr std::uint8_t RetraceBit = 0x08;

// Block copies between video memory at Offset and the program's memory.
void VideoRead(std::uint16_t segment, std::uint16_t offset, void* to, std::size_t count);
void VideoWrite(std::uint16_t segment, std::uint16_t offset, const void* from, std::size_t count);
void VideoPoke(std::uint16_t segment, std::uint16_t offset, std::uint8_t value);
std::uint8_t VideoPeek(std::uint16_t segment, std::uint16_t offset);

// Reads an I/O port. The display status port always reads "in vertical retrace".
std::uint8_t PortRead(std::uint16_t port);
