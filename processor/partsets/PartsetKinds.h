#pragma once

#include <vector>

class PartsetRegistry;

/** One parameter of a partset: the attribute it is stored under and the parameter it stands for. */
struct PartsetElementDefinition
{
    const char* attributeName;
    int parameterIndex;
};

/** A kind of partset: its name (registry key, folder and settings key suffix) and the embedded
    resource that lists its factory partsets. */
struct PartsetKindDefinition
{
    const char* kindName;
    const char* factoryResource;
};

/** One partset id as the editor's partset buttons send it. */
struct PartsetDefinition
{
    int id;
    const char* kindName;
    const char* title;
    /** Where the editor opens the partset browser, in editor coordinates. */
    int anchorX;
    int anchorY;
    /** In the order they are written and applied. */
    std::vector<PartsetElementDefinition> elements;
};

/** What registering the partset kinds needs of a partset registry. */
class PartsetRegistrar
{
public:
    virtual ~PartsetRegistrar() = default;
    virtual void setFactoryPartsets (const PartsetKindDefinition& kind) = 0;
    virtual void registerPartset (const PartsetDefinition& partset) = 0;
};

/**
    The product's partsets: the grain settings (id 0), the pitch-tracking settings (id 1) and the
    settings of each voice (ids 2 to 6, all of the kind "Voice", so that a partset saved from one
    voice applies to any other). Modulation, LFOs, volumes and tempo settings belong to none.
    Constant data: any thread may read it.
*/
class PartsetKinds
{
public:
    static constexpr int numPartsets = 7;

    /** "Grain", "Tracking", "Voice", in the order their factory lists are registered. */
    static const std::vector<PartsetKindDefinition>& getKinds();

    /** Ids 0 to 6 in order. */
    static const std::vector<PartsetDefinition>& getPartsets();

    /** The parameter indices of a partset's elements, in element order. */
    static std::vector<int> getParameterIndices (const PartsetDefinition& partset);

    /** [message thread] Registers the kinds' factory lists, then partsets 0 to 6 in order. */
    static void registerAll (PartsetRegistrar& registrar);

    /** [message thread] Registers partsets 0 to 6 in order with their kind names and parameters. */
    static void registerWith (PartsetRegistry& registry);
};
