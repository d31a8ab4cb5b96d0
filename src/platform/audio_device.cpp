#include "platform/audio_device.h"

#include <AL/al.h>
#include <AL/alut.h>

#include <cstring>
#include <set>

#include "foundation/console.h"

namespace {

bool g_open = false;
float g_listenerGain = 1.0f;
// The loader error of an image refused before the loader saw it; pending
// like the loader's own until taken.
int32_t g_imageError = 0;
// What this layer made and has not deleted; deleted at close, so that nothing
// outlives the context it belongs to.
std::set<ALuint> g_buffers;
std::set<ALuint> g_sources;

ALenum PcmFormat(int channels) { return channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16; }

// An error an earlier call left pending would read as this call's failure
// (and a pool or a stream would be given up for it): the calls that judge
// their own success clear it first.
void ClearStaleError() { alGetError(); }

uint32_t U32Le(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
uint32_t U32Be(const uint8_t* p) { return p[3] | p[2] << 8 | p[1] << 16 | static_cast<uint32_t>(p[0]) << 24; }

// A RIFF WAVE image: the header, then chunks of an id, a size and that many
// bytes (and a pad byte after an odd size), up to the "data" chunk, which
// the loader reads whole.
bool WavIsWhole(const uint8_t* image, size_t length) {
    if (length < 12) return false;
    for (size_t at = 12;;) {
        if (length - at < 8) return false;
        uint32_t size = U32Le(image + at + 4);
        if (length - at - 8 < size) return false;
        if (memcmp(image + at, "data", 4) == 0) return true;
        at += 8 + static_cast<size_t>(size) + (size & 1);
        if (at > length) return false;
    }
}

// An AU image: a 24-byte header whose data offset and length must lie
// within the image.  A length of all ones means "to the end", which the
// loader reckons as the image's length less the offset and the header once
// more: an image shorter than that would have it ask for an impossible size.
bool AuIsWhole(const uint8_t* image, size_t length) {
    constexpr size_t kHeaderBytes = 24;
    if (length < kHeaderBytes) return false;
    uint32_t offset = U32Be(image + 4);
    uint32_t size = U32Be(image + 8);
    if (offset < kHeaderBytes || offset > length) return false;
    if (size == 0xffffffffu) return length - offset >= kHeaderBytes;
    return size <= length - offset;
}

}  // namespace

bool AudioDevice_ImageIsWhole(const uint8_t* image, size_t length) {
    // The loader reads an image in memory without counting what it has
    // read: a chunk or header that claims more bytes than the image holds
    // sends it past the end.  So the image is walked first as it will walk it.
    if (length >= 4 && memcmp(image, "RIFF", 4) == 0) return WavIsWhole(image, length);
    if (length >= 4 && memcmp(image, ".snd", 4) == 0) return AuIsWhole(image, length);
    return true;
}

bool AudioDevice_Open() {
    if (g_open) return true;
    if (!alutInit(nullptr, nullptr)) {
        dbg_csol.Output("ALUT Error : %s\n", alutGetErrorString(alutGetError()));
        return false;
    }
    g_open = true;
    g_listenerGain = 1.0f;
    return true;
}

void AudioDevice_Close() {
    if (!g_open) return;
    for (ALuint source : g_sources) {
        alSourceStop(source);
        alSourcei(source, AL_BUFFER, 0);
        alDeleteSources(1, &source);
    }
    for (ALuint buffer : g_buffers) alDeleteBuffers(1, &buffer);
    g_sources.clear();
    g_buffers.clear();
    alGetError();
    alutExit();
    g_open = false;
}

bool AudioDevice_IsOpen() { return g_open; }

int32_t AudioDevice_TakeError() { return g_open ? static_cast<int32_t>(alGetError()) : 0; }
int32_t AudioDevice_TakeLoaderError() {
    int32_t error = static_cast<int32_t>(alutGetError());
    if (g_imageError != 0) error = g_imageError;
    g_imageError = 0;
    return error;
}
const char* AudioDevice_LoaderErrorText(int32_t error) { return alutGetErrorString(static_cast<ALenum>(error)); }

uint32_t AudioDevice_BufferFromImage(const uint8_t* image, size_t length) {
    if (!g_open || image == nullptr || length == 0 || length > 0x7fffffff) return 0;
    if (!AudioDevice_ImageIsWhole(image, length)) {
        g_imageError = ALUT_ERROR_CORRUPT_OR_TRUNCATED_DATA;
        return 0;
    }
    ALuint buffer = alutCreateBufferFromFileImage(image, static_cast<ALsizei>(length));
    if (buffer != AL_NONE) g_buffers.insert(buffer);
    return buffer;
}

uint32_t AudioDevice_BufferFromPcm(const int16_t* samples, size_t frames, int channels, int rate) {
    if (!g_open) return 0;
    ALuint buffer = 0;
    ClearStaleError();
    alGenBuffers(1, &buffer);
    if (alGetError() != AL_NO_ERROR) return 0;
    g_buffers.insert(buffer);
    AudioDevice_FillBuffer(buffer, samples, frames, channels, rate);
    return buffer;
}

void AudioDevice_DeleteBuffer(uint32_t buffer) {
    if (!g_open || g_buffers.erase(buffer) == 0) return;
    alDeleteBuffers(1, &buffer);
}

bool AudioDevice_BufferInfo(uint32_t buffer, BufferInfo* info) {
    if (!g_open) return false;
    ClearStaleError();
    alGetBufferi(buffer, AL_SIZE, &info->size);
    alGetBufferi(buffer, AL_BITS, &info->bits);
    alGetBufferi(buffer, AL_CHANNELS, &info->channels);
    alGetBufferi(buffer, AL_FREQUENCY, &info->frequency);
    return alGetError() == AL_NO_ERROR;
}

bool AudioDevice_GenBuffers(uint32_t* buffers, int count) {
    if (!g_open || count <= 0) return false;
    ClearStaleError();
    alGenBuffers(count, buffers);
    if (alGetError() != AL_NO_ERROR) return false;
    for (int i = 0; i < count; ++i) g_buffers.insert(buffers[i]);
    return true;
}

void AudioDevice_DeleteBuffers(const uint32_t* buffers, int count) {
    for (int i = 0; i < count; ++i) AudioDevice_DeleteBuffer(buffers[i]);
}

void AudioDevice_FillBuffer(uint32_t buffer, const int16_t* samples, size_t frames, int channels, int rate) {
    if (!g_open) return;
    alBufferData(buffer, PcmFormat(channels), samples, static_cast<ALsizei>(frames * channels * sizeof(int16_t)),
                 rate);
}

bool AudioDevice_GenSources(uint32_t* sources, int count) {
    if (!g_open || count <= 0) return false;
    ClearStaleError();
    alGenSources(count, sources);
    if (alGetError() != AL_NO_ERROR) return false;
    for (int i = 0; i < count; ++i) g_sources.insert(sources[i]);
    return true;
}

void AudioDevice_DeleteSources(const uint32_t* sources, int count) {
    if (!g_open) return;
    for (int i = 0; i < count; ++i) {
        ALuint source = sources[i];
        if (g_sources.erase(source) == 0) continue;
        alSourceStop(source);
        alSourcei(source, AL_BUFFER, 0);
        alDeleteSources(1, &source);
    }
}

SourceState AudioDevice_State(uint32_t source) {
    if (!g_open) return SourceState::Stopped;
    ALint state = AL_STOPPED;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    switch (state) {
        case AL_INITIAL: return SourceState::Initial;
        case AL_PLAYING: return SourceState::Playing;
        case AL_PAUSED: return SourceState::Paused;
        default: return SourceState::Stopped;
    }
}

void AudioDevice_SetBuffer(uint32_t source, uint32_t buffer) {
    if (g_open) alSourcei(source, AL_BUFFER, static_cast<ALint>(buffer));
}
void AudioDevice_SetGain(uint32_t source, float gain) {
    if (g_open) alSourcef(source, AL_GAIN, gain);
}
void AudioDevice_SetPitch(uint32_t source, float pitch) {
    if (g_open) alSourcef(source, AL_PITCH, pitch);
}
void AudioDevice_SetLooping(uint32_t source, bool loop) {
    if (g_open) alSourcei(source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
}
void AudioDevice_SetRelative(uint32_t source, bool relative) {
    if (g_open) alSourcei(source, AL_SOURCE_RELATIVE, relative ? AL_TRUE : AL_FALSE);
}
void AudioDevice_SetPosition(uint32_t source, float x, float y, float z) {
    if (g_open) alSource3f(source, AL_POSITION, x, y, z);
}
void AudioDevice_SetVelocity(uint32_t source, float x, float y, float z) {
    if (g_open) alSource3f(source, AL_VELOCITY, x, y, z);
}
void AudioDevice_SetReferenceDistance(uint32_t source, float reference) {
    if (g_open) alSourcef(source, AL_REFERENCE_DISTANCE, reference);
}
void AudioDevice_SetMaxDistance(uint32_t source, float maximum) {
    if (g_open) alSourcef(source, AL_MAX_DISTANCE, maximum);
}
void AudioDevice_SetRolloff(uint32_t source, float factor) {
    if (g_open) alSourcef(source, AL_ROLLOFF_FACTOR, factor);
}
void AudioDevice_SetFalloff(uint32_t source, float reference, float maximum, float factor) {
    AudioDevice_SetMaxDistance(source, maximum);
    AudioDevice_SetReferenceDistance(source, reference);
    AudioDevice_SetRolloff(source, factor);
}
void AudioDevice_Play(uint32_t source) {
    if (g_open) alSourcePlay(source);
}
void AudioDevice_Stop(uint32_t source) {
    if (g_open) alSourceStop(source);
}
void AudioDevice_Pause(uint32_t source) {
    if (g_open) alSourcePause(source);
}

void AudioDevice_Queue(uint32_t source, uint32_t buffer) {
    if (g_open) alSourceQueueBuffers(source, 1, &buffer);
}
int AudioDevice_Processed(uint32_t source) {
    if (!g_open) return 0;
    ALint processed = 0;
    alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
    return processed;
}
uint32_t AudioDevice_Unqueue(uint32_t source) {
    if (!g_open) return 0;
    ALuint buffer = 0;
    ClearStaleError();
    alSourceUnqueueBuffers(source, 1, &buffer);
    return alGetError() == AL_NO_ERROR ? buffer : 0;
}

void AudioDevice_ListenerPosition(float x, float y, float z) {
    if (g_open) alListener3f(AL_POSITION, x, y, z);
}
void AudioDevice_ListenerVelocity(float x, float y, float z) {
    if (g_open) alListener3f(AL_VELOCITY, x, y, z);
}
void AudioDevice_ListenerOrientation(const float lookAtAndUp[6]) {
    if (g_open) alListenerfv(AL_ORIENTATION, lookAtAndUp);
}
void AudioDevice_ListenerGain(float gain) {
    g_listenerGain = gain;
    if (g_open) alListenerf(AL_GAIN, gain);
}
float AudioDevice_ListenerGainValue() { return g_listenerGain; }

bool AudioDevice_DistanceModel(int model) {
    static const ALenum kModels[] = {AL_NONE,
                                     AL_INVERSE_DISTANCE,
                                     AL_INVERSE_DISTANCE_CLAMPED,
                                     AL_LINEAR_DISTANCE,
                                     AL_LINEAR_DISTANCE_CLAMPED,
                                     AL_EXPONENT_DISTANCE,
                                     AL_EXPONENT_DISTANCE_CLAMPED};
    if (model < 0 || model > 6) return false;
    if (g_open) alDistanceModel(kModels[model]);
    return true;
}

int AudioDevice_LiveBuffers() { return static_cast<int>(g_buffers.size()); }
int AudioDevice_LiveSources() { return static_cast<int>(g_sources.size()); }
