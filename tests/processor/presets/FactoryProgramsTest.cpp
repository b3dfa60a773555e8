// The product's processor with its packaged factory bank and partset lists: the default preset at
// start, every factory program by library URL, and the factory partsets of every kind.

#include "core/params/ParameterManager.h"
#include "core/presets/DocumentState.h"
#include "core/undo/UndoHistory.h"
#include "core/util/ModifiedFlag.h"
#include "processor/PluginProcess.h"
#include "processor/params/ParameterIndex.h"
#include "storage/packages/StringResourceHolder.h"
#include "storage/partsets/PartsetRegistry.h"
#include "storage/presets/FactoryPresets.h"

#include <gtest/gtest.h>

namespace
{
// Looks up the packaged bank text by resource name and parses it with juce::parseXML. It returns
// null when the resource is absent or the text fails to parse, so every caller asserts non-null
// before indexing children.
std::unique_ptr<juce::XmlElement> factoryBank()
{
    const auto* text = StringResourceHolder::getInstance()->get ("plugin/default.xml");
    return text != nullptr ? juce::parseXML (*text) : nullptr;
}

/** The value a program gives a parameter: its attribute rounded to single precision, else the
    default. */
float expectedValue (PluginProcess& process, const juce::XmlElement& program, int index)
{
    // The program's values sit in one Parameters child, one attribute per parameter, keyed by the
    // manager's name for the index.
    const auto* values = program.getChildByName ("Parameters");
    const auto id = process.getParameterManager().getName (index);
    // An attribute is narrowed to float and clamped to [0, 1], so a stored 1.5 is expected as
    // 1.0f. A program without a Parameters child, or without that attribute, expects the
    // parameter's default.
    if (values != nullptr && values->hasAttribute (id))
        return juce::jlimit (0.0f, 1.0f, static_cast<float> (values->getDoubleAttribute (id)));
    return process.getDefaultValue (index);
}

// Compares every parameter with exact float equality, so loading must store the same
// single-precision value that expectedValue derives. Each failure names the program and the
// parameter.
void expectProgramApplied (PluginProcess& process, const juce::XmlElement& program)
{
    for (int i = 0; i < process.getNumParameters(); ++i)
        EXPECT_EQ (process.getValue (i), expectedValue (process, program, i))
            << program.getStringAttribute ("Name") << " " << process.getParameterManager().getName (i);
}
} // namespace

TEST (FactoryPrograms, AFreshProcessorStartsWithTheDefaultProgram)
{
    const auto bank = factoryBank();
    ASSERT_NE (bank, nullptr);
    // The bank holds 133 programs. Program URLs count from 1, so the start program "[Fact]/41" is
    // child element 40.
    ASSERT_EQ (bank->getNumChildElements(), 133);

    PluginProcess process;
    auto& attributes = process.getDocumentState().getAttributes();
    EXPECT_EQ (attributes.getPath(), "[Fact]/41");
    EXPECT_EQ (attributes.getName(), bank->getChildElement (40)->getStringAttribute ("Name"));
    expectProgramApplied (process, *bank->getChildElement (40));
    // Applying the start program must not mark the document as modified.
    EXPECT_FALSE (process.getModifiedFlag()->isModified());
}

TEST (FactoryPrograms, EveryProgramLoadsThroughItsUrl)
{
    const auto bank = factoryBank();
    ASSERT_NE (bank, nullptr);
    PluginProcess process;
    EXPECT_EQ (process.getFactoryPresets().getNumPresets(), 133);

    // URL number n maps to child n - 1, so "[Fact]/1" is the first element and "[Fact]/133" the
    // last.
    for (int n = 1; n <= 133; ++n)
    {
        const auto url = "[Fact]/" + juce::String (n);
        ASSERT_TRUE (process.loadPreset (url)) << url;
        EXPECT_EQ (process.getDocumentState().getAttributes().getPath(), url);
        EXPECT_EQ (process.getDocumentState().getAttributes().getName(),
                   bank->getChildElement (n - 1)->getStringAttribute ("Name"));
        expectProgramApplied (process, *bank->getChildElement (n - 1));
    }

    // Both numbers lie outside 1 to 133 and must be rejected. The path still reads "[Fact]/133",
    // the last successful load from the loop above, so a failed load leaves the document
    // attributes as they were.
    for (const char* url : { "[Fact]/0", "[Fact]/134" })
    {
        EXPECT_FALSE (process.loadPreset (url)) << url;
        EXPECT_EQ (process.getDocumentState().getAttributes().getPath(), "[Fact]/133");
    }
}

