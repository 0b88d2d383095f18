#pragma once
// The sound facility: short sound files played through SDL2_mixer. A worker thread "audio" opens
// the mixer and runs the queued commands (load, play, release, volume). The facility is a base of
// the application object; until OpenAudio is called nothing touches the audio device.

#include "ThreadSafeProperty.h"

#include <SDL_mixer.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <queue>
#include <set>
#include <string>
#include <thread>

namespace kivra_sdl2
{
// One loaded sound, shared by the facility's tables and the queued commands.
class TSoundEffect
{
public:
    TSoundEffect() = default;
    explicit TSoundEffect(const std::string& fileName) : FileName(fileName) {}
    TSoundEffect(const TSoundEffect&) = delete;
    TSoundEffect& operator=(const TSoundEffect&) = delete;
    ~TSoundEffect();

    // Negative channel: on any channel.
    bool IsPlaying(int channel) const;
    void SetPlaying(int channel, bool playing);

    const std::string FileName;
    Mix_Chunk* pChunk = nullptr; // owned; touched only by the worker's commands
    std::atomic<int32_t> LoopCount{1};
    std::atomic<bool> MultiChannelPlay{false};

private:
    mutable std::mutex mChannelsMutex; // the mixer's callback runs on its own thread
    std::set<int> playingOnChannels;
};

class TSoundMachine
{
public:
    TSoundMachine();
    TSoundMachine(const TSoundMachine&) = delete;
    TSoundMachine& operator=(const TSoundMachine&) = delete;
    // Virtual so the facility can find the action manager of the object it is part of.
    virtual ~TSoundMachine();

    // Starts SDL audio and the worker; true when open (also when it already was).
    bool OpenAudio();
    // Stops the worker and SDL audio; safe to call again, unopened, or after SDL_Quit.
    void CloseAudio();
    bool IsOpen() const { return AudioThread.joinable(); }

    // 1 when a play command was queued, 0 when not (muted, mixer closed, empty name).
    int PlaySound(const char* FileName, int LoopCount = -1);
    void StopSound(int channel);
    std::shared_ptr<TSoundEffect> LoadSoundEffect(const char* FileName, int LoopCount = 1,
                                                  bool MultiChannelPlay = false);
    bool RemoveSoundEffect(const char* FileName);
    std::shared_ptr<TSoundEffect> GetSoundEffect(const char* FileName);
    std::shared_ptr<TSoundEffect> GetSoundEffect(Mix_Chunk* pChunk);
    // Queues a play command on the facility that is open.
    void Play(std::shared_ptr<TSoundEffect> sound, int loops);
    void SetVolume(int percent, int channel = -1);
    int GetVolume(int channel = -1) const;
    // Plays a sound whenever the named action is raised (the action's data names the file when
    // sound is empty).
    void SetActionSound(const std::string& action, const std::string& sound);
    void QueueAudioCommand(const std::function<void()>& f);

    void Mute() { Muted = true; }
    void Unmute() { Muted = false; }
    bool IsMuted() const { return Muted; }
    void SetAudioPath(std::string path);

private:
    friend void channel_finished(int channel);

    void AudioWorkerThread();
    void ForgetChunk(Mix_Chunk* chunk);
    std::string GetAudioPath() const;

    std::atomic<bool> Muted{false};
    mutable std::mutex mAudioPathMutex;
    std::string AudioPath;
    std::atomic<bool> bShouldQuit{false};
    std::thread AudioThread;
    std::mutex mOpenCloseMutex; // OpenAudio and CloseAudio one at a time
    ThreadSafeProperty<std::queue<std::function<void()>>, std::mutex> AudioCommands;
    std::condition_variable AudioCommandConditionVariable;
    ThreadSafeProperty<std::map<std::string, std::shared_ptr<TSoundEffect>>> SoundEffects;
    std::mutex mSoundEffectMapMutex;
    std::map<Mix_Chunk*, std::shared_ptr<TSoundEffect>> SoundEffectMap;
};

// The facility opened last; null when none is open.
extern std::atomic<TSoundMachine*> pDefInst;

// The mixer's channel-finished callback.
void channel_finished(int channel);
void MyAudioCallback(void* userdata, Uint8* stream, int len);
} // namespace kivra_sdl2
