/*
 * Zero-initialised playback state, one record for each song channel.
 */
#include "channel.h"

XmChannel Channels[kMaxChannels] = {};
