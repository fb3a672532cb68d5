/*
 * The engine's channel records, zero-initialised before any song plays.
 */
#include "music/engine/channel.h"

XmChannel Channels[kMaxChannels] = {};
