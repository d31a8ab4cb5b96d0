#pragma once
// One piece of MP3 music decoded with libmpg123 as it plays and streamed into
// an OpenAL source through a short queue of buffers.  The file image is
// copied in whole; Update, called once a frame, refills the buffers that
// have played (and restarts a source that ran dry while a frame was late).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class MusicStream {
public:
    MusicStream();
    ~MusicStream();
    MusicStream(const MusicStream&) = delete;
    MusicStream& operator=(const MusicStream&) = delete;

    // Takes a copy of the image; false, with the reason in `error`, when the
    // device is closed or the image holds no MP3 audio.
    bool Open(const uint8_t* image, size_t length, std::string* error);
    void Close();
    bool IsOpen() const;

    // Plays from the start, once or repeating.
    void Play(bool loop);
    void Pause();
    void Resume();
    // Stops and goes back to the start.
    void Stop();
    // 1.0 is the music's own level; above 1 is allowed.
    void SetGain(float gain);
    // "playing", "paused" or "stopped" (also when not open).
    const char* Mode() const;
    void Update();

private:
    struct State;
    std::unique_ptr<State> m_state;
};
