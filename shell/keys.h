#pragma once
// The keys of the play loop. Each key is a function on the shell's state and
// the engine's; HandlePlayKey finds the one for a key code. Keys that need
// the selector cycle (Enter, the module keys, the second Escape) say so in
// their outcome and leave the rest to the loop.
#include <cstdint>

enum class KeyOutcome {
  kContinue,         // the loop goes on
  kLeaveToSelector,  // Enter: the selector, the module playing on
  kStartChosen,      // another module became the chosen file: start it
  kQuit,             // the second Escape
};

// A normal key (its code in capitals, not 0), or an extended key (code 0)
// with its scan code.
KeyOutcome HandlePlayKey(uint8_t code, uint8_t scan_code);

// Normal keys.
void SeparationUp();                   // [: by 16, 127 from 111 on
void SeparationDown();                 // ]: by 16, -127 from -111 on
void FlipStereo();                     // Ctrl+F
void DefaultVolumeAndPanning();        // Ctrl+D
void VolumeDown();                     // (
void VolumeUp();                       // )
void ToggleChannel(uint8_t channel);   // 1..9, 0: channels 0..9
void SelectDisplayMode(uint8_t mode);  // the mode letters
void ArmQuit();                        // the first Escape
void CycleMadnessLevel();              // M
// Extended keys.
void TurnOnAllChannels();   // Ctrl+R: every channel of the module unmuted
void SoloCurrentChannel();  // Alt+S
void ToggleMono();          // Alt+M
void PreviousChannel();     // Up
void NextChannel();         // Down
void PreviousOrder();       // PgUp
void NextOrder();           // PgDn
void ShowHelpPage();        // F1
