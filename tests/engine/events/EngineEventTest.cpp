/*
 * Tests EngineEvent, a record of thirteen 4-byte words at fixed offsets. Maker functions set an
 * event's type and values. Chained builders such as toVoice, toVoicesOfKeyInRange and atTime then
 * fill in its address and time. CompoundEvent<N> is a fixed-capacity list of events that keeps
 * them in the order they were added.
 */
#include "engine/events/EngineEvent.h"
#include "engine/events/CompoundEvent.h"

#include <gtest/gtest.h>

#include <cstddef>

// Pins size and field order word by word, so reordering or resizing any field fails here.
TEST (EngineEvent, HasThirteenWordsInOrder)
{
    EXPECT_EQ (sizeof (EngineEvent), 52u);
    EXPECT_EQ (offsetof (EngineEvent, time), 0u);
    EXPECT_EQ (offsetof (EngineEvent, module), 4u);
    EXPECT_EQ (offsetof (EngineEvent, target), 8u);
    EXPECT_EQ (offsetof (EngineEvent, type), 12u);
    EXPECT_EQ (offsetof (EngineEvent, key), 16u);
    EXPECT_EQ (offsetof (EngineEvent, firstVoice), 20u);
    EXPECT_EQ (offsetof (EngineEvent, endVoice), 24u);
    EXPECT_EQ (offsetof (EngineEvent, floatValue), 28u);
    EXPECT_EQ (offsetof (EngineEvent, intValue), 32u);
    EXPECT_EQ (offsetof (EngineEvent, srcChain), 36u);
    EXPECT_EQ (offsetof (EngineEvent, srcModule), 40u);
    EXPECT_EQ (offsetof (EngineEvent, srcPort), 44u);
    EXPECT_EQ (offsetof (EngineEvent, input), 48u);
}

TEST (EngineEvent, ConstructorSetsAddressDefaults)
{
    // A bare event gets the defaults target −999, first voice 0 and end voice 9999, with type gate
    // read back as 7.
    const EngineEvent e (EngineEvent::gate);
    EXPECT_EQ (e.time, 0);
    EXPECT_EQ (e.module, 0);
    EXPECT_EQ (e.target, -999);
    EXPECT_EQ (e.type, 7);
    EXPECT_EQ (e.firstVoice, 0);
    EXPECT_EQ (e.endVoice, 9999);
}

TEST (EngineEvent, BuildersChain)
{
    // toVoice (2, 40) sets target 0, module 40 and the half-open voice range [2, 3), so exactly
    // voice 2.
    auto e = makeValueEvent (0.5f).toVoice (2, 40).atTime (17);
    EXPECT_EQ (e.type, EngineEvent::value);
    EXPECT_EQ (e.target, 0);
    EXPECT_EQ (e.firstVoice, 2);
    EXPECT_EQ (e.endVoice, 3);
    EXPECT_EQ (e.module, 40);
    EXPECT_EQ (e.time, 17);
    EXPECT_FLOAT_EQ (e.floatValue, 0.5f);
    EXPECT_EQ (e.intValue, 0);

    // A key search uses target −100, with the key and voice range [1, 3) stored alongside.
    auto k = makeGateEvent (true).toVoicesOfKeyInRange (60, 1, 3, 9);
    EXPECT_EQ (k.target, -100);
    EXPECT_EQ (k.key, 60);
    EXPECT_EQ (k.firstVoice, 1);
    EXPECT_EQ (k.endVoice, 3);
    EXPECT_TRUE (k.getGate());
}

TEST (EngineEvent, MakersFillTheirWordsAndZeroTheRest)
{
    // Arguments are source chain, source module, source port and input. Words the maker does not
    // use, such as key and intValue, stay zero.
    const auto c = makeConnectEvent (-2, 3, 1, 4);
    EXPECT_EQ (c.type, EngineEvent::connect);
    EXPECT_EQ (c.getSourceChain(), -2);
    EXPECT_EQ (c.getSourceModule(), 3);
    EXPECT_EQ (c.getSourcePort(), 1);
    EXPECT_EQ (c.getInput(), 4);
    EXPECT_EQ (c.key, 0);
    EXPECT_EQ (c.intValue, 0);

    const auto s = makeStartVoicesEvent (7, 64, 1, 4);
    EXPECT_EQ (s.getStartValue(), 7);
    EXPECT_EQ (s.key, 64);
    EXPECT_EQ (s.firstVoice, 1);
    EXPECT_EQ (s.endVoice, 4);

    // Each accessor reads back the word its maker wrote. A boolean maker stores 1 or 0 in
    // intValue.
    EXPECT_EQ (makeFilterTypeEvent (3).getFilterType(), 3);
    EXPECT_EQ (makeIntValueEvent (5).intValue, 5);
    EXPECT_EQ (makeIntValueEvent (5).type, EngineEvent::value);
    EXPECT_FLOAT_EQ (makeRiseTimeEvent (12.5f).getRiseFallTime(), 12.5f);
    EXPECT_EQ (makeChainActiveEvent (true).intValue, 1);
    EXPECT_FALSE (makeChainActiveEvent (false).getChainActive());
}

TEST (CompoundEvent, KeepsAddedEventsInOrder)
{
    CompoundEvent<3> compound;
    EXPECT_EQ (compound.size(), 0);
    // Slots past size() already read as type none, so at() is reachable up to the capacity before
    // anything is added.
    EXPECT_EQ (compound.at (2)->type, EngineEvent::none);

    compound.add (makeValueEvent (1.0f));
    compound.add (makeGateEvent (true));
    EXPECT_EQ (compound.size(), 2);
    EXPECT_EQ (compound.at (0)->type, EngineEvent::value);
    EXPECT_EQ (compound.at (1)->type, EngineEvent::gate);
}
