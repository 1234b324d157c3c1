#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "BlockParameterValues.h"
#include "ChannelState.h"
#include "ClipState.h"
#include "NonFiniteValueRestorer.h"

#include <atomic>
#include <map>
#include <vector>

// The plug-in instance: parameters, the compressor chain, meter readings, A/B slots and state.
class TamskAudioProcessor : public juce::AudioProcessor,
                            private juce::Timer
{
public:
    TamskAudioProcessor();
    ~TamskAudioProcessor() override;

    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    // Stores the live values in the active A/B slot and loads the other one (message thread).
    // Returns at once, switching nothing, while a switch or a restore is still announcing values.
    void toggleABSlot();
    // Which slot is active, read under the slot lock: a host may restore a state on another thread.
    bool isUsingSlotB() const;
    // Every parameter but "power", in the order the A/B slots and the saved state walk them.
    static const std::vector<juce::String>& getABParameterIDs();

    // The meter-reset decision of the timer, for a given millisecond-counter reading.
    void resetMetersIfIdle (juce::uint32 nowMs);

    // The parameters and their raw values. Its own tree is not the saved state: saves and restores use
    // savedParameterTree (below), so nothing reads parameters.state.
    juce::AudioProcessorValueTreeState parameters;

    // Meter readings: written by the audio thread and the reset timer, read by the editor.
    std::atomic<float> gainReductionDb { 0.0f };
    std::atomic<float> clipAmount { 0.0f };
    std::atomic<float> inputLevelDb { -60.0f };
    std::atomic<float> outputLevelDb { -60.0f };
    std::atomic<bool> inputClipped { false };
    std::atomic<bool> outputClipped { false };
    std::atomic<juce::uint32> lastProcessTimeMs { 0 };

    // A/B slots: parameter identifier to normalised value. The toggle (message thread) and the state
    // calls (any thread the host picks) change them while holding abSlotLock; the audio thread never
    // touches them. Read them from elsewhere under that lock, or through isUsingSlotB().
    std::map<juce::String, float> slotA;
    std::map<juce::String, float> slotB;
    bool usingSlotB = false;

    // Guards the slots, the flag, the announcement queue and the saved parameter tree below. Held only
    // for copying, swapping and storing data (parameters are stored with setValue, which calls no one):
    // no host or listener is called and the parameter state's tree and lock are never touched while it
    // is held, so a host may hold its own locks around any of our calls.
    juce::CriticalSection abSlotLock;

    // Signalled (from whichever thread) after every switch and restore; its listeners hear it on the
    // message thread, where the editor's A/B switch reads isUsingSlotB().
    juce::ChangeBroadcaster activeSlotChanges;

    // Per-channel records, sized by prepareToPlay; audio side only.
    std::vector<ChannelState> channelStates;
    std::vector<ClipState> clipStates;

private:
    friend class ProcessorInspector; // lets the tests look at the announcement queue

    void timerCallback() override;

    // Under abSlotLock: puts the parameters a switch or a restore just stored at the head of those
    // still to be announced, and drops those already announced.
    void queueAnnouncements (const std::vector<juce::RangedAudioParameter*>& stored);
    // Announces, one by one and outside abSlotLock, the current value of every parameter queued, taking
    // in those a restore queues meanwhile; then empties the queue. Called by whoever queued into an
    // empty one.
    void announceStoredValues();
    // Under abSlotLock: brings the values of savedParameterTree up to the live ones.
    void refreshSavedParameterTree();

    // A switch or a restore stores its values (setValue, which calls no one) under abSlotLock, then
    // announces them to the host and the listeners outside it, who may save, restore or switch from
    // inside those calls or on other threads meanwhile. The parameters it stored and has still to
    // announce, in order, from nextToAnnounce on; non-empty while a call announces them, and then a
    // switch returns at once and a restore leaves its own announcements to that call.
    std::vector<juce::RangedAudioParameter*> parametersToAnnounce;
    size_t nextToAnnounce = 0;
    // The parameter tree a save writes: the one built with the parameters, or the last one restored,
    // with its values brought up to the live ones at every save, as the parameter state's own tree
    // would be. Saves and restores use it instead of the parameter state's tree, whose lock JUCE holds
    // while it sets parameters and which a save made inside a parameter notification would take.
    juce::ValueTree savedParameterTree;

    std::atomic<float>* inputDriveParam = nullptr;
    std::atomic<float>* ratioParam = nullptr;
    std::atomic<float>* attackParam = nullptr;
    std::atomic<float>* releaseParam = nullptr;
    std::atomic<float>* outputParam = nullptr;
    std::atomic<float>* clipDriveParam = nullptr;
    std::atomic<float>* clipStageOnParam = nullptr;
    std::atomic<float>* softKneeParam = nullptr;
    std::atomic<float>* colourParam = nullptr;
    std::atomic<float>* scCutoffParam = nullptr;
    std::atomic<float>* scBoostCutParam = nullptr;
    std::atomic<float>* scFrequencyParam = nullptr;
    std::atomic<float>* scBandwidthParam = nullptr;
    std::atomic<float>* powerParam = nullptr;
    std::atomic<float>* limitParam = nullptr;

    // Audio thread only: the values the last block ran on, which a non-finite raw value keeps.
    BlockParameterValues blockValues;

    // Answers a NaN or an infinity announced for any parameter with the value the parameter holds.
    // Made after `parameters` and before anything else can listen to the processor, so JUCE tells it
    // last (see its header).
    NonFiniteValueRestorer nonFiniteValueRestorer { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TamskAudioProcessor)
};
