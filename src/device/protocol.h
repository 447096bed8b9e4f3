#pragma once
// The command-file protocol shared by the program and the reader/writer:
// 512-byte command blocks with a 'Z' marker, a 16-bit opcode and a
// CRC-16/XMODEM, the value of every opcode (normal and firmware mode), the
// device file names and the flash card's register unlock sequence.
//
// Multi-byte fields of a block are little-endian; the CRC alone is stored
// high byte first.

#include <array>
#include <cstddef>
#include <cstdint>

namespace quelpa {

// ---- Block layout ----------------------------------------------------------

constexpr std::size_t kBlockSize = 512;
constexpr std::uint8_t kBlockMarker = 'Z'; // byte 0
constexpr std::size_t kOpcodeOffset = 1;   // bytes 1..2, little-endian
constexpr std::size_t kParamOffset = 3;    // parameters from byte 3
constexpr std::size_t kCrcOffset = 510;    // bytes 510 (high), 511 (low)

// ---- Opcodes ---------------------------------------------------------------
// Byte 1 of a block holds 0x11 for card commands and 0xF0 for device
// commands; byte 2 holds the command number.

// Card commands (normal mode).
constexpr std::uint16_t OP_CARD_START = 0x0111; // no parameters
constexpr std::uint16_t OP_BUS_WRITE = 0x0211;  // [3..5] 24-bit address, [6] value
constexpr std::uint16_t OP_WRITE_V1 = 0x0311;   // [3..5] address, [6..7] length, [8..] data
constexpr std::uint16_t OP_WRITE_V3 = 0x0511;   // [3] 0xFF, [4..7] address, [8..11] length, [12..] data

// Device commands. OP_REQUEST_INFO is used in both modes.
constexpr std::uint16_t OP_REQUEST_INFO = 0x04F0; // reply at offset 0 of VARNOKIO.DMP

// Device commands of the firmware mode.
constexpr std::uint16_t OP_SET_BOOT_TARGET = 0x07F0; // [3..6] "BOOT" or four 0xFF
constexpr std::uint16_t OP_UPDATE_BEGIN = 0x0AF0;    // no parameters
constexpr std::uint16_t OP_PAGE_ERASE = 0xE0F0;      // [3..6] 32-bit address
constexpr std::uint16_t OP_PAGE_CHECK = 0xE2F0;      // [3..6] 32-bit address; 2-byte reply
constexpr std::uint16_t OP_PAGE_WRITE = 0xE4F0; // [3..6] address, [7..8] length, [12..267] data
constexpr std::uint16_t OP_RESTART = 0xFFF0;    // no parameters

// ---- Parameter layouts -----------------------------------------------------

// OP_BUS_WRITE
constexpr std::size_t kBusWriteAddressOffset = 3; // 24-bit
constexpr std::size_t kBusWriteValueOffset = 6;

// OP_WRITE_V1: data bytes beyond the length are 0xFF.
constexpr std::size_t kWriteV1AddressOffset = 3; // 24-bit
constexpr std::size_t kWriteV1LengthOffset = 6;  // 16-bit
constexpr std::size_t kWriteV1DataOffset = 8;
constexpr std::size_t kWriteV1MaxData = 502;

// OP_WRITE_V3: byte 3 is 0xFF; the first 8 data bytes are enciphered; data
// bytes beyond the length are 0xFF.
constexpr std::size_t kWriteV3AddressOffset = 4; // 32-bit, top byte 0
constexpr std::size_t kWriteV3LengthOffset = 8;  // 32-bit, top bytes 0
constexpr std::size_t kWriteV3DataOffset = 12;
constexpr std::size_t kWriteV3MaxData = 498;

// Firmware-mode page commands.
constexpr std::size_t kPageAddressOffset = 3;     // 32-bit
constexpr std::size_t kPageWriteLengthOffset = 7; // 16-bit
constexpr std::size_t kPageWriteDataOffset = 12;
constexpr std::size_t kPageWriteMaxData = 256;
constexpr std::size_t kBootTargetOffset = 3; // 4 bytes

// ---- Device files ----------------------------------------------------------

constexpr const char* kCommandFileName = "CMD.CMD";
constexpr const char* kDumpFileName = "DUMP.ROM";
constexpr const char* kInfoFileName = "VARNOKIO.DMP";

// VARNOKIO.DMP: the reply to the last request at offset 0, the identity text
// at offset 32768.
constexpr std::uint64_t kReplyOffset = 0;
constexpr std::size_t kInfoReplySize = 2048; // reply to OP_REQUEST_INFO
constexpr std::size_t kDeviceKeySize = 8;    // first bytes of that reply
constexpr std::uint64_t kIdentityOffset = 0x8000;
constexpr std::size_t kIdentityMaxLength = 16;

// Firmware pages of the device.
constexpr std::uint32_t kBootLoaderBase = 0x08000000;
constexpr std::uint32_t kFirmwareBase = 0x08004000;
constexpr std::size_t kFirmwarePageSize = 1024;

// ---- Flash card register block ---------------------------------------------

// Five bus writes of these bytes, in this order, to kRegisterUnlockAddress
// open the register block at 0xFFE0..0xFFE3 until the card is restarted
// (OP_CARD_START locks it again). A wrong byte restarts the sequence.
constexpr std::uint32_t kRegisterUnlockAddress = 0xFFE4;
constexpr std::array<std::uint8_t, 5> kRegisterUnlock = {0xA5, 0x5A, 0xC3, 0x3C, 0x96};

constexpr std::uint32_t kRegisterWindow = 0xFFE0; // window base in 128 KiB units
constexpr std::uint32_t kRegisterPrepare = 0xFFE1; // 0x07 before sector erase, 0xFF before writing
constexpr std::uint32_t kRegisterMode = 0xFFE2;    // 0x80 flash work mode, 0x00 run mode
constexpr std::uint32_t kRegisterSpare = 0xFFE3;   // written 0x00
constexpr std::uint32_t kWindowUnit = 0x20000;
constexpr std::uint8_t kModeFlashWork = 0x80;
constexpr std::uint8_t kModeRun = 0x00;

// ---- Blocks ----------------------------------------------------------------

// CRC-16/XMODEM (polynomial 0x1021, initial 0, no reflection, no final XOR)
// of `length` bytes. The check value of "123456789" is 0x31C3.
std::uint16_t crc16_xmodem(const std::uint8_t* data, std::size_t length);

// CRC-16/XMODEM of bytes 0 to 509 of a 512-byte block.
std::uint16_t block_crc16(const std::uint8_t* block);

// Stores the marker in byte 0, then the CRC of bytes 0..509 in bytes 510
// (high) and 511 (low).
void stamp_block(std::uint8_t* block);

// True when the block carries the marker and a matching CRC.
bool block_is_valid(const std::uint8_t* block);

// The opcode of a block (bytes 1..2).
std::uint16_t block_opcode(const std::uint8_t* block);

// Stores the opcode in bytes 1..2.
void set_block_opcode(std::uint8_t* block, std::uint16_t opcode);

// Little-endian fields.
void put_le16(std::uint8_t* p, std::uint16_t value);
void put_le24(std::uint8_t* p, std::uint32_t value);
void put_le32(std::uint8_t* p, std::uint32_t value);
std::uint16_t get_le16(const std::uint8_t* p);
std::uint32_t get_le24(const std::uint8_t* p);
std::uint32_t get_le32(const std::uint8_t* p);

} // namespace quelpa
