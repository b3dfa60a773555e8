#pragma once

namespace juce
{
class XmlElement;
}

/**
    A named block of preset state that is not a parameter. A concrete section overrides the do...
    operations; everything else calls the public wrappers.
*/
class Section
{
public:
    Section() = default;
    Section (const Section&) = delete;
    Section& operator= (const Section&) = delete;
    virtual ~Section() = default;

    /** True when the section wrote something worth keeping into element. */
    bool save (juce::XmlElement& element) { return doSave (element); }
    /** False when applying the element failed. */
    bool load (const juce::XmlElement& element) { return doLoad (element); }
    void loadDefault() { doLoadDefault(); }
    /** Releases what the last load or reset installed. */
    void unload() { doUnload(); }

protected:
    virtual bool doSave (juce::XmlElement& element) = 0;
    virtual bool doLoad (const juce::XmlElement& element) = 0;
    virtual void doLoadDefault() = 0;
    virtual void doUnload() = 0;
};
