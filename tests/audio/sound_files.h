#pragma once
// Sound fixtures made here: WAV files of a sine tone, and the mix that
// OpenAL Soft's wave back end wrote for a game run.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace soundtest {

inline void PutU16(std::vector<uint8_t>& bytes, uint16_t value) {
    bytes.push_back(static_cast<uint8_t>(value));
    bytes.push_back(static_cast<uint8_t>(value >> 8));
}

// A mono 16-bit WAV image of a sine tone.
inline std::vector<uint8_t> ToneWav(double seconds, int rate = 22050, double frequency = 440, double amplitude = 16000) {
    const uint32_t frames = static_cast<uint32_t>(seconds * rate);
    std::vector<uint8_t> bytes = {'R', 'I', 'F', 'F'};
    qmtest::PutU32(bytes, 36 + frames * 2);
    for (char c : std::string("WAVEfmt ")) bytes.push_back(static_cast<uint8_t>(c));
    qmtest::PutU32(bytes, 16);
    PutU16(bytes, 1);
    PutU16(bytes, 1);
    qmtest::PutU32(bytes, static_cast<uint32_t>(rate));
    qmtest::PutU32(bytes, static_cast<uint32_t>(rate * 2));
    PutU16(bytes, 2);
    PutU16(bytes, 16);
    for (char c : std::string("data")) bytes.push_back(static_cast<uint8_t>(c));
    qmtest::PutU32(bytes, frames * 2);
    for (uint32_t i = 0; i < frames; ++i)
        PutU16(bytes, static_cast<uint16_t>(static_cast<int16_t>(amplitude * std::sin(2 * M_PI * frequency * i / rate))));
    return bytes;
}

// The runtime's run of a game with the mix written to a WAV file: 16-bit
// stereo at 44.1 kHz (the config file sets the sample type).
struct MixedRun {
    qmtest::RunResult run;
    std::vector<int16_t> samples;  // interleaved left, right
};

inline MixedRun RunMixed(const qmtest::TempDir& dir, const std::string& game, const std::vector<std::string>& args = {}) {
    const std::string out = dir.File("mix.wav");
    qmtest::WriteFile(dir.File("alsoft.conf"),
                      "[general]\ndrivers = wave\nsample-type = int16\nchannels = stereo\nfrequency = 44100\n"
                      "[wave]\nfile = " + out + "\n");
    qmtest::EnvironmentGuard env;
    env.Set("ALSOFT_DRIVERS", "wave");
    env.Set("ALSOFT_CONF", dir.File("alsoft.conf").c_str());
    MixedRun mixed;
    std::vector<std::string> argv = {qmtest::RuntimePath(), "-game", game};
    argv.insert(argv.end(), args.begin(), args.end());
    mixed.run = qmtest::Run(argv);
    std::vector<uint8_t> bytes = qmtest::ReadBytes(out);
    // The samples follow the "data" chunk header, to the end of the file.
    for (size_t at = 12; at + 8 <= bytes.size();) {
        uint32_t size = qmtest::GetU32(bytes, at + 4);
        if (std::string(bytes.begin() + at, bytes.begin() + at + 4) == "data") {
            for (size_t i = at + 8; i + 1 < bytes.size(); i += 2)
                mixed.samples.push_back(static_cast<int16_t>(bytes[i] | (bytes[i + 1] << 8)));
            break;
        }
        at += 8 + size;
    }
    return mixed;
}

// The largest magnitude of each window of `frames` stereo frames.
inline std::vector<int> Peaks(const std::vector<int16_t>& samples, size_t frames = 441) {
    std::vector<int> peaks;
    for (size_t at = 0; at + frames * 2 <= samples.size(); at += frames * 2) {
        int peak = 0;
        for (size_t i = at; i < at + frames * 2; ++i) peak = std::max(peak, std::abs(static_cast<int>(samples[i])));
        peaks.push_back(peak);
    }
    return peaks;
}

}  // namespace soundtest
