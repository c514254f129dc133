// The music's spectrum is read once per frame, so its cost comes out of every frame's budget.
#include "Application/CKMusic.h"
#include "Platform/Audio/FrequencyAnalyser.h"
#include "Platform/Audio/Mp3Decoder.h"
#include "Platform/Audio/PcmBuffer.h"

#include <benchmark/benchmark.h>

#include <array>
#include <filesystem>
#include <random>
#include <vector>

namespace {

// The program's media folder, bin/ beside this benchmark's bench/ folder.
std::string SoundtrackPath() {
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
    return (self.parent_path().parent_path() / "bin" / "soundtrack.mp3").string();
}

// CKMusic::GetSpectrum on the production's soundtrack when it has been built, else on the silence
// that stands in for it (the transform costs the same), stepping on one 60 Hz frame per call.
void BM_CKMusicGetSpectrum(benchmark::State& state) {
    CKMusic music;
    music.SetClock(Platform::AudioClock::Deterministic);
    music.InitDevice(nullptr);
    music.SetFallbackLength(240.0f);
    music.Load(SoundtrackPath());
    music.SetVolume(100);
    music.Play();
    std::array<float, CKMusic::kSpectrumValues> spectrum{};
    for (auto _ : state) {
        music.StepClock(735);
        if (music.GetPosition() >= music.GetLength()) {
            music.Seek(0.0f);
        }
        benchmark::DoNotOptimize(music.GetSpectrum(spectrum.data()));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CKMusicGetSpectrum);

// The analysis alone on noise, so that no input shortcut flatters it.
void BM_FrequencyAnalyserNoise(benchmark::State& state) {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> sample(-1.0f, 1.0f);
    std::vector<float> samples(44100 * 2 * 2);
    for (float& s : samples) {
        s = sample(random);
    }
    const Platform::PcmBuffer sound(std::move(samples));
    Platform::FrequencyAnalyser analyser;
    std::array<float, Platform::FrequencyAnalyser::kBins> spectrum{};
    int64_t position = 0;
    for (auto _ : state) {
        analyser.Analyse(sound, position, spectrum.data());
        position = (position + 735) % sound.Frames();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FrequencyAnalyserNoise);

// The soundtrack as arg 0 asks: 0 decoded on demand, 1 decoded whole; false (the benchmark
// skipped) without one.
bool OpenSoundtrack(benchmark::State& state, Platform::PcmBuffer& sound) {
    std::string error;
    const auto open =
        state.range(0) == 0 ? Platform::Mp3Decoder::OpenFile : Platform::Mp3Decoder::DecodeFile;
    if (Failed(open(SoundtrackPath(), sound, error, nullptr))) {
        state.SkipWithError(("no soundtrack: " + error).c_str());
        return false;
    }
    return true;
}

// Reading the soundtrack's 2048-frame windows: arg 0 from the mp3 decoded on demand, 1 from the
// whole decode held in memory. Onwards, as the audio device and the WAV writer read.
void BM_SoundtrackReadOnwards(benchmark::State& state) {
    Platform::PcmBuffer sound;
    if (!OpenSoundtrack(state, sound)) {
        return;
    }
    std::vector<float> window(2048 * 2);
    int64_t position = 0;
    for (auto _ : state) {
        sound.CopyFrames(position, 2048, window.data());
        position = position + 2048 < sound.Frames() ? position + 2048 : 0;
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 2048);
}
BENCHMARK(BM_SoundtrackReadOnwards)->Arg(0)->Arg(1);

// The same windows at random places, so that almost every read makes the decoder seek.
void BM_SoundtrackReadAnywhere(benchmark::State& state) {
    Platform::PcmBuffer sound;
    if (!OpenSoundtrack(state, sound)) {
        return;
    }
    std::mt19937_64 random(3);
    std::vector<float> window(2048 * 2);
    for (auto _ : state) {
        const auto position =
            static_cast<int64_t>(random() % static_cast<uint64_t>(sound.Frames()));
        sound.CopyFrames(position, 2048, window.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 2048);
}
BENCHMARK(BM_SoundtrackReadAnywhere)->Arg(0)->Arg(1);

} // namespace
