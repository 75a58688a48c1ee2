#pragma once

// Test doubles for the capture: a scripted device system and an input engine fed from a
// WAV file, delivering its samples on a thread of its own as the sound server would.

#include "audio/devices/audio_device_system.h"

#include <QString>

#include <sndfile.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace venkal::testing {

// Interleaved float samples read from a sound file.
struct SoundFile {
    double sampleRate = 0;
    int channels = 0;
    std::vector<float> samples;
    int frames() const { return channels ? int(samples.size() / size_t(channels)) : 0; }

    static SoundFile read(const QString& path)
    {
        SoundFile file;
        SF_INFO info {};
        SNDFILE* handle = sf_open(path.toLocal8Bit().constData(), SFM_READ, &info);
        if (!handle)
            return file;
        file.sampleRate = info.samplerate;
        file.channels = info.channels;
        file.samples.resize(size_t(info.frames) * size_t(info.channels));
        sf_readf_float(handle, file.samples.data(), info.frames);
        sf_close(handle);
        return file;
    }
};

// Delivers a file's samples through the tap on its own thread once started, in buffers of
// the requested size (or `burstFrames` when set), each a buffer's duration after the last
// (back to back with `burstWithoutPause`), then stays quiet until stopped.
class FileFedInputEngine final : public AudioInputEngine {
public:
    explicit FileFedInputEngine(SoundFile file, AudioStreamFormat hardware = {})
        : m_file(std::move(file))
    {
        m_tapFormat = { m_file.sampleRate, m_file.channels, true };
        m_hardware = hardware.channelCount || hardware.sampleRate ? hardware : m_tapFormat;
    }
    ~FileFedInputEngine() override { stop(); }

    AudioStreamFormat tapFormat() const override { return m_tapFormat; }
    AudioStreamFormat hardwareFormat() const override { return m_hardware; }
    void installTap(int bufferFrames, std::function<void(const AudioTapBuffer&)> tap) override
    {
        std::lock_guard guard(m_lock);
        m_bufferFrames = bufferFrames;
        m_tap = std::move(tap);
    }
    void removeTap() override
    {
        std::lock_guard guard(m_lock);
        m_tap = nullptr;
    }
    void setConfigurationChangeHandler(std::function<void()> handler) override
    {
        std::lock_guard guard(m_lock);
        m_changed = std::move(handler);
    }
    Result<Done, AudioRecordingFailure> start() override
    {
        if (startFailure)
            return Unexpected { *startFailure };
        m_running = true;
        m_thread = std::thread([this] { run(); });
        return Done {};
    }
    void stop() override
    {
        {
            std::lock_guard guard(m_stopLock);
            m_running = false;
        }
        m_stopped.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }

    // As the server does when the user picks another default input.
    void changeConfiguration()
    {
        std::function<void()> handler;
        {
            std::lock_guard guard(m_lock);
            handler = m_changed;
        }
        if (handler)
            handler();
    }
    bool finishedFeeding() const { return m_fed; }

    std::optional<AudioRecordingFailure> startFailure;
    int burstFrames = 0;         // one buffer of this many frames instead of the tap size
    bool burstWithoutPause = false;  // hand buffers over back to back

private:
    void run()
    {
        int offset = 0;
        const int total = m_file.frames();
        while (m_running && offset < total) {
            int size = 0;
            {
                std::lock_guard guard(m_lock);
                if (!m_tap)
                    break;
                size = std::min(burstFrames > 0 ? burstFrames : m_bufferFrames, total - offset);
                m_tap(AudioTapBuffer { m_file.samples.data() + size_t(offset) * size_t(m_file.channels), size,
                    m_file.channels });
                offset += size;
            }
            // As a sound server does, the next buffer comes once this one's audio has been heard.
            // Fed faster, the feed outruns any conversion and only the capture's backlog bound
            // stands between it and the end of the take; in time, the bound means what it means
            // to the product (about half a minute of audio).
            if (!burstWithoutPause)
                waitOneBuffer(size);
        }
        m_fed = true;
        std::unique_lock guard(m_stopLock);
        m_stopped.wait(guard, [this] { return !m_running; });
    }