TEST (FactoryPrograms, EveryFactoryPartsetIsOneUndoStepOfItsKind)
{
    PluginProcess process;
    auto& registry = process.getPartsetRegistry();
    // Seven partset kinds are registered; id runs over all of them.
    ASSERT_EQ (registry.getCount(), 7);

    for (int id = 0; id < registry.getCount(); ++id)
    {
        const auto& descriptor = registry.getDescriptor (id);
        const auto list = registry.getFactoryPartsets (descriptor.getName());
        ASSERT_NE (list, nullptr) << descriptor.getName();
        ASSERT_GT (list->getNumChildElements(), 0);

        for (int n = 1; n <= list->getNumChildElements(); ++n)
        {
            SCOPED_TRACE (descriptor.getTitle() + " " + juce::String (n));
            // Each partset starts from the default state, so the snapshot is the same every time.
            // The single undo below must then leave nothing to undo.
            process.resetToDefaultState();
            std::vector<float> before;
            for (int i = 0; i < process.getNumParameters(); ++i)
                before.push_back (process.getValue (i));

            EXPECT_TRUE (process.loadPartset (id, "[FPrt]/" + juce::String (n)));
            // Expected values come from the same factory list that the load reads, taken at child
            // n - 1 for URL "[FPrt]/n".
            const auto* values = list->getChildElement (n - 1)->getChildByName ("Parameters");
            for (int e = 0; e < descriptor.getNumElements(); ++e)
            {
                // Element e of the kind maps through parameterIndices to a global parameter index.
                // Its attribute name comes from the descriptor, and its expected value follows the
                // same clamp-or-default rule as expectedValue.
                const int index = descriptor.parameterIndices[static_cast<size_t> (e)];
                const auto name = descriptor.getAttributeName (e);
                const float expected = values->hasAttribute (name)
                    ? juce::jlimit (0.0f, 1.0f, static_cast<float> (values->getDoubleAttribute (name)))
                    : process.getDefaultValue (index);
                EXPECT_EQ (process.getValue (index), expected) << name;
            }

            // One undo must restore every parameter, not only the kind's own, so loading a partset
            // is exactly one undo step.
            process.undo();
            EXPECT_FALSE (process.canUndo());
            for (int i = 0; i < process.getNumParameters(); ++i)
                EXPECT_EQ (process.getValue (i), before[static_cast<size_t> (i)]) << i;
        }
    }
}

TEST (FactoryPrograms, ASavedVoicePartsetAppliesToAnotherVoice)
{
    PluginProcess process;
    auto& registry = process.getPartsetRegistry();
    // Descriptor 2 is checked against voice index 0 and descriptor 4 against voice index 2.
    const auto& voice1 = registry.getDescriptor (2);
    const auto& voice3 = registry.getDescriptor (4);
    using I = ParameterIndex;
    process.setValue (I::voice (0, VoiceParameter::feedback), 0, 0.625f);
    process.setValue (I::voice (0, VoiceParameter::pan), 0, 0.125f);

    // The saved partset writes one attribute per element, in element order. 0.625 is exact in
    // binary, so it is written as "0.625".
    const auto xml = process.getDocumentState().createPartsetXml (voice1);
    const auto* values = xml->getChildByName ("Parameters");
    ASSERT_NE (values, nullptr);
    ASSERT_EQ (values->getNumAttributes(), voice1.getNumElements());
    for (int e = 0; e < voice1.getNumElements(); ++e)
        EXPECT_EQ (values->getAttributeName (e), voice1.getAttributeName (e)) << "written in element order";
    EXPECT_EQ (values->getStringAttribute ("Feedback"), "0.625");

    // The saved attributes carry names such as "Feedback" with no voice number. Loading the same
    // XML through voice3's descriptor must therefore put the values on voice index 2.
    process.getDocumentState().loadPartset (*xml, voice3);
    EXPECT_EQ (process.getValue (I::voice (2, VoiceParameter::feedback)), 0.625f);
    EXPECT_EQ (process.getValue (I::voice (2, VoiceParameter::pan)), 0.125f);
}
