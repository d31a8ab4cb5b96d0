#!/usr/bin/env python3
"""Synthesises the demo's sound effects and music.

    python3 examples/demo/make_sounds.py examples/demo/sounds

Every sound is made here from sine, square and noise waves with the standard
library only; the music is written as WAV and encoded to MP3 with `lame`
(needed only when running this script).  The output is deterministic apart
from the encoder's version, and is committed so that building the demo needs
neither Python nor lame; run the script again after changing a sound.
"""
import math
import os
import random
import struct
import subprocess
import sys
import wave

RATE = 22050


def write_wav(path, samples, rate=RATE):
    with wave.open(path, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(rate)
        out.writeframes(b"".join(struct.pack("<h", max(-32767, min(32767, int(s * 32767)))) for s in samples))


def envelope(i, n, attack=0.01, release=0.3):
    t = i / n
    if t < attack:
        return t / attack
    return max(0.0, 1.0 - (t - attack) / (1.0 - attack)) ** (1.0 / max(release, 1e-3))


def pickup():
    """A bright two-step rising blip."""
    n = int(RATE * 0.18)
    out = []
    for i in range(n):
        f = 880 if i < n // 3 else 1320
        square = 1.0 if math.sin(2 * math.pi * f * i / RATE) >= 0 else -1.0
        out.append(0.35 * square * envelope(i, n, 0.02, 0.6))
    return out


def hit():
    """A short thud: falling sine under a burst of noise."""
    rng = random.Random(17)
    n = int(RATE * 0.25)
    out = []
    phase = 0.0
    for i in range(n):
        f = 220 * (1 - i / n) + 60
        phase += 2 * math.pi * f / RATE
        e = (1 - i / n) ** 3
        out.append(0.6 * e * math.sin(phase) + 0.3 * e * (rng.random() * 2 - 1))
    return out


def game_over():
    """Three falling tones."""
    out = []
    for f, length in ((523.25, 0.25), (392.0, 0.25), (261.63, 0.6)):
        n = int(RATE * length)
        for i in range(n):
            tone = math.sin(2 * math.pi * f * i / RATE) + 0.3 * math.sin(4 * math.pi * f * i / RATE)
            out.append(0.35 * tone * envelope(i, n, 0.02, 0.8))
    return out


def music():
    """Eight bars of a gentle loop: a bass line, chords and a melody, 120 bpm."""
    beat = 0.5
    rate = 44100
    notes = {"C": 261.63, "D": 293.66, "E": 329.63, "F": 349.23, "G": 392.0, "A": 440.0, "B": 493.88}
    melody = "E G A G E D C D E E D D E G A G E D C E D C C C".split()
    chords = [("C", "E", "G"), ("A", "C", "E"), ("F", "A", "C"), ("G", "B", "D")] * 2
    length = 32 * beat
    n = int(rate * length)
    out = [0.0] * n
    for bar, chord in enumerate(chords):
        start = int(bar * 4 * beat * rate)
        for i in range(int(4 * beat * rate)):
            t = i / rate
            pad = sum(math.sin(2 * math.pi * notes[c] / 2 * t) for c in chord) / 3
            bass = math.sin(2 * math.pi * notes[chord[0]] / 4 * t)
            out[start + i] += 0.12 * pad + 0.18 * bass * (1 - (t % beat) / beat)
    step = length / len(melody)
    for k, name in enumerate(melody):
        start = int(k * step * rate)
        m = int(step * rate)
        for i in range(m):
            if start + i < n:
                out[start + i] += 0.22 * math.sin(2 * math.pi * notes[name] * i / rate) * envelope(i, m, 0.05, 0.7)
    return out, rate


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "sounds")
    os.makedirs(folder, exist_ok=True)
    write_wav(os.path.join(folder, "pickup.wav"), pickup())
    write_wav(os.path.join(folder, "hit.wav"), hit())
    write_wav(os.path.join(folder, "game_over.wav"), game_over())
    samples, rate = music()
    temporary = os.path.join(folder, "music.tmp.wav")
    write_wav(temporary, samples, rate)
    try:
        subprocess.run(["lame", "--quiet", "-m", "m", "-b", "64", temporary, os.path.join(folder, "music.mp3")],
                       check=True)
    finally:
        os.remove(temporary)


if __name__ == "__main__":
    main()
