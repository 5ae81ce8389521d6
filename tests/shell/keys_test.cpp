// The play loop's keys as a user presses them, on a module the engine plays.
#include "shell/keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/input/keyboard.h"
#include "shell/play_loop.h"
#include "tests/shell/shell_fixture.h"

namespace {

using pc::HostKey;
using shell_test::kMillisecond;
using shell_test::ShellTest;

// Keys are handled one at a time without a pass of the play loop, so a check sees the effect of
// that key alone.
class Keys : public ShellTest {
 protected:
  // Presses a key on the keyboard and lets the play loop take it.
  KeyOutcome Press(HostKey key, uint8_t modifiers = 0) {
    pc::KeyboardPressKey(key, modifiers);
    pc::KeyboardReleaseKey(key, modifiers);
    return HandleWaitingKey();
  }
  // Returns the separation after each press, so the list shows the steps and also where they stop.
  std::vector<int> PressRepeatedly(HostKey key, uint8_t modifiers, int times) {
    std::vector<int> seen;
    for (int i = 0; i < times; ++i) {
      Press(key, modifiers);
      seen.push_back(shell.stereo_separation);
    }
    return seen;
  }
};

TEST_F(Keys, SeparationStepsBySixteenToItsBounds) {
  StartNoteMod();
  shell.stereo_separation = -127;
  // From -127 fifteen steps of 16 reach 113; the sixteenth would give 129 and is held at 127,
  // where the next press leaves it. The second list starts from that 127.
  EXPECT_EQ(PressRepeatedly(HostKey::kLeftBracket, 0, 17),
            (std::vector<int>{-111, -95, -79, -63, -47, -31, -15, 1, 17, 33, 49, 65, 81, 97, 113,
                              127, 127}));
  EXPECT_EQ(PressRepeatedly(HostKey::kRightBracket, 0, 17),
            (std::vector<int>{111, 95, 79, 63, 47, 31, 15, -1, -17, -33, -49, -65, -81, -97, -113,
                              -127, -127}));
}

TEST_F(Keys, SeparationReachesTheEngine) {
  // The MOD's channels 0 and 3 sit left, 1 and 2 right; a negative
  // separation swaps the two sides.
  StartNoteMod();
  const uint8_t left = GetChannelPanning(0);
  const uint8_t right = GetChannelPanning(1);
  // The two sides must really differ, or the swap checked below would prove nothing.
  ASSERT_LT(left, 127);
  ASSERT_GT(right, 128);
  Press(HostKey::kF, pc::kHostCtrl);
  EXPECT_EQ(shell.stereo_separation, -127);
  EXPECT_EQ(GetChannelPanning(0), right);
  EXPECT_EQ(GetChannelPanning(1), left);
  // Ctrl+D: full separation and the engine's volume back at 64, the
  // remembered volume left for the next module.
  shell.remembered_volume = 20;
  SetGlobalVolume(20);
  Press(HostKey::kD, pc::kHostCtrl);
  EXPECT_EQ(shell.stereo_separation, 127);
  EXPECT_EQ(GetChannelPanning(0), left);
  EXPECT_EQ(GetGlobalVolume(), 64);
  EXPECT_EQ(shell.remembered_volume, 20);
}

TEST_F(Keys, VolumeKeysStopAtZeroAndSixtyFour) {
  StartNoteMod();
  ASSERT_EQ(GetGlobalVolume(), 64);
  Press(HostKey::k0, pc::kHostShift);  // )
  EXPECT_EQ(GetGlobalVolume(), 64);
  Press(HostKey::k9, pc::kHostShift);  // (
  EXPECT_EQ(GetGlobalVolume(), 63);
  // The key moves the remembered volume along with the engine's, so the next module starts at the
  // level the user chose.
  EXPECT_EQ(shell.remembered_volume, 63);
  // Both volumes are set, because the key changes both and each is checked at the lower bound.
  SetGlobalVolume(0);
  shell.remembered_volume = 0;
  Press(HostKey::k9, pc::kHostShift);
  EXPECT_EQ(GetGlobalVolume(), 0);
  EXPECT_EQ(shell.remembered_volume, 0);
  Press(HostKey::k0, pc::kHostShift);
  EXPECT_EQ(GetGlobalVolume(), 1);
  EXPECT_EQ(shell.remembered_volume, 1);
}

TEST_F(Keys, ChannelKeysToggleChannelsOneToTen) {
  // A 4-channel module: the keys still reach channels 5 to 10.
  StartNoteMod();
  // Listed in channel order: the 0 key comes last and stands for the tenth channel, index 9.
  const HostKey keys[] = {HostKey::k1, HostKey::k2, HostKey::k3, HostKey::k4, HostKey::k5,
                          HostKey::k6, HostKey::k7, HostKey::k8, HostKey::k9, HostKey::k0};
  for (int index = 0; index < 10; ++index) {
    Press(keys[index]);
    for (int ch = 0; ch < 12; ++ch) {
      // Earlier channels stay muted, so after the key with this index channels 0 to index are off.
      // Looking at 12 channels also shows that the two beyond the keys are left alone.
      EXPECT_EQ(GetChannelMuted(ch), ch <= index ? 1 : 0) << "after key " << index << ", ch " << ch;
    }
  }
  // A second press turns on that one channel and no other.
  Press(HostKey::k0);
  EXPECT_EQ(GetChannelMuted(9), 0);
  EXPECT_EQ(GetChannelMuted(8), 1);
}

TEST_F(Keys, SoloTwiceSolosThenTurnsEveryChannelOn) {
  StartNoteMod(1, 6);
  // Channel 2 lies inside the module, so a solo has channels to mute on both sides of it.
  shell.CurrentChannel = 2;
  Press(HostKey::kS, pc::kHostAlt);
  for (int ch = 0; ch < 6; ++ch) EXPECT_EQ(GetChannelMuted(ch), ch == 2 ? 0 : 1) << ch;
  EXPECT_EQ(GetChannelMuted(6), 0);  // beyond the module's channels: untouched
  Press(HostKey::kS, pc::kHostAlt);
  for (int ch = 0; ch < 6; ++ch) EXPECT_EQ(GetChannelMuted(ch), 0) << ch;
  // A muted current channel is soloed, even with other channels muted.
  SetChannelMute(2, 1);
  SetChannelMute(4, 1);
  Press(HostKey::kS, pc::kHostAlt);
  for (int ch = 0; ch < 6; ++ch) EXPECT_EQ(GetChannelMuted(ch), ch == 2 ? 0 : 1) << ch;
}

TEST_F(Keys, CtrlRTurnsOnEveryChannelOfTheModule) {
  StartNoteMod(1, 6);
  // Channel 6 is muted too although the module has only 0 to 5, to show where the key stops.
  for (int ch : {0, 3, 5, 6}) SetChannelMute(ch, 1);
  Press(HostKey::kR, pc::kHostCtrl);
  for (int ch = 0; ch < 6; ++ch) EXPECT_EQ(GetChannelMuted(ch), 0) << ch;
  EXPECT_EQ(GetChannelMuted(6), 1);  // beyond the module's channels: untouched
}

TEST_F(Keys, SoloOnThirtyTwoChannelsKeepsTheSoloedChannelAudible) {
  StartNoteMod(1, 32);
  ASSERT_EQ(GetChannelCount(), 32);
  // No channel is chosen first: a newly started module has channel 0 as its current one, so that
  // is the one left audible.
  Press(HostKey::kS, pc::kHostAlt);
  EXPECT_EQ(GetChannelMuted(0), 0);
  for (int ch = 1; ch < 32; ++ch) EXPECT_EQ(GetChannelMuted(ch), 1) << ch;
}

TEST_F(Keys, UpAndDownWrapAroundTheModulesChannels) {
  StartNoteMod(1, 6);
  ASSERT_EQ(shell.CurrentChannel, 0);
  Press(HostKey::kUp);
  // Six channels are numbered 0 to 5, so one step up from 0 lands on 5.
  EXPECT_EQ(shell.CurrentChannel, 5);
  Press(HostKey::kDown);
  EXPECT_EQ(shell.CurrentChannel, 0);
  Press(HostKey::kDown);
  EXPECT_EQ(shell.CurrentChannel, 1);
  Press(HostKey::kUp);
  EXPECT_EQ(shell.CurrentChannel, 0);
}

TEST_F(Keys, PatternJumps) {
  // Two orders, 0 and 1, so order 1 is the last.
  StartNoteMod(2);
  Play(50 * kMillisecond);
  Press(HostKey::kPageUp);  // at order 0: order 0 again
  EXPECT_EQ(GetOrder(), 0);
  Press(HostKey::kPageDown);
  EXPECT_EQ(GetOrder(), 1);
  // On the last order PgDn asks for order 2 of 2, which the engine ignores.
  Play(200 * kMillisecond);
  // The row must have moved past 0, since an accepted jump would restart the pattern and only a
  // later row makes that visible.
  const uint8_t row = GetRow();
  ASSERT_GT(row, 0);
  Press(HostKey::kPageDown);
  EXPECT_EQ(GetOrder(), 1);
  EXPECT_EQ(GetRow(), row);
  Press(HostKey::kPageUp);
  EXPECT_EQ(GetOrder(), 0);
  // Moves away from order 0 first, or the jump to the start could not be seen.
  Press(HostKey::kPageDown);
  Press(HostKey::kHome, pc::kHostCtrl);
  EXPECT_EQ(GetOrder(), 0);
}

TEST_F(Keys, PauseStopsThePlayingTime) {
  StartNoteMod();
  Play(1200 * kMillisecond);
  EXPECT_EQ(GetPlayingSeconds(), 1);
  Press(HostKey::kP, pc::kHostAlt);
  Play(2000 * kMillisecond);
  // The two paused seconds do not count. After another second of play the total is 1.2 + 1.0 =
  // 2.2, shown as 2; without the pause it would be 4.
  EXPECT_EQ(GetPlayingSeconds(), 1);
  Press(HostKey::kP, pc::kHostAlt);
  Play(1000 * kMillisecond);
  EXPECT_EQ(GetPlayingSeconds(), 2);
}

TEST_F(Keys, MonoSwitchesSeparationAndPanningCommands) {
  StartNoteMod();
  Press(HostKey::kM, pc::kHostAlt);
  EXPECT_TRUE(settings.mono);
  EXPECT_EQ(shell.stereo_separation, 0);
  // 128 is the centre, so both sides of the module meet there.
  EXPECT_EQ(GetChannelPanning(0), 128);
  EXPECT_EQ(GetChannelPanning(1), 128);
  Press(HostKey::kM, pc::kHostAlt);
  EXPECT_FALSE(settings.mono);
  // Leaving mono gives full separation, 127.
  EXPECT_EQ(shell.stereo_separation, 127);
  EXPECT_LT(GetChannelPanning(0), 127);
}

TEST_F(Keys, ModeFlagsToggleAndMadnessCycles) {
  StartNoteMod();
  settings.madness_level = 1;
  settings.plasma = true;
  // Each row holds the key and all five values expected after it, building on the rows before. A
  // key that disturbed another flag would therefore be caught. The madness level starts at 1 and
  // goes 2, then 0.
  const struct {
    HostKey key;
    uint8_t madness;
    bool one_score, zero_bar, fade, plasma;
  } steps[] = {
      {HostKey::kM, 2, false, false, false, true}, {HostKey::kM, 0, false, false, false, true},
      {HostKey::kO, 0, true, false, false, true},  {HostKey::kT, 0, true, true, false, true},
      {HostKey::kF, 0, true, true, true, true},    {HostKey::kY, 0, true, true, true, false},
      {HostKey::kO, 0, false, true, true, false},
  };
  for (const auto& step : steps) {
    Press(step.key);  // lower case: taken in capitals
    EXPECT_EQ(settings.madness_level, step.madness);
    EXPECT_EQ(shell.one_score, step.one_score);
    EXPECT_EQ(shell.zero_bar, step.zero_bar);
    EXPECT_EQ(shell.highline_fade, step.fade);
    EXPECT_EQ(settings.plasma, step.plasma);
  }
}

TEST_F(Keys, EnterLeavesAndTheSecondEscapeQuits) {
  StartNoteMod();
  EXPECT_EQ(Press(HostKey::kEnter), KeyOutcome::kLeaveToSelector);
  // The first Escape only arms the quit and sets the countdown. No pass of the play loop runs in
  // between, so the quit is still armed for the second.
  EXPECT_EQ(Press(HostKey::kEscape), KeyOutcome::kContinue);
  EXPECT_TRUE(shell.QuitArmed);
  EXPECT_EQ(shell.QuitArmCountdown, 15);
  EXPECT_EQ(Press(HostKey::kEscape), KeyOutcome::kQuit);
}

TEST_F(Keys, APostedKeyIsHandledAsTyped) {
  StartNoteMod(2);
  // Posted keys bypass the keyboard and are picked up by the same call that takes typed ones.
  shell.InjectedKey = '[';
  shell.stereo_separation = 0;
  EXPECT_EQ(HandleWaitingKey(), KeyOutcome::kContinue);
  EXPECT_EQ(shell.stereo_separation, 16);
  // 0 and a scan code: PgDn.
  shell.InjectedKey = 0;
  shell.InjectedScanCode = 81;
  HandleWaitingKey();
  EXPECT_EQ(GetOrder(), 1);
  // A posted letter in lower case counts as its capital.
  shell.InjectedKey = 'y';
  // Cleared so that the letter is posted alone, without the scan code of the step before.
  shell.InjectedScanCode = kNoInjectedKey;
  settings.plasma = false;
  HandleWaitingKey();
  EXPECT_TRUE(settings.plasma);
}

TEST_F(Keys, NoKeyWaitingDoesNothing) {
  StartNoteMod();
  EXPECT_EQ(HandleWaitingKey(), KeyOutcome::kContinue);
  // The outcome alone would not tell a missing key from a first Escape, which also continues; the
  // flag does.
  EXPECT_FALSE(shell.QuitArmed);
}

}  // namespace