    // Waits a buffer's duration, or less when the engine stops.
    void waitOneBuffer(int frames)
    {
        if (m_file.sampleRate <= 0)
            return;
        const auto due = std::chrono::steady_clock::now()
            + std::chrono::microseconds(std::llround(frames * 1e6 / m_file.sampleRate));
        std::unique_lock guard(m_stopLock);
        m_stopped.wait_until(guard, due, [this] { return !m_running; });
    }

    SoundFile m_file;
    AudioStreamFormat m_tapFormat;
    AudioStreamFormat m_hardware;
    std::mutex m_lock;
    int m_bufferFrames = 1024;
    std::function<void(const AudioTapBuffer&)> m_tap;
    std::function<void()> m_changed;
    std::atomic<bool> m_running { false };
    std::atomic<bool> m_fed { false };
    // The feeding thread's pauses end at once when the engine stops.
    std::mutex m_stopLock;
    std::condition_variable m_stopped;
    std::thread m_thread;
};

// A device list and default input that tests script; setting the default can fail, lag
// behind its read-back or be ignored.
class FakeAudioDeviceSystem final : public AudioDeviceSystem {
public:
    std::vector<AudioInputDeviceInfo> allInputDevices() override
    {
        std::lock_guard guard(m_lock);
        return devices;
    }
    std::optional<AudioInputDeviceInfo> currentDefaultInputDevice() override
    {
        std::lock_guard guard(m_lock);
        ++defaultReads;
        if (pendingDefault && --readsUntilApplied <= 0) {
            defaultUID = *pendingDefault;
            pendingDefault.reset();
        }
        // The match is built in the optional itself: a copy of the loop's variable returned
        // through the optional was read by GCC 12's flow analysis of an optimised build as an
        // uninitialised QString.
        std::optional<AudioInputDeviceInfo> current;
        for (const AudioInputDeviceInfo& device : devices) {
            if (device.uid == defaultUID) {
                current.emplace(device);
                current->isDefaultInput = true;
                break;
            }
        }
        return current;
    }
    std::int32_t setDefaultInputDevice(const AudioInputDeviceInfo& device) override
    {
        std::lock_guard guard(m_lock);
        setCalls.push_back(device.uid.value_or(QString()));
        if (setStatus != 0)
            return setStatus;
        if (readBackLag > 0) {
            pendingDefault = device.uid;
            readsUntilApplied = readBackLag;
        } else {
            defaultUID = device.uid;
        }
        return 0;
    }
    bool isClamshellClosed() override { return false; }
    std::unique_ptr<AudioInputEngine> makeInputEngine() override
    {
        std::lock_guard guard(m_lock);
        if (!engineFactory)
            return nullptr;
        auto engine = engineFactory();
        lastEngine = engine.get();
        return engine;
    }

    void setDefault(const QString& uid)
    {
        std::lock_guard guard(m_lock);
        defaultUID = uid;
        pendingDefault.reset();
    }
    std::optional<QString> currentDefaultUID()
    {
        std::lock_guard guard(m_lock);
        return defaultUID;
    }

    static AudioInputDeviceInfo device(std::uint32_t id, const QString& uid, const QString& name)
    {
        AudioInputDeviceInfo info;
        info.id = id;
        info.uid = uid;
        info.name = name;
        info.sampleRateHz = 48000;
        info.inputChannelCount = 2;
        return info;
    }

    std::mutex m_lock;
    std::vector<AudioInputDeviceInfo> devices;
    std::optional<QString> defaultUID;
    std::int32_t setStatus = 0;
    int readBackLag = 0;  // reads that still show the old default after a set
    std::optional<QString> pendingDefault;
    int readsUntilApplied = 0;
    int defaultReads = 0;
    std::vector<QString> setCalls;
    std::function<std::unique_ptr<AudioInputEngine>()> engineFactory;
    AudioInputEngine* lastEngine = nullptr;
};

}  // namespace venkal::testing
