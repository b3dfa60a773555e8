#pragma once

class AudioRenderer;
class EventQueue;
class VoiceManager;

/**
    Builds the echo's graph in the engine: five voice chains, the product's module types, every
    module of the input, voice and output chains, the fixed connections, two host routes each
    way, the first settings as queued events, the delay lines' maximum lengths, and the start.

    [message thread] Called once, before any audio runs. The voice manager must have five voices
    and outlive the engine's use of it. Throws std::runtime_error when the engine refuses a
    module, which leaves the graph unusable.
*/
void buildProcessingGraph (AudioRenderer& renderer, EventQueue& queue, VoiceManager& voiceManager);

/**
    Connects the host channels for a layout: one input and one output runs the left path alone
    and puts every voice's balance into mono mode; one input and two outputs feeds both input
    paths from the host's only channel; anything else is plain stereo.

    [not audio thread] Runs under the host's callback lock, so never during a processed block.
*/
void connectHostLayout (AudioRenderer& renderer, EventQueue& queue, int numInputs, int numOutputs);

/** Queues a glide module's rise and fall time (ms, event types 13 and 14) for an input-chain
    module. Any thread: it only pushes into the queue. */
void queueInputGlide (EventQueue& queue, int module, float ms);
/** The same for that module of every voice chain. */
void queueVoiceGlide (EventQueue& queue, int module, float ms);
