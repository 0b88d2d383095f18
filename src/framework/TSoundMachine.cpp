/*
 * Plays named sound files through SDL_mixer, with one worker thread that opens the mixer, feeds it
 * and closes it. Loading, playing, releasing and setting the volume become closures on a queue
 * that the worker drains in order, so these commands can use an effect's chunk pointer without a
 * lock. Effects are shared between two tables with separate locks: one by file name for callers,
 * one by chunk for the mixer's callback. Halting a channel and reading the volume go straight to
 * the mixer from the caller's thread. OpenAudio must run before queued work is carried out, and
 * CloseAudio lets that work finish before it joins the worker.
 */
#include "TSoundMachine.h"

#include "TActionMan.h"
#include "TLogManager.h"


#include <SDL.h>

#include <cstdio>
#include <pthread.h>

namespace kivra_sdl2
{
std::atomic<TSoundMachine*> pDefInst{nullptr};

// ---------------------------------------------------------------------------------------------
// TSoundEffect

TSoundEffect::~TSoundEffect()
{
    // Null when no load succeeded or a command has already released the chunk; those commands
    // reset the pointer so that it is not freed again here.
    if (pChunk)
        Mix_FreeChunk(pChunk);
}

bool TSoundEffect::IsPlaying(int channel) const
{
    std::lock_guard<std::mutex> lock(mChannelsMutex);
    if (channel < 0)
        return !playingOnChannels.empty();
    return playingOnChannels.count(channel) != 0;
}

void TSoundEffect::SetPlaying(int channel, bool playing)
{
    std::lock_guard<std::mutex> lock(mChannelsMutex);
    // A set rather than a counter: marking a channel twice or clearing one that is not marked
    // changes nothing.
    if (playing)
        playingOnChannels.insert(channel);
    else
        playingOnChannels.erase(channel);
}

// ---------------------------------------------------------------------------------------------
// Mixer callbacks

void channel_finished(int channel)
{
    // The mixer passes only a channel number, so the effect is found in two steps, channel to
    // chunk and chunk to effect. Without an open facility, or for a chunk no longer in the table,
    // nothing is marked.
    TSoundMachine* machine = pDefInst.load();
    if (!machine)
        return;
    if (auto effect = machine->GetSoundEffect(Mix_GetChunk(channel)))
        effect->SetPlaying(channel, false);
}

void MyAudioCallback(void*, Uint8*, int) {}

// ---------------------------------------------------------------------------------------------
// TSoundMachine

TSoundMachine::TSoundMachine() = default;

TSoundMachine::~TSoundMachine()
{
    // The worker uses this object's queue, mutexes and tables, so it has to be joined before the
    // members are destroyed.
    CloseAudio();
}

bool TSoundMachine::OpenAudio()
{
    std::lock_guard<std::mutex> openClose(mOpenCloseMutex);
    // A joinable thread is the sign of an open facility, which makes a second call a successful
    // no-op.
    if (AudioThread.joinable())
        return true;

    if (SDL_Init(SDL_INIT_AUDIO) < 0)
        logman::WriteLog(5, 0, "Can not open audio device...");
    else
        logman::WriteLog(0, 0, "Opening audio device...");
    // A failed SDL_Init is only logged above; whether the audio subsystem is actually up decides
    // if the worker starts.
    if (SDL_WasInit(SDL_INIT_AUDIO) == 0)
    {
        logman::WriteLog(5, 0, "Can not init SDL_AUDIO subsystem. Audio won't be available.");
        return false;
    }

    int drivers = SDL_GetNumAudioDrivers();
    logman::WriteLog(1, 0, "[SDL] %d audio backends compiled into SDL:", drivers);
    for (int i = 0; i < drivers; ++i)
        logman::WriteLog(1, 0, " '%s'", SDL_GetAudioDriver(i));
    const char* current = SDL_GetCurrentAudioDriver();
    std::printf("[SDL] Audio driver: %s", current ? current : "");
    std::fflush(stdout);
    int devices = SDL_GetNumAudioDevices(0);
    logman::WriteLog(1, 0, "[SDL] %d audio devices:", devices);
    for (int i = 0; i < devices; ++i)
    {
        const char* name = SDL_GetAudioDeviceName(i, 0);
        logman::WriteLog(1, 0, " '%s'", name ? name : "");
    }

    SDL_version compiled;
    SDL_MIXER_VERSION(&compiled);
    const SDL_version* linked = Mix_Linked_Version();
    if (linked && (linked->major != compiled.major || linked->minor != compiled.minor || linked->patch != compiled.patch))
    {
        logman::WriteLog(4, 0, "SDL_MIXER WARINING:");
        logman::WriteLog(4, 0, "**compiled with SDL_mixer version: %d.%d.%d", compiled.major, compiled.minor,
                         compiled.patch);
        logman::WriteLog(4, 0, "**running with SDL_mixer version: %d.%d.%d", linked->major, linked->minor,
                         linked->patch);
    }

    // An earlier CloseAudio leaves this flag set, and a new worker would then quit as soon as its
    // queue was empty.
    bShouldQuit = false;
    AudioThread = std::thread([this] {
        pthread_setname_np(pthread_self(), "audio");
        AudioWorkerThread();
    });
    // Play and the callback find the facility through this pointer. The worker may still be
    // opening the mixer at this point, so true means the thread was started; a mixer that fails to
    // open shows in the log and in PlaySound returning 0.
    pDefInst = this;
    return true;
}

void TSoundMachine::AudioWorkerThread()
{
    if (Mix_OpenAudio(44100, 0x8010, 2, 1024) != 0)
        logman::WriteLog(5, 0, "Could not open audio device.: %s", SDL_GetError());
    int frequency = 0;
    Uint16 format = 0;
    int channels = 0;
    Mix_QuerySpec(&frequency, &format, &channels);
    // SDL keeps the sample size in the low byte of the format: 0x8010 & 0xFF is 16 bits.
    logman::WriteLog(5, 0, "Opened audio at %d Hz %d bit %s", frequency, format & 0xFF,
                     channels < 2 ? "mono" : channels == 2 ? "stereo" : "surround");
    // At most 16 sounds play at once; Play asks for any free channel and drops the sound when
    // there is none.
    Mix_AllocateChannels(16);
    Mix_ChannelFinished(channel_finished);
    Mix_Volume(-1, 128);

    while (true)
    {
        std::queue<std::function<void()>> commands;
        {
            std::unique_lock<std::mutex> lock(AudioCommands.native());
            AudioCommandConditionVariable.wait(lock, [this] { return bShouldQuit.load() || !AudioCommands->empty(); });
            // Here & yields the wrapped queue itself, not an address. Taking the whole batch lets
            // the commands run without the lock, so a command may queue further ones.
            std::swap(commands, &AudioCommands);
        }
        // Commands queued before the close still run.
        while (!commands.empty())
        {
            if (commands.front())
                commands.front()();
            commands.pop();
        }
        // The queue is checked again under its lock, because a command that just ran may have
        // queued another; the worker leaves only once nothing is waiting.
        if (bShouldQuit)
        {
            std::lock_guard<std::mutex> lock(AudioCommands.native());
            if (AudioCommands->empty())
                break;
        }
    }
    // The callback is removed first so that closing the mixer no longer calls into this facility.
    Mix_ChannelFinished(nullptr);
    Mix_CloseAudio();
    std::lock_guard<std::mutex> lock(mSoundEffectMapMutex);
    SoundEffectMap.clear();
}

void TSoundMachine::CloseAudio()
{
    std::lock_guard<std::mutex> openClose(mOpenCloseMutex);
    {
        ScopedLock lock(SoundEffects);
        SoundEffects->clear();
    }
    if (AudioThread.joinable())
    {
        {
            std::lock_guard<std::mutex> lock(AudioCommands.native());
            // Set under the queue's mutex so the change cannot fall between the worker's test of
            // its condition and its sleep, where the notification would be lost and the join would
            // never return.
            bShouldQuit = true;
        }
        AudioCommandConditionVariable.notify_all();
        // CloseAudio must not be called from a queued command, since the worker cannot join
        // itself.
        AudioThread.join();
    }
    TSoundMachine* self = this;
    // Cleared only if it still points here, so closing one facility leaves another that was opened
    // later in place.
    pDefInst.compare_exchange_strong(self, nullptr);
    if (SDL_WasInit(SDL_INIT_AUDIO) != 0)
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

int TSoundMachine::PlaySound(const char* FileName, int LoopCount)
{
    // Muting is checked only here: sounds already playing and direct calls to Play are not
    // affected.
    if (Muted || !FileName || !*FileName)
        return 0;
    int frequency = 0;
    Uint16 format = 0;
    int channels = 0;
    // Mix_QuerySpec returns 0 while the mixer is not open.
    if (Mix_QuerySpec(&frequency, &format, &channels) == 0)
        return 0;
    auto effect = GetSoundEffect(FileName);
    // A sound loaded on demand stores 0 for a LoopCount of -1, and Play then reads that stored
    // value, so it is heard once. An effect loaded earlier with a count of 1 is heard twice for
    // the same call, as the mixer counts repeats.
    if (!effect)
        effect = LoadSoundEffect(FileName, LoopCount == -1 ? 0 : LoopCount, true);
    if (!effect)
        return 0;
    Play(effect, LoopCount);
    return 1;
}

void TSoundMachine::StopSound(int channel)
{
    // -1 halts all channels and lower values are ignored. This bypasses the queue, so a play
    // command still waiting there starts afterwards.
    if (channel >= -1)
        Mix_HaltChannel(channel);
}

std::shared_ptr<TSoundEffect> TSoundMachine::LoadSoundEffect(const char* FileName, int LoopCount,
                                                             bool MultiChannelPlay)
{
    if (!FileName || !*FileName)
        return nullptr;
    std::shared_ptr<TSoundEffect> effect;
    {
        ScopedLock lock(SoundEffects);
        auto& effects = &SoundEffects;
        auto found = effects.find(FileName);
        if (found != effects.end())
        {
            effect = found->second;
        }
        else
        {
            effect = std::make_shared<TSoundEffect>(FileName);
            effects[FileName] = effect;
        }
    }
    // An effect already in the table is reused, so these settings also change it for its other
    // holders, at once and before the reload has run.
    effect->LoopCount = LoopCount;
    effect->MultiChannelPlay = MultiChannelPlay;
    // The effect is returned before its file is read, and a failed load shows only as a null
    // chunk. The captured pointer keeps the effect alive even if its name is removed meanwhile.
    QueueAudioCommand([this, effect] {
        if (effect->pChunk)
        {
            // Taken out of the table before the free, so the callback cannot reach the effect
            // through a dead chunk address.
            ForgetChunk(effect->pChunk);
            Mix_FreeChunk(effect->pChunk);
            effect->pChunk = nullptr;
        }
        std::string secondPath = GetAudioPath() + "/" + effect->FileName;
        Mix_Chunk* chunk = Mix_LoadWAV_RW(SDL_RWFromFile(effect->FileName.c_str(), "rb"), 1);
        if (!chunk)
            chunk = Mix_LoadWAV_RW(SDL_RWFromFile(secondPath.c_str(), "rb"), 1);
        if (!chunk)
        {
            logman::WriteLog(5, 0, "Can not load %s(tried also %s) : %s", effect->FileName.c_str(),
                             secondPath.c_str(), SDL_GetError());
            return;
        }
        effect->pChunk = chunk;
        std::lock_guard<std::mutex> lock(mSoundEffectMapMutex);
        SoundEffectMap[chunk] = effect;
    });
    return effect;
}

bool TSoundMachine::RemoveSoundEffect(const char* FileName)
{
    if (!FileName || !*FileName)
        return false;
    std::shared_ptr<TSoundEffect> effect;
    {
        ScopedLock lock(SoundEffects);
        auto found = SoundEffects->find(FileName);
        if (found == SoundEffects->end())
            return false;
        effect = found->second;
        SoundEffects->erase(found);
    }
    // Freed in queue order: plays queued earlier still find the chunk, later ones see null and do
    // nothing.
    QueueAudioCommand([this, effect] {
        if (!effect->pChunk)
            return;
        ForgetChunk(effect->pChunk);
        Mix_FreeChunk(effect->pChunk);
        effect->pChunk = nullptr;
    });
    return true;
}

void TSoundMachine::ForgetChunk(Mix_Chunk* chunk)
{
    std::lock_guard<std::mutex> lock(mSoundEffectMapMutex);
    SoundEffectMap.erase(chunk);
}

std::shared_ptr<TSoundEffect> TSoundMachine::GetSoundEffect(const char* FileName)
{
    if (!FileName || !*FileName)
        return nullptr;
    ScopedLock lock(SoundEffects);
    auto found = SoundEffects->find(FileName);
    return found == SoundEffects->end() ? nullptr : found->second;
}

std::shared_ptr<TSoundEffect> TSoundMachine::GetSoundEffect(Mix_Chunk* pChunk)
{
    if (!pChunk)
        return nullptr;
    std::lock_guard<std::mutex> lock(mSoundEffectMapMutex);
    auto found = SoundEffectMap.find(pChunk);
    return found == SoundEffectMap.end() ? nullptr : found->second;
}

void TSoundMachine::Play(std::shared_ptr<TSoundEffect> sound, int loops)
{
    TSoundMachine* machine = pDefInst.load();
    if (!machine || !sound)
        return;
    machine->QueueAudioCommand([sound, loops] {
        if (!sound->pChunk)
            return;
        if (sound->IsPlaying(-1) && !sound->MultiChannelPlay)
            return;
        // The stored count replaces a loops value of -1; the last argument sets no time limit. A
        // negative result means no channel was started, so nothing is marked.
        int channel = Mix_PlayChannelTimed(-1, sound->pChunk, loops == -1 ? sound->LoopCount.load() : loops, -1);
        if (channel >= 0)
            sound->SetPlaying(channel, true);
    });
}

void TSoundMachine::SetVolume(int percent, int channel)
{
    // Maps percent to the mixer's 0 to 128 scale and drops the fraction: 50 gives 64, 33 gives 42.
    int volume = static_cast<int>(128.0 * (percent / 100.0));
    QueueAudioCommand([channel, volume] { Mix_Volume(channel, volume); });
}

int TSoundMachine::GetVolume(int channel) const
{
    if (channel < -1)
        return 0;
    // A volume of -1 only queries. Truncating both ways can lose a point: 33 percent is stored as
    // 42 and read back as 32.
    return static_cast<int>(100.0 * (Mix_Volume(channel, -1) / 128.0));
}

void TSoundMachine::SetActionSound(const std::string& action, const std::string& sound)
{
    // Works only when the complete object is also a TActionMan; otherwise the call does nothing.
    auto* actions = dynamic_cast<TActionMan*>(this);
    if (!actions)
        return;
    auto play = [this, sound](std::string, void* data) {
        if (!sound.empty())
            PlaySound(sound.c_str(), -1);
        else if (data)
            PlaySound(static_cast<const char*>(data), -1);
    };
    actions->AddActionListener(action, new TahLambda(play, TActionHandler::ahtExecuteEndless), ACTION_NORMAL);
}

// Without a worker the commands stay queued and run once OpenAudio starts one.
void TSoundMachine::QueueAudioCommand(const std::function<void()>& f)
{
    {
        std::lock_guard<std::mutex> lock(AudioCommands.native());
        AudioCommands->push(f);
    }
    AudioCommandConditionVariable.notify_one();
}

void TSoundMachine::SetAudioPath(std::string path)
{
    // Load commands read the path on the worker, when they run and not when they are queued.
    std::lock_guard<std::mutex> lock(mAudioPathMutex);
    AudioPath = std::move(path);
}

std::string TSoundMachine::GetAudioPath() const
{
    std::lock_guard<std::mutex> lock(mAudioPathMutex);
    return AudioPath;
}
} // namespace kivra_sdl2
