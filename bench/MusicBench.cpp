// The music's spectrum is read once per frame, so its cost comes out of every frame's budget.
#include "Application/CKMusic.h"
#include "Platform/Audio/FrequencyAnalyser.h"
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

} // namespace
