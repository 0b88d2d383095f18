/*
 * Drives the sound machine first without an open mixer and then with SDL's dummy driver, using
 * silent WAV files written on the spot. Loading, playing and volume changes run on a worker behind
 * a command queue, so the tests call Drain before they look at the mixer's channels or at a loaded
 * chunk. The pointer pDefInst is watched too: it names the open machine and is null after closing.
 */
#include "TSoundMachine.h"

#include "CapturedLog.h"
#include "TActionMan.h"
#include "TempDir.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <future>
#include <string>
#include <vector>

using kivra_sdl2::pDefInst;
using kivra_sdl2::TSoundMachine;

namespace
{

// A mono 16-bit 44.1 kHz WAV file of silence.
void WriteSilentWav(const std::string& path, int milliseconds)
{
    // 2000 ms gives 44100 * 2 * 2000 / 1000 = 176400 bytes. The product is taken in 32 bits before
    // the division, so lengths above roughly 48 seconds would wrap.
    const uint32_t dataBytes = 44100u * 2u * static_cast<uint32_t>(milliseconds) / 1000u;
    // Both helpers write the number's bytes as they lie in memory, which matches the little-endian
    // WAV format on a little-endian host.
    auto u32 = [](std::ofstream& out, uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [](std::ofstream& out, uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    std::ofstream out(path, std::ios::binary);
    out.write("RIFF", 4);
    // The RIFF size counts all that follows it: 4 bytes for WAVE, 8 + 16 for the format chunk and
    // 8 for the data header make 36, plus the samples.
    u32(out, 36 + dataBytes);
    out.write("WAVEfmt ", 8);
    u32(out, 16);
    u16(out, 1);         // PCM
    u16(out, 1);         // mono
    u32(out, 44100);     // sample rate
    u32(out, 44100 * 2); // bytes per second
    u16(out, 2);         // block alignment
    u16(out, 16);        // bits per sample
    out.write("data", 4);
    u32(out, dataBytes);
    std::vector<char> silence(dataBytes, 0);
    out.write(silence.data(), silence.size());
}

// Waits until the worker has run every command queued so far.
bool Drain(TSoundMachine& machine)
{
    // Shared with the queued command, because the command may still run after a timed-out Drain
    // has returned.
    auto done = std::make_shared<std::promise<void>>();
    auto finished = done->get_future();
    machine.QueueAudioCommand([done] { done->set_value(); });
    return finished.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
}

TEST(SoundMachineClosed, ClosesWithoutEverOpening)
{
    {
        TSoundMachine machine;
        EXPECT_FALSE(machine.IsOpen());
        EXPECT_EQ(machine.PlaySound("beep.wav"), 0);
        EXPECT_EQ(machine.GetSoundEffect("beep.wav"), nullptr) << "nothing was loaded";
        EXPECT_EQ(machine.PlaySound(""), 0);
        EXPECT_EQ(machine.PlaySound(nullptr), 0);
        machine.StopSound(-1);
        machine.StopSound(-7);
        EXPECT_EQ(machine.GetVolume(-1), 0);
        EXPECT_EQ(machine.GetVolume(-7), 0);

        // An effect gets its table entry at once, even while the mixer is closed; only its samples
        // depend on the worker.
        auto effect = machine.LoadSoundEffect("queued.wav", 3, true);
        ASSERT_NE(effect, nullptr);
        EXPECT_EQ(effect->LoopCount, 3);
        EXPECT_EQ(machine.GetSoundEffect("queued.wav"), effect);
        EXPECT_EQ(machine.LoadSoundEffect("", 1, false), nullptr);
        // The cast picks the overload that looks up by chunk instead of by name.
        EXPECT_EQ(machine.GetSoundEffect(static_cast<Mix_Chunk*>(nullptr)), nullptr);

        machine.CloseAudio();
        machine.CloseAudio();
        EXPECT_EQ(machine.GetSoundEffect("queued.wav"), nullptr) << "the table is emptied";
        EXPECT_EQ(pDefInst.load(), nullptr);
    } // the destructor closes once more
    EXPECT_EQ(pDefInst.load(), nullptr);
}

TEST(SoundMachineClosed, RemovingEffects)
{
    TSoundMachine machine;
    machine.LoadSoundEffect("a.wav", 1, false);
    EXPECT_TRUE(machine.RemoveSoundEffect("a.wav"));
    EXPECT_FALSE(machine.RemoveSoundEffect("a.wav"));
    EXPECT_FALSE(machine.RemoveSoundEffect(""));
    EXPECT_FALSE(machine.RemoveSoundEffect(nullptr));
}

TEST(SoundMachineClosed, ClosingAfterSdlHasQuit)
{
    TSoundMachine machine;
    // Starts and ends SDL without any subsystem, so that CloseAudio runs when SDL is already down.
    ASSERT_EQ(SDL_Init(0), 0);
    SDL_Quit();
    machine.CloseAudio();
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
}

// With SDL's dummy audio driver, which plays into nothing.
class SoundMachineOpen : public testing::Test
{
protected:
    void SetUp() override
    {
        // SDL reads this variable when audio is initialised, so it must be set before a test calls
        // OpenAudio. The two-second file is long enough to be still playing when a test counts
        // channels.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        WriteSilentWav(dir / "silence.wav", 2000);
    }
    void TearDown() override { SDL_Quit(); }

    TempDir dir;
};

TEST_F(SoundMachineOpen, OpensOnceAndClosesAgain)
{
    // Declared before the machine so that it is destroyed after it and outlives the machine's own
    // closing.
    CapturedLog log;
    TSoundMachine machine;
    ASSERT_TRUE(machine.OpenAudio());
    EXPECT_TRUE(machine.IsOpen());
    EXPECT_EQ(pDefInst.load(), &machine);
    EXPECT_TRUE(machine.OpenAudio()) << "a second open keeps the first";
    ASSERT_TRUE(Drain(machine));
    EXPECT_EQ(log.Containing("Opened audio at 44100 Hz 16 bit").size(), 1u);

    machine.CloseAudio();
    EXPECT_FALSE(machine.IsOpen());
    EXPECT_EQ(pDefInst.load(), nullptr);
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
    EXPECT_EQ(machine.PlaySound((dir / "silence.wav").c_str()), 0) << "the mixer is closed";

    ASSERT_TRUE(machine.OpenAudio()) << "it can be opened again";
    ASSERT_TRUE(Drain(machine));
    machine.CloseAudio();
}

TEST_F(SoundMachineOpen, VolumeInPercent)
{
    TSoundMachine machine;
    ASSERT_TRUE(machine.OpenAudio());
    ASSERT_TRUE(Drain(machine));

    machine.SetVolume(50, -1);
    ASSERT_TRUE(Drain(machine));
    // 50 percent of the mixer's maximum of 128 is 64. A volume of -1 only asks and changes
    // nothing.
    EXPECT_EQ(Mix_Volume(3, -1), 64);
    EXPECT_EQ(machine.GetVolume(3), 50);
    // Channel -1 asks for the average over all channels, and they were all set to 64.
    EXPECT_EQ(machine.GetVolume(-1), 50);

    Mix_Volume(2, 100);
    // 100 of 128 is 78.125 percent, cut to 78. Mix_Volume acts directly, so no Drain is needed
    // before reading it back.
    EXPECT_EQ(machine.GetVolume(2), 78);
    machine.SetVolume(100, 2);
    ASSERT_TRUE(Drain(machine));
    EXPECT_EQ(Mix_Volume(2, -1), 128);
}

TEST_F(SoundMachineOpen, PlaySoundStartsAgainOnAnotherChannel)
{
    TSoundMachine machine;
    ASSERT_TRUE(machine.OpenAudio());
    ASSERT_TRUE(Drain(machine)) << "the worker has opened the mixer";
    std::string path = dir / "silence.wav";

    // The results are checked before Drain, the chunk and the channels only after it, when the
    // worker has loaded and started the sound.
    EXPECT_EQ(machine.PlaySound(path.c_str()), 1);
    EXPECT_EQ(machine.PlaySound(path.c_str()), 1);
    ASSERT_TRUE(Drain(machine));
    auto effect = machine.GetSoundEffect(path.c_str());
    ASSERT_NE(effect, nullptr);
    ASSERT_NE(effect->pChunk, nullptr);
    EXPECT_TRUE(effect->MultiChannelPlay);
    EXPECT_EQ(machine.GetSoundEffect(effect->pChunk), effect);
    EXPECT_EQ(Mix_Playing(-1), 2) << "loaded by PlaySound, so it may play twice at once";

    machine.StopSound(-1);
    machine.Mute();
    EXPECT_EQ(machine.PlaySound(path.c_str()), 0);
    machine.Unmute();
    machine.CloseAudio();
}

TEST_F(SoundMachineOpen, AnEffectThatMayNotOverlapPlaysOnce)
{
    TSoundMachine machine;
    ASSERT_TRUE(machine.OpenAudio());
    std::string path = dir / "silence.wav";
    // No Drain is needed after OpenAudio: the load and both plays line up in the queue behind the
    // opening, and one Drain at the end covers them.
    auto effect = machine.LoadSoundEffect(path.c_str(), 0, false);
    machine.Play(effect, -1);
    machine.Play(effect, -1);
    ASSERT_TRUE(Drain(machine));
    EXPECT_EQ(Mix_Playing(-1), 1);
    EXPECT_TRUE(effect->IsPlaying(-1));
    machine.CloseAudio();
}

TEST_F(SoundMachineOpen, AFileThatLoadsFromNowhereIsLogged)
{
    CapturedLog log;
    TSoundMachine machine;
    machine.SetAudioPath(dir.Path().string());
    ASSERT_TRUE(machine.OpenAudio());
    // The entry comes back even for a file that isn't there; a failed load shows only as a null
    // chunk once the worker has tried it.
    auto effect = machine.LoadSoundEffect("missing.wav", 1, false);
    ASSERT_TRUE(Drain(machine));
    EXPECT_EQ(effect->pChunk, nullptr);
    EXPECT_EQ(log.Containing("Can not load missing.wav(tried also " + (dir / "missing.wav") + ")").size(), 1u);

    // The second folder is where a plain name is found.
    WriteSilentWav(dir / "second.wav", 100);
    auto second = machine.LoadSoundEffect("second.wav", 1, false);
    ASSERT_TRUE(Drain(machine));
    EXPECT_NE(second->pChunk, nullptr);
    machine.CloseAudio();
}

TEST_F(SoundMachineOpen, AnActionCanPlayASound)
{
    // One object is both the action manager and the sound machine, so an action's sound plays on
    // the machine under test.
    struct App : kivra_sdl2::TActionMan, TSoundMachine
    {
    } app;
    ASSERT_TRUE(app.OpenAudio());
    ASSERT_TRUE(Drain(app));
    std::string path = dir / "silence.wav";
    app.SetActionSound("DoorBell", path);
    app.SetActionSound("AnySound", "");

    app.GenerateAction("DoorBell", nullptr, kivra_sdl2::ACTION_ANY);
    // Here the path travels as the action's parameter, while DoorBell has it from SetActionSound.
    // Both name the same file, so two channels play one effect.
    app.GenerateAction("AnySound", const_cast<char*>(path.c_str()), kivra_sdl2::ACTION_ANY);
    app.ProcessActions();
    app.ExecuteActions(kivra_sdl2::ACTION_NORMAL);
    ASSERT_TRUE(Drain(app));
    EXPECT_NE(app.GetSoundEffect(path.c_str()), nullptr);
    EXPECT_EQ(Mix_Playing(-1), 2);
    app.CloseAudio();
}

} // namespace
