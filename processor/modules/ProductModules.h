#pragma once

#include <cstdint>
#include <memory>

class AudioEngine;
class AudioRenderer;
class Module;

/** Engine type ids of the product's own modules. */
namespace productModule
{
constexpr int shift = 53456;
constexpr int balance = 53457;
constexpr int stereoSatFilter = 53458;
constexpr int pitchGuess = 53459;
constexpr int noteRatio = 53460;
constexpr int syncTimeQuantizer = 53461;
} // namespace productModule

/** Event type codes that the change handlers send to the product's modules. */
namespace productMessage
{
constexpr int32_t shiftMode = 10002;        ///< intValue 0 "No Echo Shift", 1 "Echo Shift", 2 "Diatonic"
constexpr int32_t key = 10003;              ///< intValue 0 to 11
constexpr int32_t scaleMode = 10004;        ///< intValue 0 to 9
constexpr int32_t diatonicInterval = 10005; ///< intValue 0 to 14, 7 = unison
constexpr int32_t historyLength = 10006;    ///< intValue, tracker and scale module
constexpr int32_t grainSize = 10007;        ///< floatValue ms
constexpr int32_t grainRange = 10008;       ///< floatValue ms
constexpr int32_t grainShape = 10009;       ///< floatValue percent of the grain per fade
constexpr int32_t syncGrid = 10010;         ///< floatValue, grid step in whole notes
constexpr int32_t monoHost = 10011;         ///< intValue 1 when the host runs one channel
constexpr int32_t modulationOn = 10012;     ///< intValue, a modulation source is chosen
constexpr int32_t modulationDepth = 10013;  ///< floatValue cents, signed
} // namespace productMessage

std::unique_ptr<Module> createShiftModule();
std::unique_ptr<Module> createBalanceModule();
std::unique_ptr<Module> createStereoSatFilter();
std::unique_ptr<Module> createPitchGuess();
std::unique_ptr<Module> createNoteRatio();
std::unique_ptr<Module> createSyncTimeQuantizer();

/** [graph building] Files the six product modules under their type ids. */
void registerProductModules (AudioRenderer& renderer);
void registerProductModules (AudioEngine& engine);
