#pragma once
// The keystrokes a US keyboard's keys make: the keypad's codes, which the
// keyboard also needs for Alt+keypad composition. TranslateHostKey (keyboard.h)
// gives the rest.
#include <cstdint>

#include "platform/input/host_input.h"

namespace pc {

// Keypad digit keys: "normal" is the cursor function (Num Lock off),
// "shift" the digit; Alt with a digit composes a code instead.
struct KeypadCodes {
  uint16_t cursor = 0;
  uint16_t digit = 0;
  uint16_t ctrl = 0;
  int value = -1;  // the digit for Alt composition, -1 for the period
};

// The keypad codes of a keypad digit or period key; cursor 0 for every other key.
KeypadCodes KeypadOf(HostKey key);

}  // namespace pc
