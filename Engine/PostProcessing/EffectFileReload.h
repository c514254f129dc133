#pragma once
// Live reload of the chain's effect files: a file compiled again replaces the effect object's
// compiled effect from the next frame, and the lists' instances follow a parameter whose size
// changed. Nothing here runs per frame.
#include "Generic/ResultCodes.h"

#include <cstdint>
#include <string>

namespace KPostProcessing {

class CKPostProcessing;

// The index of the composite in ChainFileIndex's answers.
constexpr std::int32_t kCompositeFile = -2;
constexpr std::int32_t kNotAChainFile = -1;

// Which file of the chain a media-relative name with '/' is ("shaders/postColorBlend.fx"): an
// index of kEffectFiles, kCompositeFile, or kNotAChainFile.
std::int32_t ChainFileIndex(const std::string& name);

// Compiles one file of the chain again (an index as ChainFileIndex gives). On failure the old
// effect stays and messages holds the compiler's lines.
KResult ReloadChainFile(CKPostProcessing& chain, std::int32_t index, std::string* messages);

} // namespace KPostProcessing
