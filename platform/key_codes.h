// Windows virtual-key codes: the indices of the key table every platform fills.
#pragma once

#include <cstdint>

constexpr int32_t VK_RETURN = 13;
constexpr int32_t VK_ESCAPE = 27;
constexpr int32_t VK_SPACE = 32;
constexpr int32_t VK_PRIOR = 33;   // Page Up
constexpr int32_t VK_NEXT = 34;    // Page Down
constexpr int32_t VK_END = 35;
constexpr int32_t VK_HOME = 36;
constexpr int32_t VK_LEFT = 37;
constexpr int32_t VK_UP = 38;
constexpr int32_t VK_RIGHT = 39;
constexpr int32_t VK_DOWN = 40;
constexpr int32_t VK_F1 = 0x70;
constexpr int32_t VK_F10 = 0x79;

constexpr int KEY_TABLE_SIZE = 256;
