#include "platform/music_stream.h"

#include <mpg123.h>

#include <vector>

#include "platform/audio_device.h"

namespace {

// Four buffers of 16384 frames hold about 1.5 s at 44.1 kHz: enough to ride
// out a slow frame (the queue is refilled once a frame).
constexpr int kQueueBuffers = 4;
constexpr size_t kFramesPerBuffer = 16384;

bool g_libraryReady = false;

bool LibraryReady() {
    if (!g_libraryReady) g_libraryReady = mpg123_init() == MPG123_OK;
    return g_libraryReady;
}

enum class PlayMode { Stopped, Playing, Paused };

}  // namespace

struct MusicStream::State {
    mpg123_handle* decoder = nullptr;
    std::vector<uint8_t> image;
    uint32_t source = 0;
    uint32_t buffers[kQueueBuffers] = {};
    bool haveAl = false;
    int channels = 2;
    long rate = 44100;
    bool loop = false;
    bool ended = false;  // the decoder reached the end and no repeat follows
    PlayMode mode = PlayMode::Stopped;
    float gain = 1.0f;
    std::vector<int16_t> pcm;

    ~State() { Release(); }

    void Release() {
        if (haveAl) {
            AudioDevice_DeleteSources(&source, 1);
            AudioDevice_DeleteBuffers(buffers, kQueueBuffers);
            haveAl = false;
        }
        if (decoder != nullptr) mpg123_delete(decoder);
        decoder = nullptr;
    }

    // Puts the decoder at the start of the image: a fresh feed of the whole
    // image (the feed reader keeps its own copy of what it was given).
    bool Rewind() {
        if (mpg123_open_feed(decoder) != MPG123_OK) return false;
        return mpg123_feed(decoder, image.data(), image.size()) == MPG123_OK;
    }

    // Finds the format (the decoder reads as far as it needs); false when
    // the image has no MP3 audio in a form we play.
    bool ReadFormat() {
        int encoding = 0;
        if (mpg123_getformat(decoder, &rate, &channels, &encoding) != MPG123_OK) return false;
        return rate > 0 && (channels == 1 || channels == 2) && encoding == MPG123_ENC_SIGNED_16;
    }

    // Fills `pcm` with up to one buffer of frames; repeats from the start
    // when looping.  The number of frames decoded.
    size_t Decode() {
        const size_t want = kFramesPerBuffer * channels * sizeof(int16_t);
        pcm.resize(kFramesPerBuffer * channels);
        size_t have = 0;
        int restarts = 0;
        while (have < want && !ended) {
            size_t done = 0;
            int result = mpg123_read(decoder, reinterpret_cast<unsigned char*>(pcm.data()) + have, want - have, &done);
            have += done;
            if (result == MPG123_OK || result == MPG123_NEW_FORMAT) continue;
            // The end of the image (or a damaged frame we cannot pass).
            if (loop && restarts++ < 2 && Rewind() && ReadFormat()) continue;
            ended = true;
        }
        return have / (channels * sizeof(int16_t));
    }

    // Decodes into `buffer` and queues it; false when nothing was left.
    bool FillAndQueue(uint32_t buffer) {
        size_t frames = Decode();
        if (frames == 0) return false;
        AudioDevice_FillBuffer(buffer, pcm.data(), frames, channels, static_cast<int>(rate));
        AudioDevice_Queue(source, buffer);
        return true;
    }

    void Unqueue() {
        AudioDevice_Stop(source);
        AudioDevice_SetBuffer(source, 0);  // also takes back every queued buffer
    }
};

MusicStream::MusicStream() = default;
MusicStream::~MusicStream() = default;

bool MusicStream::Open(const uint8_t* image, size_t length, std::string* error) {
    Close();
    if (!AudioDevice_IsOpen()) {
        *error = "no sound device";
        return false;
    }
    if (!LibraryReady()) {
        *error = "the MP3 decoder does not start";
        return false;
    }
    auto state = std::make_unique<State>();
    int result = MPG123_OK;
    state->decoder = mpg123_new(nullptr, &result);
    if (state->decoder == nullptr) {
        *error = mpg123_plain_strerror(result);
        return false;
    }
    mpg123_param(state->decoder, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
    mpg123_format_none(state->decoder);
    const long* rates = nullptr;
    size_t rateCount = 0;
    mpg123_rates(&rates, &rateCount);
    for (size_t i = 0; i < rateCount; ++i)
        mpg123_format(state->decoder, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    state->image.assign(image, image + length);
    if (length == 0 || !state->Rewind() || !state->ReadFormat()) {
        *error = "not an MP3 file";
        return false;
    }
    if (!AudioDevice_GenSources(&state->source, 1)) {
        *error = "no sound source";
        return false;
    }
    if (!AudioDevice_GenBuffers(state->buffers, kQueueBuffers)) {
        AudioDevice_DeleteSources(&state->source, 1);
        *error = "no sound buffer";
        return false;
    }
    state->haveAl = true;
    AudioDevice_SetRelative(state->source, true);
    AudioDevice_SetPosition(state->source, 0, 0, 0);
    m_state = std::move(state);
    return true;
}

void MusicStream::Close() { m_state.reset(); }

bool MusicStream::IsOpen() const { return m_state != nullptr; }

void MusicStream::Play(bool loop) {
    if (!m_state) return;
    State& s = *m_state;
    s.Unqueue();
    s.loop = loop;
    s.ended = false;
    if (!s.Rewind() || !s.ReadFormat()) return;
    for (uint32_t buffer : s.buffers)
        if (!s.FillAndQueue(buffer)) break;
    SetGain(s.gain);
    AudioDevice_Play(s.source);
    s.mode = PlayMode::Playing;
}

void MusicStream::Pause() {
    if (!m_state || m_state->mode != PlayMode::Playing) return;
    AudioDevice_Pause(m_state->source);
    m_state->mode = PlayMode::Paused;
}

void MusicStream::Resume() {
    if (!m_state || m_state->mode != PlayMode::Paused) return;
    AudioDevice_Play(m_state->source);
    m_state->mode = PlayMode::Playing;
}

void MusicStream::Stop() {
    if (!m_state) return;
    m_state->Unqueue();
    m_state->mode = PlayMode::Stopped;
    m_state->ended = false;
}

void MusicStream::SetGain(float gain) {
    if (!m_state) return;
    m_state->gain = gain;
    // The listener's gain scales every source; music keeps its own level
    // apart from it, so that the master gain does not count twice.
    float listener = AudioDevice_ListenerGainValue();
    AudioDevice_SetGain(m_state->source, listener > 0 ? gain / listener : 0.0f);
}

const char* MusicStream::Mode() const {
    if (!m_state) return "stopped";
    switch (m_state->mode) {
        case PlayMode::Playing: return "playing";
        case PlayMode::Paused: return "paused";
        default: return "stopped";
    }
}

void MusicStream::Update() {
    if (!m_state || m_state->mode != PlayMode::Playing) return;
    State& s = *m_state;
    bool queued = false;
    for (int n = AudioDevice_Processed(s.source); n > 0; --n) {
        uint32_t buffer = AudioDevice_Unqueue(s.source);
        if (buffer == 0) break;
        if (!s.ended && s.FillAndQueue(buffer)) queued = true;
    }
    if (AudioDevice_State(s.source) == SourceState::Stopped) {
        // Ran dry: either the music is over, or a late frame let the queue
        // empty and the source stopped with more to come.
        if (s.ended && !queued) {
            s.Unqueue();
            s.mode = PlayMode::Stopped;
        } else {
            AudioDevice_Play(s.source);
        }
    }
}
